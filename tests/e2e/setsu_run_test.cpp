// The program on the sample data set enters Setsu's hall (scene 10, sword_a): the stage script
// brings Setsu in as the stage's boss with her AI off, then sends her stance and switches the AI on.
// Her opening turns the block rain on, runs her to the hall's edge, turns her, raises her walls and
// lets the falling blocks rise, and she cannot be hurt until it is over; the rain stops for the
// countdown of the blocks and comes back for the first attack the selector picks. Nao stands at
// the entry and shoots three times a second, losing no life (game flag 24) so that the hall is not
// restarted, and invincible, so that no hit knocks her down and keeps her from shooting; her shots
// wear Setsu down (should Setsu still stand when the selector comes round a second time, the test
// finishes her with one blow). Setsu falls, her death stops the rain and the script clears the
// stage. The log stays free of missing keys and data faults, and a second run draws the same
// frames with as many draws on the play generator.
#include <gtest/gtest.h>

#include <string>

#include "game/boss/common/human_frame.h"
#include "game/boss/setsu/setsu.h"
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
constexpr int kFlagRain = 25;
constexpr int32_t kSelector = 8;

TEST(SetsuRun, TheHallRunsTheOpeningAndAnAttackAndClearsOnceSetsuFallsTheSameEachTime)
{
    e2e::BossHall hall;
    hall.scene = 10;
    hall.limit = 3600;
    hall.beatAt = hall.limit; // no life taken: Nao wears Setsu down, or the watch finishes her
    hall.hashEvery = 100;
    hall.aiRuns = [](tslCChara* a_boss) { return !(a_boss->m_flags & tslHumanBoss_AiOff); };
    // Nao stands at the entry and shoots three times a second.
    hall.player = [tapper = e2e::KeyTapper{}](int32_t a_play, bool a_fighting) mutable {
        tapper.frame(a_play);
        if (a_fighting && a_play % 20 == 0 && !tapper.busy())
            tapper.tap('Z');
    };
    // "state N life L" for the machine's state at the end of each frame that changed it (states
    // that pass on at once, as 4 and 6 do, are not seen), "rain on" / "rain off" as flag 25
    // changes and "fell" once Setsu lies dead. Should she still stand when the selector comes
    // round a second time, the test finishes her with one blow ("blow").
    hall.watch = [last = -1, selections = 0, rain = 0, fell = false](tslCChara* a_boss, int32_t,
                                                                     std::ostream& a_trace) mutable {
        tslGameFlags[kFlagNoLifeLoss] = 1;
        if (g_player)
            g_player->m_invincibleTimer = -1; // for good
        auto* setsu = static_cast<tslCSetsu*>(a_boss);
        const int32_t state = setsu->m_ai.m_state;
        if (state != last) {
            last = state;
            a_trace << "state " << state << " life " << setsu->m_life << "\n";
            selections += state == kSelector ? 1 : 0;
        }
        if (!fell && setsu->m_life == 0 && setsu->GetAction() == ACT_DEAD) {
            fell = true;
            a_trace << "fell\n";
        }
        if (tslGameFlags[kFlagRain] != rain) {
            rain = tslGameFlags[kFlagRain];
            a_trace << (rain ? "rain on\n" : "rain off\n");
        }
        if (!fell && selections >= 2) {
            tslHitRecord blow;
            blow.damage = setsu->m_life;
            blow.hitPoint = setsu->m_pos;
            if (setsu->OnDamaged(&blow))
                a_trace << "blow\n";
        }
    };
    const std::string trace = e2e::run_boss_hall(hall);
    size_t at = 0;
    // Invincible through the opening, whatever Nao's shots meet.
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:sword_a\n", "call boss:SETSU_BOSS\n", "boss group 2 ai off\n",
                                    "call fight:SETSU_BOSS\n", "ai on\n", "state 1 life 480\n", "rain on\n",
                                    "state 2 life 480\n", "state 3 life 480\n", "state 5 life 480\n",
                                    "state 7 life 480\n", "rain off\n", "state 8 life ", "rain on\n"},
                                   &at))
        << trace;
    // The selector's first pick is an attack; Setsu falls, her death stops the rain and the script
    // clears the hall.
    const size_t attack = trace.find("state ", at);
    ASSERT_NE(attack, std::string::npos) << trace;
    EXPECT_NE(trace.compare(attack, 8, "state 8 "), 0) << trace;
    EXPECT_NE(trace.compare(attack, 8, "state 1 "), 0) << trace;
    EXPECT_TRUE(
        e2e::find_in_order(trace, {"fell\nrain off\n", "call stageclear:sword_a\n", "clear\n", "closed\n"}, &at))
        << trace;
    const std::string frames = e2e::frame_lines(trace);
    EXPECT_NE(frames.find("draws"), std::string::npos) << trace;
    EXPECT_EQ(e2e::frame_lines(e2e::run_boss_hall(hall)), frames);
}

} // namespace
