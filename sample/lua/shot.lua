-- The shot table: tuning of the player's guns, straight shots, sparks, homing shots and lasers.

-- Guns and the gun factory --------------------------------------------------------------------



-- (end of the guns' keys)
-- ----------------------------------------------------------------------------------------------
-- keep these separator lines: each part of the table is edited on its own
-- ----------------------------------------------------------------------------------------------

-- Straight shots and sparks -------------------------------------------------------------------



-- (end of the straight shots' keys)
-- ----------------------------------------------------------------------------------------------
-- keep these separator lines: each part of the table is edited on its own
-- ----------------------------------------------------------------------------------------------

-- Homing shots, homing lasers and the laser ---------------------------------------------------

HomingLaserAttack = 8           -- homing laser damage, before the gun's factor
HomingLaserTimeOut = 90         -- frames a homing laser flies before it fades
HomingLaserSpeed = 6.0          -- its speed along the firing angle (only the direction counts)
HomingLaserMaxVertices = 24     -- ribbon length in points
HomingLaserLineWidth = 12       -- ribbon width in pixels
HomingLaserGrav = 0.0           -- read, unused
HomingLaserFadeoutTime = 15     -- frames of the ribbon's fade-out
LaserAttack = 2                 -- laser damage per hit
LaserColorMain = 0xFF80E0FF     -- leading edge of the beam (RGB used)
LaserColorZanz = 0xFF2040FF     -- trailing edge and afterimage of the beam

-- (end of the homing shots' and lasers' keys)
