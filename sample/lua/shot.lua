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



-- (end of the homing shots' and lasers' keys)
