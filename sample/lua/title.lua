-- title.lua: the title screen's timeline.
NAO_FADEIN_TIME = 30
NAO_FADEOUT_TIME = 20
NAO_ALPHA = 255
ANILOGO_X = 320
ANILOGO_Y = 160
SCREEN_FLASH_TIME = 12
SCREEN_FLASH_ALPHA = 200
AFTERIMAGE_INTERVAL = 4
AFTERIMAGE_SPEED_X = -1.0
AFTERIMAGE_SPEED_Y = 0.0
AFTERIMAGE_TIME = 20
AFTERIMAGE_ALPHA = 128
AFTERIMAGE_SCALE_ADD = 0.01
AFTERIMAGE_RAD_SPEED = 0.05
AFTERIMAGE_COLOR = "0x80FFFFFF"
AFTERIMAGE_SPECULAR = 0x00101010
AFTERIMAGE_LAYER = 0
LIGHT_X = 320
LIGHT_Y = 120
LIGHT_SPEED = 4
LIGHT_TIME = 60
LIGHT_SCALE_X_MIN = 0.5
LIGHT_SCALE_X = 2.0
LIGHT_SCALE_Y = 1.0
NANOGEN_X = 320
NANOGEN_Y = 400
NANOGEN_TIME = 120
NANOGEN_SPEED = 1.5
NANOGEN_STEP = 2
NANO_DEG = 90
NANO_RAND = 30
NANO_DEG2 = 270
NANO_RAND2 = 30
NANO_SPEED = 2.0
IMGLOGO_FADEIN_TIME = 40
LAST_FADEOUT_TIME = 30
TITLE_LOGO_YOFF = -40
TITLE_MOVE_TIME = 45
-- The blurred point lights of the title, one per call: x, y, life (frames), scale, pulse period
-- (frames), colour (ARGB text), vx, vy, fade-in (frames).
function __moya_light_behind_create()
  return 160 + math.random(0, 320), 200 + math.random(0, 80), 240, 3.0, 120, "0x6080A0FF", 0, -0.25, 30
end
function __moya_light_top_create()
  return 200 + math.random(0, 240), 60 + math.random(0, 40), 180, 1.5, 90, "0x80FFFFFF", 0.1, 0, 20
end

-- Title menus: the rows' motion in frames (open, close, give way to a sub-menu, come back, and
-- the delay between one row and the next), the row height, the cursor's place beside a row, and
-- the value column of the option and pad rows with the volume bar inside it (left, top, right,
-- bottom from the column).
titlemenu_opentime = 20
titlemenu_closetime = 15
titlemenu_showtime = 20
titlemenu_hidetime = 15
titlemenu_show_rowdelay = 4
titlemenu_hide_rowdelay = 3
titlemenu_rowheight = 32
titlemenu_cursor_off = { -36, 0 }
titlemenu_optval_xoff = 160
titlemenu_volbar_rect = { 0, 11, 160, 21 }
titlemenu_padval_xoff = 160
