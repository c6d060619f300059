-- stage.lua: the stage title screen's layout and the time limit.
__stagetext_movex = 8
__stagenum_pos = { 120, 180 }
__stagename_pos = { 120, 220 }
__stagetime_pos = { 120, 280 }
__stagesong_pos = { 120, 320 }
timelimit_sec = 300
-- Digit glyphs of the clock: { x, y, width, height } on the font page.
__colon_rect_wh = { 160, 0, 8, 16 }
for d = 0, 9 do
  _G["__dig" .. d .. "_rect_wh"] = { d * 16, 0, 16, 16 }
end
