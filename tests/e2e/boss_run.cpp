#include "tests/e2e/boss_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/app/random.h"
#include "engine/gfx/tex.h"
#include "game/core/app.h"
#include "game/core/chara.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/front/title/title.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_step.h"
#include "platform/gpu/surface.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The hall the child runs (set before the fork, read by the frame hook).
BossHall g_hall;
fs::path g_dir;

// Stands in for the stage select choosing the hall.
class ToBossHall : public tslCScene {
public:
    tslCScene* Step() override
    {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        tslStageSeq_Seek(app->m_sequence, g_hall.scene);
        return tslScene_CreateNext(app->m_sequence);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// Runs in the child on the test clock and writes the trace.
void script_hall()
{
    plat::install_manual_clock(0);
    run_each_frame([started = false, seeded = false, start = -1, play = -1, seen = false, aiOn = false,
                    host = static_cast<tslCStageScript*>(nullptr), noted = 0,
                    acts = std::set<int32_t>{}](tslCApp* a_app) mutable {
        if (!started) {
            if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                replace_scene(a_app, new ToBossHall);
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
        std::ofstream out(g_dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const char* a_why) {
            out << a_why << "\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        };
        for (const std::string& call : script_calls_since(&host, &noted))
            out << "call " << call << "\n";
        if (g_stageClear)
            return close("clear\nclosed");
        if (stage->m_state != 24 || !g_player)
            return true;
        if (start < 0) {
            start = a_app->m_frame;
            plat::inject_key('Z', false);
            out << "room " << stage->m_sceneId << "\n";
        }
        if (a_app->m_frame - start == play)
            return true; // the step may run more than once a frame
        play = a_app->m_frame - start;
        tslCChara* boss = tslStage_GetBoss();
        auto ai_runs = [](tslCChara* a_boss) { return !g_hall.aiRuns || g_hall.aiRuns(a_boss); };
        if (boss && !seen) {
            seen = true;
            out << "boss group " << boss->m_collGroup << " " << (ai_runs(boss) ? "ai on" : g_hall.heldWord) << "\n";
        }
        if (boss && g_hall.watch)
            g_hall.watch(boss, play, out);
        if (boss && !aiOn && ai_runs(boss)) {
            aiOn = true;
            out << "ai on\n";
        }
        if (boss && aiOn && play < g_hall.beatAt) {
            const int32_t act = g_hall.act ? g_hall.act(boss) : boss->GetAction();
            if (act >= 0)
                acts.insert(act);
            if (g_hall.player)
                g_hall.player(play, true);
            if (g_hall.hashEvery > 0 && play % g_hall.hashEvery == 0)
                out << "frame " << play << " hash " << frame_hash(a_app) << " draws "
                    << (g_stageRand ? g_stageRand->m_draws : 0) << "\n";
        }
        if (boss && g_hall.beatAt >= 0 && play == g_hall.beatAt) {
            const int count = static_cast<int>(acts.size());
            if (count >= g_hall.manyActs)
                out << "acted many\n";
            else
                out << "acted few " << count << "\n";
            if (g_hall.player)
                g_hall.player(play, false);
            if (g_hall.beat)
                g_hall.beat(boss);
            else
                boss->m_life = 0;
            out << "beaten\n";
        }
        if (play >= g_hall.limit)
            return close("timed out");
        return true;
    });
}

} // namespace

uint64_t frame_hash(tslCApp* a_app)
{
    if (!a_app->m_rendertarget || !a_app->m_rendertarget->m_d3dtex)
        return 0;
    plat::Surface* surface = nullptr;
    if (a_app->m_rendertarget->m_d3dtex->get_surface_level(0, &surface) != plat::gpu_ok || !surface)
        return 0;
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t y = 0; y < surface->height(); ++y)
        for (uint32_t x = 0; x < surface->width(); ++x) {
            hash ^= surface->row32(y)[x];
            hash *= 1099511628211ull;
        }
    surface->release();
    return hash;
}

std::string run_boss_hall(const BossHall& a_hall)
{
    g_hall = a_hall;
    GameProcess game;
    g_dir = game.home();
    const fs::path data = game.sample_data();
    EXPECT_TRUE(game.start_scripted(data, [] { script_hall(); }));
    const std::string trace_path = (game.home() / "trace.txt").string();
    EXPECT_EQ(game.wait(std::chrono::seconds(300)), 0)
        << file_text(game.home() / "stdout.txt") << file_text(trace_path);
    expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis", "qix", "LuaValueIsNotTable"});
    const std::string trace = file_text(trace_path);
    // A frame that could not be read would make the comparison of two runs say nothing.
    EXPECT_EQ(trace.find(" hash 0 "), std::string::npos) << trace;
    return trace;
}

std::string frame_lines(const std::string& a_trace)
{
    std::istringstream in(a_trace);
    std::string line;
    std::string frames;
    while (std::getline(in, line))
        if (line.rfind("frame ", 0) == 0)
            frames += line + "\n";
    return frames;
}

} // namespace e2e
