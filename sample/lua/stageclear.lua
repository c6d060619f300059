-- The stage-clear screen's timing and layout. Clocks are frame numbers counted from the clear;
-- *_timelen values are durations in frames.

-- Result labels: where each value's text starts after its label picture, the extra pixels
-- between glyphs (a glyph cell is 16) and how far right every label starts before it slides in.
label_val_xoff = 150
label_val_pitch = -2
label_xoff = 200
main_label_pos = { 320, 120 }

resttime_label_pos = { 200, 300 }
debugrate_label_pos = { 200, 330 }
fragments_label_pos = { 200, 360 }
score_label_pos = { 200, 390 }

-- The cut-in's animation leaves its first loop at this tick.
cutin_loop_time = 90

blackmask_clock = 0
blackmask_timelen = 20
tileanimation_clock = 4
tileanimation_timelen = 24
flash_in_clock = 20
flash_in_timelen = 8
flash_out_clock = 30
flash_out_timelen = 20
noise_clock = 2
noise_bright = 96
blackmask_bright_clock = 30
blackmask_bright_timelen = 30
blackmask_brigh_left = 40
blackmask_brigh_right = 0
overlay_clock = 30
overlay_timelen = 20
overlay_alpha = 160
cutin_clock = 32
code_clock = 24
code_fade_timelen = 20
code_scroll_speeds = { 1.5, -1.0 }
main_label_clock = 36
label_fade_timelen = 16
main_label_flash_clock = 44
main_label_flash_timelen = 20
resttime_label_clock = 50
debugrate_label_clock = 56
fragments_label_clock = 62
score_label_clock = 68
end_clock = 240
key_available_clock = 90

label_close_xoff = -120
close_timelen = 40

-- The cut-in slides in from the left while it opens, rests, and slides back out while the
-- screen closes. "cutin_step" and "cutin_close_step" get the step of their phase (from 0);
-- "cutin_draw" gets the step of the phase running.
closing = false

function cutin_step(step)
  closing = false
end

function cutin_close_step(step)
  closing = true
end

function cutin_draw(step)
  local x = 40
  if closing then
    x = 40 - step * 8
  elseif step < 20 then
    x = -200 + step * 12
  end
  l_translate(x, 40, 0)
end
