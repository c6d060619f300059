-- gameover.lua: the game-over screen's timing (frames) and layout (pixels of the 640 x 480 screen).

-- The noise rises to full opacity while its grey level falls to noise_bright.
noise_fade_time = 40
noise_bright = 96
noise_waitnext = 20

-- The black belts close in from the top and bottom edges (sine ease-out).
belt_time = 30
belt_top = 120
belt_bottom = 360
belt_waitnext = 30

-- The heading (drawn 32 pixels above gameover_y) fades to gameover_fade_alpha.
gameover_fade_time = 40
gameover_fade_alpha = 255
gameover_waitnext = 30
gameover_y = 160

-- The two rows, the cursor and the logo fade in one after the other.
menu_fade_time = 15
menu_waitnext = 10
logo_fade_time = 30
logo_waitnext = 30
menu_x = 256
menu0_y = 260
menu1_y = 300
cursor_xoff = -36
cursor_yoff = 0

-- Every fade-out after the choice, and the wait before the result.
close_fade_time = 30
