// The item factory: turns an item id into the right item character, creates the drops of a
// defeated enemy through the item script's "GetEnemyItem", and puts an item on an item stand at a
// named anchor of the map or at a place chosen in the view.
//
// Item ids: 200-399 coins, 108 and 109 the small and the big mana gem, below 100 (negative ones
// too) power-up items, every other id a general item.
#pragma once

#include <cstdint>

class tslCChara;

// The item of the id at (x, y), not queued; only power-up items use the stand flag and the
// message (null: none).
tslCChara* tslItem_CreateById(int32_t a_id, int32_t a_x, int32_t a_y, bool a_on_stand, const char* a_message);
// An item stand at (x, y), not queued.
tslCChara* tslItemStand_Create(int32_t a_x, int32_t a_y);
// The drop of a defeated enemy at (x, y): the items of the ids "GetEnemyItem" returns, queued at
// once, or, for a single item while the enemy parameter "item_delay" is above 0, that many frames
// later. A failing call is reported and drops nothing.
void tslItem_CreateByEnemy(int32_t a_x, int32_t a_y);
// The item of the id on a stand at (x, y), both queued (a negative id: the stand alone). Each
// result pointer may be null; the item's gets null when there is no item.
void tslItem_CreateWithStand(int32_t a_id, int32_t a_x, int32_t a_y, const char* a_message, tslCChara** a_item,
                             tslCChara** a_stand);
// tslItem_CreateWithStand at the map's anchor of that name, or, for "@auto" (any case) and for a
// name the map lacks (logged), at a place in the view away from player 1, 100 pixels above the
// ground. Without a player the view's centre stands in for the player's position.
void tslItem_CreateAtAnchor(const char* a_anchor, int32_t a_id, const char* a_message, tslCChara** a_item,
                            tslCChara** a_stand);
