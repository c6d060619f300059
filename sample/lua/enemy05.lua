-- enemy05.lua: the core of the preset boss (map object or enemy name ENE5), which a ring of
-- enemy parts (enemypart.lua) guards; it can be hurt only while it is open with the ring gone.
-- Life, its attack on touch and the rewards.
hp = 160
npc = false
attack_point = 4
attack_attr = 0
score = 5000
mana_density_gain = 0.2
dead_se = "@boss_dead"
-- Hit reactions: knockback strength (ordinary hits, slash hits) and frames, then the frames of
-- the way back after an ordinary and after a slash hit. The boss is never knocked back.
damage_back_pow0 = 0
damage_back_pow1 = 0
damage_back_time = 10
damage_restore_time = 10
damage_restore_time_byslash = 20
-- It wakes when the player comes this near (pixels, horizontally and vertically).
trigger_xdist = 640
trigger_ydist = 480
-- Where it may go: {width, height} around its spawn point. The boss lets it reach any x and,
-- once it has been on screen, holds it within the view.
area_size = {640, 480}
-- Its animation: the file, the first page, the origin in the pictures. The boss steps the
-- animation itself, so the enemy's own stepping stays off.
edge_file = "enemy05.edg"
edge_page = 0
edge_animation = false
center = {24, 24}
always_ani = false
-- No motion of its own: the boss moves it.
motion_type = -1
motion_args = {"", ""}
autodel = false
mapclip = true
-- No satellites: its parts are the ring.
orbit_type = 0
orbit_count = 0
orbit_materialize = false
-- The boss death effect when it dies.
dead_effect_type = 2
is_floating = true
-- Rectangles around its position {left, top, right, bottom}: the attack box, the damage box (the
-- opening between the shells) and no body box (it floats through the map).
atk_rect = {-28, -28, 28, 28}
dmg_rect = {-20, -14, 20, 14}
hit_rect = {0, 0, 0, 0}
