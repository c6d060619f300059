-- enemy.lua: the keys every enemy shares: hit reactions, item drops, paralysis after a slash
-- (frames and the {x, y} vibration in pixels) and the fade-in of the enter motion.
damage_blink_time = 8
item_delay = 30
paralyze_time = 30
paralyze_vibration = {2, 1}
fadein_time = 30
