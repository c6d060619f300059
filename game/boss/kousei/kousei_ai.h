// Kousei's fight AI: a 16-state machine that the boss's AI driver runs through `m_chara` once a
// frame and again while a run changed the state. It keeps Kousei facing the player, runs or jumps
// at the player, answers the player's shots by jumping, crouching or guarding, counters after a
// guard and repositions around the player. It acts only through SetAction, SetDirection and, when
// a run turns about, the x velocity. Every decision is drawn from the stage's play generator,
// and only once its test is reached, so a replayed demo repeats the fight.
#pragma once

#include <cstdint>

class tslCChara;

class tslKouseiAI {
public:
    // One run of the state machine over m_chara (nothing without a character or a player).
    void Run();

    int32_t m_state = 0;
    int32_t m_runFrames = 0; // also the guard hold of states 6 and 7
    int32_t m_crouchFrames = 0;
    int32_t m_guardFrames = 0;
    int32_t m_wait = 0;
    int32_t m_roll = 0; // drawn as a run starts: below 30 the run may end in a sub-mode move
    int32_t m_guardSeen = 0;
    // The character being driven (a tslCKousei), bound by the driver for the length of the run;
    // the machine asks it only what every character answers.
    tslCChara* m_chara = nullptr;
    int32_t m_subMode = 0; // which move the next sub-mode roll makes: 0, 1 or 2
};
