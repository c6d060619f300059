#include "game/boss/boss_creators.h"

tslCChara* tslSetsu_Create()
{
    return nullptr;
}

tslCChara* tslMatsurika_Create()
{
    return nullptr;
}

tslCChara* CIzuminus_Create(float, float)
{
    return nullptr;
}

tslCChara* CFolmyne_Create(int32_t, int32_t)
{
    return nullptr;
}

tslCChara* CFolpam_Create(int32_t, float, float, int32_t)
{
    return nullptr;
}

tslCChara* CIzuminusKonopiRingCharaFreq_Create(float, float, int32_t)
{
    return nullptr;
}
