// The program on the sample data set enters the Stellar clocks' hall (scene 7, clocks_a): the stage
// script brings the clocks in as the stage's boss, in collision group 2 with their machine off, and
// switches it on a second later; the machine then runs through its attacks around Nao, who stands
// at the entry and loses no life (game flag 24) so that the hall is not restarted. Once the clocks
// are beaten (the test takes their life) the script clears the stage. The log stays free of
// missing keys and data faults.
#include <gtest/gtest.h>

#include "game/boss/stellarclocks/stellar_clocks.h"
#include "game/core/game_flags.h"
#include "tests/e2e/boss_run.h"
#include "tests/e2e/log_checks.h"

namespace {

constexpr uint32_t kAiOff = 0x4000000;
constexpr int kFlagNoLifeLoss = 24;

TEST(ClocksRun, TheHallBringsTheClocksInAndClearsOnceTheyAreBeaten)
{
    e2e::BossHall hall;
    hall.scene = 7;
    hall.limit = 900;
    hall.manyActs = 8; // states of the machine that show it at work
    hall.aiRuns = [](tslCChara* a_boss) { return !(a_boss->m_flags & kAiOff); };
    hall.act = [](tslCChara* a_boss) { return static_cast<CStellarClocks*>(a_boss)->m_state; };
    hall.watch = [](tslCChara*, int32_t, std::ostream&) { tslGameFlags[kFlagNoLifeLoss] = 1; };
    const std::string trace = e2e::run_boss_hall(hall);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:clocks_a\n", "call boss:STELLARCLOCKS\n", "boss group 2 ai off\n",
                                    "call fight:STELLARCLOCKS\n", "ai on\n", "acted many\n", "beaten\n",
                                    "call stageclear:clocks_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
}

} // namespace
