-- enemy03.lua: the cannon pod (map object ENE3), a floating cannon: it closes in, opens, fires
-- a fan and a burst of shots, closes and backs away. Its animation's loop section 0 is the
-- closed pod, section 1 the open one.
-- Life, its attack on touch and the rewards.
hp = 60
npc = false
attack_point = 6
attack_attr = 0
score = 500
mana_density_gain = 0.05
dead_se = "@enemy_dead_S"
-- Hit reactions: knockback strength (ordinary hits, slash hits) and frames, then the frames of
-- the way back after an ordinary and after a slash hit.
damage_back_pow0 = 2
damage_back_pow1 = 4
damage_back_time = 10
damage_restore_time = 20
damage_restore_time_byslash = 30
-- It wakes when the player comes this near (pixels, horizontally and vertically).
trigger_xdist = 560
trigger_ydist = 400
-- Where it may go: {width, height} around its spawn point, here a box it keeps to.
area_size = {320, 200}
-- Its animation: the file, the first page, whether it plays and the origin in the pictures.
edge_file = "enemy03.edg"
edge_page = 0
edge_animation = true
center = {16, 16}
always_ani = false
-- The floating cannon motion (type 4); the arguments are not used by it.
motion_type = 4
motion_args = {"0", "0"}
autodel = false
mapclip = true
-- No satellites.
orbit_type = 0
orbit_count = 0
orbit_materialize = false
-- It goes up in the large burst.
dead_effect_type = 2
is_floating = true
-- Rectangles around its position {left, top, right, bottom}: attack, damage and body boxes.
atk_rect = {-24, -16, 24, 16}
dmg_rect = {-30, -22, 30, 22}
hit_rect = {0, 0, 0, 0}
