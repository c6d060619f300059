// Stand-ins until these enemies are built: each creator makes nothing.
#include "game/enemy/map_enemies.h"

tslCChara* CKarikinosGenerator_Create(float, float, int32_t, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CCarryGenerator_Create(float, float, int32_t, int32_t, int32_t, float, int32_t)
{
    return nullptr;
}
