// Stand-ins until these enemies are built: each creator makes nothing.
#include "game/enemy/map_enemies.h"

tslCChara* CKonopiWaveGenerator_Create(float, float, int32_t, int32_t, int32_t, float, int32_t)
{
    return nullptr;
}

tslCChara* CKonopiWave_Create(float, float, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CDummyKonopiGroup_Create()
{
    return nullptr;
}
