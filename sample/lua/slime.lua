-- slime.lua: the Slime's script. "init" runs once as the Slime is made (before it is placed, so
-- it does not use the position); "main" runs once every living frame, as a coroutine that waits
-- a frame at a time. The Slime turns to the player; action type 1 creeps towards it; each
-- attack interval (variable 30) spent near the player ends in an attack, whose frames fire the
-- shot.

local OP_SETDIR = 1
local OP_SETACT = 10
local OP_GETACT = 11
local OP_X = 21
local OP_SETVX = 28
local OP_GETPARAM = 55

local ACT_STAND = 0x101001
local ACT_ATTACK = 0x1046

local NEAR = 400   -- pixels within which it attacks
local CREEP = 0.5  -- pixels a frame

function init(me)
  l_objfunc(me, OP_SETACT, ACT_STAND)
end

function main(me)
  local timer = 0
  while true do
    local x = l_objfunc(me, OP_X)
    local px = l_playerpos() or x
    local dir = px < x and -1 or 1
    local near = math.abs(px - x) < NEAR
    l_objfunc(me, OP_SETDIR, dir)
    if l_objfunc(me, OP_GETACT) == ACT_STAND then
      local creeping = near and l_objfunc(me, OP_GETPARAM, 5) == 1
      l_objfunc(me, OP_SETVX, creeping and CREEP * dir or 0)
      timer = timer + 1
      if near and timer >= l_objfunc(me, OP_GETPARAM, 30) then
        timer = 0
        l_objfunc(me, OP_SETVX, 0)
        l_objfunc(me, OP_SETACT, ACT_ATTACK)
      end
    end
    wait(1)
  end
end
