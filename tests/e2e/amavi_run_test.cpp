// The program on the sample data set enters the first stage with Nao; the gate is opened as the
// stage script opens it and Nao is put past it, within reach of the creation rule of field_a's
// companion Amavi, which creates her. Nao is kept in the view she entered by, back before the
// step; Amavi, steered by her own phases, runs after her, jumps down the step and comes into the
// view. The child writes both tracks to a trace and keeps a frame of the two together, compared
// with a golden image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/septum.h"
#include "game/stage/stage.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/golden_png.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

using std::chrono::seconds;

constexpr float kPlaced = 1440.0f; // where Nao is put, past the gate, within 80 of Amavi (x 1500)
constexpr int kLimit = 900;        // play frames the run may take
constexpr int kFollow = 200;       // frames Amavi is given to catch up

tslCChara* companion()
{
    return g_charaManager ? g_charaManager->FindByType(-1, 19) : nullptr;
}

// Runs in the child on the test clock; writes a_dir/trace.txt and the kept frame in a_dir.
void script_amavi_run(const std::filesystem::path& a_dir)
{
    static std::filesystem::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([frames = e2e::PlayFrames{}, phase = 0, since = 0,
                         firstX = 0.0f, ran = false](tslCApp* a_app) mutable {
        const int32_t play = frames.next(a_app, g_player != nullptr);
        if (play < 0)
            return true;
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        tslCChara* amavi = companion();
        out << "f " << play << " nao " << std::lround(g_player->m_pos.x);
        if (amavi)
            out << " amavi " << std::lround(amavi->m_pos.x) << " " << std::lround(amavi->m_pos.y) << " act " << std::hex
                << amavi->GetAction() << std::dec;
        out << "\n";
        ++since;
        switch (phase) {
        case 0: // the gate opens as the stage script would open it
            g_player->EndAction();
            if (tslCChara* gate = tslSeptum_FindByName("gate"))
                gate->SetAction(ACT_DEAD);
            phase = 1;
            since = 0;
            break;
        case 1: // once it is gone, Nao is put past it
            if (!tslSeptum_FindByName("gate") || since > 240) {
                g_player->SetPosition({kPlaced, 400.0f});
                g_player->ResetGroundContact();
                tslCamera_ResetToPlayer(tslCamera_Current()); // the view goes with her
                phase = 2;
                since = 0;
            }
            break;
        case 2: // Amavi appears
            if (!amavi)
                break;
            firstX = amavi->m_pos.x;
            phase = 3;
            since = 0;
            break;
        default: // Amavi catches up
            ran = ran || (amavi && (amavi->GetAction() == ACT_RUN || amavi->GetAction() == ACT_RUN_LOOP));
            if (since >= kFollow && amavi) {
                const bool in_view = tslCamera_IsOnScreen(tslCamera_Current(), amavi->m_pos.x, amavi->m_pos.y, 0.0f, 0.0f);
                out << (e2e::save_frame(a_app, dir / "amavi_run_follow.png") ? "saved follow\n" : "not saved\n");
                out << "appeared at " << std::lround(firstX) << " ran " << ran << " in view " << in_view
                    << " came left " << (amavi->m_pos.x < firstX - 50.0f) << "\nclosed\n";
                plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
                return false;
            }
            break;
        }
        if (play >= kLimit) {
            out << "timed out in phase " << phase << "\nclosed\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        return true;
    });
}

TEST(AmaviRun, TheCompanionAppearsByHerCreationRuleAndFollowsThePlayer)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::filesystem::path trace = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_amavi_run(game.home()); }));
    ASSERT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "■■", "qis0", "qix", "LuaValueIsNotTable"});
    const std::string text = file_text(trace);
    if (std::getenv("TSL_AMAVI_TRACE"))
        std::cout << text;
    const size_t summary = text.find("appeared at ");
    ASSERT_NE(summary, std::string::npos) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    EXPECT_EQ(text.substr(summary), "appeared at 1500 ran 1 in view 1 came left 1\nclosed\n");
    EXPECT_NE(text.find("saved follow\n"), std::string::npos);
    e2e::expect_golden_png(game.home() / "amavi_run_follow.png", "amavi_run_follow.png");
}

} // namespace
