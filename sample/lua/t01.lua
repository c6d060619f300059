-- t01.lua: the stage script of the sample's stages (scene 0 plays map field_a, scene 1 works_a,
-- scene 2 enemy_a).
-- The stage asks getstat once as it loads; it starts onMapOpen, onMapStart, onMapCloseBegin and
-- onMapCloseEnd as threads, with the map's name, when a map opens, when play starts and when the
-- map closes; it calls onFrameStep once every frame. Each callback notes its call in `called`
-- ("name:map", in the order of the calls) and ends a frame later; `frames` counts the frame calls.
-- The steps of the scripted scenes are marked in `called` the same way, as they begin.

called = {}
frames = 0

local function mark(a_name, a_what)
  called[#called + 1] = a_name .. ":" .. tostring(a_what)
end

local function note(a_name, a_map)
  mark(a_name, a_map)
  wait(1)
end

-- Script variables: what has happened in this stage, kept across its map changes.
local VAR_PARTNER_JOINED = 1
local VAR_WORKS_SHOWN = 2

-- The first element chooses the players' animation set.
function getstat()
  return { true }
end

-- Rie joins as the partner when the stage's first map starts, standing at the anchor "anc-rie".
local function join_partner()
  if l_stage(8, VAR_PARTNER_JOINED) ~= 0 then
    return
  end
  l_stage(7, VAR_PARTNER_JOINED, 1)
  local rie = l_stage(90)
  local x, y = l_ancher("anc-rie")
  if x then
    l_objfunc(rie, 23, x, y)
  end
end

-- The first arrival on works_a: with the keys locked, the arrival talk; then the camera pans to
-- the far anchor "aw_h", the screen fades to black and a map change brings the player there (the
-- map opens with the player camera current again).
local function show_works()
  l_key(false)
  mark("msg_sync", "t01_works.txt")
  msg_sync("t01_works.txt")
  -- The pan goes beyond the room's scroll limits, which hold the player camera: the standard
  -- camera takes over where the view is and pans along to the anchor's x.
  local x = l_ancher("aw_h")
  local cx, cy = l_cam_getpos()
  l_cam_change(1)
  l_cam_move(cx, cy, 0)
  mark("camera", "aw_h")
  l_cam_move(x, cy, 60)
  wait(90)
  mark("fade", "out")
  l_fade(255, 30, 0)
  wait(40)
  l_stage(7, VAR_WORKS_SHOWN, 1)
  mark("change", "aw_h")
  l_stage(55, "works_a", "aw_h")
end

-- Back in play at "aw_h": the screen clears and the keys work again.
local function arrive_works()
  mark("fade", "in")
  l_fade(0, 30, 0)
  l_key(true)
end

-- The map's event box "talk" starts msg_async with a text file and a label, and the wall "gate"
-- calls onGateOpen when it opens; both are noted like the map callbacks. msg_async is the
-- library's (stagelib.lua runs after this script): the first map opening wraps it so that its
-- calls are noted too.
local function note_msg_async()
  local open_async = msg_async
  function msg_async(a_file, a_label)
    open_async(a_file, a_label)
    note("msg_async", a_file)
  end
  note_msg_async = function() end
end

function onMapOpen(a_map)
  note_msg_async()
  note("onMapOpen", a_map)
end

-- The enemies of enemy_a that the script makes rather than the map: a walker generator over the
-- floor, releasing walkers of a kind of their own (no map object shares it, so only walkers count
-- towards its cap) from the background while the player is near.
local KIND_WALKERS = 152
local function enemy_gallery()
  l_addenemy("WALKER_GEN", 2320, 300, KIND_WALKERS)
end

function onMapStart(a_map)
  current_map = a_map
  note("onMapStart", a_map)
  if a_map == "field_a" then
    join_partner()
  elseif a_map == "works_a" then
    if l_stage(8, VAR_WORKS_SHOWN) == 0 then
      show_works()
    else
      arrive_works()
    end
  elseif a_map == "enemy_a" then
    enemy_gallery()
  end
end

function onMapCloseBegin(a_map)
  current_map = nil
  note("onMapCloseBegin", a_map)
end
function onMapCloseEnd(a_map) note("onMapCloseEnd", a_map) end

-- The stage is cleared when the player stays a second at the wall at the left end of field_a or
-- enemy_a, or of works_a once the arrival there is over (a shot's recoil near the entry can carry
-- the player there for a moment).
local CLEAR_X = 48
local CLEAR_WAIT = 60
local at_wall = 0
local cleared = false

local function may_clear()
  if current_map == "field_a" or current_map == "enemy_a" then
    return true
  end
  return current_map == "works_a" and l_stage(8, VAR_WORKS_SHOWN) ~= 0
end

-- The Konopi stretch of enemy_a: once the player passes x 3000 the Konopi streams fly left at 3
-- pixels a frame and a background swarm scrolls high behind the play (its bands 600 and 660 pixels
-- above the point it is put at); past x 3900 the swarm fades away.
local KONOPI_FROM_X = 3000
local KONOPI_UNTIL_X = 3900
local ACT_DEAD = 0x80837
local konopi_swarm = nil
local konopi_gone = false

local function step_konopi()
  if current_map ~= "enemy_a" or konopi_gone then
    return
  end
  local x = l_playerpos()
  if not x then
    return
  end
  if not konopi_swarm and x > KONOPI_FROM_X then
    l_stage(93, -3)
    konopi_swarm = l_stage(94)
    l_objfunc(konopi_swarm, 23, 0, 760)
  elseif konopi_swarm and x > KONOPI_UNTIL_X then
    l_objfunc(konopi_swarm, 10, ACT_DEAD)
    konopi_gone = true
  end
end

function onFrameStep()
  frames = frames + 1
  step_konopi()
  if cleared or not may_clear() then
    return
  end
  local x = l_playerpos()
  if x and x < CLEAR_X then
    at_wall = at_wall + 1
  else
    at_wall = 0
  end
  if at_wall >= CLEAR_WAIT then
    cleared = true
    mark("stageclear", current_map)
    l_stageclear()
  end
end

function onGateOpen() note("onGateOpen", "gate") end

-- In enemy_a's gallery the script sends in a Trooper of its own (object 26) once the player comes
-- near; it enters in place, facing left.
local gallery_trooper_sent = false
local step_frame = onFrameStep
function onFrameStep()
  if not gallery_trooper_sent and current_map == "enemy_a" then
    local x = l_playerpos()
    if x and x > 4900 then
      gallery_trooper_sent = true
      l_newobj(26, 5640, 400, -1, -1)
    end
  end
  step_frame()
end

-- A boss hall: on entering `hall` the boss `name` comes in at the anchor `anchor` facing the
-- player, is made the stage's boss and shows its life bar; `begin(boss)` then starts the fight.
-- Once the boss is beaten the stage is cleared, a second and a half later.
local ACT_START = 0x101002
local ACT_STAND = 0x101001
local OBJ_SETACTION = 10
local OBJ_AIOFF = 40
local STAGE_BOSSBAR = 102
local BOSS_START_WAIT = 60
local BOSS_CLEAR_WAIT = 90

local function boss_hall(hall, anchor, name, begin)
  local boss = nil
  local beaten = 0

  local map_start = onMapStart
  function onMapStart(a_map)
    if a_map == hall then
      boss = nil
      beaten = 0
    end
    map_start(a_map)
    if a_map == hall then
      local x, y = l_ancher(anchor)
      boss = l_addenemy(name, x, y, 0)
      l_setboss(boss)
      l_stage(STAGE_BOSSBAR, boss)
      mark("boss", name)
      begin(boss)
      mark("fight", name)
    end
  end

  local frame_step = onFrameStep
  function onFrameStep()
    if boss and current_map == hall and not l_isalive(boss) then
      beaten = beaten + 1
      if beaten == BOSS_CLEAR_WAIT then
        mark("stageclear", hall)
        l_stageclear()
      end
    end
    frame_step()
  end
end

-- Kousei and Touya take their stance (ACT_START) a second after they come in, and their AIs are
-- switched on.
local function stance_then_fight(boss)
  wait(BOSS_START_WAIT)
  l_objfunc(boss, OBJ_SETACTION, ACT_START)
  l_objfunc(boss, OBJ_AIOFF, 0)
end

boss_hall("boss_a", "kousei", "KOUSEI_BOSS", stance_then_fight)
boss_hall("dojo_a", "touya", "TOUYA_BOSS", stance_then_fight)

-- The Rie boss's AI is held while she takes her stance (her AI waits for a stand, and a player's
-- ACT_START loops); a second later she stands and her AI is released.
local RIEBOSS_HOLD = 0x800030
local RIEBOSS_RELEASE = 0x800032

boss_hall("court_a", "rie", "BOSS_RIE", function(boss)
  l_objfunc(boss, OBJ_SETACTION, RIEBOSS_HOLD)
  l_objfunc(boss, OBJ_SETACTION, ACT_START)
  wait(BOSS_START_WAIT)
  l_objfunc(boss, OBJ_SETACTION, ACT_STAND)
  l_objfunc(boss, OBJ_SETACTION, RIEBOSS_RELEASE)
end)

-- The preset boss (ENE5) needs no start: its ring turns from the moment it is made.
boss_hall("preset_a", "preset", "ENE5", function(boss) end)

-- Folmyne floats in with its flock (the opening) and starts its fight two seconds later.
local FOLMYNE_OPENING = 0x800031
local FOLMYNE_FIGHT = 0x800032

boss_hall("folmyne_a", "folmyne", "BOSS_FOLMYNE", function(boss)
  l_objfunc(boss, OBJ_SETACTION, FOLMYNE_OPENING)
  wait(2 * BOSS_START_WAIT)
  l_objfunc(boss, OBJ_SETACTION, FOLMYNE_FIGHT)
end)

-- In Kousei's hall the block rain falls for five seconds, starting two seconds after the hall
-- opens, focused on where the player then stands.
local STAGE_RAIN = 83
local STAGE_RAIN_X = 84
local RAIN_HALL = "boss_a"
local RAIN_FROM = 120
local RAIN_FOR = 300
local rain_frames = 0
local step_rain = onFrameStep
function onFrameStep()
  if current_map == RAIN_HALL then
    rain_frames = rain_frames + 1
    if rain_frames == RAIN_FROM then
      l_stage(STAGE_RAIN_X, (l_playerpos()))
      l_stage(STAGE_RAIN, 1)
      mark("rain", "on")
    elseif rain_frames == RAIN_FROM + RAIN_FOR then
      l_stage(STAGE_RAIN, 0)
      mark("rain", "off")
    end
  else
    rain_frames = 0
  end
  step_rain()
end

-- The Stellar clocks hover in from the start; their machine waits a second before the first attack.
boss_hall("clocks_a", "clocks", "STELLARCLOCKS", function(boss)
  l_objfunc(boss, OBJ_AIOFF, 1)
  wait(BOSS_START_WAIT)
  l_objfunc(boss, OBJ_AIOFF, 0)
end)

-- Izuminus opens its core (the start) and, once the opening is over, closes its wall and fights.
local IZUMINUS_START = 0x800030
local IZUMINUS_FIGHT = 0x800032
local IZUMINUS_OPENING = 420

boss_hall("net_a", "izuminus", "BOSS_NET", function(boss)
  l_objfunc(boss, OBJ_SETACTION, IZUMINUS_START)
  wait(IZUMINUS_OPENING)
  l_objfunc(boss, OBJ_SETACTION, IZUMINUS_FIGHT)
end)

-- Setsu takes her stance a second after she comes in and her AI is switched on: its opening starts
-- the fight's music and the block rain, and runs her to the hall's edge before her walls rise.
boss_hall("sword_a", "setsu", "SETSU_BOSS", stance_then_fight)

-- Matsurika comes in on the floor; a second later she leaves her talk pose and her AI is
-- switched on (it makes her rise behind her barrier).
boss_hall("shrine_a", "matsurika", "MATSU_BOSS", stance_then_fight)
