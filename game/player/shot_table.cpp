#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"
#include "game/player/shot.h"

QLua* g_shotTable = nullptr;

int32_t tslShot_GetTableInt(const char* a_key)
{
    return g_shotTable ? g_shotTable->getint(a_key) : 0;
}

void tslShot_LoadTable()
{
    // A missing file ends the program inside the data reader.
    QStream* stream = tslData_OpenLuabin("shot.lua");
    lua_State* ls = qlua_open(stream);
    stream->release();
    qref_release(g_shotTable);
    g_shotTable = ls ? QLua::create(ls, "shot.lua") : QLua::create_empty();
}

void tslShot_ReleaseTable()
{
    qref_release(g_shotTable);
}
