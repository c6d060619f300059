// Stand-ins until these enemies are built: each creator makes nothing.
#include "game/enemy/map_enemies.h"

tslCChara* CChalazi_Create(float, float, int32_t, float)
{
    return nullptr;
}

tslCChara* CMinijara_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CMiniper_Create(float, float, int32_t)
{
    return nullptr;
}
