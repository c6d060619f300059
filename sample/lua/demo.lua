-- demo.lua: the title's idle demo. demo(n) is called before every demo with the number of demos
-- played so far; it answers the replay to play, the scene, the seconds to skip at once and the
-- second at which the demo ends. The demos take turns: the first stage's field, then the grove
-- (scene 90), where the enemies and the companion make their choices as the replay plays.
function demo(a_count)
  if a_count % 2 == 1 then
    return "demo_2.rep", 90, 0.0, 12.0
  end
  return "demo_1.rep", 0, 0.0, 12.0
end
