// The program on the sample data set enters the first stage with Nao standing at the entry; the
// map's townsman (usergroup 7) is made as a stage script makes a usergroup, and patrols 80 either
// side of x 480 at 1.5 a frame, turning at each bound. The child writes the townsman's track to a
// trace; a frame of the patrol is compared with a golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "game/core/app.h"
#include "game/core/chara.h"
#include "game/player/player.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "platform/sys/clock.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/golden_png.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

using std::chrono::seconds;

constexpr int32_t kUserGroup = 7;
constexpr int kFrames = 420; // play frames watched: four legs of the patrol
constexpr int kSaveAt = 150; // the frame kept as a picture

// Runs in the child on the test clock; writes a_dir/trace.txt and the kept frame in a_dir.
void script_npc_run(const std::filesystem::path& a_dir)
{
    static std::filesystem::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([frames = e2e::PlayFrames{}, npcId = 0, low = 1e9f,
                         high = -1e9f, turns = 0, facing = 0](tslCApp* a_app) mutable {
        const int32_t play = frames.next(a_app, g_player != nullptr && g_stageMap != nullptr);
        if (play < 0)
            return true;
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        if (play == 0) {
            g_player->EndAction();
            tslCChara* npc = tslMap_CreateUserGroup(g_stageMap, kUserGroup);
            npcId = npc ? npc->m_id : 0;
            out << (npc ? "made\n" : "not made\n");
        }
        tslCChara* npc = tslChara_FindById(npcId);
        if (!npc) {
            out << "f " << play << " gone\nclosed\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        out << "f " << play << " x " << std::lround(npc->m_pos.x * 10.0f) << " y " << std::lround(npc->m_pos.y)
            << " face " << npc->m_facing << "\n";
        low = std::min(low, npc->m_pos.x);
        high = std::max(high, npc->m_pos.x);
        if (facing != 0 && npc->m_facing != facing)
            ++turns;
        facing = npc->m_facing;
        if (play == kSaveAt)
            out << (e2e::save_frame(a_app, dir / "npc_run_patrol.png") ? "saved\n" : "not saved\n");
        if (play >= kFrames) {
            out << "low " << std::lround(low) << " high " << std::lround(high) << " turns " << turns << "\nclosed\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        return true;
    });
}

TEST(NpcRun, TheTownsmanPatrolsBetweenItsBounds)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::filesystem::path trace = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_npc_run(game.home()); }));
    ASSERT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "■■", "qis0", "qix", "LuaValueIsNotTable"});
    const std::string text = file_text(trace);
    if (std::getenv("TSL_NPC_TRACE"))
        std::cout << text;
    EXPECT_NE(text.find("made\n"), std::string::npos);
    EXPECT_NE(text.find("saved\n"), std::string::npos);
    const size_t summary = text.find("low ");
    ASSERT_NE(summary, std::string::npos) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    int low = 0;
    int high = 0;
    int turns = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + summary, "low %d high %d turns %d", &low, &high, &turns), 3);
    // Starting at 480 facing left, it walks to the left bound (400), turns, walks to the right
    // bound (560) and back: a step beyond each bound before the turn.
    EXPECT_LE(low, 400);
    EXPECT_GE(low, 396);
    EXPECT_GE(high, 560);
    EXPECT_LE(high, 564);
    EXPECT_GE(turns, 3);
    e2e::expect_golden_png(game.home() / "npc_run_patrol.png", "npc_run_patrol.png");
}

} // namespace
