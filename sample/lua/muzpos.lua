-- muzpos.lua: where Nao's muzzle is in each shooting stance, for the right-facing figure.
-- Each entry is { x, y, angle }: pixels from her feet (y up is negative) and degrees
-- (0 straight ahead, positive turning down).
st  = { 44, -92, 0 }    -- standing shot
up  = { 10, -150, -90 } -- shot upward
sl  = { 46, -34, 0 }    -- sliding
cr0 = { 44, -56, 0 }    -- crouching shot
cr1 = { 40, -36, 30 }   -- crouching shot to the side below
rn0 = { 36, -118, -45 } -- running, aimed up
rn1 = { 46, -90, 0 }    -- running, level
rn2 = { 40, -62, 45 }   -- running, aimed down
js0 = { 34, -120, -45 } -- in the air, aimed up
js1 = { 44, -92, 0 }    -- in the air, level
js2 = { 36, -64, 45 }   -- in the air, aimed down
js3 = { 6, -20, 90 }    -- in the air, straight down
