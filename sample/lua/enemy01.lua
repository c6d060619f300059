-- enemy01.lua: the floating orb (map object ENE1). It bobs, drifts towards the player and back,
-- and eight satellites circle it (orbit type 0: a ring that rises through the orb), which fly off
-- as enemy parts when it dies.
-- Life, its attack on touch and the rewards.
hp = 30
npc = false
attack_point = 4
attack_attr = 0
score = 200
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
trigger_xdist = 480
trigger_ydist = 320
-- Where it may go: {width, height} around its spawn point; {0, 0}: anywhere.
area_size = {0, 0}
-- Its animation: the file, the first page, whether it plays and the origin in the pictures.
edge_file = "enemy01.edg"
edge_page = 0
edge_animation = true
center = {16, 16}
always_ani = true
-- The floating motion (type 0); the arguments are not used by it.
motion_type = 0
motion_args = {"0", "0"}
autodel = false
mapclip = true
-- Satellites: path, how many, and whether they stay when the orb is freed.
orbit_type = 0
orbit_count = 8
orbit_materialize = false
-- 0: the ordinary death burst (2 would add the boss's).
dead_effect_type = 0
is_floating = true
-- Rectangles around its position {left, top, right, bottom}: the attack box, the damage box and
-- the body box (a body box would make it land on the ground; none for a floater).
atk_rect = {-20, -20, 20, 20}
dmg_rect = {-28, -28, 28, 28}
hit_rect = {0, 0, 0, 0}
