// One frame of the stage-start screen at its busiest: every object it can hold stepped and drawn
// over the sample's "stage.edg" and "effect17.edg": the blurred scene (captured before the timed
// frames), the bars at the letterbox, the tiled wipe fully shown (280 tiles, 600 lines), the flash
// at full strength, the four captions held and the cut-in. Prints the frame's time as a share of
// the 16.7 ms frame; the goal is at most 0.05. The capture itself (the scene drawn, made opaque
// and blurred, once per fade-in) is timed apart.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/player/player.h"
#include "game/stage/stage_start.h"
#include "tests/bench/bench_sample_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

// The screen with all its objects, as "stagestart.lua" would make them.
void build_screen(tslCStageStart* a_start)
{
    g_stageStart = a_start;
    a_start->m_running = true;
    tslStageStart_CreateObject(11, 0, 0);
    tslStageStart_CreateObject(7, 0, 0);
    tslStageStart_CreateObject(8, 0, 0);
    tslStageStart_CreateObject(10, 20, 0);
    tslStageStart_CreateObject(5, 0, 0);
    for (int32_t op = 1; op <= 4; ++op)
        tslStageStart_CreateObject(op, 0, 1000000);
    tslStageStart_CreateObject(14, 0, 0);
    for (int i = 0; i < 30; ++i)
        for (auto& obj : a_start->m_objects)
            obj->Step();
}

void frame(tslCStageStart* a_start)
{
    qvideo_open_scene(g_qvideo);
    tslDraw_SetScreenTransform();
    for (auto& obj : a_start->m_objects)
        obj->Step();
    a_start->Draw();
    qvideo_close_scene(g_qvideo);
}

void BM_StageStartFrame(benchmark::State& a_state)
{
    tslCStillPlayer player;
    g_player = &player;
    tslCStageStart start;
    build_screen(&start);
    frame(&start); // the capture
    for (auto _ : a_state) {
        frame(&start);
        benchmark::DoNotOptimize(g_qvideo);
    }
    g_stageStart = nullptr;
    g_player = nullptr;
}

void BM_StageStartCapture(benchmark::State& a_state)
{
    tslCStageStart start;
    g_stageStart = &start;
    CStageStartBlurBG* blur = start.BlurBG();
    for (auto _ : a_state) {
        blur->FadeIn(0);
        frame(&start);
    }
    g_stageStart = nullptr;
}

BENCHMARK(BM_StageStartFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageStartCapture)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    BenchSampleVideo video;
    tslParams_LoadStage();
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_StageStartFrame", "the stage-start screen's busiest frame", " (goal <= 0.05)"},
         {"BM_StageStartCapture", "a frame with the scene's capture and blur", ""}});
}
