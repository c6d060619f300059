-- demo.lua: the title's idle demo. demo(n) is called before every demo with the number of demos
-- played so far; it answers the replay to play, the scene, the seconds to skip at once and the
-- second at which the demo ends.
function demo(a_count)
  return "demo_1.rep", 0, 0.0, 12.0
end
