#include "game/boss/matsurika/matsurika_ai.h"

CBossActionMat::~CBossActionMat() = default;

float CBossActionMat::HandX()
{
    return 0.0f;
}
float CBossActionMat::HandY()
{
    return 0.0f;
}
void CBossActionMat::StartGlow(float, int32_t, int32_t)
{
}
void CBossActionMat::StepGlow()
{
}
void CBossActionMat::ReleaseGlow()
{
}
bool CBossActionMat::GetGlowPosition(QVec2*)
{
    return false;
}
void CBossActionMat::ShootFromGlow(float, float)
{
}
void CBossActionMat::StepBarrier(tslCChara*)
{
}
void CBossActionMat::BreakBarrier()
{
}
void CBossActionMat::ResetOnHit()
{
}
void CBossActionMat::ResetOnKnockdown()
{
}
void CBossActionMat::ResetOnDown()
{
}
void CBossActionMat::StepDarkening()
{
}
void CBossActionMat::Run()
{
}
