// The enemies' motions: small strategies that move an enemy for one frame. An enemy holds two:
// the enter motion, run every frame while it enters until it reports that it has finished, and
// the motion proper, which the preset enemy runs while it is active. Motions move the enemy's
// base position (the visible position follows it), or its alpha, velocity or animation.
//
// Throughout, d is the player's position minus the enemy's base position, random(n) draws from
// the engine's global generator, and degrees become radians with pi taken as 3.14159.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/enemy/enemy.h"

// Fades the enemy in over "fadein_time" frames (at once when that is 0 or less); finishes when
// the fade has ended.
class tslCStayEnterMotion : public tslIEnemyMotion {
public:
    explicit tslCStayEnterMotion(int32_t a_frames);
    bool Move(tslCEnemy* a_enemy) override;

    QTweenI m_alpha;
};

// Fades the enemy in over 30 frames while it closes in on the player until it is well inside the
// view; finishes once it is inside and the fade has ended.
class tslCMoveEnterMotion : public tslIEnemyMotion {
public:
    tslCMoveEnterMotion();
    bool Move(tslCEnemy* a_enemy) override;

    QTweenI m_alpha;
};

// A straight line at a fixed velocity; never finishes.
class tslCLinearEnemyMotion : public tslIEnemyMotion {
public:
    tslCLinearEnemyMotion(float a_vx, float a_vy);
    bool Move(tslCEnemy* a_enemy) override;

    float m_vx;
    float m_vy;
};

// Rest, approach the player, rest, back off: a five-phase cycle kept 80 pixels above the ground.
class tslCFloatingEnemyMotion : public tslIEnemyMotion {
public:
    tslCFloatingEnemyMotion() = default;
    bool Move(tslCEnemy* a_enemy) override;

    int32_t m_phase = 0;
    int32_t m_timer = 0;
};

// The floating cycle with a proportional approach and a fast retreat.
class tslCFloatingEnemyMotion2 : public tslIEnemyMotion {
public:
    tslCFloatingEnemyMotion2() = default;
    bool Move(tslCEnemy* a_enemy) override;

    int32_t m_phase = 0;
    int32_t m_timer = 0;
};

// The second floating cycle with a sideways step once per cycle and a one-frame second rest.
class tslCFloatingRotateEnemyMotion : public tslIEnemyMotion {
public:
    tslCFloatingRotateEnemyMotion() = default;
    bool Move(tslCEnemy* a_enemy) override;

    int32_t m_phase = 0;
    int32_t m_timer = 0;
    int32_t m_angle = 0; // degrees; nothing changes it
};

// Circles above the player, holds, and sometimes fires a shot.
class tslCDynamicEnemyMotion : public tslIEnemyMotion {
public:
    tslCDynamicEnemyMotion() = default;
    bool Move(tslCEnemy* a_enemy) override;

    int32_t m_phase = 0;
    int32_t m_timer = 0;
    int32_t m_frame = 0;
};

// Approaches, opens (loop section 1 of its animation), fires a spread, closes (section 0) and
// retreats; a wall ends the retreat.
class tslCFloatingCannonEnemyMotion : public tslIEnemyMotion {
public:
    tslCFloatingCannonEnemyMotion() = default;
    bool Move(tslCEnemy* a_enemy) override;
    void OnTerrainCollision() override;

    int32_t m_phase = 0;
    int32_t m_counter = 0;
    int32_t m_timer = 0;
};

// Jumps, bounces, turns about and walks, through the enemy's velocity and gravity.
class tslCGroundEnemyMotion : public tslIEnemyMotion {
public:
    tslCGroundEnemyMotion() = default;
    bool Move(tslCEnemy* a_enemy) override;

    int32_t m_phase = 0;
    int32_t m_timer = 0;
};

// Waits above the player's column, drops to 200 pixels above the player and hovers there.
class tslCFallDownEnemyMotion : public tslIEnemyMotion {
public:
    tslCFallDownEnemyMotion() = default;
    bool Move(tslCEnemy* a_enemy) override;

    int32_t m_phase = 0;
    int32_t m_counter = 0;
};

// Darts to a random point near the player's column, then to a random height, and again.
class tslCHitAndAwayEnemyMotion : public tslIEnemyMotion {
public:
    tslCHitAndAwayEnemyMotion() = default;
    bool Move(tslCEnemy* a_enemy) override;

    int32_t m_phase = 0;
    int32_t m_timer = 0;
    float m_targetX = 0.0f;
    float m_targetY = 0.0f;
};

// A boss part's entry: invisible for a random 0..120 frames (drawn from the stage generator),
// then its animation plays until it reaches loop section 0.
class CBossPartEnter : public tslIEnemyMotion {
public:
    CBossPartEnter();
    bool Move(tslCEnemy* a_enemy) override;

    int32_t m_phase = 0;
    int32_t m_timer;
};

// A linear motion at the angle (degrees) and speed.
tslIEnemyMotion* tslLinearEnemyMotion_Create(float a_angle, float a_speed);
// Keeps the enemy's base 80 pixels above a collision line found from 32 pixels above the base
// to 80 below it.
void tslEnemyMotion_KeepAboveGround(tslCEnemy* a_enemy);
