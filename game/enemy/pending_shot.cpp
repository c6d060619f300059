// Stand-ins for the enemy shots until they exist: nothing is fired.
#include "game/enemy/enemy_shot.h"

tslCEnemyShot::tslCEnemyShot(float, float, float, float) {}
tslCEnemyShot::~tslCEnemyShot() = default;
void tslCEnemyShot::Step() {}
void tslCEnemyShot::Draw() {}
// Returns 0 without writing to the rectangle, so a caller must look at the result before reading
// it.
int32_t tslCEnemyShot::GetBox(QRect*, int32_t, int32_t) { return 0; }
void tslCEnemyShot::OnAttackHit(tslHitRecord*) {}
void tslCEnemyShot::OnTerrainCollision(const QMapLine*, int32_t) {}
tslCEnemyShotL::tslCEnemyShotL(float, float, float, float) {}
void tslCEnemyShotL::Step() {}
void tslCEnemyShotL::Draw() {}
int32_t tslCEnemyShotL::GetBox(QRect*, int32_t, int32_t) { return 0; }
void tslCEnemyShotL::OnAttackHit(tslHitRecord*) {}
void tslCEnemyShotL::OnTerrainCollision(const QMapLine*, int32_t) {}

// No shot is created, so a caller has to check for null before setting anything on the result. The
// same holds for the angle and large variants below, while tslEnemy_ShootFromChara reports
// nothing.
tslCEnemyShot* tslEnemy_ShootAtPlayer(float, float, float, float) { return nullptr; }
tslCEnemyShot* tslEnemy_ShootAtAngle(float, float, float) { return nullptr; }
void tslEnemy_ShootFromChara(int32_t, tslCChara*) {}
tslCEnemyShotL* tslEnemy_ShootLargeAtPlayer(float, float, float, float) { return nullptr; }
