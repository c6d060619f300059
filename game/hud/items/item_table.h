// What the items share: the item script "item.lua" behind a reference-counted holder, the lookup
// of its "ItemTable" records, and the two operations that change player 1's life and mana and
// tell the message script about it.
//
// The script is run twice, into two independent states, each with the stage's Lua library: the
// raw state (the drop function "GetEnemyItem" and the item stand's globals are read from it) and
// the script object "item.lua" (record lookups and the records' "func" calls). Coins, power-up
// items, general items, item stands and each enemy drop hold a reference while they need it; the
// first reference loads the script, the last one closes both states.
#pragma once

#include <cstdint>

struct lua_State;
class QLua;
class QLuaref;

// Takes a reference; the first one loads "item.lua" into both states. A script that fails to run
// is reported and leaves both states open and empty.
void tslItem_AcquireTable();
// Gives a reference back; the last one closes both states.
void tslItem_ReleaseTable();
// The number of references held.
int32_t tslItem_TableRefCount();
// The raw state, or null while no reference is held.
lua_State* tslItem_RawState();
// The script object, or null while no reference is held.
QLua* tslItem_Script();

// A new reference to the first record of "ItemTable" (index 1 upward) whose "id" is the id, or
// null; the caller releases it.
QLuaref* tslItem_FindRecord(int32_t a_id);

// Change player 1's life (parameters 4 and 3) or mana store to the value, or by it when a_add,
// the value being a percentage of the maximum when a_percent, held inside the valid range when
// a_clamp; then call "msg_hp_changed" or "msg_mana_changed" of "message.lua" with (value,
// percent, add). Nothing happens while there is no player 1.
void tslItem_ChangePlayerHP(int32_t a_value, bool a_add, bool a_percent, bool a_clamp);
void tslItem_ChangePlayerMana(int32_t a_value, bool a_add, bool a_percent, bool a_clamp);
