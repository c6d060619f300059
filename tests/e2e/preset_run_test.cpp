// The program on the sample data set enters the preset boss's hall (scene 8, preset_a): the stage
// script brings the boss (ENE5) in as the stage's boss with its ring of 16 parts. The test breaks
// the ring; the core opens, fires its four shots, closes and grows a new ring. Once its life is
// taken the script clears the stage. The log stays free of missing keys and data faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/boss/presetboss/preset_boss.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_shot.h"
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

constexpr int kPresetHall = 8; // the sequence's scene of preset_a
constexpr int kBreakAt = 60;   // play frame at which the test breaks the ring
constexpr int kLimit = 1500;   // play frames the run may take

// Stands in for the stage select choosing the preset boss's hall.
class ToPresetHall : public tslCScene {
public:
    tslCScene* Step() override
    {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        tslStageSeq_Seek(app->m_sequence, kPresetHall);
        return tslScene_CreateNext(app->m_sequence);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// Runs in the child on the test clock. The trace has "room N", "call X" for the script's notes,
// "boss ring N" when the boss is first seen, "ring broken" at kBreakAt, "opened", "shot N" for
// each of its shots, "regrown N" once a new ring turns, "beaten" when the test takes its life,
// then "clear" when the script clears the stage and "closed" (or "timed out").
void script_preset_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([started = false, seeded = false, start = -1, play = -1, seen = false, opened = false,
                         shots = 0, regrown = false, host = static_cast<tslCStageScript*>(nullptr),
                         noted = 0](tslCApp* a_app) mutable {
        if (!started) {
            if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                e2e::replace_scene(a_app, new ToPresetHall);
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
        if (start < 0) {
            start = a_app->m_frame;
            plat::inject_key('Z', false);
            out << "room " << stage->m_sceneId << "\n";
        }
        if (a_app->m_frame - start == play)
            return true; // the step may run more than once a frame
        play = a_app->m_frame - start;
        auto* boss = dynamic_cast<CBoss*>(tslStage_GetBoss());
        if (!boss)
            return play < kLimit || close("timed out");
        if (!seen) {
            seen = true;
            out << "boss ring " << boss->m_parts.size() << "\n";
        }
        if (play == kBreakAt) {
            for (size_t i = 0; i < boss->m_parts.size(); ++i)
                if (tslCEnemyPart* part = boss->PartAt(i))
                    part->Kill();
            out << "ring broken\n";
        }
        if (!opened && boss->m_bossState == CBOSS_OPENING) {
            opened = true;
            out << "opened\n";
        }
        if (opened && !regrown)
            for (tslCChara* c : g_charaManager->m_active)
                if (auto* shot = dynamic_cast<tslCEnemyShot*>(c); shot && shot->m_shotLife == 360)
                    out << "shot " << ++shots << "\n";
        if (opened && !regrown && boss->m_bossState == CBOSS_RING && boss->m_livingParts > 0) {
            regrown = true;
            out << "regrown " << boss->m_livingParts << "\n";
            boss->m_life = 0;
            out << "beaten\n";
        }
        if (play >= kLimit)
            return close("timed out");
        return true;
    });
}

TEST(PresetRun, TheHallBreaksTheRingOpensTheCoreAndClearsOnceItIsBeaten)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    ASSERT_TRUE(game.start_scripted(data, [&] { script_preset_run(game.home()); }));
    const std::string trace_path = (game.home() / "trace.txt").string();
    ASSERT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace_path);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis", "qix", "LuaValueIsNotTable"});

    const std::string trace = file_text(trace_path);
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
