// The Rie boss's fight AI: a state machine over the current player character that the boss's
// Control runs while the HUD gauge runs and she is alive. It acts only through SetAction, the
// facing and the invincibility counter; every decision is drawn from the stage's play generator.
#pragma once

#include <cstdint>

class tslCRieBoss;

// The AI's state, kept in the boss. All fields start at 0.
struct tslRieBossAI {
    int32_t m_state = 0;
    int32_t m_counter = 0;
    int32_t m_crouchSlashes = 0;
    int32_t m_crouchFrames = 0;
    int32_t m_deflectCounter = 0;
    int32_t m_guardFrames = 0;
    int32_t m_wait = 0;
    // Frames in which timed attacks are skipped: OnDamaged sets it, the boss's Control counts it
    // down.
    int32_t m_noAttackTimer = 0;
    int32_t m_playerIdleCount = 0;
    int32_t m_playerXSnapshot = 0;
    int32_t m_closeness = 0;
};

// One AI step of a_boss: RunAI, then again while the run changed the state, at most 5 more times.
void tslRieBoss_StepAI(tslCRieBoss* a_boss);
