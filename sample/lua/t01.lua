-- t01.lua: the stage script of the sample's first stage (scene 0, map field_a).
-- The stage asks getstat once as it loads; it starts onMapOpen, onMapStart, onMapCloseBegin and
-- onMapCloseEnd as threads, with the map's name, when a map opens, when play starts and when the
-- map closes; it calls onFrameStep once every frame. Each callback notes its call in `called`
-- ("name:map", in the order of the calls) and ends a frame later; `frames` counts the frame calls.

called = {}
frames = 0

local function note(a_name, a_map)
  called[#called + 1] = a_name .. ":" .. tostring(a_map)
  wait(1)
end

-- The first element chooses the players' animation set.
function getstat()
  return { true }
end

function onMapOpen(a_map) note("onMapOpen", a_map) end
function onMapStart(a_map) note("onMapStart", a_map) end
function onMapCloseBegin(a_map) note("onMapCloseBegin", a_map) end
function onMapCloseEnd(a_map) note("onMapCloseEnd", a_map) end

function onFrameStep()
  frames = frames + 1
end

-- The map's event box "talk" starts msg_async with a text file and a label, and the wall "gate"
-- calls onGateOpen when it opens; both are noted like the map callbacks.
function msg_async(a_file, a_label) note("msg_async", a_file) end
function onGateOpen() note("onGateOpen", "gate") end
