// The program on the sample data set opens its first stage with the stage-start screen of the
// sample's "stagestart.lua": the child keeps three frames of the screen (bars, wipe and flash;
// the captions held; the bars opening), compared with golden images, and notes when the screen
// ends, whether play then begins and whether the save store marks the screen as seen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/app/ref.h"
#include "engine/gfx/tex.h"
#include "game/core/app.h"
#include "game/core/save_store.h"
#include "game/stage/stage.h"
#include "game/stage/stage_start.h"
#include "platform/sys/clock.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/golden_png.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Frames of the screen (its own count, 0 when it is made) that are kept.
const std::map<int32_t, const char*> kKept = {
    {24, "stage_start_wipe.png"},
    {60, "stage_start_captions.png"},
    {96, "stage_start_open.png"},
};

// Runs in the child, on the test clock: into stage 0, keeping the frames of kKept; then notes
// "ended at N" when the screen is gone, "play" once play runs, the save store's mark and
// "closed".
void script_stage_start(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([last = -1, pressed = false, seeded = false, shown = -1, ended = false, play = 0](
                            tslCApp* a_app) mutable {
        // The hook may run more than once a frame: act once per frame drawn.
        if (a_app->m_frame == last)
            return true;
        last = a_app->m_frame;
        auto* stage = e2e::enter_stage(a_app, &pressed);
        if (!stage)
            return true;
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        e2e::restart_generators(&seeded);
        if (g_stageStart) {
            // The frame drawn last is the one of the step seen before.
            if (const auto it = kKept.find(shown); it != kKept.end())
                out << (e2e::save_frame(a_app, dir / it->second) ? "saved " : "not saved ") << it->second << "\n";
            shown = g_stageStart->m_frame;
            return true;
        }
        if (shown < 0)
            return true; // the map is not open yet
        if (!ended) {
            ended = true;
            out << "ended at " << shown << "\n";
        }
        if (stage->m_state != 24 || ++play < 10)
            return true;
        out << "play\nseen " << tslSaveStore_Get("@StartStart0") << "\nclosed\n";
        plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
        return false;
    });
}

TEST(StageStartRun, TheFirstStageOpensWithItsStartScreenAndThenPlays)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    const fs::path trace = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_stage_start(game.home()); }));
    ASSERT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace);

    EXPECT_EQ(file_text(trace), "saved stage_start_wipe.png\nsaved stage_start_captions.png\n"
                                "saved stage_start_open.png\nended at 109\nplay\nseen 1\nclosed\n")
        << game.read_log();
    for (const auto& [frame, name] : kKept)
        e2e::expect_golden_png(game.home() / name, name);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis0", "qix"});
}

} // namespace
