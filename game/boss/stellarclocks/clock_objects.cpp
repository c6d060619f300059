// The cogs, photospheres and debris of the Stellar clocks fight.
#include "game/boss/stellarclocks/clock_objects.h"

CCog::CCog() = default;
void CCog::Step()
{
}
void CCog::Draw()
{
}
int32_t CCog::GetBox(QRect*, int32_t, int32_t)
{
    return 0;
}
void CCog::OnAttackHit(tslHitRecord*)
{
}
bool CCog::OnDamaged(tslHitRecord*)
{
    return true;
}

CPhotosphere::CPhotosphere() = default;
void CPhotosphere::Prepare()
{
}
void CPhotosphere::Launch(int32_t, int32_t)
{
}
void CPhotosphere::Step()
{
}
void CPhotosphere::Draw()
{
}
int32_t CPhotosphere::GetBox(QRect*, int32_t, int32_t)
{
    return 0;
}
void CPhotosphere::OnAttackHit(tslHitRecord*)
{
}
void CPhotosphere::OnTerrainCollision(const QMapLine*, int32_t)
{
}
bool CPhotosphere::OnDamaged(tslHitRecord*)
{
    return true;
}

CArmEffect::CArmEffect(float a_x, float a_y, int32_t a_kind, int32_t a_piece)
{
    m_pos = QVec2{a_x, a_y};
    m_kindIndex = a_kind;
    m_piece = a_piece;
}
void CArmEffect::Step()
{
}
void CArmEffect::Draw()
{
}
CArmEffect* CArmEffect_Create(float a_x, float a_y, int32_t a_kind, int32_t a_piece)
{
    return new CArmEffect(a_x, a_y, a_kind, a_piece);
}
