// The sample's last stage cleared by its own script, played headless on the test clock: the
// arrival conversation on works_a (pushed on with Z), the walk to the wall at its left end, the
// clear screen, then the coming-soon screen, which leaves by its timeout (10 seconds in the
// sample settings) for the title.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/app.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/front/screens/coming_soon.h"
#include "game/front/screens/coming_soon_ad.h"
#include "game/front/title/title.h"
#include "game/hud/message/message.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Stands in for the title's new game at the sequence's last stage (scene 1).
class ToLastStage : public tslCScene {
public:
    tslCScene* Step() override
    {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        tslStageSeq_Seek(app->m_sequence, 1);
        return tslScene_CreateNext(app->m_sequence);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// Runs in the child, on the test clock. The trace has "stage N", "clear", "coming soon variant
// N", "title after N" (frames of the coming-soon screen), then "closed" (or "stuck").
void script_last_stage_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame(
        [last = -1, started = false, frames = 0, cleared = false, seeded = false, soon = -1](tslCApp* a_app) mutable {
            if (a_app->m_frame == last)
                return true;
            last = a_app->m_frame;
            std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
            auto close = [&](const char* a_why) {
                out << a_why << "\n";
                plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
                return false;
            };
            if (++frames > 6000)
                return close("stuck");
            if (!started) {
                if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                    e2e::replace_scene(a_app, new ToLastStage);
                    started = true;
                }
                return true;
            }
            if (auto* screen = dynamic_cast<tslCComingSoon*>(a_app->m_scene)) {
                if (soon < 0)
                    out << "coming soon variant " << (screen->m_ad->m_variant ? 1 : 0) << "\n";
                ++soon;
                return true;
            }
            if (soon >= 0) {
                if (!dynamic_cast<tslCTitle*>(a_app->m_scene))
                    return close("no title");
                out << "title after " << soon << "\n";
                return close("closed");
            }
            auto* stage = dynamic_cast<tslCStage*>(a_app->m_scene);
            if (!stage) {
                // The loading screen's prompt waits for Z.
                plat::inject_key('Z', a_app->m_frame % 20 < 2);
                return true;
            }
            e2e::restart_generators(&seeded);
            if (cleared)
                return true;
            if (g_stageClear) {
                plat::inject_key(plat::VK_LEFT, false);
                plat::inject_key('Z', false);
                out << "stage " << stage->m_sceneId << "\nclear\n";
                cleared = true;
                return true;
            }
            const tslMessageHost* host = tslMessage_StageHost();
            const bool talking = host && host->window;
            plat::inject_key('Z', talking && a_app->m_frame % 8 == 0);
            plat::inject_key(plat::VK_LEFT, !talking && stage->m_state == 24);
            return true;
        });
}

TEST(ComingSoonRun, TheLastStageClearsIntoTheComingSoonScreenWhichTimesOutToTheTitle)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    ASSERT_TRUE(game.start_scripted(data, [&] { script_last_stage_run(game.home()); }));
    ASSERT_EQ(game.wait(seconds(600)), 0) << game.read_log() << file_text(game.home() / "trace.txt");

    const std::string trace = file_text(game.home() / "trace.txt");
    size_t at = 0;
    ASSERT_TRUE(e2e::find_in_order(trace, {"stage 1\n", "clear\n", "coming soon variant 0\n", "title after "}, &at));
    // The fade-in (20 frames), the 600 frames of the timeout and the fade-out.
    const int frames = std::stoi(trace.substr(at));
    EXPECT_GE(frames, 640) << trace;
    EXPECT_LE(frames, 650) << trace;
    EXPECT_NE(trace.find("closed\n", at), std::string::npos) << trace;

    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis0", "qix"});
}

} // namespace
