-- enemypart.lua: every enemy part, the satellites a dead orb flings off and the boss's parts.
-- Life, its attack on touch and the rewards.
hp = 10
npc = false
attack_point = 2
attack_attr = 0
score = 30
mana_density_gain = 0.01
dead_se = "@enemy_dead_S"
-- Hit reactions: knockback strength (ordinary hits, slash hits) and frames, then the frames of
-- the way back after an ordinary and after a slash hit.
damage_back_pow0 = 6
damage_back_pow1 = 10
damage_back_time = 10
damage_restore_time = 20
damage_restore_time_byslash = 30
-- It wakes when the player comes this near (pixels, horizontally and vertically).
trigger_xdist = 384
trigger_ydist = 384
