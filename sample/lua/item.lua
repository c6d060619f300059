-- item.lua: the item records, what defeated enemies drop and the item stand's settings.
-- Ids: 200-399 coins, 108 and 109 the small and the big mana gem, below 100 power-up items,
-- every other id a general item.

-- One record per item id. Power-up items: their cell of the icon sheet (item.edg page 0, eight
-- cells a row), the download frames (0 or less: the power-up starts at once), the power-up's
-- frames and the weapon it gives. General items: the page of item.edg they play.
ItemTable = {
  -- A weapon downloaded through the HUD: the gun of index 3 for a minute.
  { id = 1, icon_index = 0, download = 120, time = 3600, shot = 3, se = "@change_weapon" },
  -- A power-up that starts at once for 20 seconds, with no weapon.
  { id = 2, icon_index = 1, download = 0, time = 1200, se = "@change_weapon" },
  -- A general item: a key that opens the way, counted for the stage script.
  { id = 150, page = 7, se = "@menu_ok",
    func = function() keys_found = (keys_found or 0) + 1 end },
}

-- The drops of defeated enemies, in a fixed round so that a replay drops the same: every enemy
-- drops a coin, every fourth a small mana gem as well, every tenth a big one instead.
local defeated = 0
function GetEnemyItem()
  defeated = defeated + 1
  if defeated % 10 == 0 then
    return { 201, 109 }
  elseif defeated % 4 == 0 then
    return { 202, 108 }
  end
  return { 203 }
end

-- The item stand: frames between two heals, its sensor rectangle {left, top, right, bottom} and
-- the turn of the stands' shared rotation per drawn stand (radians).
itemstand_interval = 30
itemstand_custom_rect = { -32, -48, 32, 8 }
itemstand_rotspeed = 0.05
