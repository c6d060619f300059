#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"
#include "game/core/data_limits.h"
#include "game/player/shot.h"

QLua* g_shotTable = nullptr;

int32_t tslShot_GetTableInt(const char* a_key)
{
    return g_shotTable ? g_shotTable->getint(a_key) : 0;
}

int32_t tslShot_GetSparkCount(const char* a_key)
{
    // The sparks of one hit are made at once; no burst needs more than this.
    constexpr int32_t kMaxSparksPerBurst = 1000;
    return tslData_LimitCount(tslShot_GetTableInt(a_key), kMaxSparksPerBurst, "shot.lua", a_key);
}

float tslShot_GetSpeed(const char* a_key)
{
    // A shot that moves farther than this in a frame has left the view before it is drawn, and
    // its sweep for hits would take as many steps.
    constexpr float kMaxShotSpeed = 1000.0f;
    return tslData_LimitMagnitude(tslShot_GetTableFloat(a_key), kMaxShotSpeed, "shot.lua", a_key);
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
