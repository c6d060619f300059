#include "engine/script/lua_binding.h"
#include "game/player/shot.h"

QLua* g_shotTable = nullptr;

int32_t tslShot_GetTableInt(const char* a_key)
{
    return g_shotTable ? g_shotTable->getint(a_key) : 0;
}

void tslShot_LoadTable()
{
}

void tslShot_ReleaseTable()
{
    qref_release(g_shotTable);
}
