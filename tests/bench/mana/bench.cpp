// One stage frame of mana decorations: 167 stage particles (kinds 0, 1 and 4 at their target
// counts, refilled as they die) and four emitters of about 300 sparkles each (fountains of 3 new
// sparkles a frame living 99 frames), stepped and drawn on the software device. Prints the
// frame's time as a share of the 16.7 ms frame; the goal is at most 0.05.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/hud/items/mana_emitter.h"
#include "game/hud/items/mana_fixture_data.h"
#include "game/hud/items/mana_particle.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_data.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"
#include "tools/datakit/data_tree.h"

namespace {

constexpr int kEmitters = 4;

// Data folder, device and random state for the benchmark. The order matters: the files are written
// before the folder is mounted, and the settings are loaded after that.
struct Fixture {
    std::filesystem::path dir;
    plat::GpuRef<plat::Gpu> gpu;

    Fixture()
    {
        qerr_flags = 0;
        // The process id in the name keeps runs at the same time out of each other's folder, which
        // the destructor deletes.
        dir = std::filesystem::temp_directory_path() / ("tsl_bench_mana_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        datakit::write_data_tree(dir,
                                 {{"settings.luabin", datakit::text_bytes(mana_test::kind_settings()), true},
                                  {"effect28.edgex", mana_test::sparkle_animation(), true}},
                                 datakit::test_name_key());
        bench_mount_data(dir);

        bench_open_video(gpu);
        tslSettings_Load();
        // A fixed seed starts every run from the same random sequence.
        qrand_init(&g_qrand, 1);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

void BM_ManaFrame(benchmark::State& a_state)
{
    // The iteration count is left to the library, which may call this function several times to
    // find it. The static fixture is set up once, while the world and emitters are new in each
    // call.
    static Fixture fixture;
    TestWorld world;
    std::vector<tslCManaEmitter> emitters(kEmitters);
    for (tslCManaEmitter& e : emitters) {
        e.m_mode = 4;
        e.SetKind(4);
        // Three sparkles every frame, each living 99 frames, settle at 3 * 99 = 297 per emitter.
        e.m_count = 3;
        e.m_interval = 1;
    }
    // Steps everything and, when a_draw is set, draws it too; the warm-up only steps.
    auto frame = [&](bool a_draw) {
        tslStageManaParticle_Fill(1);
        tslStageManaParticle_Fill(0);
        tslStageManaParticle_Fill(4);
        tslStage_StepUpdateGroup(3);
        world.Step();
        // The emitters belong to this function and not to the world, so they are updated and drawn
        // by hand.
        for (tslCManaEmitter& e : emitters)
            e.Update(0.0f, 0.0f);
        if (!a_draw)
            return;
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(0, 30);
        for (int i = 0; i < kEmitters; ++i) {
            // The push and pop keep each translation to its own emitter, placing them at x 100,
            // 250, 400 and 550; without them the offsets would add up.
            g_world_stack->push();
            qvideo_translate(static_cast<float>(100 + 150 * i), 300.0f, 0.0f);
            emitters[static_cast<size_t>(i)].Draw();
            qvideo_pop_world();
        }
        qvideo_close_scene(g_qvideo);
    };
    // 120 frames outlast the 99-frame life of a sparkle, so new and dying ones balance before
    // timing starts.
    for (int i = 0; i < 120; ++i)
        frame(false);
    for (auto _ : a_state)
        frame(true);
    // Taken from the first emitter and multiplied, since all four have the same settings; it is
    // not a sum over them.
    a_state.counters["sparkles"] = static_cast<double>(emitters[0].m_particles.size() * kEmitters);
    a_state.counters["particles"] = static_cast<double>(tslStageManaParticle_Live[0] + tslStageManaParticle_Live[1]
                                                        + tslStageManaParticle_Live[4]);
    // Cleared while the fixture's device still exists, and before another call builds its own
    // world.
    world.m_manager.Clear();
    tslEdgeRes_Clear();
}

BENCHMARK(BM_ManaFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The counts in this text are written by hand, so they need changing along with kEmitters or
    // the particle kinds.
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_ManaFrame", "167 mana particles and 4 emitters of ~300 sparkles, stepped and drawn", " (goal <= 0.05)"}});
}
