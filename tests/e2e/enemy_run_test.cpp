// The program on the sample data set enters the enemy room (scene 2, enemy_a) and finds its four
// preset enemies there. Once they have faded in, a frame is kept and compared with a golden
// image; then Nao, standing at the entry, taps the shot button until the floating orb ahead of
// her is shot down: the defeat is counted once, it scores, and the orb's eight satellites fly
// off as enemy parts. The log stays free of missing keys and data faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/script/lua_binding.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/preset_enemy.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/golden_png.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"
#include "tests/e2e/scene_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEnemyRoom = 2;     // the sequence's scene of enemy_a
constexpr int kKeepFrame = 45;    // play frame kept: the fade-ins (30 frames) are over
constexpr int kFireFrom = 60;     // play frame of the first tap of the shot button
constexpr int kTapEvery = 10;     // frames from one tap to the next
constexpr int kAfterDefeat = 30;  // frames played on after the defeat
constexpr int kLimit = 900;       // play frames the run may take
constexpr size_t kScoreFlag = 35; // the game flag entry of the score total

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
    e2e::SceneRun run;
    run.scene = kEnemyRoom;
    run.play = [defeatedAt = -1, tapper = e2e::KeyTapper{}](const e2e::PlayStep& a_step) mutable {
        const int32_t play = a_step.play;
        tapper.frame(play);
        std::ostream& out = a_step.trace;
        const Census census = take_census();
        if (play == 0)
            out << "room " << a_step.stage->m_sceneId << "\nenemies" << presets_text(census) << "\n";
        if (play == kKeepFrame)
            out << (e2e::save_frame(a_step.app, a_step.dir / "enemy_run_room.png") ? "kept\n" : "not kept\n");
        if (defeatedAt < 0 && tslEnemyCounts.defeated > 0) {
            defeatedAt = play;
            out << "defeated " << tslEnemyCounts.defeated << " score " << tslGameFlags[kScoreFlag] << "\nremaining"
                << presets_text(census) << "\nparts " << census.parts << "\n";
        }
        if (defeatedAt >= 0 && play - defeatedAt == kAfterDefeat)
            return a_step.close("closed");
        if (defeatedAt < 0 && play >= kFireFrom && (play - kFireFrom) % kTapEvery == 0 && !tapper.busy())
            tapper.tap('Z');
        if (play >= kLimit)
            return a_step.close("timed out");
        return true;
    };
    e2e::run_scene(a_dir, std::move(run));
}

TEST(EnemyRun, TheRoomsFourEnemiesAppearAndTheOrbIsShotDown)
{
    GameProcess game;
    std::string trace;
    ASSERT_NO_FATAL_FAILURE(e2e::run_traced(
        game, [&] { script_enemy_run(game.home()); }, &trace));
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"room 2\n", "enemies enemy01.lua enemy02.lua enemy03.lua enemy04.lua\n",
                                    "kept\n", "defeated 1 score 200\n",
                                    "remaining enemy02.lua enemy03.lua enemy04.lua\n", "parts 8\n", "closed\n"},
                                   &at));
    e2e::expect_golden_png(game.home() / "enemy_run_room.png", "enemy_run_room.png");
}

} // namespace
