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

-- The title's course: the opening logo's first flare (frames before the end of its 60-frame
-- hold, as a negative number), the music and the mana particles (frames from the title's start),
-- how long the title waits for OK and how long an open menu waits before the demo starts
-- (seconds; a negative wait for OK waits forever), and where the logo goes once OK is pressed.
TT_BGM = 0
TT_FLARE1 = -30
TT_MANA = 240
max_wait_time_sec = 20
autoclose_timelen_sec = 15
title_logo_move_yoffset = -60
title_logo_move_time = 20
-- The intro timeline, in frames from the end of the opening logo, in the order it runs: the
-- second flare, the background fading in, the heroine gliding from (NAO_FROM_X, NAO_FROM_Y) to
-- (NAO_TO_X, NAO_TO_Y), the animated logo with its ray, the nanos, the logo flash, the still logo
-- in place of the animated one, the white screen flash, the copyright and edition label, the logo
-- rising to its place and the glow lights.
TT_FLARE2 = 20
TT_BG_FADEIN = 30
BG_FADEIN_TIME = 60
TT_NAO = 60
NAO_FROM_X = -80.0
NAO_FROM_Y = 120.0
NAO_TO_X = 0
NAO_TO_Y = 120
TT_ANILOGO = 90
TT_LIGHT = 100
TT_NANOGEN = 110
TT_FLASHLOGO = 150
TT_ANILOGO_REMOVE = 170
TT_IMGLOGO = 170
TT_SCREEN_FLASH = 172
TT_COPYRIGHT = 190
COPYRIGHT_FADE_TIME = 30
TT_TITLEMOVE = 210
TT_MOYALIGHT = 230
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

-- The title picture's objects: background scroll and overlay pulse, the heroine's glide and
-- silhouette tint, the logo flash's fade-in; the flares and the glow-light checks.
BG_SCROLL_SPEED_X = 0.5
BG_SCROLL_SPEED_Y = 0.25
overlay_speed_x = 1.0
overlay_alpha_min = 40
overlay_alpha_max = 160
overlay_cycle = 180
NAO_MOTION_RATE = 0.08
silhouette_argb = 0xFFFFE0F0
LOGOFLASH_IN_TIME = 8
LOGOFLASH_OUT_TIME = 24
-- Flares: kind 0 sweeps across the logo over 90 frames; kind 1 pulses in place for 60 frames.
-- Each is a streak of glows along a line through the flare's position, growing and shrinking
-- with its life (l_drawflare draws in opaque white, so the size makes the fade).
local FLARE_LIFE = {[0] = 90, [1] = 60}
function __flare_step(kind, frame)
  return frame < (FLARE_LIFE[kind] or 0)
end
function __flare_draw(kind, frame)
  local life = FLARE_LIFE[kind] or 1
  local t = frame / life
  local grow = math.sin(math.pi * t)
  if kind == 0 then
    l_translate(-200 + 400 * t, 0, 0)
  end
  for i = -2, 2 do
    l_pushmatrix()
    l_translate(i * 48, i * 12, 0)
    local s = grow * (kind == 0 and 1.5 or 0.8 + 0.4 * math.sin(frame * 0.3)) / (1 + math.abs(i))
    l_scale(s, s, 1)
    l_drawflare()
    l_popmatrix()
  end
end
-- Glow lights: one behind the picture every 40 frames, one in front every 25 frames after the
-- first second.
function __moya_light_behind_check(frame)
  return frame % 40 == 0
end
function __moya_light_top_check(frame)
  if frame >= 60 and frame % 25 == 0 then return frame end
  return nil
end
