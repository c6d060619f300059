// One tick of 150 effects on a software device: 50 fades of an animation, 50 hit flashes and 50
// sparks bouncing over a map of 2,000 lines, stepped by the world step and drawn by the stage's
// layer drawing. The effects are renewed as they die, so every tick holds all 150. Prints the
// tick's time as a share of the 16.7 ms frame; the goal is at most 0.15.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/hud/effects.h"
#include "game/hud/effects_art_support.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kEach = 50;

// A floor of 1,000 steps 32 wide with 1,000 short posts on it over 32,000 pixels.
std::vector<QMapLine> make_lines()
{
    std::vector<QMapLine> lines;
    for (int32_t i = 0; i < 1000; ++i) {
        const int32_t y = 400 + (i * 37 % 7 - 3) * 4;
        lines.push_back({32 * i, y, 32 * (i + 1), y});
        lines.push_back({32 * i + 16, y, 32 * i + 16, y - 12});
    }
    return lines;
}

// Keeps kEach effects of every kind alive in the world, spread over the view.
void refill(TestWorld& a_world, std::vector<tslCChara*>& a_slots, int a_kind)
{
    for (int i = 0; i < kEach; ++i) {
        tslCChara*& slot = a_slots[static_cast<size_t>(i)];
        if (slot && a_world.IsActive(slot))
            continue;
        qref_release(slot);
        const float x = 20.0f + 12.0f * static_cast<float>(i);
        if (a_kind == 0)
            slot = tslEff2_CreateFade(x, 100.0f, 0.5f, 2.0f, 1.0f, 1.0f);
        else if (a_kind == 1)
            slot = new CHitEffect(x, 250.0f);
        else
            slot = tslSpark_Create(x, 360.0f, static_cast<float>(qrand_int(&g_qrand, 360)), 3.0f);
        slot->addref();
        a_world.Join(slot);
    }
}

void BM_EffectsTick(benchmark::State& a_state)
{
    // The software device.
    plat::GpuRef<plat::Gpu> gpu;
    bench_open_video(gpu);
    tslDraw_SetScreenTransform();

    // The effect files.
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl_bench_effects_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    datakit::write_data_tree(dir, effects_test::effect_files(), datakit::test_name_key());
    qfs_clear_paths();
    qfs_add_path(dir.c_str());
    tslParamsEffect& p = tslParams_Effect;
    p.HITEFF_TIME = 10;
    p.HITEFF_SCALING_START = 1.0f;
    p.HITEFF_SCALING_END = 2.0f;
    p.SHOTSPARK_TIME = 30;
    p.SHOTSPARK_BOUNCE = 2;
    p.SHOTSPARK_GRAV = 0.3f;
    p.SHOTSPARK_SCALING = 1.0f;

    {
        TestWorld world(make_lines());
        std::vector<tslCChara*> slots[3];
        for (auto& s : slots)
            s.assign(kEach, nullptr);
        for (auto _ : a_state) {
            for (int kind = 0; kind < 3; ++kind)
                refill(world, slots[kind], kind);
            world.Step();
            g_qvideo->clear(0xFF000000);
            qvideo_open_scene(g_qvideo);
            tslStage_DrawLayers(0, 30);
            qvideo_close_scene(g_qvideo);
        }
        for (auto& s : slots)
            for (tslCChara* c : s)
                qref_release(c);
    }
    tslEdgeRes_Clear();
    qfs_clear_paths();
    std::filesystem::remove_all(dir);
    qref_release(g_qvideo);
    g_qvideo = nullptr;
    qvideo_matrix_init(nullptr);
}

BENCHMARK(BM_EffectsTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_EffectsTick", std::to_string(3 * kEach) + " effects stepped and drawn, one tick over 2,000 lines",
          " (goal <= 0.15)"}});
}
