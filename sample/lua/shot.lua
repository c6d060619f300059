-- The shot table: tuning of the player's guns, straight shots, sparks, homing shots and lasers.

-- Guns and the gun factory --------------------------------------------------------------------

-- Damage of the short attack at the muzzle of every shot.
MuzzleAttack = 5
-- Mana one firing of each gun takes from the store (1000 when full).
StdShotMana = 20
WideShotMana = 40
RapidShotMana = 12
HomingLaserMana = 60
LaserMana = 150
-- Frames between two shots of the rapid gun while the button is held.
RapidShotInterval = 3

-- (end of the guns' keys)
-- ----------------------------------------------------------------------------------------------
-- keep these separator lines: each part of the table is edited on its own
-- ----------------------------------------------------------------------------------------------

-- Straight shots and sparks -------------------------------------------------------------------

MaxTime = 60                    -- life of every straight shot in frames
StdShotSpeed = 14.0             -- standard shot, pixels per frame (also the thrown knife)
StdShotImageScaling = 1.0
StdShotAttack = 10
ChargeShotSpeed = 12.0          -- charged standard shot; damage from Min (ratio 0) to Max (ratio 1)
ChargeShotImageScaling = 1.5
ChargeShotAttackMin = 10
ChargeShotAttackMax = 40
WideShotSpeed = 10.0
WideShotImageScaling = 1.2
WideShotAttack = 8
WideChageShotSpeed = 10.0       -- charged wide shot ("Chage" in its keys, "Charge" in its scaling)
WideChargeShotImageScaling = 1.5
WideChageShotAttackMin = 8
WideChageShotAttackMax = 32
RapidShotSpeed = 16.0
RapidShotImageScaling = 0.8
RapidShotAttack = 4
DisapperNumSparks = 4           -- sparks of a shot that vanishes
AttackNumSparks = 3             -- sparks at a hit point
MuzzleAttackRect = {-24, -24, 24, 24} -- left, top, right, bottom of the guns' muzzle attack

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
