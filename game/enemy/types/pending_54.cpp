// Stand-ins until these enemies are built: each creator makes nothing.
#include "game/enemy/map_enemies.h"

tslCChara* CCoveredCore_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CHornet_Create(int32_t, float, float, int32_t)
{
    return nullptr;
}
