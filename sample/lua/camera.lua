-- camera.lua: how the player camera follows the player.
-- The dead zone around the camera's aim point {left, top, right, bottom}, 200 x 160, reaching
-- further to the facing side (as given for a map facing left; mirrored for one facing right).
free_area = { -120, -100, 80, 60 }
-- Where the camera rests relative to the player: x ahead of its facing, y as is.
neutral_pos = { 64, -40 }
offset_up = 80
offset_down = 40
motion_delay = 30
-- Frames the camera takes to ease back once the player moves again.
motion_time = 60
