-- gauge.lua: the HUD gauge's tuning. The ring shown when a downloaded item arrives: its scale at
-- the start and the end ("dlr_s0", "dlr_s1") and its life in frames ("dlr_t").
dlr_s0 = 0.5
dlr_s1 = 2.0
dlr_t = 20
