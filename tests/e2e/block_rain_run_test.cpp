// The program on the sample data set enters Kousei's boss hall (scene 3, boss_a), where the stage
// script sets the block rain's flag two seconds in and clears it five seconds later: while it is
// set the stage sends rain blocks across the view, and once it is cleared every block fades out
// and is gone within 93 frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/boss/izuminus/boss_block.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/front/title/title.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_script.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr int kBossHall = 3;  // the sequence's scene of boss_a
constexpr int kRainFlag = 25; // game flag of the block rain
constexpr int kLastStep = 93; // frames a block may still live once the rain stops
constexpr int kLimit = 900;   // play frames the run may take

class ToBossHall : public tslCScene {
public:
    tslCScene* Step() override
    {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        tslStageSeq_Seek(app->m_sequence, kBossHall);
        return tslScene_CreateNext(app->m_sequence);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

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
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([started = false, seeded = false, start = -1, play = -1, on = false, fell = false, offAt = -1,
                         host = static_cast<tslCStageScript*>(nullptr), noted = 0](tslCApp* a_app) mutable {
        if (!started) {
            if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                e2e::replace_scene(a_app, new ToBossHall);
                started = true;
            }
            return true;
        }
        auto* stage = dynamic_cast<tslCStage*>(a_app->m_scene);
        if (!stage) {
            plat::inject_key('Z', a_app->m_frame % 20 < 2);
            return true;
        }
        e2e::restart_generators(&seeded);
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const std::string& a_why) {
            out << a_why << "\nclosed\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        };
        for (const std::string& call : e2e::script_calls_since(&host, &noted))
            out << "call " << call << "\n";
        if (stage->m_state != 24 || !g_player)
            return true;
        if (start < 0) {
            start = a_app->m_frame;
            plat::inject_key('Z', false);
        }
        if (a_app->m_frame - start == play)
            return true; // the step may run more than once a frame
        play = a_app->m_frame - start;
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
    });
}

TEST(BlockRainRun, TheScriptedRainSendsBlocksThatAllEndOnceItStops)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    ASSERT_TRUE(game.start_scripted(data, [&] { script_rain_run(game.home()); }));
    const std::string trace_path = (game.home() / "trace.txt").string();
    ASSERT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace_path);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis", "qix", "LuaValueIsNotTable"});

    const std::string trace = file_text(trace_path);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call rain:on\n", "rain on\n", "blocks fell\n", "call rain:off\n", "rain off\n",
                                    "blocks gone in time\n", "closed\n"},
                                   &at))
        << trace;
}

} // namespace
