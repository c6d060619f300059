// The stage-clear screen as the stage sees it, and the clear statistics per scene. Until the
// screen is built, the one that is made keeps what it was given and has finished at once.
#pragma once

#include <cstdint>

// Per sequence scene id 0..6: the continues after a game over and the time played in frames.
struct tslStageClearStatsRecord {
    int32_t retries[7] = {};
    int32_t frames[7] = {};
};
extern tslStageClearStatsRecord tslStageClearStats;

// Zeroes both arrays (the title's new game).
void tslStageClear_ResetStats();
// Whether a scene id has statistics (0..6).
bool tslStageClear_HasStats(int32_t a_sceneid);

class tslCStageClear {
public:
    tslCStageClear(int32_t a_time_left, float a_defeat_rate, int32_t a_fragments, int32_t a_score,
                   bool a_intermission);
    virtual ~tslCStageClear() = default;
    // 1 while running, 2 once when it closes towards an intermission, 3 when finished.
    virtual int32_t Step();
    virtual void Draw();

    int32_t m_timeLeft = 0;
    float m_defeatRate = 0.0f;
    int32_t m_fragments = 0;
    int32_t m_score = 0;
    bool m_intermission = false;
};

// The running screen; null when none.
extern tslCStageClear* g_stageClear;

// Replaces any screen by a new one.
void tslStageClear_Create(int32_t a_time_left, float a_defeat_rate, int32_t a_fragments, int32_t a_score,
                          bool a_intermission);
// Deletes the screen; nothing without one.
void tslStageClear_Destroy();
// One step of the screen; 0 without one.
int32_t tslStageClear_Step();
