// The program on the sample data set enters the preset boss's hall (scene 8, preset_a): the stage
// script brings the boss (ENE5) in as the stage's boss with its ring of 16 parts. The test breaks
// the ring; the core opens, fires its four shots, closes and grows a new ring. Once its life is
// taken the script clears the stage. The log stays free of missing keys and data faults.
#include <gtest/gtest.h>

#include "game/boss/presetboss/preset_boss.h"
#include "game/core/chara_manager.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_shot.h"
#include "tests/e2e/boss_run.h"
#include "tests/e2e/log_checks.h"

namespace {

constexpr int kBreakAt = 60; // play frame at which the test breaks the ring

TEST(PresetRun, TheHallBreaksTheRingOpensTheCoreAndClearsOnceItIsBeaten)
{
    e2e::BossHall hall;
    hall.scene = 8;
    hall.beatAt = -1;
    hall.limit = 1500;
    // "boss ring N" when the boss is first seen, "ring broken" at kBreakAt, "opened", "shot N" for
    // each of its shots, "regrown N" once a new ring turns, then "beaten" as the test takes its life.
    hall.watch = [seen = false, opened = false, shots = 0, regrown = false](tslCChara* a_boss, int32_t a_play,
                                                                            std::ostream& a_trace) mutable {
        auto* boss = dynamic_cast<CBoss*>(a_boss);
        if (!boss)
            return;
        if (!seen) {
            seen = true;
            a_trace << "boss ring " << boss->m_parts.size() << "\n";
        }
        if (a_play == kBreakAt) {
            for (size_t i = 0; i < boss->m_parts.size(); ++i)
                if (tslCEnemyPart* part = boss->PartAt(i))
                    part->Kill();
            a_trace << "ring broken\n";
        }
        if (!opened && boss->m_bossState == CBOSS_OPENING) {
            opened = true;
            a_trace << "opened\n";
        }
        if (opened && !regrown)
            for (tslCChara* c : g_charaManager->m_active)
                if (auto* shot = dynamic_cast<tslCEnemyShot*>(c); shot && shot->m_shotLife == 360)
                    a_trace << "shot " << ++shots << "\n";
        if (opened && !regrown && boss->m_bossState == CBOSS_RING && boss->m_livingParts > 0) {
            regrown = true;
            a_trace << "regrown " << boss->m_livingParts << "\n";
            boss->m_life = 0;
            a_trace << "beaten\n";
        }
    };
    const std::string trace = e2e::run_boss_hall(hall);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:preset_a\n", "call boss:ENE5\n", "boss ring 16\n", "ring broken\n",
                                    "opened\n", "shot 1\n", "shot 2\n", "shot 3\n", "shot 4\n", "regrown 16\n",
                                    "beaten\n", "call stageclear:preset_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
    EXPECT_NE(trace.find("room 8\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("shot 5"), std::string::npos) << trace;
}

} // namespace
