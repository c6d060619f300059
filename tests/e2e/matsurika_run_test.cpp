// The program on the sample data set enters Matsurika's shrine (scene 11, shrine_a): the stage
// script brings her in as the stage's boss, in collision group 2 with her AI off, and switches the
// AI on a second later. The AI makes the boss bar glow, rises with her behind a new barrier and
// then plays attacks from its deck, while Nao stands at the entry and loses no life (game flag
// 24), so that the hall is not restarted. The test takes her life, she falls and the script
// clears the stage. The log stays free of missing keys and data faults, and a second run draws the
// same frames with as many draws on the play generator.
#include <gtest/gtest.h>

#include <string>

#include "game/boss/common/human_frame.h"
#include "game/boss/matsurika/matsurika.h"
#include "game/core/game_flags.h"
#include "tests/e2e/boss_run.h"
#include "tests/e2e/log_checks.h"

namespace {

constexpr int kFlagNoLifeLoss = 24;

TEST(MatsurikaRun, TheShrineBringsMatsurikaInAndClearsOnceSheFallsTheSameEachTime)
{
    e2e::BossHall hall;
    hall.scene = 11;
    hall.beatAt = 1000;
    hall.limit = 1400;
    hall.hashEvery = 100;
    hall.aiRuns = [](tslCChara* a_boss) { return !(a_boss->m_flags & tslHumanBoss_AiOff); };
    // She hovers through most of her attacks: what she does is told by her AI's states.
    hall.act = [](tslCChara* a_boss) { return static_cast<tslCMatsurika*>(a_boss)->m_ai.m_state; };
    // Her AI's states as seen after each frame, when they change: "state N" (the opening's 0 and
    // 2, then the attacks; 1 and the choice 3 pass within a frame).
    hall.watch = [last = -1](tslCChara* a_boss, int32_t, std::ostream& a_trace) mutable {
        tslGameFlags[kFlagNoLifeLoss] = 1;
        const int32_t state = static_cast<tslCMatsurika*>(a_boss)->m_ai.m_state;
        if (state != last) {
            last = state;
            a_trace << "state " << state << "\n";
        }
    };
    const std::string trace = e2e::run_boss_hall(hall);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:shrine_a\n", "call boss:MATSU_BOSS\n", "boss group 2 ai off\n",
                                    "call fight:MATSU_BOSS\n", "ai on\n", "state 2\n", "acted many\n", "beaten\n",
                                    "call stageclear:shrine_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
    // After the rise she went on to an attack from her deck.
    const size_t rise = trace.find("state 2\n");
    ASSERT_NE(rise, std::string::npos) << trace;
    const size_t attack = trace.find("state ", rise + 8);
    ASSERT_NE(attack, std::string::npos) << trace;
    const int next = std::stoi(trace.substr(attack + 6));
    EXPECT_GE(next, 4) << trace;
    EXPECT_LE(next, 29) << trace;
    const std::string frames = e2e::frame_lines(trace);
    EXPECT_NE(frames.find("draws"), std::string::npos) << trace;
    EXPECT_EQ(e2e::frame_lines(e2e::run_boss_hall(hall)), frames);
}

} // namespace
