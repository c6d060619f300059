/*
 * Plays one boss hall in a child process and hands its written trace back to the test. The hall's
 * settings go into a global that the per-frame hook reads, and the hook's captured state carries
 * the fight from first sight of the boss, through its AI starting, to the beating. Frame hashes go
 * into the same trace, so two runs can be compared by their frame lines alone.
 */
#include "tests/e2e/boss_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "engine/app/random.h"
#include "engine/gfx/tex.h"
#include "game/core/app.h"
#include "game/core/chara.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "platform/gpu/surface.h"
#include "tests/e2e/process.h"
#include "tests/e2e/scene_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The hall the child runs (set before the fork, read by the frame hook).
BossHall g_hall;

// Runs in the child and writes the trace.
void script_hall(const fs::path& a_dir)
{
    SceneRun run;
    run.scene = g_hall.scene;
    run.calls = true;
    run.endOnClear = true;
    run.play = [seen = false, aiOn = false, acts = std::set<int32_t>{}](const PlayStep& a_step) mutable {
        const int32_t play = a_step.play;
        std::ostream& out = a_step.trace;
        if (play == 0)
            out << "room " << a_step.stage->m_sceneId << "\n";
        tslCChara* boss = tslStage_GetBoss();
        auto ai_runs = [](tslCChara* a_boss) { return !g_hall.aiRuns || g_hall.aiRuns(a_boss); };
        if (boss && !seen) {
            seen = true;
            out << "boss group " << boss->m_collGroup << " " << (ai_runs(boss) ? "ai on" : g_hall.heldWord) << "\n";
        }
        if (boss && g_hall.watch)
            g_hall.watch(boss, play, out);
        // With no aiRuns set, this fires on the frame the boss is first seen, right after its
        // group line.
        if (boss && !aiOn && ai_runs(boss)) {
            aiOn = true;
            out << "ai on\n";
        }
        // A beatAt of -1 is below every play frame, so such a run collects no acts, sends no
        // player input and writes no hashes.
        if (boss && aiOn && play < g_hall.beatAt) {
            const int32_t act = g_hall.act ? g_hall.act(boss) : boss->GetAction();
            if (act >= 0)
                acts.insert(act);
            if (g_hall.player)
                g_hall.player(play, true);
            // With hashEvery 50 and beatAt 600, the last frame hashed is 550, since frame 600
            // already belongs to the beating.
            if (g_hall.hashEvery > 0 && play % g_hall.hashEvery == 0)
                out << "frame " << play << " hash " << frame_hash(a_step.app) << " draws "
                    << (g_stageRand ? g_stageRand->m_draws : 0) << "\n";
        }
        // The match is exact: if no boss exists on this very frame, it is not beaten here later.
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
            return a_step.close("timed out");
        return true;
    };
    run_scene(a_dir, std::move(run));
}

} // namespace

// The 0 returned on failure is what run_boss_hall searches the trace for.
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
            // Each step mixes in a whole 32-bit pixel, not single bytes, so the result compares
            // only with hashes made the same way.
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
    std::string trace;
    run_traced(
        game, [&] { script_hall(game.home()); }, &trace);
    // A frame that could not be read would make the comparison of two runs say nothing.
    EXPECT_EQ(trace.find(" hash 0 "), std::string::npos) << trace;
    return trace;
}

std::string frame_lines(const std::string& a_trace)
{
    std::istringstream in(a_trace);
    std::string line;
    std::string frames;
    // Searching backwards from position 0 can match only at the line's start; getline drops the
    // newline, so it is added again.
    while (std::getline(in, line))
        if (line.rfind("frame ", 0) == 0)
            frames += line + "\n";
    return frames;
}

} // namespace e2e
