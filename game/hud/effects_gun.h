// Effects at the guns of the players and the bosses: the muzzle flash, the ring of a charged
// shot, the glow that grows at a muzzle while a shot charges with the rays it draws in, and two
// rising particles: the muzzle powder and the recovery particle of the item stand.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

// A short flash of shared animation 8, fading over "MUZZLE_TIME" frames.
class tslCMuzzleEffect : public tslCChara {
public:
    tslCMuzzleEffect(int32_t a_facing, float a_x, float a_y);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    int32_t m_life = 0;
    int32_t m_lifeLeft = 0;
    int32_t m_page = 0;
    float m_scale = 1.0f;
};

// The ring of a charged shot, turned to the shot's angle, scaled from "CSHOT_SCALING_START" to
// "CSHOT_SCALING_END" over "CSHOT_TIME" frames and mirrored by its facing (facing 0 flattens it).
class tslCChargeShotSonicEffect : public tslCChara {
public:
    tslCChargeShotSonicEffect(int32_t a_facing, float a_x, float a_y, float a_angle_deg);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    int32_t m_lifeLeft = 0;
    int32_t m_life = 0;
    float m_scale = 0.0f;
    float m_rotation = 0.0f; // radians
};

// The glow at a charging muzzle. Its owner moves it, turns it and sets its scale every frame,
// and ends it with FadeOut; a charged glow draws in two rays a frame.
class tslCChargeMuzzleEffect : public tslCChara {
public:
    enum : int32_t { kGlowing = 0, kFadeRequested = 1, kFading = 2 };

    tslCChargeMuzzleEffect(int32_t a_facing, float a_x, float a_y, bool a_charged);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    // The owner's end of the glow: while it still glows, it fades out over a_frames frames and
    // then removes itself. A length of 0 or less removes it at its next step.
    void FadeOut(int32_t a_frames);

    int32_t m_fadeLeft = 0;
    int32_t m_fadeLength = 0;
    int32_t m_state = kGlowing;
    int32_t m_alpha = 255;
    int32_t m_raysPerFrame = 0;
    int32_t m_rayDistanceMin = 0;
    int32_t m_rayDistanceMax = 0;
    float m_scale = 0.0f;
    float m_rotation = 0.0f; // added to by degrees, drawn as radians
};

// A streak that covers the fraction `rate` of its remaining way to a point each frame: the
// position of its target character while that lives (looked up by id every step), then the last
// point it saw. It lives at most 30 frames.
class tslCChargeRayEffect : public tslCChara {
public:
    // a_target may be null: the ray then heads for the fixed point.
    tslCChargeRayEffect(float a_x, float a_y, tslCChara* a_target, float a_target_x, float a_target_y, float a_rate);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    bool m_hasTarget = false;
    int32_t m_targetId = 0;
    int32_t m_lifeLeft = 30;
    int32_t m_life = 30;
    float m_rate = 0.0f;
    QVec2 m_target;
    float m_distance = 2.0f;
};

// A particle rising from the item stand, fading from 255 over 60 to 120 frames.
class tslCRecoveryParticleEffect : public tslCChara {
public:
    tslCRecoveryParticleEffect(float a_x, float a_y);
    void Step() override;
    void Draw() override;

    QTweenF m_alpha{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};

protected:
    struct Placed {};
    // An effect at (x, y) that Start sets going.
    tslCRecoveryParticleEffect(float a_x, float a_y, Placed);
    // Alpha a_alpha fading linearly to 0 over a_frames frames, rising at a_vy.
    void Start(float a_alpha, int32_t a_frames, float a_vy);
    void DrawAt(float a_scale);
};

// A grain of powder rising from a firing gun, fading from 180 over 30 to 60 frames, at the scale
// "muzp_s" of the effect state.
class tslCMuzzlePowderEffect : public tslCRecoveryParticleEffect {
public:
    tslCMuzzlePowderEffect(float a_x, float a_y);
    void Draw() override;

    float m_scale = 0.0f;
};

// A ray toward a fixed point; the caller queues it.
tslCChargeRayEffect* tslChargeRay_Create(float a_x, float a_y, float a_target_x, float a_target_y, float a_rate);
tslCMuzzlePowderEffect* tslMuzzlePowder_Create(float a_x, float a_y);
// Maybe one powder grain within 3 pixels left or right of (x, y): a chance of "muzp_c" percent (in
// tenths of a percent) drawn from the stage's play generator; null otherwise, and always while
// the stage-start presentation runs.
tslCMuzzlePowderEffect* tslMuzzlePowder_SpawnRandom(float a_x, float a_y);
