// The pause screen in the whole program on the sample data set, on the test clock with the
// engine's generator seeded alike in every run: into stage 0 (as a new game goes), the pause
// button, a frame of the open pause (compared with a golden frame), the pause button again and
// play goes on; then the pause again, leave, confirm, and the program is back on the title.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/app.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/front/pause/pause_state.h"
#include "game/front/title/title.h"
#include "game/stage/holds.h"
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

constexpr int kPauseKey = 'C';
constexpr int kOkKey = 'Z';

// What the run wrote: the music volume, entry 32 and the HUD's pause switch.
std::string describe()
{
    return "volume " + std::to_string(tslSound_GetGroupVolume(0)) + " flag " + std::to_string(tslGameFlags[32])
           + " paused " + std::to_string(g_holds.paused ? 1 : 0);
}

// Runs in the child. The trace a_dir/trace.txt has "play <what>" once play has run a while,
// "paused <what>" and "saved" on the open pause, "resumed <what>" once it has closed, "title pause
// state S volume V music M" once the leave has reached the title, then "closed".
void script_pause_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([last = -1, seeded = false, pressed = false, phase = 0, wait = 0,
                         keys = e2e::KeyTapper{}](tslCApp* a_app) mutable {
        if (a_app->m_frame == last)
            return true;
        last = a_app->m_frame;
        if (!seeded) {
            seeded = true;
            tslApp_SeedRandom(1);
        }
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        keys.frame(last);
        // A tap moves the script on; the next waits a few frames.
        auto tap = [&](int a_key) {
            keys.tap(a_key);
            wait = 6;
            ++phase;
        };
        if (auto* title = dynamic_cast<tslCTitle*>(a_app->m_scene); title && phase > 0) {
            out << "title pause state " << g_pause.state << " volume " << tslSound_GetGroupVolume(0) << " music "
                << (g_sound ? g_sound->m_music_volume : -1) << "\nclosed\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        auto* stage = e2e::enter_stage(a_app, &pressed);
        if (!stage || stage->m_state != 24 || --wait > 0)
            return true;
        switch (phase) {
        case 0:
            if (wait > -60) // play runs a second first
                return true;
            out << "play " << describe() << "\n";
            tap(kPauseKey);
            break;
        case 1: // the pause opens; its menus arrive
            if (g_pause.state != 2 || wait > -40)
                return true;
            out << "paused " << describe() << "\n";
            out << (e2e::save_frame(a_app, dir / "pause_run_menu.png") ? "saved" : "not saved") << "\n";
            tap(kPauseKey);
            break;
        case 2:
            if (g_pause.state != 0)
                return true;
            out << "resumed " << describe() << "\n";
            tap(kPauseKey);
            break;
        case 3:
            if (g_pause.state == 2 && wait < -10)
                tap(plat::VK_UP); // resume
            break;
        case 4: tap(plat::VK_UP); break; // leave
        case 5: tap(kOkKey); break;      // the confirmation
        case 6: tap(plat::VK_LEFT); break;
        case 7: tap(kOkKey); break; // leave for the title
        default: break;
        }
        return true;
    });
}

TEST(PauseRun, PausesResumesAndLeavesForTheTitle)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    const fs::path trace_file = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_pause_run(game.home()); }));
    ASSERT_EQ(game.wait(seconds(300)), 0) << game.read_log() << file_text(trace_file);
    const std::string trace = file_text(trace_file);

    const size_t play = trace.find("play volume ");
    ASSERT_NE(play, std::string::npos) << trace;
    const int volume = std::stoi(trace.substr(play + 12));
    const std::string before = "volume " + std::to_string(volume) + " flag 0 paused 0\n";
    EXPECT_NE(trace.find("play " + before), std::string::npos) << trace;
    // 0.7 of the volume in single precision, widened.
    const int lowered = static_cast<int>(static_cast<double>(volume) * static_cast<double>(0.7f));
    EXPECT_NE(trace.find("paused volume " + std::to_string(lowered) + " flag 1 paused 1\n"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("saved\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("resumed " + before), std::string::npos) << trace;
    // Leaving restores nothing itself; the stage's end resets the state and the volumes.
    EXPECT_NE(trace.find("title pause state 0 volume " + std::to_string(volume) + " music " + std::to_string(volume)),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("closed\n"), std::string::npos) << trace;
    e2e::expect_golden_png(game.home() / "pause_run_menu.png", "pause_run_menu.png");

    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "■■", "qis1", "qix", "ファイルが見つかりません"});
}

} // namespace
