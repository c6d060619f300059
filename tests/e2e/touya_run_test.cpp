// The program on the sample data set enters Touya's hall (scene 4, dojo_a): the stage script brings
// Touya in as the stage's boss, in collision group 2 with his AI off, and switches the AI on a
// second later; he then runs, guards, dashes and attacks around Nao, who walks to and fro by
// script. Once Touya is beaten (the test takes his life) the script clears the stage. The log stays
// free of missing keys and data faults, and a second run draws the same frames with as many draws
// on the play generator.
#include <gtest/gtest.h>

#include "game/boss/touya/touya.h"
#include "platform/sys/keys.h"
#include "tests/e2e/boss_run.h"
#include "tests/e2e/log_checks.h"

namespace {

TEST(TouyaRun, TheHallBringsTouyaInAndClearsOnceHeIsBeatenTheSameEachTime)
{
    e2e::BossHall hall;
    hall.scene = 4;
    hall.beatAt = 1300; // his stance alone lasts 600 frames
    hall.limit = 1900;
    hall.hashEvery = 100;
    hall.aiRuns = [](tslCChara* a_boss) { return !(a_boss->m_flags & tslHumanBoss_AiOff); };
    // Nao walks right, stops, walks left, over and over.
    hall.player = [](int32_t a_play, bool a_fighting) {
        const int32_t t = a_play % 160;
        plat::inject_key(plat::VK_RIGHT, a_fighting && t < 30);
        plat::inject_key(plat::VK_LEFT, a_fighting && t >= 80 && t < 110);
    };
    const std::string trace = e2e::run_boss_hall(hall);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:dojo_a\n", "call boss:TOUYA_BOSS\n", "boss group 2 ai off\n",
                                    "call fight:TOUYA_BOSS\n", "ai on\n", "acted many\n", "beaten\n",
                                    "call stageclear:dojo_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
    const std::string frames = e2e::frame_lines(trace);
    EXPECT_NE(frames.find("draws"), std::string::npos) << trace;
    EXPECT_EQ(e2e::frame_lines(e2e::run_boss_hall(hall)), frames);
}

} // namespace
