// Stand-ins for the motions until they exist: every motion stands still and finishes at once.
#include "game/enemy/enemy_motion.h"

tslCStayEnterMotion::tslCStayEnterMotion(int32_t) {}
// The result is false from the first call, unlike the generator motion, whose Move returns true on
// each call.
bool tslCStayEnterMotion::Move(tslCEnemy*) { return false; }
tslCMoveEnterMotion::tslCMoveEnterMotion() {}
bool tslCMoveEnterMotion::Move(tslCEnemy*) { return false; }
// Stores the velocity, though Move does not read it.
tslCLinearEnemyMotion::tslCLinearEnemyMotion(float a_vx, float a_vy) : m_vx(a_vx), m_vy(a_vy) {}
bool tslCLinearEnemyMotion::Move(tslCEnemy*) { return false; }
bool tslCFloatingEnemyMotion::Move(tslCEnemy*) { return false; }
bool tslCFloatingEnemyMotion2::Move(tslCEnemy*) { return false; }
bool tslCFloatingRotateEnemyMotion::Move(tslCEnemy*) { return false; }
bool tslCDynamicEnemyMotion::Move(tslCEnemy*) { return false; }
bool tslCFloatingCannonEnemyMotion::Move(tslCEnemy*) { return false; }
void tslCFloatingCannonEnemyMotion::OnTerrainCollision() {}
bool tslCGroundEnemyMotion::Move(tslCEnemy*) { return false; }
bool tslCFallDownEnemyMotion::Move(tslCEnemy*) { return false; }
bool tslCHitAndAwayEnemyMotion::Move(tslCEnemy*) { return false; }
CBossPartEnter::CBossPartEnter() : m_timer(0) {}
bool CBossPartEnter::Move(tslCEnemy*) { return false; }

tslIEnemyMotion* tslLinearEnemyMotion_Create(float a_angle, float a_speed)
{
    // Any finite angle and speed become a velocity of (0, 0): 90 * 0 and 3 * 0 are both 0. The
    // caller owns the new motion; tslPresetEnemy_CreateMotion hands it to the enemy's m_motion.
    return new tslCLinearEnemyMotion(a_angle * 0.0f, a_speed * 0.0f);
}

// Leaves the enemy's position as it was.
void tslEnemyMotion_KeepAboveGround(tslCEnemy*) {}
