// Stand-ins until these enemies are built: each creator makes nothing.
#include "game/enemy/map_enemies.h"

tslCChara* CTank_Create(int32_t, float, float, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CBalloon_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CWalker_Create(float, float, int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CWalker_CreateZMove(float, float)
{
    return nullptr;
}

tslCChara* CWalkerGenerator_Create(float, float, int32_t)
{
    return nullptr;
}
