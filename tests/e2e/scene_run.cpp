/*
 * Drives a scene run from both sides of the process boundary: run_scene installs a per-frame hook
 * in the child, and run_traced launches that child from the test and collects the result. The hook
 * keeps its progress in its captures as it waits for the title, swaps in ToScene, taps Z until a
 * tslCStage is the scene, then hands frames to the test's step. Both sides meet in trace.txt, so
 * the a_dir given to run_scene must be the home folder of the game given to run_traced.
 */
#include "tests/e2e/scene_run.h"

#include <gtest/gtest.h>

#include <fstream>

#include "game/core/app.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/front/title/title.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_script.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace e2e {
namespace {

// Stands in for the stage select choosing a scene.
class ToScene : public tslCScene {
public:
    explicit ToScene(int32_t a_scene)
        : m_scene(a_scene)
    {
    }
    tslCScene* Step() override
    {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        tslStageSeq_Seek(app->m_sequence, m_scene);
        return tslScene_CreateNext(app->m_sequence);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}

private:
    int32_t m_scene;
};

bool close_run(tslCApp* a_app, std::ostream& a_trace, const std::string& a_why)
{
    a_trace << a_why << "\n";
    plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
    return false;
}

} // namespace

bool PlayStep::close(const std::string& a_why) const
{
    return close_run(app, trace, a_why);
}

void run_scene(const std::filesystem::path& a_dir, SceneRun a_run)
{
    plat::install_manual_clock(0);
    run_each_frame([run = std::move(a_run), dir = a_dir, started = false, seeded = false, start = -1, play = -1,
                    host = static_cast<tslCStageScript*>(nullptr), noted = 0](tslCApp* a_app) mutable {
        if (!started) {
            if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                replace_scene(a_app, new ToScene(run.scene));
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
        restart_generators(&seeded);
        // Reopened in append mode on each call and closed when the call returns, so a step must
        // not keep the stream reference it gets.
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        if (run.calls)
            for (const std::string& call : script_calls_since(&host, &noted))
                out << "call " << call << "\n";
        // Tested before the play state, so a clear ends the run even when the stage has left state
        // 24 or there is no player.
        if (run.endOnClear && g_stageClear)
            return close_run(a_app, out, "clear\nclosed");
        if (stage->m_state != 24 || !g_player)
            return true;
        if (start < 0) {
            start = a_app->m_frame;
            plat::inject_key('Z', false);
        }
        if (a_app->m_frame - start == play)
            return true; // the step may run more than once a frame
        // Counts drawn frames, not steps: with start 500, a stage out of state 24 for frames 510
        // to 519 makes play jump from 9 to 20.
        play = a_app->m_frame - start;
        return run.play(PlayStep{a_app, stage, play, out, dir});
    });
}

// A failed ASSERT returns from this function alone and leaves a_trace untouched, so the caller
// goes on with whatever its string held.
void run_traced(GameProcess& a_game, const std::function<void()>& a_script, std::string* a_trace)
{
    const std::filesystem::path data = a_game.sample_data();
    ASSERT_TRUE(a_game.start_scripted(data, a_script));
    const std::filesystem::path trace_path = a_game.home() / "trace.txt";
    ASSERT_EQ(a_game.wait(std::chrono::seconds(300)), 0)
        << file_text(a_game.home() / "stdout.txt") << file_text(trace_path);
    expect_log_free_of(a_game.read_log(), {"DATA FILE NOT FOUND", "qis", "qix", "LuaValueIsNotTable"});
    *a_trace = file_text(trace_path);
}

} // namespace e2e
