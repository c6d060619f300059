// The program on the sample data set enters Kousei's boss hall (scene 3, boss_a): the stage script
// brings Kousei in as the stage's boss, in collision group 2 with his AI off, and switches the AI
// on a second later; he then runs, jumps, guards and attacks around Nao, who stands at the entry.
// Once he is beaten (the test takes his life) the script clears the stage. The log stays free of
// missing keys and data faults.
#include <gtest/gtest.h>

#include "game/boss/kousei/kousei.h"
#include "tests/e2e/boss_run.h"
#include "tests/e2e/log_checks.h"

namespace {

TEST(KouseiRun, TheBossHallBringsKouseiInAndClearsOnceHeIsBeaten)
{
    e2e::BossHall hall;
    hall.scene = 3;
    hall.aiRuns = [](tslCChara* a_boss) { return !(a_boss->m_flags & tslHumanBoss_AiOff); };
    const std::string trace = e2e::run_boss_hall(hall);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:boss_a\n", "call boss:KOUSEI_BOSS\n", "boss group 2 ai off\n",
                                    "call fight:KOUSEI_BOSS\n", "ai on\n", "acted many\n", "beaten\n",
                                    "call stageclear:boss_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
}

} // namespace
