-- command.lua: the player's special inputs, each { keys, window in frames, lenient (0 or 1) }.
-- Keys are written for a character facing right: "6" forward, "4" back, "8" up, "2" down,
-- "A" fire, "B" jump, "C" the third button. At most 7 keys; the first completed command wins,
-- tested in the order wake, roll forward, roll back, slash, throw.

-- Forward, forward: a roll ahead (also the guard jump's escape).
NaoRollFront = { "66", 12, 0 }
-- Back, back: a roll away.
NaoRollBack = { "44", 12, 0 }
-- Jump pressed twice while down: getting up at once.
NaoWake = { "BB", 20, 1 }
-- Down, forward, fire.
NaoSlash = { "26A", 20, 1 }
-- Back, forward, fire.
NaoThrow = { "46A", 20, 1 }
