-- stagelib.lua: run before every stage script, in the same Lua state. Helpers the stage scripts
-- share.

-- Waits a_frames frames (1 when not given) inside a callback thread: each frame the stage resumes
-- the thread once.
function wait(a_frames)
  for i = 1, (a_frames or 1) do
    coroutine.yield(0)
  end
end
