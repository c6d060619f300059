#include "game/stage/stage_clear.h"

tslStageClearStatsRecord tslStageClearStats;
tslCStageClear* g_stageClear = nullptr;

void tslStageClear_ResetStats()
{
    tslStageClearStats = tslStageClearStatsRecord{};
}

bool tslStageClear_HasStats(int32_t a_sceneid)
{
    return a_sceneid >= 0 && a_sceneid <= 6;
}

tslCStageClear::tslCStageClear(int32_t a_time_left, float a_defeat_rate, int32_t a_fragments, int32_t a_score,
                               bool a_intermission)
    : m_timeLeft(a_time_left),
      m_defeatRate(a_defeat_rate),
      m_fragments(a_fragments),
      m_score(a_score),
      m_intermission(a_intermission)
{
}

int32_t tslCStageClear::Step()
{
    return 3;
}

void tslCStageClear::Draw()
{
}

void tslStageClear_Create(int32_t a_time_left, float a_defeat_rate, int32_t a_fragments, int32_t a_score,
                          bool a_intermission)
{
    tslStageClear_Destroy();
    g_stageClear = new tslCStageClear(a_time_left, a_defeat_rate, a_fragments, a_score, a_intermission);
}

void tslStageClear_Destroy()
{
    delete g_stageClear;
    g_stageClear = nullptr;
}

int32_t tslStageClear_Step()
{
    return g_stageClear ? g_stageClear->Step() : 0;
}
