// Touya's fight AI: a state machine over the current player character that runs, guards,
// crouches, dashes, jumps, back-steps and picks among four sword attacks and two slashes by
// distance, by what the player does and by chance. The boss's AI driver binds `m_chara` and runs
// it once a frame and again while a run changed the state. It acts only through SetAction,
// SetDirection and the guard count (parameter 51). Every decision is drawn from the stage's play
// generator, and only once its test is reached, so a replayed demo repeats the fight.
#pragma once

#include <cstdint>

class tslCChara;

class tslTouyaAI {
public:
    // One run of the state machine over m_chara (nothing without a character or a player).
    void Run();

    int32_t m_state = 0;
    int32_t m_counter = 0; // waits of states 7, 9 and 18; frames of the run in state 5
    int32_t m_crouchFrames = 0;
    int32_t m_guardFrames = 0;
    int32_t m_wait = 0; // frames to wait in states 1 and 21
    int32_t m_runTargetX = 0;
    int32_t m_playerGroundX = 0; // the player's x, kept while the player is not floating
    int32_t m_runDraw = 0;       // drawn as a run starts: below 30 the run may be interrupted
    int32_t m_guardHitsSeen = 0;
    // The character being driven, bound by the driver for the length of the run; the machine
    // asks it only what every character answers.
    tslCChara* m_chara = nullptr;
    int32_t m_interruptKind = 0; // what the next run interrupt does: 0, 1 or 2
};

// The shared steps of the states, over the bound character and the current player.
void tslTouyaAI_FacePlayer(tslTouyaAI* a_ai);
float tslTouyaAI_EdgeBehindDistance(tslTouyaAI* a_ai);
float tslTouyaAI_EdgeAheadDistance(tslTouyaAI* a_ai);
void tslTouyaAI_Dash(tslTouyaAI* a_ai);
bool tslTouyaAI_TryDashAtPlayer(tslTouyaAI* a_ai);
bool tslTouyaAI_TryGuard(tslTouyaAI* a_ai);
bool tslTouyaAI_TryJumpOver(tslTouyaAI* a_ai);
