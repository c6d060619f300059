// The program on the sample data set enters Rie's court (scene 5, court_a): the stage script
// brings the Rie boss in as the stage's boss, in collision group 2 with her AI held, and releases
// the AI a second later; she then runs, guards, crouches, slides and attacks around Nao, who
// stands at the entry. Once she is beaten (the test takes her life) the script clears the stage.
// The log stays free of missing keys and data faults, and a second run draws the same frames with
// as many draws on the play generator.
#include <gtest/gtest.h>

#include "game/boss/rieboss/rieboss.h"
#include "tests/e2e/boss_run.h"
#include "tests/e2e/log_checks.h"

namespace {

TEST(RieBossRun, TheCourtClearsOnceSheIsBeatenAndTheFightReplaysAlike)
{
    e2e::BossHall hall;
    hall.scene = 5;
    hall.hashEvery = 50;
    hall.heldWord = "ai held";
    // Her AI's state 1 holds her until the script's release.
    hall.aiRuns = [](tslCChara* a_boss) { return static_cast<tslCRieBoss*>(a_boss)->m_ai.m_state != 1; };
    const std::string trace = e2e::run_boss_hall(hall);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:court_a\n", "call boss:BOSS_RIE\n", "boss group 2 ai held\n",
                                    "call fight:BOSS_RIE\n", "ai on\n", "acted many\n", "beaten\n",
                                    "call stageclear:court_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
    const std::string frames = e2e::frame_lines(trace);
    // Her AI drew from the play generator along the way.
    EXPECT_FALSE(frames.empty() || frames.ends_with(" draws 0\n")) << frames;
    EXPECT_EQ(e2e::frame_lines(e2e::run_boss_hall(hall)), frames);
}

} // namespace
