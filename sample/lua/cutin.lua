-- cutin.lua: the formatter cut-in's band and timing, its ball and background.
CUTIN_BALL_X = 320
CUTIN_BALL_Y = 240
CUTIN_EFFECT_FRONT_SPEED = 12.0
CUTIN_EFFECT_BACK_SPEED = 6.0
CUTIN_BALL_DELAY_TIME = 4
CUTIN_BALL_FADEIN_TIME = 8
CUTIN_BALL_STAY_TIME = 30
CUTIN_BALL_FADEOUT_TIME = 10
CUTIN_BALL_ALPHA_MIN = 64
CUTIN_BALL_ALPHA_MAX = 255
CUTIN_BALL_RADIUS_MIN = 16
CUTIN_BALL_RADIUS_MAX = 96
CUTIN_BG_FADEIN_TIME = 8
CUTIN_BG_WAIT_TIME = 40
CUTIN_BG_FADEOUT_TIME = 12
CUTIN_BG_SCROLL_SPEED = 16
STAGECUTIN_TIME = 90
-- The band's corner y values, each table {top at x 0, top at x 640, bottom at x 0, bottom at x 640}
-- for a player facing right (mirrored facing left): a line across the middle, the open slanted
-- band, and the line it closes to.
cutin_mask_open_init_y = {250, 230, 250, 230}
cutin_mask_open_time = 12
cutin_mask_open_dest_y = {150, 30, 450, 330}
cutin_mask_close_time = 10
cutin_mask_close_dest_y = {300, 180, 300, 180}
-- Frames of the white flash's fade and of the attack.
cutin_attack_time = 30
