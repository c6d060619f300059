// Touya's fight AI: a state machine that the boss's AI driver runs through `m_chara` once a frame
// and again while a run changed the state.
#pragma once

#include <cstdint>

class tslCChara;

class tslTouyaAI {
public:
    // One run of the state machine over m_chara (nothing without a character or a player).
    void Run();

    int32_t m_state = 0;
    int32_t m_counter = 0;
    int32_t m_crouchFrames = 0;
    int32_t m_guardFrames = 0;
    int32_t m_wait = 0;
    int32_t m_runTargetX = 0;
    int32_t m_playerGroundX = 0;
    int32_t m_runDraw = 0;
    int32_t m_guardHitsSeen = 0;
    // The character being driven (a tslCTouya), bound by the driver for the length of the run.
    tslCChara* m_chara = nullptr;
    int32_t m_interruptKind = 0;
};
