// How the companions move: the follow state machines that run toward a target, stop at a
// distance, dash when far behind and jump over walls; the wandering phases; and the waiting
// phases that play an idle routine while the player stands still.
#pragma once

#include <cstdint>

#include "game/player/action_phase.h"

class tslCChara;

// The companion's follow machine (states 0-8).
struct tslFollowState {
    int32_t state = 0;
    float jumpStartX = 0.0f;   // x when the dash began
    float prevX = 0.0f;        // x at the end of the previous frame
    int32_t movingFrames = 0;  // consecutive frames with a horizontal speed
    int32_t runFrames = 0;     // frames to run before a dash is allowed
    uint8_t retreatBlocked = 0;
    tslCChara* target = nullptr; // set by the caller each frame
    float nearDist = 30.0f;
    float dashDistance = 320.0f;
    float farDist = 140.0f;
    uint8_t inJump = 0; // states 3-6
    float margin = 30.0f;
};

// The partner's follow machine (states 0-6). The target is kept by id; with none (or a gone
// one) the machine approaches targetX.
struct tslRieFollowState {
    int32_t state = 0;
    float jumpStartX = 0.0f;
    float prevX = 0.0f;
    int32_t movingFrames = 0;
    int32_t runFrames = 0;
    int32_t targetId = 0;
    float targetX = 0.0f;
    float farDist = 140.0f;
    float dashDistance = 320.0f;
    uint8_t inJump = 0;
    float margin = 30.0f;
};

// Back to state 0 with cleared counters (the target and distances stay).
void tslFollowState_Reset(tslFollowState* a_state);
void tslRieFollowState_Reset(tslRieFollowState* a_state);

// One frame of each machine.
void tslAction_StepFollow(tslCChara* a_self, tslFollowState* a_state);
void tslRieAction_StepFollow(tslCChara* a_self, tslRieFollowState* a_state);
void tslAction_UpdateFollowJumpFlag(tslFollowState* a_state);
void tslRieAction_UpdateFollowJumpFlag(tslRieFollowState* a_state);
// Whether the companion is too close (and may still retreat) or too far from its target.
bool tslAction_FollowNeedsMove(const tslFollowState* a_state, tslCChara* a_self);

// The wandering routine: pauses, runs about the view, jumps. Always in its situation.
template <class Base, bool kPartner>
class tslRandomPhase : public Base {
public:
    void Reset() override;
    bool Scan(tslCChara*) override { return true; }
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0; // 0, 2-9
    int32_t m_timer = 0;
    int32_t m_unused = 0;
    int32_t m_movingFrames = 0;
    float m_prevX = 0.0f;
};

// The idle routine while the player stands still: run beside the player, talk, crouch, run to
// the other side, talk, walk ahead; after three cycles the wandering routine takes over. Any
// step of 8 or more by the player ends it.
template <class Base, bool kPartner>
class tslWaitingPhase : public Base {
public:
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    float m_playerX = 0.0f; // where the player stood
    float m_targetX = 0.0f;
    int32_t m_timer = 0;
    int32_t m_state = 0;
    int32_t m_cycles = 0;
    float m_prevX = 0.0f;
    int32_t m_movingFrames = 0;
    tslRandomPhase<Base, kPartner> m_random;

private:
    void RunTo(tslCChara* a_self, float a_x, int32_t a_running, int32_t a_arrival);
    void Running(tslCChara* a_self, int32_t a_arrival);
};

using CActionRandom = tslRandomPhase<tslCActionPhase, false>;
using CActionWaiting = tslWaitingPhase<tslCActionPhase, false>;
using CRieActionRandom = tslRandomPhase<tslCPhase, true>;
using CRieActionWaiting = tslWaitingPhase<tslCPhase, true>;
