-- trooper.lua: the Trooper's script. "init" runs once as the Trooper is made; "main" runs every
-- frame the Trooper stands, walks, runs or brakes, as a coroutine that waits between its
-- decisions. Far from the player it closes in at a run, nearer at a walk, and near it stands;
-- when the player is behind it brakes and turns about. Troopers of action type 2 (variable 30)
-- raise and lower their shield while they stand.

local OP_GETDIR = 2
local OP_SETACT = 10
local OP_X = 21
local OP_VX = 26
local OP_SETPARAM = 54
local OP_GETPARAM = 55

local ACT_STAND = 0x101001
local ACT_WALK = 0x1008
local ACT_RUN = 0x800040
local ACT_TURN = 0x800041
local ACT_SHIELD = 0x800042

function init(me)
  l_objfunc(me, OP_SETPARAM, 6, 1.5)  -- walk speed
  l_objfunc(me, OP_SETPARAM, 7, 4.0)  -- run speed
end

function main(me)
  while true do
    local x = l_objfunc(me, OP_X)
    local px = l_playerpos() or x
    local dx = px - x
    local facing = l_objfunc(me, OP_GETDIR)
    if dx * facing < 0 and math.abs(dx) > 40 then
      if l_objfunc(me, OP_VX) ~= 0 then
        l_objfunc(me, OP_SETACT, ACT_STAND)  -- brakes first
        wait(20)
      end
      l_objfunc(me, OP_SETACT, ACT_TURN)
      wait(1)
    elseif math.abs(dx) > 320 then
      l_objfunc(me, OP_SETACT, ACT_RUN)
      wait(40)
    elseif math.abs(dx) > 160 then
      l_objfunc(me, OP_SETACT, ACT_WALK)
      wait(30)
    else
      l_objfunc(me, OP_SETACT, ACT_STAND)
      wait(30)
      if l_objfunc(me, OP_GETPARAM, 30) == 1 then
        l_objfunc(me, OP_SETACT, ACT_SHIELD)
        wait(1)
      end
      wait(30)
    end
  end
end
