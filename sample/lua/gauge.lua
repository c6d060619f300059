-- gauge.lua: the layout of the stage's head-up display (top panel 640 x 128, bottom panel 640 x 32).

-- Radar: frame position and frame layer (gauge.edg page 5) of the large and the small layout,
-- the first view rectangle and the second one (relative to the first one's corner).
LPos = { 448, 0 }
LLayer = 0
LRect = { 456, 8, 632, 120 }
LRect2 = { 0, 0, 0, 0 }
SPos = { 528, 0 }
SLayer = 1
SRect = { 536, 8, 632, 72 }
SRect2 = { 16, 64, 80, 80 }

-- Shield, weapon badge and mana bar in the top panel; the gauge.edg pages of the mana bar and
-- the character sheet; frames of a panel slide.
SHIELD_X = 136
SHIELD_Y = 16
MULTI_X = 0
MULTI_Y = 0
MANA_X = 136
MANA_Y = 40
MANA_PAGE = 9
CHAR_PAGE = 10
MOVE_TIME = 20

-- Mana density meter in the bottom panel.
mana_density_x = 400
mana_density_y = 8

-- The flying item light and the download rings.
ItemLight_RotRad = 0.2
ItemLight_FadeOutTime = 20
ItemLight_MoveTime = 40
ItemLight_MoveX = 60
ItemLight_DestX = 64
ItemLight_DestY = 64
flying_item_light_scale = 1.0
flying_item_light_powder_scale = 0.5
dlr_s0 = 0.5
dlr_s1 = 2.0
dlr_t = 30

-- Score and coin counters: label position and digits offset.
score_pos = { 136, 64 }
scorenum_pos = { 96, 0 }
coin_pos = { 136, 84 }
coinnum_pos = { 96, 0 }

-- Offsets inside the weapon badge: download animation, percentage, item icon, item glyph.
dl_p0 = { 32, 32 }
dl_p1 = { 16, 104 }
mul_p0 = { 48, 48 }
mul_p1 = { 0, 104 }

-- Shield: frames before the trail drains, share of the gap it closes a frame, blink.
SHIELD_SUB_DELAY = 30
SHIELD_SUB_RATE = 0.1
SHIELD_BLINK_FREQ = 4
SHIELD_BLINK_TIME = 32

-- Weapon badge: arc centre, arc ranges in degrees, blink below the threshold.
MULTI_CX = 64
MULTI_CY = 64
MULTI_SMALL_DEG_LO = 180
MULTI_SMALL_DEG_HI = 270
MULTI_LARGE_DEG_LO = 270
MULTI_LARGE_DEG_HI = 540
MULTI_BLINK_LESS_DEG = 315
MULTI_BLINK_FREQ = 30
MULTI_BLINK_BRIGHT_MIN = 80
MULTI_BLINK_BRIGHT_MAX = 255

-- Boss bar position and body size in the bottom panel.
bl_p = { 80, 8 }
bl_s = { 160, 12 }

-- Countdown: clock position and the minutes, seconds and hundredths offsets.
t_p = { 280, 0 }
t_p0 = { 96, 104 }
t_p1 = { 120, 104 }
t_p2 = { 144, 104 }

-- Radar: pixels per world pixel, player position in the view, icon offset, dot size and the
-- enemy, line and background colours (text holding a number).
r_sc = 0.05
r_pp = { 0.5, 0.5 }
r_py = 0
r_es = 3
r_ec = "0xFFFF8040"
r_c0 = "0xFF80FF80"
r_c1 = "0x80002040"

-- Call panel: position, scale, panel and dot rectangles of the character sheet, the dots, the
-- ring effect and the two name plates.
cl_pos = { 280, 64 }
cl_scl = 1.0
cl_img = { 0, 192, 160, 208 }
cl_iimg = { 80, 0, 88, 16 }
cl_ix = 56
cl_iint = 10
cl_icnt = 4
cl_ixstp = 10
cl_epos = { 80, 8 }
cl_escl_s = 0.5
cl_escl_e = 1.5
cl_etim = 20
cl_ecyc = 60
cl_nx_s = 0
cl_nx_r = 104
