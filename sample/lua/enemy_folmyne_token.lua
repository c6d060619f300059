-- enemy_folmyne_token.lua: the core that floats inside the machine boss. The boss steps and draws
-- it itself and never hands it to the collision passes, so only its bookkeeping reads these.
hp = 1
npc = true
attack_point = 0
attack_attr = 0
score = 0
mana_density_gain = 0
dead_se = "@enemy_dead_S"
damage_back_pow0 = 0
damage_back_pow1 = 0
damage_back_time = 10
damage_restore_time = 20
damage_restore_time_byslash = 30
trigger_xdist = 512
trigger_ydist = 512
