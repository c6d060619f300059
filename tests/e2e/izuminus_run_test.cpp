// The program on the sample data set enters Izuminus's hall (scene 9, net_a): the stage script
// brings Izuminus in as the stage's boss, starts its opening and, once the opening is over, closes
// its wall for the fight. Nao runs into the push and then stands and shoots: her shots heat the
// wall until it breaks and wear the boss down while the fight runs its cycle (ring beam, beam set,
// pause, knock-back burst) back to the wall; put right of the core during the pause, she is thrown
// by the knock-back and pulled back to the push's limit. She loses no life (game flag 24), so that the hall is
// not restarted. The test then finishes the boss with one blow, the boss dies on its next step and
// the script clears the stage. The log stays free of missing keys and data faults, and a second run
// draws the same frames with as many draws on the play generator (the panel swarm, seeded from the
// clock, is seeded by the test).
#include <gtest/gtest.h>

#include <string>

#include "game/boss/izuminus/cell_wall.h"
#include "game/boss/izuminus/izuminus.h"
#include "game/core/game_flags.h"
#include "game/core/hit_record.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "platform/sys/keys.h"
#include "tests/e2e/boss_run.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"

namespace {

constexpr int kFlagNoLifeLoss = 24;

TEST(IzuminusRun, TheHallRunsACycleOfTheFightAndClearsOnceIzuminusFallsTheSameEachTime)
{
    e2e::BossHall hall;
    hall.scene = 9;
    hall.limit = 4000;
    hall.beatAt = hall.limit; // the watch deals the blow
    hall.hashEvery = 100;
    // The fight is on once the wall has closed (phase 5 and on); before that the core opens.
    hall.heldWord = "opening";
    hall.aiRuns = [](tslCChara* a_boss) { return static_cast<CIzuminus*>(a_boss)->m_phase >= CIzuminus::kLock; };
    // Nao first runs right into the push, then stands where it leaves her and shoots three times a
    // second.
    hall.player = [tapper = e2e::KeyTapper{}, start = -1](int32_t a_play, bool a_fighting) mutable {
        tapper.frame(a_play);
        if (start < 0)
            start = a_play;
        plat::inject_key(plat::VK_RIGHT, a_fighting && a_play - start < 60);
        if (a_fighting && a_play % 20 == 0 && !tapper.busy())
            tapper.tap('Z');
    };
    // "phase N life L" as each phase is entered, "wall broken" when the wall first breaks, "blow"
    // as the cycle comes back to the wall, and "fell" once the boss has killed itself.
    hall.watch = [last = -1, broken = false, placed = false, thrown = false, cycled = false,
                  fell = false](tslCChara* a_boss, int32_t, std::ostream& a_trace) mutable {
        tslGameFlags[kFlagNoLifeLoss] = 1;
        auto* boss = static_cast<CIzuminus*>(a_boss);
        if (last < 0)
            boss->m_core.m_swarm->m_rand.seed(61u); // seeded from the clock otherwise
        if (boss->m_phase != last) {
            last = boss->m_phase;
            a_trace << "phase " << last << " life " << boss->m_life << "\n";
        }
        // During the pause Nao is put right of the core, where the knock-back finds her; the
        // pull-back then brings her back to the limit.
        if (boss->m_phase == CIzuminus::kPause && !placed) {
            placed = true;
            g_player->m_pos.x = boss->CoreX() + 24.0f;
            a_trace << "right of the core\n";
        }
        if (boss->m_phase == CIzuminus::kPullBack && !thrown && g_player->GetAction() == ACT_DAMAGE_THREW) {
            thrown = true;
            a_trace << "thrown\n";
        }
        if (boss->m_phase == CIzuminus::kWallAgain && !cycled)
            a_trace << (g_player->m_pos.x <= boss->Limit() + 0.5f ? "at the limit\n" : "beyond the limit\n");
        if (!broken && boss->m_wall->m_broken) {
            broken = true;
            a_trace << "wall broken\n";
        }
        if (!cycled && boss->m_phase == CIzuminus::kWallAgain) {
            cycled = true;
            a_trace << "blow\n";
            tslHitRecord blow;
            blow.damage = boss->m_life;
            blow.hitPoint = boss->m_pos;
            boss->OnDamaged(&blow);
        }
        if (cycled && !fell && tslChara_IsKilled(boss)) {
            fell = true;
            a_trace << "fell\n";
        }
    };
    const std::string trace = e2e::run_boss_hall(hall);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:net_a\n",
                                    "call boss:BOSS_NET\n",
                                    "boss group 2 opening\n",
                                    "phase 1 ",
                                    "phase 2 ",
                                    "phase 3 ",
                                    "phase 4 ",
                                    "phase 5 ",
                                    "ai on\n",
                                    "phase 7 ",
                                    "wall broken\n",
                                    "phase 8 ",
                                    "phase 9 ",
                                    "phase 10 ",
                                    "phase 11 ",
                                    "phase 12 ",
                                    "phase 13 ",
                                    "phase 14 ",
                                    "phase 15 ",
                                    "phase 6 ",
                                    "blow\n",
                                    "phase 16 life 0\n",
                                    "fell\n",
                                    "call stageclear:net_a\n",
                                    "clear\n",
                                    "closed\n"},
                                   &at))
        << trace;
    EXPECT_NE(trace.find("call fight:BOSS_NET\n"), std::string::npos) << trace;
    // Her shots wore the boss down over the cycle, short of its end.
    const size_t back = trace.find("phase 6 life ");
    ASSERT_NE(back, std::string::npos) << trace;
    const int life = std::stoi(trace.substr(back + 13));
    EXPECT_GT(life, 0) << trace;
    EXPECT_LT(life, 1500) << trace;
    const std::string frames = e2e::frame_lines(trace);
    EXPECT_NE(frames.find("draws"), std::string::npos) << trace;
    EXPECT_EQ(e2e::frame_lines(e2e::run_boss_hall(hall)), frames);
}

} // namespace
