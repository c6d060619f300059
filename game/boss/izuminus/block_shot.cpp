#include "game/boss/izuminus/block_shot.h"

CIzuminusBlockShot_::CIzuminusBlockShot_(float, float)
{
}
CIzuminusBlockShot_::~CIzuminusBlockShot_() = default;
void CIzuminusBlockShot_::Draw()
{
}
int32_t CIzuminusBlockShot_::GetBox(QRect*, int32_t, int32_t)
{
    return 0;
}
void CIzuminusBlockShot_::OnAttackHit(tslHitRecord*)
{
}
void CIzuminusBlockShot_::OnTerrainCollision(const QMapLine*, int32_t)
{
}
bool CIzuminusBlockShot_::OnDamaged(tslHitRecord*)
{
    return false;
}
void CIzuminusBlockShot_::DrawCube()
{
}
void CIzuminusBlockShot_::Spin()
{
}

CIzuminusFallingBlockShot::CIzuminusFallingBlockShot(float a_x, float a_y, float, float, int32_t)
    : CIzuminusBlockShot_(a_x, a_y)
{
}
void CIzuminusFallingBlockShot::Step()
{
}
void CIzuminusFallingBlockShot::OnTerrainCollision(const QMapLine*, int32_t)
{
}
void CIzuminusFallingBlockShot::RunState()
{
}

CIzuminusFallingBlockShot* CIzuminusFallingBlockShot_Create(float, float)
{
    return nullptr;
}

CIzuminusOrbitalBlockShot::CIzuminusOrbitalBlockShot(tslCChara*, float)
    : CIzuminusBlockShot_(0.0f, 0.0f)
{
}
void CIzuminusOrbitalBlockShot::Step()
{
}
