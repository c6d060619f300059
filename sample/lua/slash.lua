-- slash.lua: where the sword's slashes sense hits.
s_pos = { 24, -32 }
s_delay = 2
s_sens_rect = { 0, -56, 56, 0 }
c_pos = { 24, -16 }
c_delay = 2
c_sens_rect = { 0, -36, 56, 0 }
