-- enemy_spinner.lua: the spinner (map object SPINNER). Hidden until the player comes near, then it
-- fades in and hovers above the player.
-- Life, its attack on touch and the rewards.
hp = 20
npc = false
attack_point = 4
attack_attr = 0
score = 300
mana_density_gain = 0.02
dead_se = "@enemy_dead_S"
-- Hit reactions: knockback strength (ordinary hits, slash hits) and frames, then the frames of
-- the way back after an ordinary and after a slash hit.
damage_back_pow0 = 6
damage_back_pow1 = 10
damage_back_time = 10
damage_restore_time = 20
damage_restore_time_byslash = 30
-- It wakes when the player comes this near (pixels, horizontally and vertically).
trigger_xdist = 640
trigger_ydist = 480
