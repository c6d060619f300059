// The coming-soon screen on the sample data and the software device, past its fade-in and
// waiting: one frame is its Step and Draw (the turning wallpaper, the decorations, the pictures
// and the scrolling film). Prints it as a share of the 16.7 ms frame; the goal is at most 0.15.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "engine/input/keystate.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/front/screens/coming_soon.h"
#include "game/stage/stage_fade.h"
#include "tests/bench/bench_sample_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

void BM_ComingSoonFrame(benchmark::State& a_state)
{
    std::unique_ptr<tslCComingSoon> scene(static_cast<tslCComingSoon*>(tslComingSoon_Create(0)));
    // Past the fade-in, with a timeout far beyond the run.
    scene->m_timeout = 100000;
    g_keystate = QKeyState{};
    while (scene->m_state != 2)
        scene->Step();
    for (auto _ : a_state) {
        scene->Step();
        qvideo_open_scene(g_qvideo);
        scene->Draw();
        qvideo_close_scene(g_qvideo);
    }
    if (scene->m_state != 2)
        a_state.SkipWithError("the screen left its waiting state");
}

BENCHMARK(BM_ComingSoonFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    BenchSampleVideo video;
    tslSettings_Load();
    qrand_init(&g_qrand, 5489);
    const int result = tsl_bench::run_with_frame_shares(
        &argc, argv, {{"BM_ComingSoonFrame", "one frame of the coming-soon screen", " (goal <= 0.15)"}});
    tslStage_ClearTransition();
    return result;
}
