-- enemy02.lua: the spiked diamond (map object ENE2), dynamic: it circles high over the player,
-- holds still now and then and fires a shot at the player from its hold.
-- Life, its attack on touch and the rewards.
hp = 40
npc = false
attack_point = 4
attack_attr = 0
score = 300
mana_density_gain = 0.03
dead_se = "@enemy_dead_S"
-- Hit reactions: knockback strength (ordinary hits, slash hits) and frames, then the frames of
-- the way back after an ordinary and after a slash hit.
damage_back_pow0 = 4
damage_back_pow1 = 8
damage_back_time = 10
damage_restore_time = 20
damage_restore_time_byslash = 30
-- It wakes when the player comes this near (pixels, horizontally and vertically).
trigger_xdist = 512
trigger_ydist = 400
-- Where it may go: {width, height} around its spawn point; {0, 0}: anywhere.
area_size = {0, 0}
-- Its animation: the file, the first page, whether it plays and the origin in the pictures.
edge_file = "enemy02.edg"
edge_page = 0
edge_animation = true
center = {16, 16}
always_ani = true
-- The dynamic motion (type 2); the arguments are not used by it.
motion_type = 2
motion_args = {"0", "0"}
autodel = false
mapclip = true
-- No satellites.
orbit_type = 0
orbit_count = 0
orbit_materialize = false
dead_effect_type = 0
is_floating = false
-- Rectangles around its position {left, top, right, bottom}: attack, damage and body boxes.
atk_rect = {-16, -16, 16, 16}
dmg_rect = {-26, -26, 26, 26}
hit_rect = {0, 0, 0, 0}
