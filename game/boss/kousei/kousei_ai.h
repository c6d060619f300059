// Kousei's fight AI: the state machine the boss's AI driver runs through `m_chara`.
#pragma once

#include <cstdint>

class tslCKousei;

class tslKouseiAI {
public:
    // One run of the state machine over m_chara.
    void Run();

    int32_t m_state = 0;
    int32_t m_runFrames = 0; // also the guard hold of states 6 and 7
    int32_t m_crouchFrames = 0;
    int32_t m_guardFrames = 0;
    int32_t m_wait = 0;
    int32_t m_roll = 0;
    int32_t m_guardSeen = 0;
    tslCKousei* m_chara = nullptr;
    int32_t m_subMode = 0;
};
