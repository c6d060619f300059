// The Rie boss's fight AI: a 21-state machine over the current player that runs, guards standing
// and crouching, crouches and slashes, slides, rolls, back-steps, jumps, and picks among Rie's
// knife throws, attacks and upper attacks by distance, by what the player does and by chance.
// The boss's Control runs it while the HUD gauge runs and she is alive. It acts only through
// SetAction, the facing and, after the guard jump, the invincibility counter. Every decision is
// drawn from the stage's play generator, and only once its test is reached, so a replayed demo
// repeats the fight.
#pragma once

#include <cstdint>

class tslCChara;
class tslCRieBoss;

// The AI's state, kept in the boss. All fields start at 0.
struct tslRieBossAI {
    // One run of the machine over a_boss (the Rie boss, or any character that answers the same
    // questions); nothing without a boss or a player.
    void Run(tslCChara* a_boss);

    int32_t m_state = 0;         // 0..20; 12 is never entered
    int32_t m_counter = 0;       // runs spent running; runs left in the guard and crouch waits
    int32_t m_crouchSlashes = 0; // crouch slashes since the crouch began
    int32_t m_crouchFrames = 0;  // runs spent crouching
    // 0: a deflect may be tried; 40 after one; 1 lower at each shot met without one.
    int32_t m_deflectCounter = 0;
    int32_t m_guardFrames = 0; // runs spent guarding
    int32_t m_wait = 0;        // runs left to wait in states 0, 10 and 20
    // Frames in which timed attacks are skipped: OnDamaged sets it, the boss's Control counts it
    // down.
    int32_t m_noAttackTimer = 0;
    int32_t m_playerIdleCount = 0; // runs in which the player stayed within 8 of the snapshot
    int32_t m_playerXSnapshot = 0; // the player's x when it last moved 8 or more away
    int32_t m_closeness = 0;       // grows while the player keeps within 120
};

// One AI step of a_boss: RunAI, then again while the run changed the state, at most 5 more times.
void tslRieBoss_StepAI(tslCRieBoss* a_boss);

// The boss's distances to the edges of the 640-wide view behind and ahead of her.
float tslRieBossAI_EdgeBehindDistance(tslCChara* a_boss);
float tslRieBossAI_EdgeAheadDistance(tslCChara* a_boss);

// The reactions to the player's moves and shots, tried in this order while she waits or runs;
// each returns true when it took the run.
bool tslRieBossAI_TryJumpOver(tslRieBossAI* a_ai, tslCChara* a_boss);
bool tslRieBossAI_TryCrouchAtThreat(tslRieBossAI* a_ai, tslCChara* a_boss);
bool tslRieBossAI_TryCounterJump(tslRieBossAI* a_ai, tslCChara* a_boss);
bool tslRieBossAI_TryJumpOverSlide(tslRieBossAI* a_ai, tslCChara* a_boss);
bool tslRieBossAI_TryDeflect(tslRieBossAI* a_ai, tslCChara* a_boss);
