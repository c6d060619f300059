// The program on the sample data set enters the first stage with Nao; the stage script makes Rie
// the partner. Nao walks right up the slope onto the plateau; the partner, steered by her
// commander, follows her and jumps where the slope rises before her like a wall. Then the partner
// is put out of the view behind Nao, as a stage script places a character, and comes back into
// view by herself. The child writes the partner's track to a trace; two runs must write the same
// one, and two frames, the partner mid-jump and back in view, are compared with golden images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/app/ref.h"
#include "engine/gfx/tex.h"
#include "game/core/app.h"
#include "game/front/title/title.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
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

constexpr float kPlateauX = 1000.0f; // field_a's slope rises from x 700 (y 400) to here (y 340)
constexpr float kNaoStops = 1200.0f; // where Nao's walk ends, on the plateau
constexpr float kPutBack = 440.0f;   // how far behind Nao the partner is put, out of the view
constexpr int kLimit = 1200;         // play frames the run may take
constexpr int kRest = 90;            // frames of waiting after the walk
constexpr int kComeBack = 240;       // frames the partner is given to come back into view

// The y of field_a's ground at x, left of the plateau's end.
float ground_y(float a_x)
{
    return a_x < 700.0f ? 400.0f : a_x < kPlateauX ? 400.0f - (a_x - 700.0f) * 0.2f : 340.0f;
}

// What the partner did, written at the end of the run.
struct Seen {
    bool followed = false;     // she stood on the plateau behind Nao after the walk
    bool jumped = false;       // she rose 30 above the ground on her way
    bool left_view = false;    // put back, she was out of the view
    bool back_in_view = false; // she was in view when the run ended
};

// Runs in the child on the test clock; writes a_dir/trace.txt and the kept frames in a_dir.
void script_partner_run(const std::filesystem::path& a_dir)
{
    static std::filesystem::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([frames = e2e::PlayFrames{}, phase = 0, since = 0,
                         seen = Seen{}](tslCApp* a_app) mutable {
        const int32_t play = frames.next(a_app, g_player != nullptr && g_partner != nullptr);
        if (play < 0)
            return true;
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        if (play == 0)
            g_player->EndAction(); // her opening action ends in standing, as a stage script does
        const float px = g_player->m_pos.x;
        const float rx = g_partner->m_pos.x;
        const float ry = g_partner->m_pos.y;
        const bool in_view = tslCamera_IsOnScreen(tslCamera_Current(), rx, ry, 0.0f, 0.0f);
        out << "f " << play << " nao " << std::lround(px) << " rie " << std::lround(rx) << " " << std::lround(ry)
            << " act " << std::hex << g_partner->GetAction() << std::dec << (in_view ? "" : " out") << "\n";
        ++since;
        switch (phase) {
        case 0: // right, up the slope onto the plateau
            plat::inject_key(plat::VK_RIGHT, true);
            if (!seen.jumped && ry < ground_y(rx) - 30.0f) {
                seen.jumped = true;
                out << (e2e::save_frame(a_app, dir / "partner_run_jump.png") ? "saved jump\n" : "not saved jump\n");
            }
            if (px >= kNaoStops) {
                plat::inject_key(plat::VK_RIGHT, false);
                phase = 1;
                since = 0;
            }
            break;
        case 1: // the partner catches up; then she is put out of the view behind Nao
            if (since >= kRest) {
                seen.followed = rx > kPlateauX && std::fabs(ry - 340.0f) < 1.0f;
                g_partner->m_pos.x = px - kPutBack;
                g_partner->m_pos.y = ground_y(px - kPutBack);
                phase = 2;
                since = 0;
            }
            break;
        default: // she comes back
            seen.left_view = seen.left_view || !in_view;
            if (since >= kComeBack) {
                seen.back_in_view = in_view;
                out << (e2e::save_frame(a_app, dir / "partner_run_back.png") ? "saved back\n" : "not saved back\n");
                out << "followed " << seen.followed << " jumped " << seen.jumped << " left view " << seen.left_view
                    << " back in view " << seen.back_in_view << "\nclosed\n";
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

// One run; its trace.
std::string run_once(const std::string& a_keep)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::filesystem::path trace = game.home() / "trace.txt";
    EXPECT_TRUE(game.start_scripted(data, [&] { script_partner_run(game.home()); }));
    EXPECT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "■■", "qis0", "qix", "LuaValueIsNotTable"});
    if (!a_keep.empty()) {
        for (const char* png : {"partner_run_jump.png", "partner_run_back.png"})
            e2e::expect_golden_png(game.home() / png, png);
    }
    return file_text(trace);
}

TEST(PartnerRun, FollowsJumpsAndComesBackIntoViewIdenticallyEachRun)
{
    const std::string first = run_once("keep");
    if (std::getenv("TSL_PARTNER_TRACE"))
        std::cout << first;
    const size_t summary = first.find("followed ");
    ASSERT_NE(summary, std::string::npos) << first.substr(first.size() > 4000 ? first.size() - 4000 : 0);
    EXPECT_EQ(first.substr(summary), "followed 1 jumped 1 left view 1 back in view 1\nclosed\n");
    EXPECT_NE(first.find("saved jump\n"), std::string::npos);
    EXPECT_NE(first.find("saved back\n"), std::string::npos);
    EXPECT_EQ(run_once(""), first) << "a second run took another track";
}

} // namespace
