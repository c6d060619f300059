// Matsurika's fight: the AI record her driver runs once a frame (and again while a run changed
// the state) through `m_chara`. The fight opens shielded: she rises behind a barrier, invincible,
// and then plays attacks drawn from a shuffled deck; a healing attack under a darkened screen is
// slipped in each time her life falls below a further 10 % step, and a player who comes close
// draws a quick reaction. Breaking the barrier exposes her; a hit then interrupts the attack and
// she goes back through the opening. The record also owns the charge glow her hand holds while
// casting, the barrier and the screen darkening. Every decision is drawn from the stage's play
// generator, only once its test is reached; purely visual randomness uses the engine's global one.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/app/mathutil.h"

class tslCChara;
class tslCMatsurika;
class CProtectionBarrier;

class CBossActionMat {
public:
    CBossActionMat() = default;
    CBossActionMat(const CBossActionMat&) = delete;
    CBossActionMat& operator=(const CBossActionMat&) = delete;
    // Releases the barrier and frees the deck.
    virtual ~CBossActionMat();

    int32_t m_state = 0;  // 0 ... 34; any other value becomes 1 at the next run
    int32_t m_timer = 0;  // frames in the current state
    int32_t m_glowId = 0; // the held charge glow, 0 when none
    int32_t m_deckIndex = 0;
    int32_t m_threshold = 50;                                // the life percent below which the healing attack is due
    std::vector<int32_t> m_deck;                             // the attack states to play in order
    QTweenF m_flightAngle{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0}; // degrees along the flight's arc
    // Bound by the boss's AI driver for the length of a run.
    tslCMatsurika* m_chara = nullptr;
    QTweenF m_glowSize{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    bool m_followHand = true;                  // the glow is moved to the hand every frame
    bool m_closeUsed = false;                  // a close-range reaction was taken since the last deck draw
    QTweenI m_darkening{0, 0, 0, 0, -1, 0, 0}; // the screen darkening, 0 ... 80
    bool m_hold = false;                       // cuts the timed states short (set by the hit and knock-down resets)
    bool m_invincible = true;
    bool m_specialNext = false;              // the next choice goes to the healing attack first
    CProtectionBarrier* m_barrier = nullptr; // owned, one counted reference
    int32_t m_barrierFrames = -1;            // frames the barrier still lives; -1 unlimited
    int32_t m_side = 0;                      // 0 or 1: the direction of the lightning and mushrooms
    int32_t m_phase = 0;                     // 0 shielded, 1 exposed

    // The world position of the boss's hand (point 5); the boss's position when she shows no hand.
    float HandX();
    float HandY();
    // Lets any held glow go and makes a new one at the hand, queued; its size grows from where
    // the glow size stands to a_size over a_frames (at once for 0 or fewer); a_follow: it follows
    // the hand.
    void StartGlow(float a_size, int32_t a_frames, int32_t a_follow);
    // Every run: the held glow's size steps, it follows the hand when asked and faces right.
    void StepGlow();
    // Starts the held glow's 20-frame fade (unless it already fades) and forgets it; the glow
    // size becomes idle at 0 in any case.
    void ReleaseGlow();
    // The held glow's position; false when there is none.
    bool GetGlowPosition(QVec2* a_out);
    // A large shot from the glow at the player, turned by a_degrees, queued; nothing without a
    // glow.
    void ShootFromGlow(float a_degrees, float a_speed);
    // Every boss step: the barrier's own step, and its lifetime counting down to its release.
    void StepBarrier(tslCChara* a_owner);
    // The shield breaks: exposed phase; the barrier goes with a sound.
    void BreakBarrier();
    // An exposed hit: the glow and the darkening go, the attacks stop, state 31 (recovery).
    void ResetOnHit();
    // A knock-down: as ResetOnHit with the barrier's last 20 frames, the state unchanged.
    void ResetOnKnockdown();
    // Death, and a knock-down after ResetOnKnockdown: state 30, the glow, the darkening and the
    // barrier go.
    void ResetOnDown();
    // The darkening's step; the value reaches the stage's black screen only when it changed.
    void StepDarkening();
    // One run of the state machine over m_chara (nothing without a character).
    void Run();
};
