-- message.lua: the conversation window's layout and timing, the speakers' face panels.

-- The window box (darkness 0..255) and the text origin: normal opens, then compact and holding
-- opens.
textwindow_alpha = 160
textwindow_rect = {0, 368, 640, 480}
textlayout_rect = {96, 380, 0, 0}
textwindow_rect2 = {0, 392, 640, 480}
textlayout_rect2 = {48, 402, 0, 0}
textwindow_open_time = 10
textwindow_close_time = 10

-- Glyph cells of the body text and of the ruby above it, the pitch and the row height. The cells
-- are those of msg_body.font and msg_ruby.font, so glyphs are drawn at their own size; the pitch
-- is added to the body cell for every character, so 0 sets the characters a cell apart (a row
-- from the text origin to the screen's edge then holds 27 of them).
textlayout_bodycell = {20, 20}
textlayout_rubycell = {10, 10}
textlayout_bodypitch = 0
textlayout_rowheight = 32

-- Name plates (the left one's y also places the centre plate).
name_lpos = {40, 344}
name_rpos = {600, 344}

-- Face panels: fade, focus and move times, focused and dimmed brightness, noise alphas.
panel_fade_time = 15
panel_focus_time = 10
panel_focus_brightness0 = 255
panel_focus_brightness1 = 110
panel_move_time = 20
noise_a1 = 96
noise_a2 = 224

-- Places of the left face panel (the right one mirrors them at 640 - x). A face is drawn at
-- twice its size from its top-left corner at the place, the left one mirrored (the sample faces,
-- 80 x 96, then reach 160 pixels to the left of the place and down to the window box).
FacePanelPos_Hide = {-20, 176}
FacePanelPos_Show = {180, 176}
FacePanelPos_Unfocus = {160, 192}

-- Notifications of life and mana changes made by the items and the stage script, each called in
-- a state of its own: the value, whether it was a percentage of the maximum (1/0) and whether it
-- was added (1/0). The text returned is not used.
function msg_hp_changed(value, percent, add)
  return string.format('hp %d %d %d', value, percent, add)
end

function msg_mana_changed(value, percent, add)
  return string.format('mana %d %d %d', value, percent, add)
end
