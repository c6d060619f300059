-- enemy10.lua: the drone the hive (enemy04.lua) throws out: a small floater that fades in where
-- it is thrown, drifts at the player and bobs.
-- Life, its attack on touch and the rewards.
hp = 10
npc = false
attack_point = 2
attack_attr = 0
score = 50
mana_density_gain = 0.01
dead_se = "@enemy_dead_S"
-- Hit reactions: knockback strength (ordinary hits, slash hits) and frames, then the frames of
-- the way back after an ordinary and after a slash hit.
damage_back_pow0 = 3
damage_back_pow1 = 6
damage_back_time = 10
damage_restore_time = 20
damage_restore_time_byslash = 30
-- It wakes when the player comes this near (pixels, horizontally and vertically).
trigger_xdist = 0
trigger_ydist = 0
-- Where it may go: {width, height} around its spawn point; {0, 0}: anywhere.
area_size = {0, 0}
-- Its animation: the file, the first page, whether it plays and the origin in the pictures.
edge_file = "enemy10.edg"
edge_page = 0
edge_animation = true
center = {8, 8}
always_ani = true
-- The floating motion 2 (type 3); the arguments are not used by it.
motion_type = 3
motion_args = {"0", "0"}
autodel = true
mapclip = true
-- No satellites.
orbit_type = 0
orbit_count = 0
orbit_materialize = false
dead_effect_type = 0
is_floating = true
-- Rectangles around its position {left, top, right, bottom}: attack, damage and body boxes.
atk_rect = {-8, -8, 8, 8}
dmg_rect = {-14, -14, 14, 14}
hit_rect = {0, 0, 0, 0}
