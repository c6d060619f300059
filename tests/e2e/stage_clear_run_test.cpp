// The sample's first stage cleared by its own script: the player walks back to the wall at the
// left end of field_a, the script clears the stage, and the stage-clear screen plays (compared
// with golden frames at fixed frames of it) and closes, after which the sequence goes on to the
// next scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/app.h"
#include "game/front/screens/coming_soon.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_script.h"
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

struct Capture {
    int32_t frame; // frames of the clear screen, 0 on its first frame drawn
    const char* name;
};
constexpr Capture kCaptures[] = {
    {26, "stage_clear_run_flash.png"},  // the bars closing, the wipe and the flash
    {60, "stage_clear_run_labels.png"}, // the main label lit, the cut-in in, the labels sliding
    {150, "stage_clear_run_full.png"},  // every label up
};

// Runs in the child, on the test clock: into the stage, left until the clear screen is up, then
// the frames of kCaptures. The trace has "call X" for the script's notes, "clear" when the screen
// appears, "saved NAME", "closing" when the stage fades out after it, "next coming soon" when the
// scene after the clear runs, then "closed" (or "stuck" when nothing happened in time).
void script_clear_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([last = -1, noted = 0, pressed = false, host = static_cast<tslCStageScript*>(nullptr),
                         played = -1, cleared = -1, closing = false](tslCApp* a_app) mutable {
        if (a_app->m_frame == last)
            return true;
        // The noise texture the stage makes and the noise and wipe of the clear screen draw from
        // the engine's generator: seeded alike in every run.
        if (last < 0)
            tslApp_SeedRandom(1);
        last = a_app->m_frame;
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const char* a_why) {
            out << a_why << "\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        };
        if (cleared >= 0 && dynamic_cast<tslCComingSoon*>(a_app->m_scene)) {
            out << "next coming soon\n";
            return close("closed");
        }
        auto* stage = e2e::enter_stage(a_app, &pressed);
        if (!stage)
            return true;
        for (const std::string& call : e2e::script_calls_since(&host, &noted))
            out << "call " << call << "\n";
        if (cleared < 0) {
            if (g_stageClear) {
                plat::inject_key(plat::VK_LEFT, false);
                tslApp_SeedRandom(1);
                cleared = 0;
                out << "clear\n";
            } else if (stage->m_state == 24) {
                if (played < 0) {
                    played = 0;
                    // Stands in for the stage-start screen, which lets the player stand when it ends.
                    g_player->SetAction(ACT_STAND);
                }
                if (++played > 1500)
                    return close("stuck");
                plat::inject_key(plat::VK_LEFT, true);
            }
            return true;
        }
        for (const Capture& capture : kCaptures)
            if (capture.frame == cleared)
                out << (e2e::save_frame(a_app, dir / capture.name) ? "saved " : "not saved ") << capture.name << "\n";
        if (!closing && stage->m_state == 30) {
            closing = true;
            out << "closing\n";
        }
        if (++cleared > 1200)
            return close("stuck");
        return true;
    });
}

TEST(StageClearRun, TheSampleStageIsClearedByItsScriptAndShowsTheClearScreen)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    // The first stage clears into its clear screen here (the sample's goes on to an
    // intermission without one); the loose document comes before the archive's.
    std::ofstream(data / "stageseq_trial.xmlbin", std::ios::binary)
        << R"(<?xml version="1.0"?><stageseq><seq>
<scene id="0" map="field_a" script="t01" level="0" name="1" hour="6" min="30" hasstart="1" hasclear="1"/>
<scene id="100"/>
<scene id="1" map="works_a" script="t01" level="1" name="2" hour="18" min="0" hasstart="0" hasclear="1"/>
</seq></stageseq>)";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_clear_run(game.home()); }));
    ASSERT_EQ(game.wait(seconds(400)), 0) << game.read_log() << file_text(game.home() / "trace.txt");

    const std::string trace = file_text(game.home() / "trace.txt");
    const std::vector<std::string> steps = {"call onMapStart:field_a\n",
                                            "call stageclear:field_a\n",
                                            "clear\n",
                                            "saved stage_clear_run_flash.png\n",
                                            "saved stage_clear_run_labels.png\n",
                                            "saved stage_clear_run_full.png\n",
                                            "closing\n",
                                            "next coming soon\n",
                                            "closed\n"};
    size_t at = 0;
    ASSERT_TRUE(e2e::find_in_order(trace, steps, &at));
    for (const Capture& capture : kCaptures)
        e2e::expect_golden_png(game.home() / capture.name, capture.name);

    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "■■", "qis0", "qix", "ファイルが見つかりません"});
}

} // namespace
