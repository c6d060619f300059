// The program on the sample data set enters Folmyne's hall (scene 6, folmyne_a): the stage script
// brings Folmyne in as the stage's boss, in collision group 2, sends it into its opening and two
// seconds later into its fight; two Folpams float over the hall, one with its flock from the
// start. Nao walks to and fro and shoots by script. Once a blow finishes Folmyne (the test deals
// it) the boss falls apart, kills itself and the script clears the stage. The log stays free of
// missing keys and data faults, and a second run draws the same frames with as many draws on the
// play generator.
#include <gtest/gtest.h>

#include "game/boss/folmyne/folmyne.h"
#include "game/boss/folmyne/folpam.h"
#include "game/core/chara_manager.h"
#include "game/core/hit_record.h"
#include "platform/sys/keys.h"
#include "tests/e2e/boss_run.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"

namespace {

// The live Folpams of the stage.
int count_folpams()
{
    int n = 0;
    if (g_charaManager)
        for (tslCChara* c : g_charaManager->m_active)
            if (dynamic_cast<CFolpam*>(c) && !tslChara_IsKilled(c))
                ++n;
    return n;
}

TEST(FolmyneRun, TheHallBringsFolmyneInAndClearsOnceItFallsApartTheSameEachTime)
{
    e2e::BossHall hall;
    hall.scene = 6;
    hall.beatAt = 1500; // the opening alone lasts 120
    hall.limit = 2100;
    hall.manyActs = 4; // attack states past the opening that show the machine at work
    hall.hashEvery = 100;
    // The fight is on once the opening (state 1) is over; the attack states come after 3.
    hall.aiRuns = [](tslCChara* a_boss) { return static_cast<CFolmyne*>(a_boss)->m_state >= 2; };
    hall.act = [](tslCChara* a_boss) {
        const int32_t state = static_cast<CFolmyne*>(a_boss)->m_state;
        return state > 3 ? state : -1;
    };
    // A blow worth twice its life: halved while the eye watches, it still finishes it.
    hall.beat = [](tslCChara* a_boss) {
        tslHitRecord blow;
        blow.damage = 2 * a_boss->m_life + 2;
        blow.hitPoint = a_boss->m_pos;
        a_boss->OnDamaged(&blow);
    };
    // Nao walks right, stops, walks left, over and over, and shoots every half second.
    hall.player = [tapper = e2e::KeyTapper{}](int32_t a_play, bool a_fighting) mutable {
        tapper.frame(a_play);
        const int32_t t = a_play % 160;
        plat::inject_key(plat::VK_RIGHT, a_fighting && t < 40);
        plat::inject_key(plat::VK_LEFT, a_fighting && t >= 80 && t < 110);
        if (a_fighting && a_play % 30 == 0 && !tapper.busy())
            tapper.tap('Z');
    };
    // "folpams N" when Folmyne is first seen, "opening" when it first stands in its opening and
    // "fell apart" once it has killed itself after the blow.
    hall.watch = [seen = false, opening = false, gone = false](tslCChara* a_boss, int32_t a_play,
                                                               std::ostream& a_trace) mutable {
        if (!seen) {
            seen = true;
            a_trace << "folpams " << count_folpams() << "\n";
        }
        if (!opening && static_cast<CFolmyne*>(a_boss)->m_state == 1) {
            opening = true;
            a_trace << "opening\n";
        }
        if (!gone && a_play > 1500 && tslChara_IsKilled(a_boss)) {
            gone = true;
            a_trace << "fell apart\n";
        }
    };
    const std::string trace = e2e::run_boss_hall(hall);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:folmyne_a\n", "call boss:BOSS_FOLMYNE\n", "boss group 2 ai off\n",
                                    "folpams 2\n", "opening\n", "ai on\n", "acted many\n",
                                    "beaten\n", "fell apart\n", "call stageclear:folmyne_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
    EXPECT_NE(trace.find("call fight:BOSS_FOLMYNE\n"), std::string::npos) << trace;
    const std::string frames = e2e::frame_lines(trace);
    EXPECT_NE(frames.find("draws"), std::string::npos) << trace;
    EXPECT_EQ(e2e::frame_lines(e2e::run_boss_hall(hall)), frames);
}

} // namespace
