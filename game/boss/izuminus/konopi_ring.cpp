#include "game/boss/izuminus/konopi_ring.h"

#include "game/boss/boss_creators.h"

void tslKonopiRing_Init(tslKonopiRing*, bool, bool)
{
}
void tslKonopiRing_Reset(tslKonopiRing*)
{
}
void tslKonopiRing_Step(tslKonopiRing*)
{
}
void tslKonopiRing_Draw(tslKonopiRing*)
{
}
void tslKonopiRing_Free(tslKonopiRing*)
{
}

CIzuminusKonopiRingChara::CIzuminusKonopiRingChara(float, float, int32_t)
{
}
CIzuminusKonopiRingChara::~CIzuminusKonopiRingChara() = default;
void CIzuminusKonopiRingChara::Step()
{
}
void CIzuminusKonopiRingChara::Draw()
{
}

CIzuminusKonopiRingChara* CIzuminusKonopiRingChara_Create(float, float, int32_t)
{
    return nullptr;
}

CIzuminusKonopiRingCharaFreq::CIzuminusKonopiRingCharaFreq(float a_x, float a_y, int32_t a_facing, int32_t)
    : CIzuminusKonopiRingChara(a_x, a_y, a_facing)
{
}
void CIzuminusKonopiRingCharaFreq::Step()
{
}

tslCChara* CIzuminusKonopiRingCharaFreq_Create(float, float, int32_t)
{
    return nullptr;
}
