#include "game/boss/stellarclocks/stellar_clocks.h"

#include <new>

#include "game/boss/boss_creators.h"

CStellarClocks::CStellarClocks(float a_x, float a_y, uint8_t a_mode)
{
    m_pos = QVec2{a_x, a_y};
    m_homeX = a_x;
    m_mode = a_mode;
}

CStellarClocks::~CStellarClocks() = default;

float CStellarClocks::GetParam(int32_t a_id)
{
    return tslCChara::GetParam(a_id);
}

void CStellarClocks::Step()
{
}

int32_t CStellarClocks::GetBox(QRect*, int32_t, int32_t)
{
    return 0;
}

bool CStellarClocks::GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    *a_point = a_id == 0 ? m_offset : QVec2{};
    return true;
}

bool CStellarClocks::GetPoint(QVec2* a_point, int32_t a_id, int32_t a_space)
{
    return tslCChara::GetPoint(a_point, a_id, a_space);
}

void CStellarClocks::OnAttackHit(tslHitRecord*)
{
}

bool CStellarClocks::OnDamaged(tslHitRecord*)
{
    return false;
}

void CStellarClocks::SetShield(bool)
{
}
void CStellarClocks::SetArmPose(int32_t, int32_t, int32_t)
{
}
void CStellarClocks::QuietIdleSound()
{
}
void CStellarClocks::RestoreIdleSound()
{
}
void CStellarClocks::BreakArm(int32_t, bool)
{
}

bool CStellarClocks::HasLiveCog(int32_t a_arm) const
{
    for (const tslClockCog& cog : m_cogs)
        if (cog.m_arm == a_arm && cog.m_hp > 0)
            return true;
    return false;
}

QVec2 CStellarClocks::BodyPoint()
{
    QVec2 p;
    GetPoint(&p, 0, TSL_SPACE_WORLD);
    return p;
}

tslCChara* CStellarClocks_Create(float a_x, float a_y, bool a_full)
{
    return new (std::nothrow) CStellarClocks(a_x, a_y, a_full ? 1 : 0);
}
