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

-- The boss hall boss_a (scene 3): Kousei comes in at the anchor "kousei" facing the player, is
-- made the stage's boss and shows his life bar; a second later he takes his stance (ACT_START)
-- and his AI is switched on. Once he is beaten the stage is cleared, a second and a half later.
local ACT_START = 0x101002
local OBJ_SETACTION = 10
local OBJ_AIOFF = 40
local STAGE_BOSSBAR = 102
local KOUSEI_START_WAIT = 60
local KOUSEI_CLEAR_WAIT = 90
local kousei = nil
local kousei_beaten = 0

local function start_kousei()
  local x, y = l_ancher("kousei")
  kousei = l_addenemy("KOUSEI_BOSS", x, y, 0)
  l_setboss(kousei)
  l_stage(STAGE_BOSSBAR, kousei)
  mark("boss", "KOUSEI_BOSS")
  wait(KOUSEI_START_WAIT)
  l_objfunc(kousei, OBJ_SETACTION, ACT_START)
  l_objfunc(kousei, OBJ_AIOFF, 0)
  mark("fight", "KOUSEI_BOSS")
end

local map_start_kousei = onMapStart
function onMapStart(a_map)
  if a_map == "boss_a" then
    kousei = nil
    kousei_beaten = 0
  end
  map_start_kousei(a_map)
  if a_map == "boss_a" then
    start_kousei()
  end
end

local frame_step_kousei = onFrameStep
function onFrameStep()
  if kousei and current_map == "boss_a" and not l_isalive(kousei) then
    kousei_beaten = kousei_beaten + 1
    if kousei_beaten == KOUSEI_CLEAR_WAIT then
      mark("stageclear", "boss_a")
      l_stageclear()
    end
  end
  frame_step_kousei()
end

-- Touya's hall dojo_a (scene 4): Touya comes in at the anchor "touya" facing the player, is made
-- the stage's boss and shows his life bar; a second later he takes his stance (ACT_START) and his
-- AI is switched on. Once he is beaten the stage is cleared, a second and a half later.
local touya = nil
local touya_beaten = 0

local function start_touya()
  local x, y = l_ancher("touya")
  touya = l_addenemy("TOUYA_BOSS", x, y, 0)
  l_setboss(touya)
  l_stage(STAGE_BOSSBAR, touya)
  mark("boss", "TOUYA_BOSS")
  wait(KOUSEI_START_WAIT)
  l_objfunc(touya, OBJ_SETACTION, ACT_START)
  l_objfunc(touya, OBJ_AIOFF, 0)
  mark("fight", "TOUYA_BOSS")
end

local map_start_touya = onMapStart
function onMapStart(a_map)
  if a_map == "dojo_a" then
    touya = nil
    touya_beaten = 0
  end
  map_start_touya(a_map)
  if a_map == "dojo_a" then
    start_touya()
  end
end

local frame_step_touya = onFrameStep
function onFrameStep()
  if touya and current_map == "dojo_a" and not l_isalive(touya) then
    touya_beaten = touya_beaten + 1
    if touya_beaten == KOUSEI_CLEAR_WAIT then
      mark("stageclear", "dojo_a")
      l_stageclear()
    end
  end
  frame_step_touya()
end

-- Rie's court court_a (scene 5): Rie comes in at the anchor "rie" facing the player, is made the
-- stage's boss and shows her life bar; her AI is held while she takes her stance (ACT_START), and
-- a second later she stands and her AI is released. Once she is beaten the stage is cleared, a
-- second and a half later.
local RIEBOSS_HOLD = 0x800030
local RIEBOSS_RELEASE = 0x800032
local ACT_STAND = 0x101001
local rieboss = nil
local rieboss_beaten = 0

local function start_rieboss()
  local x, y = l_ancher("rie")
  rieboss = l_addenemy("BOSS_RIE", x, y, 0)
  l_setboss(rieboss)
  l_stage(STAGE_BOSSBAR, rieboss)
  l_objfunc(rieboss, OBJ_SETACTION, RIEBOSS_HOLD)
  l_objfunc(rieboss, OBJ_SETACTION, ACT_START)
  mark("boss", "BOSS_RIE")
  wait(KOUSEI_START_WAIT)
  l_objfunc(rieboss, OBJ_SETACTION, ACT_STAND)
  l_objfunc(rieboss, OBJ_SETACTION, RIEBOSS_RELEASE)
  mark("fight", "BOSS_RIE")
end

local map_start_rieboss = onMapStart
function onMapStart(a_map)
  if a_map == "court_a" then
    rieboss = nil
    rieboss_beaten = 0
  end
  map_start_rieboss(a_map)
  if a_map == "court_a" then
    start_rieboss()
  end
end

local frame_step_rieboss = onFrameStep
function onFrameStep()
  if rieboss and current_map == "court_a" and not l_isalive(rieboss) then
    rieboss_beaten = rieboss_beaten + 1
    if rieboss_beaten == KOUSEI_CLEAR_WAIT then
      mark("stageclear", "court_a")
      l_stageclear()
    end
  end
  frame_step_rieboss()
end
