-- pause.lua: the pause screen's layout and timing.
menu_x = 420
menu_y = 200
menu2_x = 420
menu2_y = 320
open_time = 15
close_time = 10
blink_time = 6
blink_count = 3
blink_cycle = 20
blur = 2
bg_bright = 128
logo_move_from_x = 640.0
logo_move_from_y = 40.0
logo_move_to_x = 480.0
logo_move_to_y = 40.0

-- The backdrop and the pause figure. The figure (a 128 x 128 picture drawn twice its size from
-- its top-left corner) slides in from the left to stand left of the menu; the steam rises from
-- its cup, in the figure's own coordinates, while it holds the coffee pose.
belt_center_y = 240
overlay_fadein_time = 20
amavi_x0 = -260
amavi_y0 = 200
amavi_x1 = 40
amavi_y1 = 200
amavi_motion_rate_in = 0.2
amavi_motion_rate_out = 0.3
amavi_caffe_percent = 30
yuge_x = 180
yuge_y = 70
yuge_interval = 12
