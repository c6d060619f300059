#include "game/player/shot.h"

#include "engine/script/lua_binding.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"

QLua* g_shotTable = nullptr;

int32_t tslShot_GetTableInt(const char* a_key)
{
    return g_shotTable ? g_shotTable->getint(a_key) : 0;
}

void tslShot_CreateDisappearEffect(float a_x, float a_y)
{
    tslHitEffect_Create(a_x, a_y);
    tslSpark_SpawnRandom(tslShot_GetTableInt("DisapperNumSparks"), a_x, a_y);
    tslSound_Play(1, "@shot_hitmap");
}

void tslShot_LoadTable()
{
}

void tslShot_ReleaseTable()
{
    qref_release(g_shotTable);
}
