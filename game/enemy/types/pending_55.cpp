// Stand-ins until these enemies are built: each creator makes nothing.
#include "game/enemy/map_enemies.h"

tslCChara* CSlime_Create(int32_t, float, float, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CTrooper_Create(int32_t, float, float, int32_t)
{
    return nullptr;
}

tslCChara* CTrooperGenerator_Create(int32_t, float, float, int32_t, int32_t, int32_t)
{
    return nullptr;
}
