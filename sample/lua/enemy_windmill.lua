-- enemy_windmill.lua: the windmill (map object WINDMILL). It floats and, when its map object asks,
-- hops towards the player now and then. Its life is always 10, whatever hp says.
-- Life, its attack on touch and the rewards.
hp = 10
npc = false
attack_point = 4
attack_attr = 0
score = 400
mana_density_gain = 0.03
dead_se = "@enemy_dead_S"
-- Hit reactions: knockback strength (ordinary hits, slash hits) and frames, then the frames of
-- the way back after an ordinary and after a slash hit.
damage_back_pow0 = 8
damage_back_pow1 = 12
damage_back_time = 10
damage_restore_time = 20
damage_restore_time_byslash = 30
-- It wakes when the player comes this near (pixels, horizontally and vertically).
trigger_xdist = 480
trigger_ydist = 320
