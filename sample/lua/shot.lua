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



-- (end of the straight shots' keys)
-- ----------------------------------------------------------------------------------------------
-- keep these separator lines: each part of the table is edited on its own
-- ----------------------------------------------------------------------------------------------

-- Homing shots, homing lasers and the laser ---------------------------------------------------



-- (end of the homing shots' and lasers' keys)
