// The pause screen on the sample data and the software device, opened with the pause button and
// left until its menus, logo, backdrop, figure and 80 particles stand: one steady frame is the
// pause's Step and Draw. The frame that copies and blurs the stage picture is measured apart.
// Prints both as shares of the 16.7 ms frame; the goal for the steady frame is at most 0.25.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "engine/input/keystate.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/core/sound.h"
#include "game/front/pause/pause.h"
#include "game/front/pause/pause_state.h"
#include "tests/bench/bench_sample_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int32_t kPlaying = 24;

void draw()
{
    qvideo_open_scene(g_qvideo);
    tslDraw_SetScreenTransform();
    tslPause_Draw();
    qvideo_close_scene(g_qvideo);
}

// Opens the pause and lets everything arrive.
bool open_pause()
{
    g_keystate = QKeyState{};
    g_keystate.counter[2] = 1;
    tslPause_Step(kPlaying);
    g_keystate = QKeyState{};
    for (int32_t i = 0; i < 120; ++i) {
        tslPause_Step(kPlaying);
        draw();
    }
    return g_pause.state == 2;
}

void BM_PauseSteadyFrame(benchmark::State& a_state)
{
    if (!open_pause())
        a_state.SkipWithError("the pause did not open");
    for (auto _ : a_state) {
        tslPause_Step(kPlaying);
        draw();
    }
    tslPause_Cleanup();
}

void BM_PauseCaptureFrame(benchmark::State& a_state)
{
    if (!open_pause())
        a_state.SkipWithError("the pause did not open");
    for (auto _ : a_state) {
        g_pause.capturePending = true;
        tslPause_Step(kPlaying);
        draw();
    }
    tslPause_Cleanup();
}

BENCHMARK(BM_PauseSteadyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PauseCaptureFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    BenchSampleVideo video;
    tslSettings_Load();
    tslParams_LoadPause();
    qrand_init(&g_qrand, 5489);
    tslSoundManager sound;
    g_sound = &sound;
    g_charaManager = new tslCharaManager;
    const int result = tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_PauseSteadyFrame", "a steady frame of the open pause screen", " (goal <= 0.25)"},
         {"BM_PauseCaptureFrame", "the frame that copies and blurs the stage picture", ""}});
    tslPause_ReleaseTextures();
    delete g_charaManager;
    g_charaManager = nullptr;
    g_sound = nullptr;
    return result;
}
