// The effects the character framework and the players spawn: characters of type 36 in collision
// group 7 that live a few frames. Until the effect art is built they are drawn as nothing; the
// generic effect runs its life, scale and alpha, the others end at their first step.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

// What makes a character an effect: type 36, collision group 7 (no boxes), update group 1
// (stepped only while the world runs), draw layer 21, bound to the map.
void tslEffect_InitChara(tslCChara* a_chara, float a_x, float a_y);

// The generic effect over a shared animation: a life, a scale tween and an alpha tween.
class tslCEff2 : public tslCChara {
public:
    void Step() override;
    int32_t GetAlpha() override;

    int32_t m_lifeLeft = 0;
    int32_t m_life = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    int32_t m_animId = 0;
    int32_t m_selection = -1; // -1: the pages as frames; >= 0: the layers of that page
    bool m_animates = false;
    int32_t m_blend = 3;
    QTweenF m_scale{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenI m_alpha{0, 0, 0, 0, -1, 0, 0};
};

// A tslCEff2 of shared animation a_anim (selection as above) at (x, y) with constant factors
// (x scale, y scale): scale s0 -> s1 and alpha a0 -> a1, linear over n frames (at once for n < 1),
// life n. The caller sets it up further and queues it.
tslCEff2* tslEff2_Create(int32_t a_frames, int32_t a_alpha0, float a_x, float a_y, int32_t a_alpha1, float a_s0,
                         float a_s1, float a_scale_x, float a_scale_y, int32_t a_anim, int32_t a_selection);

// The red flash of a hit, with a random rotation (engine generator). The caller queues it.
class tslCDamageEffect : public tslCChara {
public:
    tslCDamageEffect(float a_x, float a_y);
    void Step() override;

    float m_rotation = 0.0f; // radians
};
tslCDamageEffect* tslDamageEffect_Create(float a_x, float a_y);

// The flash at a hit point; queued by its creator.
class CHitEffect : public tslCChara {
public:
    CHitEffect(float a_x, float a_y);
    void Step() override;
};
void tslHitEffect_Create(float a_x, float a_y);

// A spark flying off a hit; tslSpark_SpawnRandom queues a_count of them at (x, y).
class CSpark : public tslCChara {
public:
    CSpark(float a_x, float a_y);
    void Step() override;
};
void tslSpark_SpawnRandom(int32_t a_count, float a_x, float a_y);
