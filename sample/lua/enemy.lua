-- enemy.lua: enemy hit reactions and item drops.
damage_blink_time = 8
item_delay = 30
