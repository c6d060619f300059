// One frame of rain in steady state (the spawner, the three layers' steps, the end of the tick
// and the layers drawn) at 180 and 1,200 drops a second, and the full-screen noise drawn, on the
// software device. Printed as shares of the 16.7 ms frame; goals: rain at 180 at most 0.1,
// noise at most 0.05.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/hud/noise.h"
#include "game/hud/rain.h"
#include "game/stage/stage_step.h"
#include "platform/gpu/device.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"

namespace {

// A 640 x 480 software device as the video object, and a data folder holding the rain's streak
// (page 4 of "effect10.edg").
struct Screen {
    plat::GpuRef<plat::Gpu> gpu;
    std::filesystem::path dir;

    Screen()
    {
        bench_open_video(gpu);

        datakit::EdgeRawDoc doc;
        std::array<uint32_t, 256> ramp{};
        for (uint32_t i = 0; i < 256; ++i)
            ramp[i] = i * 0x010101u;
        doc.palettes.push_back(ramp);
        for (int p = 0; p < 5; ++p) {
            datakit::EdgeRawPage page;
            page.width = page.height = p == 4 ? 256 : 8;
            datakit::EdgeRawLayer layer;
            for (int y = 0; y < page.height; ++y)
                for (int x = 0; x < page.width; ++x)
                    layer.pixels.push_back(p == 4 && y >= 124 && y < 131 && x >= 120 && x < 142 ? 200 : 0);
            page.layers.push_back(layer);
            doc.pages.push_back(page);
        }
        dir = std::filesystem::temp_directory_path() / ("tsl_bench_rain_" + std::to_string(getpid()));
        datakit::write_data_tree(dir, {{"effect10.edgex", datakit::edge2_file(doc), false}}, datakit::test_name_key());
        qfs_clear_paths();
        qfs_add_path(dir.c_str());
    }
    ~Screen()
    {
        tslEdgeRes_Clear();
        qfs_clear_paths();
        std::filesystem::remove_all(dir);
        qref_release(g_qvideo);
        qvideo_matrix_init(nullptr);
    }
};

void rain_frame()
{
    g_rain.rate.step();
    tslRain_Step(false);
    tslStage_StepUpdateGroup(3);
    g_charaManager->DeleteRemoved();
    g_charaManager->RemoveFlagged(TSL_CHARA_KILLED);
    g_charaManager->FlushPending();
    tslStage_DrawLayers(0, 31);
}

void BM_Rain(benchmark::State& a_state)
{
    Screen screen;
    tslCharaManager manager;
    g_charaManager = &manager;
    g_rain = tslRainState{};
    g_rain.on = 1;
    tslRain_SetRate(static_cast<uint32_t>(a_state.range(0)), 0);
    for (int i = 0; i < 120; ++i) // the first drops have reached the bottom: steady state
        rain_frame();
    for (auto _ : a_state)
        rain_frame();
    manager.Clear();
    g_charaManager = nullptr;
    g_rain = tslRainState{};
}

void BM_Rain180(benchmark::State& a_state)
{
    BM_Rain(a_state);
}
void BM_Rain1200(benchmark::State& a_state)
{
    BM_Rain(a_state);
}

void BM_NoiseFullScreen(benchmark::State& a_state)
{
    Screen screen;
    tslNoise_Texture = tslNoise_CreateTexture();
    tslCNoise noise;
    noise.SetAlpha(128);
    for (auto _ : a_state)
        noise.Draw();
    qref_release(tslNoise_Texture);
}

BENCHMARK(BM_Rain180)->Arg(180)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rain1200)->Arg(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoiseFullScreen)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_Rain180", "rain at 180 drops a second, one frame stepped and drawn", " (goal <= 0.1)"},
         {"BM_Rain1200", "rain at 1,200 drops a second, one frame stepped and drawn", ""},
         {"BM_NoiseFullScreen", "full-screen noise drawn", " (goal <= 0.05)"}});
}
