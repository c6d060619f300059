// The game-over screen on the sample data and the software device, left until its menu stands:
// one frame is its Step and Draw (the noise, the belts, the heading composed in its render
// target, the rows, the cursor and the logo) over a stage picture. Prints it as a share of the
// 16.7 ms frame; the goal is at most 0.15.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/front/screens/gameover.h"
#include "game/hud/noise.h"
#include "tests/bench/bench_data.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

void BM_GameoverMenuFrame(benchmark::State& a_state)
{
    plat::GpuRef<plat::Gpu> gpu;
    bench_open_video(gpu);
    bench_mount_sample_data();
    tslSettings_Load();
    qrand_init(&g_qrand, 5489);
    tslNoise_Texture = tslNoise_CreateTexture();

    tslCGameover* screen = new tslCGameover(0);
    for (int32_t i = 0; i < 600 && screen->m_state != 10; ++i)
        screen->Step();
    for (int32_t i = 0; i < 60; ++i)
        screen->Step();
    for (auto _ : a_state) {
        // The stage's picture under the screen: a plain fill stands for it.
        g_qvideo->clear(0xFF20A040u);
        qvideo_open_scene(g_qvideo);
        tslDraw_SetScreenTransform();
        screen->Step();
        screen->Draw();
        qvideo_close_scene(g_qvideo);
    }
    a_state.counters["state"] = screen->m_state;

    qref_release(screen);
    qref_release(tslNoise_Texture);
    tslSettings_Release();
    tslEdgeRes_Clear();
    tslData_ClearLuabinCache();
    qfs_clear_paths();
    qref_release(g_qvideo);
    qvideo_matrix_init(nullptr);
}

BENCHMARK(BM_GameoverMenuFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_GameoverMenuFrame", "Game-over screen Step and Draw at its menu over a stage picture",
          " (goal <= 0.15)"}});
}
