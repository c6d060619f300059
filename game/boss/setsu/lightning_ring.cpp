// The Setsu fight's lightning ring.
#include "game/boss/setsu/lightning_ring.h"

#include "game/boss/common/cell_ring.h"
#include "game/core/hit_record.h"
#include "game/hud/effects.h"
#include "game/hud/effects_gun.h"

CLightningRingChara::CLightningRingChara(float a_x, float a_y, int32_t a_delay, int32_t a_angle, bool a_muzzle)
{
    m_pos = {a_x, a_y};
    m_angle = static_cast<float>(a_angle) * 3.14159f / 180.0f;
    m_counter = a_delay;
    m_muzzleOn = a_muzzle;
    tslLightning_Init(&m_lightning);
}

CLightningRingChara::~CLightningRingChara()
{
    tslLightning_Release(&m_lightning);
}

float CLightningRingChara::GetParam(int32_t a_id)
{
    return tslCChara::GetParam(a_id);
}

void CLightningRingChara::Step()
{
}

void CLightningRingChara::Draw()
{
}

void CLightningRingChara::SetAction(int32_t)
{
}

int32_t CLightningRingChara::GetBox(QRect*, int32_t, int32_t)
{
    return 0;
}

void CLightningRingChara::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 5;
    a_hit->attributes = 0;
}
