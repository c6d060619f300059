// The program on the sample data set enters the enemy room (scene 2, enemy_a) and finds its four
// preset enemies there. Once they have faded in, a frame is kept and compared with a golden
// image; then Nao, standing at the entry, taps the shot button until the floating orb ahead of
// her is shot down: the defeat is counted once, it scores, and the orb's eight satellites fly
// off as enemy parts. The log stays free of missing keys and data faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/script/lua_binding.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/preset_enemy.h"
#include "game/front/title/title.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/golden_png.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr int kEnemyRoom = 2;     // the sequence's scene of enemy_a
constexpr int kKeepFrame = 45;    // play frame kept: the fade-ins (30 frames) are over
constexpr int kFireFrom = 60;     // play frame of the first tap of the shot button
constexpr int kTapEvery = 10;     // frames from one tap to the next
constexpr int kAfterDefeat = 30;  // frames played on after the defeat
constexpr int kLimit = 900;       // play frames the run may take
constexpr size_t kScoreFlag = 35; // the game flag entry of the score total

// Stands in for the stage select choosing the enemy room.
class ToEnemyRoom : public tslCScene {
public:
    tslCScene* Step() override
    {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        tslStageSeq_Seek(app->m_sequence, kEnemyRoom);
        return tslScene_CreateNext(app->m_sequence);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// The live characters of the room: preset enemies by their file, and how many enemy parts.
struct Census {
    std::map<std::string, int> presets;
    int parts = 0;
};

Census take_census()
{
    Census census;
    for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
        for (tslCChara* chara : *list) {
            if (chara->m_flags & TSL_CHARA_KILLED)
                continue;
            if (auto* enemy = dynamic_cast<tslCPresetEnemy*>(chara))
                ++census.presets[enemy->m_params->name()];
            else if (dynamic_cast<tslCEnemyPart*>(chara))
                ++census.parts;
        }
    return census;
}

std::string presets_text(const Census& a_census)
{
    std::string text;
    for (const auto& [file, count] : a_census.presets)
        text += " " + file + (count > 1 ? " x" + std::to_string(count) : "");
    return text;
}

// Runs in the child on the test clock. The trace has "room N", "enemies ..." (the preset enemies
// at the start of play), "kept" or "not kept" with the frame, "defeated N score S", "remaining ..."
// and "parts N" on the frame the first defeat is counted, then "closed" (or "timed out").
void script_enemy_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([started = false, seeded = false, start = -1, play = -1, defeatedAt = -1,
                         tapper = e2e::KeyTapper{}](tslCApp* a_app) mutable {
        if (!started) {
            if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                e2e::replace_scene(a_app, new ToEnemyRoom);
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
        if (stage->m_state != 24 || !g_player)
            return true;
        if (start < 0) {
            start = a_app->m_frame;
            plat::inject_key('Z', false);
        }
        if (a_app->m_frame - start == play)
            return true; // the step may run more than once a frame
        play = a_app->m_frame - start;
        tapper.frame(play);
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const char* a_why) {
            out << a_why << "\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        };
        const Census census = take_census();
        if (play == 0)
            out << "room " << stage->m_sceneId << "\nenemies" << presets_text(census) << "\n";
        if (play == kKeepFrame)
            out << (e2e::save_frame(a_app, dir / "enemy_run_room.png") ? "kept\n" : "not kept\n");
        if (defeatedAt < 0 && tslEnemyCounts.defeated > 0) {
            defeatedAt = play;
            out << "defeated " << tslEnemyCounts.defeated << " score " << tslGameFlags[kScoreFlag] << "\nremaining"
                << presets_text(census) << "\nparts " << census.parts << "\n";
        }
        if (defeatedAt >= 0 && play - defeatedAt == kAfterDefeat)
            return close("closed");
        if (defeatedAt < 0 && play >= kFireFrom && (play - kFireFrom) % kTapEvery == 0 && !tapper.busy())
            tapper.tap('Z');
        if (play >= kLimit)
            return close("timed out");
        return true;
    });
}

TEST(EnemyRun, TheRoomsFourEnemiesAppearAndTheOrbIsShotDown)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    ASSERT_TRUE(game.start_scripted(data, [&] { script_enemy_run(game.home()); }));
    const std::string trace_path = (game.home() / "trace.txt").string();
    ASSERT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace_path);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis", "qix", "LuaValueIsNotTable"});

    const std::string trace = file_text(trace_path);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"room 2\n", "enemies enemy01.lua enemy02.lua enemy03.lua enemy04.lua\n",
                                    "kept\n", "defeated 1 score 200\n",
                                    "remaining enemy02.lua enemy03.lua enemy04.lua\n", "parts 8\n", "closed\n"},
                                   &at));
    e2e::expect_golden_png(game.home() / "enemy_run_room.png", "enemy_run_room.png");
}

} // namespace
