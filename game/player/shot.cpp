#include "game/player/shot.h"

#include "engine/script/lua_binding.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"

void tslShot_CreateDisappearEffect(float a_x, float a_y)
{
    tslHitEffect_Create(a_x, a_y);
    tslSpark_SpawnRandom(tslShot_GetTableInt("DisapperNumSparks"), a_x, a_y);
    tslSound_Play(1, "@shot_hitmap");
}
