#include "game/player/homing.h"

void tslBezier_Setup(tslBezierPath*, const QVec2&, const QVec2&, const QVec2&, float, float, float) {}
bool tslBezier_Evaluate(const tslBezierPath*, int32_t, QVec2*) { return false; }
QVec2 tslHoming_GetAimPoint(tslCChara*, tslCChara*) { return {}; }
void tslHoming_StartPath(tslCChara*, tslCChara*, tslBezierPath*, float) {}
CHomingShot::CHomingShot(tslCChara*, float, float, tslCChara*, bool) {}
void CHomingShot::Step() {}
void CHomingShot::Draw() {}
void CHomingShot::OnTerrainCollision(const QMapLine*, int32_t) {}
CHomingShot* CHomingShot_Create(tslCChara*, float, float, tslCChara*) { return nullptr; }
CHomingShot* CHomingShot_CreateIgnoringWalls(tslCChara*, float, float, tslCChara*) { return nullptr; }
CHomingLaser::CHomingLaser(tslCChara*, float, float, int32_t, float, tslCChara*, float) {}
CHomingLaser::~CHomingLaser() = default;
void CHomingLaser::Step() {}
void CHomingLaser::Draw() {}
int32_t CHomingLaser::GetBox(QRect*, int32_t, int32_t) { return 0; }
void CHomingLaser::OnAttackHit(tslHitRecord*) {}
void CHomingLaser::OnAttackResult(tslHitRecord*, tslCChara*, bool) {}
void CHomingLaser::AddRibbonPair() {}
CHomingLaser* CHomingLaser_CreateAt(tslCChara*, float, float, int32_t, float, tslCChara*, float) { return nullptr; }
CLaser::CLaser(tslCChara*, int32_t, float, float, float) {}
void CLaser::SetParam(int32_t, float) {}
void CLaser::Step() {}
void CLaser::Draw() {}
void CLaser::SetAction(int32_t) {}
int32_t CLaser::GetAlpha() { return 0; }
int32_t CLaser::GetBox(QRect*, int32_t, int32_t) { return 0; }
void CLaser::OnAttackHit(tslHitRecord*) {}
void CLaser::UpdateBeam(bool) {}
CLaser* CLaser_CreateAt(tslCChara*, int32_t, float, float, float) { return nullptr; }
