-- enemy04.lua: the hive (map object ENE4), a generator: it stands still and, while the player is
-- near, throws out drones of enemy10.lua, up to nine at a time.
-- Life, its attack on touch and the rewards.
hp = 80
npc = false
attack_point = 0
attack_attr = 0
score = 800
mana_density_gain = 0.08
dead_se = "@enemy_dead_S"
-- Hit reactions: knockback strength (ordinary hits, slash hits) and frames, then the frames of
-- the way back after an ordinary and after a slash hit.
damage_back_pow0 = 0
damage_back_pow1 = 0
damage_back_time = 10
damage_restore_time = 20
damage_restore_time_byslash = 30
-- It wakes when the player comes this near (pixels, horizontally and vertically).
trigger_xdist = 640
trigger_ydist = 480
-- Where it may go: {width, height} around its spawn point; {0, 0}: anywhere.
area_size = {0, 0}
-- Its animation: the file, the first page, whether it plays and the origin in the pictures.
edge_file = "enemy04.edg"
edge_page = 0
edge_animation = true
center = {16, 16}
always_ani = false
-- The generator motion (type 7): the first argument is its drones' file.
motion_type = 7
motion_args = {"enemy10.lua", ""}
autodel = false
mapclip = true
-- No satellites.
orbit_type = 0
orbit_count = 0
orbit_materialize = false
dead_effect_type = 0
is_floating = false
-- Rectangles around its position {left, top, right, bottom}: no attack box, the damage box, no
-- body box (it hangs where it was placed).
atk_rect = {0, 0, 0, 0}
dmg_rect = {-30, -28, 30, 30}
hit_rect = {0, 0, 0, 0}
