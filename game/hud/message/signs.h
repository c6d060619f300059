// The tutorial signs of the stage: the go sign (a blinking caption, running arrows, the pad button
// and a ring pointing the way to walk) and the jump sign. The stage creates one of each, steps
// them every tick, draws them before the conversation window and resets them when it clears its
// play state; the stage script shows and hides them, and every conversation opening hides both.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/params.h"

class QTexRenderTarget;

class tslISign {
public:
    virtual ~tslISign() = default;
    virtual void Show(int32_t a_chara_id, int32_t a_a, int32_t a_b, int32_t a_c) = 0;
    virtual void Hide() = 0;
    virtual void Reset() = 0;
    virtual void Step() = 0;
    virtual void Draw() = 0;
    virtual int32_t Query(int32_t a_what) = 0;
};

// The stage's two signs; null while no stage runs.
extern tslISign* g_goSign;
extern tslISign* g_jumpSign;

// The blinking alpha: a_min in the even half-cycles of a_cycle frames, a_max in the odd ones. A
// cycle below 2 has no halves: the sign then shows its maximum.
int32_t tslSign_BlinkAlpha(int32_t a_counter, int32_t a_cycle, int32_t a_min, int32_t a_max);
// The ring's alpha: a cosine wave of period a_cycle from a_max (at the start) to a_min; the
// maximum for a cycle below 2.
int32_t tslSign_RingAlpha(int32_t a_counter, int32_t a_cycle, int32_t a_min, int32_t a_max);
// The arrow frame 0..3 at a counter; an interval below 1 counts as 1.
int32_t tslSign_ArrowFrame(int32_t a_counter, int32_t a_interval);

class tslCGoSign : public tslISign {
public:
    tslCGoSign();
    // Direction +1 right, -1 left; auto-hide frames (-1 none) and a delay before it runs.
    void Show(int32_t a_chara_id, int32_t a_direction, int32_t a_auto_hide, int32_t a_delay) override;
    void Hide() override;
    void Reset() override;
    void Step() override;
    void Draw() override;
    // 0: whether it shows; 1: frames in a row it has been invisible.
    int32_t Query(int32_t a_what) override;

    QTweenI alpha;
    int32_t counter = 0;
    int32_t boundId = 0;
    float startX = 0.0f;
    float limitX = 0.0f;
    int32_t direction = 1;
    int32_t blinkMin = 0, blinkMax = 0, blinkCycle = 0, limitDistance = 0, indicatorInterval = 0;
    int32_t ringMin = 0, ringMax = 0, shadowAlpha = 0;
    tslParamPair leftArrow, leftRing, leftPad, leftCaption;
    tslParamPair rightArrow, rightRing, rightPad, rightCaption;
    tslParamPair shadowOffset;
    int32_t padOption = 0;
    int32_t framesInvisible = 0;
    bool held = false;
    int32_t autoHide = -1;
    int32_t delay = -1;
    QTexRenderTarget* target = nullptr; // 640 x 480, made on the first draw
    bool targetReported = false;

    ~tslCGoSign() override;
};

class tslCJumpSign : public tslISign {
public:
    tslCJumpSign();
    // The character must climb to y a_height (numerically at most it); without a character the
    // sign leaves after 240 frames.
    void Show(int32_t a_chara_id, int32_t a_height, int32_t a_b, int32_t a_c) override;
    void Hide() override;
    void Reset() override;
    void Step() override;
    void Draw() override;
    int32_t Query(int32_t a_what) override;
    virtual void Start();

    int32_t state = 0; // 0 off, 1 starting, 2 shown, 3 leaving
    QTweenI alpha;
    int32_t timeout = 0;
    int32_t blinkMin = 0, blinkMax = 0, blinkCycle = 0;
    int32_t boundId = 0;
    int32_t indicatorInterval = 0;
    int32_t height = 0;
    int32_t ringMin = 0, ringMax = 0, shadowAlpha = 0;
    int32_t padOption = 0;
    int32_t counter = 0;
    tslParamPair caption, arrow, pad, ring1, ring2;
    tslParamPair shadowOffset;
    QTexRenderTarget* target = nullptr;
    bool targetReported = false;

    ~tslCJumpSign() override;
};
