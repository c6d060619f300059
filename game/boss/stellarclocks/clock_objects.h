// The characters of the Stellar clocks fight: the thrown cog, the photosphere the boss holds on
// its orbit and then throws, and the debris of a broken arm or of the clock face.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

// A cog thrown in an arc: leaves a trail, hurts on contact, breaks at the first player shot.
class CCog : public tslCChara {
public:
    CCog();

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;

    static constexpr int32_t TrailLength = 10;

    int32_t m_lifeTimer = 600;
    int32_t m_trailReset = 1;
    float m_trailX[TrailLength] = {};
    float m_trailY[TrailLength] = {};
    float m_spin = 0.0f;
};

// A glowing sphere held on the boss's orbit while it grows and spins up, then thrown along the
// orbit's tangent. Takes three hits.
class CPhotosphere : public tslCChara {
public:
    CPhotosphere();

    // Starts the growth and the spin-up.
    void Prepare();
    // Throws it along its orbit's tangent; an odd parity value throws it steeper.
    void Launch(int32_t a_direction, int32_t a_parity);

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;

    QTweenF m_growth{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    int32_t m_lifeTimer = 0;
    int32_t m_thrown = 0;
    float m_orbitAngle = 0.0f;
    QTweenF m_spin{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
};

// A debris piece: a face piece (kind 0) or an arm joint (kind 1) that flies up, spins, fades
// and smokes.
class CArmEffect : public tslCChara {
public:
    CArmEffect(float a_x, float a_y, int32_t a_kind, int32_t a_piece);

    void Step() override;
    void Draw() override;

    int32_t m_kindIndex = 0; // page of the clocks animation
    int32_t m_piece = 0;     // layer of that page
    int32_t m_counter = 0;
    float m_angle = 0.0f;
    float m_spin = 0.0f;
    QTweenI m_alpha{0, 0, 0, 0, -1, 0, 0};
};

// A debris piece at (x, y), queued into the character manager; null when it cannot be made or
// there is no manager to take it.
CArmEffect* CArmEffect_Create(float a_x, float a_y, int32_t a_kind, int32_t a_piece);
