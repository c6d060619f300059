/*
 * Turns a vibration kind into a strength and duration read from a lazily opened Lua table, then
 * passes both to the first pad. The loaded flag, not the pointer, decides whether the next request
 * opens the script.
 */
#include "game/player/vibration.h"

#include "engine/input/input.h"
#include "engine/input/pad.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"

QLua* tslVib_Lua = nullptr;
bool tslVib_Loaded = false;

namespace {

constexpr const char* kVibFile = "vib.lua";

void load_table()
{
    QStream* stream = tslData_OpenLuabin(kVibFile);
    lua_State* ls = qlua_open(stream);
    stream->release();
    // A state that fails to open is replaced by an empty one and still counts as loaded, so it is
    // not retried until a release.
    tslVib_Lua = ls ? QLua::create(ls, kVibFile) : QLua::create_empty();
    tslVib_Loaded = true;
}

// Element a_index of the table as a float; a missing table or element reads as 0.
float table_float(QLuaref* a_table, int32_t a_index)
{
    if (!a_table)
        return 0.0f;
    QLuaref* element = a_table->getindex(a_index);
    if (!element)
        return 0.0f;
    const float value = element->tofloat();
    element->release();
    return value;
}

} // namespace

void tslPlayer_Vibrate(int32_t a_kind)
{
    if (!tslVib_Loaded)
        load_table();
    static constexpr const char* kTables[] = {"damage", "down", "landing"};
    if (a_kind < 0 || a_kind > 2)
        return;
    // With no such table both reads give 0, and the pad still gets vibrate(0, 0).
    QLuaref* table = tslVib_Lua->getglobal_ref(kTables[a_kind]);
    const float strength = table_float(table, 1);
    const float seconds = table_float(table, 2);
    if (table)
        table->release();
    QPad* pad = g_pads ? g_pads->get(0) : nullptr;
    if (pad)
        pad->vibrate(strength, seconds);
}

void tslVib_Release()
{
    if (!tslVib_Loaded)
        return;
    if (tslVib_Lua)
        tslVib_Lua->release();
    tslVib_Lua = nullptr;
    tslVib_Loaded = false;
}
