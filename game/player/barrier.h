// The barriers a character carries around itself, each held as one counted reference and stepped
// after the owner's control and drawn after its body.
//
// The protection barrier fades in over 30 frames, holds, and fades out over the last 60 frames
// of the power-up that made it; while it has not faded out it ends enemy shots that come within
// 100 pixels of the owner's point 3 and shoves enemies there with a harmless hit. Its display-only
// variant fades and draws the same way but never touches anyone.
//
// The repulsion barrier shows two rings expanding from the owner, restarting every 40 frames half
// a cycle apart, and pushes enemy shots within 120 pixels away from the owner with a random
// impulse.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/app/ref.h"

class QEdge;
class tslCChara;

// What every barrier does each frame.
class tslIBarrier : public QRef {
public:
    ~tslIBarrier() override = default;
    // One frame around the owner; a_frames is the power-up time left, -1 when it does not run
    // out.
    virtual void Step(tslCChara* a_owner, int32_t a_frames) = 0;
    virtual void Draw(tslCChara* a_owner) = 0;
};

class CProtectionBarrier : public tslIBarrier {
public:
    // The barrier's states, in the order it passes through them.
    enum : int32_t {
        STATE_FADING_IN = 0,
        STATE_START = 1,
        STATE_HOLDING = 2,
        STATE_FADE_OUT = 3,
        STATE_FADING_OUT = 4,
        STATE_GONE = 5,
    };

    explicit CProtectionBarrier(bool a_displayOnly = false);

    void Step(tslCChara* a_owner, int32_t a_frames) override;
    void Draw(tslCChara* a_owner) override;

    int32_t m_state = STATE_START;
    int32_t m_framesLeft = -1; // the last value given to Step
    QTweenF m_fade{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    bool m_displayOnly = false;

private:
    void Strike(tslCChara* a_owner);
};

// A new protection barrier, as a power-up gives it.
CProtectionBarrier* CProtectionBarrier_Create();
// A barrier that only shows itself and never strikes.
CProtectionBarrier* CProtectionBarrier_CreateDisplayOnly();

class CRepulsionBarrier : public tslIBarrier {
public:
    CRepulsionBarrier();
    ~CRepulsionBarrier() override;

    void Step(tslCChara* a_owner, int32_t a_frames) override;
    void Draw(tslCChara* a_owner) override;
    virtual void Enable();
    virtual void Disable();

    bool m_enabled = true;
    QEdge* m_ring = nullptr; // one counted reference to the shared ring animation
    float m_ringA = 0.0f;    // the two rings' scales
    float m_ringB = 0.0f;
    int32_t m_counter = 0;   // frames stepped
};

CRepulsionBarrier* CRepulsionBarrier_Create();
