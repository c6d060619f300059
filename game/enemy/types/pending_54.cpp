// Stand-ins until these enemies are built: each creator makes nothing.
#include "game/enemy/map_enemies.h"

tslCChara* CBatalapos_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CSpinner_Create(float, float, int32_t)
{
    return nullptr;
}

tslCChara* CWindmill_Create(float, float, int32_t)
{
    return nullptr;
}
