-- stagestart.lua: the timeline of the screen that opens a stage. OnStep runs once a frame with
-- the frame number (0 on the frame the screen is made) and returns false once the screen is over.
-- It builds the screen through l_op(op, a, b):
--   1 level caption, 2 stage name, 3 clock, 4 music title (a: slide frames, b: hold frames)
--   5 / 6 flash in / out over a frames       7 black bars (closed)   8 / 9 bars to the letterbox /
--   open over a frames   10 the tiled wipe over a frames   11 / 12 blurred scene in / out over a
--   frames   13 the player's shadow back   14 the player's cut-in   15 hide the wipe
--   16 blurred scene (made only)   17 the map's first objects

-- Frames of the timeline.
BLUR_IN = 0           -- the blurred scene and closed bars, the bars opening to the letterbox
BLUR_IN_FRAMES = 20
LETTERBOX_FRAMES = 20
WIPE_AT = 8           -- the wipe across the letterbox window and the flash
WIPE_FRAMES = 40
FLASH_IN_FRAMES = 6
FLASH_OUT_AT = 16
FLASH_OUT_FRAMES = 24
CAPTIONS_AT = 20      -- the four captions slide in together
CAPTION_MOVE = 12
CAPTION_HOLD = 48
WIPE_HIDE_AT = 52
OPEN_AT = 84          -- the bars open, the scene comes back, the map's objects appear
OPEN_FRAMES = 20
END_AT = 108

function OnStep(frame)
  if frame == BLUR_IN then
    l_op(16)
    l_op(7)
    l_op(11, BLUR_IN_FRAMES)
    l_op(8, LETTERBOX_FRAMES)
    l_op(14)
  end
  if frame == WIPE_AT then
    l_op(10, WIPE_FRAMES)
    l_op(5, FLASH_IN_FRAMES)
  end
  if frame == FLASH_OUT_AT then
    l_op(6, FLASH_OUT_FRAMES)
  end
  if frame == CAPTIONS_AT then
    l_op(1, CAPTION_MOVE, CAPTION_HOLD)
    l_op(2, CAPTION_MOVE, CAPTION_HOLD)
    l_op(3, CAPTION_MOVE, CAPTION_HOLD)
    l_op(4, CAPTION_MOVE, CAPTION_HOLD)
  end
  if frame == WIPE_HIDE_AT then
    l_op(15)
  end
  if frame == OPEN_AT then
    l_op(12, OPEN_FRAMES)
    l_op(9, OPEN_FRAMES)
    l_op(13)
    l_op(17)
  end
  return frame < END_AT
end
