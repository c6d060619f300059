#include "game/hud/items/item_table.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"
#include "game/core/data_limits.h"
#include "game/player/player.h"
#include "game/stage/mana.h"
#include "game/stage/stage_lua.h"

namespace {

constexpr char kItemScript[] = "item.lua";
// Records of "ItemTable" looked at in a search. The table's length is Lua's border, which a few
// sparse keys can make huge; no item table comes near this.
constexpr int32_t kMaxItemRecords = 65536;

int32_t s_refCount = 0;
lua_State* s_raw = nullptr;
QLua* s_script = nullptr;

// "item.lua" run in a new state with the standard libraries. A script that fails to run has been
// reported by then; the items still get a state, an empty one, so that every lookup simply finds
// nothing.
lua_State* open_item_state()
{
    QStream* chunk = tslData_OpenLuabin(kItemScript);
    lua_State* ls = qlua_open_or_empty(chunk);
    chunk->release();
    if (ls)
        tslStage_RegisterLua(ls);
    return ls;
}

// The record's "id" as an item id: a number or numeric text, to the nearest integer.
bool record_id(lua_State* a_ls, int32_t* a_id)
{
    lua_pushstring(a_ls, "id");
    lua_rawget(a_ls, -2);
    const bool number = lua_isnumber(a_ls, -1) != 0;
    if (number) {
        const double value = std::nearbyint(lua_tonumber(a_ls, -1));
        *a_id = std::isfinite(value) ? static_cast<int32_t>(static_cast<int64_t>(value)) : 0;
    }
    lua_pop(a_ls, 1);
    return number;
}

// Calls the notification of "message.lua" in a state of its own; the state is closed again.
void notify_message_script(const char* a_function, int32_t a_value, bool a_percent, bool a_add)
{
    QStream* chunk = tslData_OpenLuabin("message.lua");
    lua_State* ls = qlua_open(chunk);
    chunk->release();
    if (!ls)
        return;
    char unused[256] = {};
    qlua_callf(ls, a_function, "iii|z", a_value, a_percent ? 1 : 0, a_add ? 1 : 0, unused,
               static_cast<int>(sizeof unused));
    lua_close(ls);
}

// The changed value before clamping: a percentage of the maximum (integer division) or the value
// itself, added to the current one or replacing it. A script can ask for any amount: the result
// holds at the limits instead of wrapping round to the other sign. The upper limit is the largest
// integer below 2^31 that a float holds, since life travels through the characters' float
// parameters, where 2^31 itself would not convert back.
int32_t changed_value(int32_t a_current, int32_t a_max, int32_t a_value, bool a_add, bool a_percent)
{
    constexpr int64_t kHighest = 2147483520;
    const int64_t v = a_percent ? static_cast<int64_t>(a_max) * a_value / 100 : a_value;
    const int64_t changed = a_add ? a_current + v : v;
    return static_cast<int32_t>(std::clamp<int64_t>(changed, INT32_MIN, kHighest));
}

} // namespace

void tslItem_AcquireTable()
{
    if (s_refCount == 0) {
        s_raw = open_item_state();
        lua_State* ls = open_item_state();
        s_script = ls ? QLua::create(ls, kItemScript) : QLua::create_empty();
    }
    ++s_refCount;
}

void tslItem_ReleaseTable()
{
    if (s_refCount <= 0)
        return;
    if (--s_refCount > 0)
        return;
    if (s_raw) {
        lua_close(s_raw);
        s_raw = nullptr;
    }
    qref_release(s_script);
    s_script = nullptr;
}

int32_t tslItem_TableRefCount()
{
    return s_refCount;
}

lua_State* tslItem_RawState()
{
    return s_raw;
}

QLua* tslItem_Script()
{
    return s_script;
}

QLuaref* tslItem_FindRecord(int32_t a_id)
{
    lua_State* ls = s_script ? s_script->state() : nullptr;
    if (!ls)
        return nullptr;
    const int top = lua_gettop(ls);
    lua_checkstack(ls, 4);
    lua_getfield(ls, LUA_GLOBALSINDEX, "ItemTable");
    QLuaref* found = nullptr;
    if (lua_istable(ls, -1)) {
        const int32_t count
            = tslData_LimitCount(static_cast<int32_t>(lua_objlen(ls, -1)), kMaxItemRecords, kItemScript, "ItemTable");
        for (int32_t i = 1; i <= count && !found; ++i) {
            lua_rawgeti(ls, -1, i);
            int32_t id = 0;
            if (lua_istable(ls, -1) && record_id(ls, &id) && id == a_id)
                found = new QLuaref(ls); // takes the record off the stack
            else
                lua_pop(ls, 1);
        }
    }
    lua_settop(ls, top);
    return found;
}

void tslItem_ChangePlayerHP(int32_t a_value, bool a_add, bool a_percent, bool a_clamp)
{
    tslCPlayer* player = g_player;
    if (!player)
        return;
    const int32_t life = tslTrunc(player->GetParam(4));
    const int32_t max = tslTrunc(player->GetParam(3));
    int32_t value = changed_value(life, max, a_value, a_add, a_percent);
    if (a_clamp) {
        if (value < 0)
            value = 0;
        if (value > max)
            value = max;
    }
    player->SetParam(4, static_cast<float>(value));
    notify_message_script("msg_hp_changed", a_value, a_percent, a_add);
}

void tslItem_ChangePlayerMana(int32_t a_value, bool a_add, bool a_percent, bool a_clamp)
{
    tslCPlayer* player = g_player;
    if (!player || !player->m_mana)
        return;
    tslManaMeter& mana = *player->m_mana;
    int32_t value = changed_value(mana.amount, mana.maximum, a_value, a_add, a_percent);
    if (a_clamp) {
        if (value < 1)
            value = 1;
        if (value > mana.maximum)
            value = mana.maximum;
    }
    // Emptied at 0, with the same bookkeeping as a gun that uses up the last of it.
    tslMana_SetAmount(&mana, value);
    notify_message_script("msg_mana_changed", a_value, a_percent, a_add);
}
