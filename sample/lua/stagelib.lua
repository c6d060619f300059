-- stagelib.lua: run with every stage script, after it, in the same Lua state. Helpers the stage
-- scripts share.

-- Waits a_frames frames (1 when not given) inside a callback thread: each frame the stage resumes
-- the thread once.
function wait(a_frames)
  for i = 1, (a_frames or 1) do
    coroutine.yield(0)
  end
end

-- The conversations the map's event boxes and items start, a_file the message text to open
-- (a_label, the box's second text, is not used).
-- msg_sync: the window holds the stage while it runs; returns once it has closed.
function msg_sync(a_file, a_label)
  l_msg(a_file, true)
  while l_msgprocessing() do
    wait(1)
  end
end

-- msg_async: the compact window, over play that goes on; returns at once.
function msg_async(a_file, a_label)
  l_msg(a_file, false, true)
end
