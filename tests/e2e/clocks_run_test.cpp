// The program on the sample data set enters the Stellar clocks' hall (scene 7, clocks_a): the stage
// script brings the clocks in as the stage's boss, in collision group 2 with their machine off, and
// switches it on a second later; they then relocate, attack and recover around Nao, who stands at
// the entry and loses no life (game flag 24), since a player's death would restart the hall. Once
// they are beaten (the test takes their life) the script clears the stage. The log stays free of
// missing keys and data faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game/boss/stellarclocks/stellar_clocks.h"
#include "game/core/app.h"
#include "game/core/game_flags.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/front/title/title.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_step.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr int kBossHall = 7;   // the sequence's scene of clocks_a
constexpr int kBeatAt = 600;   // play frame at which the clocks' life is taken
constexpr int kManyStates = 8; // states of the machine that show it at work
constexpr int kLimit = 900;    // play frames the run may take
constexpr uint32_t kAiOff = 0x4000000;
constexpr int kFlagNoLifeLoss = 24;

// Stands in for the stage select choosing the boss hall.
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

// Runs in the child on the test clock. The trace has "room N", "call X" for the script's notes,
// "boss group G ai off" when the clocks are first seen as the stage's boss, "ai on" when the script
// switches their machine on, "acted many" (or "acted few N") and "beaten" at kBeatAt, then "clear"
// when the script clears the stage and "closed" (or "timed out").
void script_clocks_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([started = false, seeded = false, start = -1, play = -1, seen = false, aiOn = false,
                         host = static_cast<tslCStageScript*>(nullptr), noted = 0,
                         acts = std::set<int32_t>{}](tslCApp* a_app) mutable {
        if (!started) {
            if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                e2e::replace_scene(a_app, new ToBossHall);
                started = true;
            }
            return true;
        }
        auto* stage = dynamic_cast<tslCStage*>(a_app->m_scene);
        if (!stage) {
            // The loading screen's prompt waits for Z.
            plat::inject_key('Z', a_app->m_frame % 20 < 2);
            return true;
        }
        e2e::restart_generators(&seeded);
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const char* a_why) {
            out << a_why << "\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        };
        for (const std::string& call : e2e::script_calls_since(&host, &noted))
            out << "call " << call << "\n";
        if (g_stageClear)
            return close("clear\nclosed");
        if (stage->m_state != 24 || !g_player)
            return true;
        tslGameFlags[kFlagNoLifeLoss] = 1;
        if (start < 0) {
            start = a_app->m_frame;
            plat::inject_key('Z', false);
            out << "room " << stage->m_sceneId << "\n";
        }
        if (a_app->m_frame - start == play)
            return true; // the step may run more than once a frame
        play = a_app->m_frame - start;
        auto* clocks = dynamic_cast<CStellarClocks*>(tslStage_GetBoss());
        if (clocks && !seen) {
            seen = true;
            out << "boss group " << clocks->m_collGroup << ((clocks->m_flags & kAiOff) ? " ai off" : " ai on") << "\n";
        }
        if (clocks && !aiOn && !(clocks->m_flags & kAiOff)) {
            aiOn = true;
            out << "ai on\n";
        }
        if (clocks && aiOn && play < kBeatAt)
            acts.insert(clocks->m_state);
        if (clocks && play % 30 == 0)
            out << "at " << play << " state " << clocks->m_state << " life " << clocks->m_life << " cogs "
                << clocks->m_cogs.size() << " x " << clocks->m_pos.x << "\n";
        if (clocks && play == kBeatAt) {
            const int count = static_cast<int>(acts.size());
            if (count >= kManyStates)
                out << "acted many\n";
            else
                out << "acted few " << count << "\n";
            clocks->m_life = 0;
            out << "beaten\n";
        }
        if (play >= kLimit)
            return close("timed out");
        return true;
    });
}

TEST(ClocksRun, TheHallBringsTheClocksInAndClearsOnceTheyAreBeaten)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    ASSERT_TRUE(game.start_scripted(data, [&] { script_clocks_run(game.home()); }));
    const std::string trace_path = (game.home() / "trace.txt").string();
    ASSERT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace_path);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis", "qix", "LuaValueIsNotTable"});

    const std::string trace = file_text(trace_path);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:clocks_a\n", "call boss:STELLARCLOCKS\n", "boss group 2 ai off\n",
                                    "call fight:STELLARCLOCKS\n", "ai on\n", "acted many\n", "beaten\n",
                                    "call stageclear:clocks_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
}

} // namespace
