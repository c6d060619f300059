// The program on the sample data set enters Kousei's boss hall (scene 3, boss_a), where the stage
// script sets the block rain's flag two seconds in and clears it five seconds later: while it is
// set the stage sends rain blocks across the view, and once it is cleared every block fades out
// and is gone within 93 frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/boss/izuminus/boss_block.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"
#include "tests/e2e/scene_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBossHall = 3;  // the sequence's scene of boss_a
constexpr int kRainFlag = 25; // game flag of the block rain
constexpr int kLastStep = 93; // frames a block may still live once the rain stops
constexpr int kLimit = 900;   // play frames the run may take

int rain_blocks()
{
    int n = 0;
    if (g_charaManager)
        for (tslCChara* c : g_charaManager->m_active)
            n += dynamic_cast<CBossBlock*>(c) != nullptr;
    return n;
}

// Runs in the child. The trace has "call X" for the script's notes, "rain on" when the flag is
// first seen set, "blocks fell" once blocks fly while it is set, "rain off" when it is cleared,
// then "blocks gone in time" (or "blocks gone late N") once the last block has ended, "closed"
// (or "timed out").
void script_rain_run(const fs::path& a_dir)
{
    e2e::SceneRun run;
    run.scene = kBossHall;
    run.calls = true;
    run.play = [on = false, fell = false, offAt = -1](const e2e::PlayStep& a_step) mutable {
        const int32_t play = a_step.play;
        std::ostream& out = a_step.trace;
        auto close = [&](const std::string& a_why) { return a_step.close(a_why + "\nclosed"); };
        const bool raining = tslGameFlags[kRainFlag] != 0;
        const int blocks = rain_blocks();
        if (raining && !on) {
            on = true;
            out << "rain on\n";
        }
        if (on && raining && blocks > 0 && !fell) {
            fell = true;
            out << "blocks fell\n";
        }
        if (on && !raining && offAt < 0) {
            offAt = play;
            out << "rain off\n";
        }
        if (offAt >= 0 && blocks == 0) {
            const int took = play - offAt;
            return close(took <= kLastStep + 1 ? "blocks gone in time" : "blocks gone late " + std::to_string(took));
        }
        if (play >= kLimit)
            return close("timed out");
        return true;
    };
    e2e::run_scene(a_dir, std::move(run));
}

TEST(BlockRainRun, TheScriptedRainSendsBlocksThatAllEndOnceItStops)
{
    GameProcess game;
    std::string trace;
    ASSERT_NO_FATAL_FAILURE(e2e::run_traced(
        game, [&] { script_rain_run(game.home()); }, &trace));
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call rain:on\n", "rain on\n", "blocks fell\n", "call rain:off\n", "rain off\n",
                                    "blocks gone in time\n", "closed\n"},
                                   &at))
        << trace;
}

} // namespace
