// The stage-clear screen's busiest frame on the sample data: the final tally after the last scene,
// counting the seven scenes' statistics, over the noise, the bars with their masked program code,
// the overlay, the cut-in, the four labels through their render target and the main label. Step
// and Draw on the software device, as a share of the 16.7 ms frame; the goal is at most 0.05.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/stage_sequence.h"
#include "game/hud/noise.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "tests/bench/bench_data.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

void BM_StageClearFrame(benchmark::State& a_state)
{
    plat::GpuRef<plat::Gpu> gpu;
    bench_open_video(gpu);
    bench_mount_sample_data();
    tslGameFlags_Reset();
    tslNoise_Texture = tslNoise_CreateTexture();

    // The last scene of a sequence: its clear ends in the final tally.
    const std::string text
        = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<stageseq><seq><scene id=\"6\"/></seq></stageseq>";
    QMemoryStream* stream
        = QMemoryStream::create_from_buffer(tslStageSeq_FileName, text.c_str(), static_cast<int32_t>(text.size()));
    tslStageSequence sequence;
    sequence.m_doc = qxml_parse_stream(stream);
    stream->release();
    tslStage_SetSequence(&sequence);
    for (int32_t& frames : tslStageClearStats.frames)
        frames = 3725;
    tslGameFlags[35] = 123456;
    tslGameFlags[36] = 42;

    tslStageClear_Create(18000, 0.8f, 42, 123456, false);
    for (int32_t i = 0; i < 600 && g_stageClear->m_state != 4; ++i)
        g_stageClear->Step();
    for (int32_t i = 0; i < 61; ++i)
        g_stageClear->Step();
    for (auto _ : a_state) {
        // The tally waits for button 0, so every frame stays the busiest one.
        g_stageClear->Step();
        g_stageClear->Draw();
    }
    a_state.counters["state"] = g_stageClear->m_state;

    tslStageClear_Destroy();
    tslStage_SetSequence(nullptr);
    qref_release(tslNoise_Texture);
    tslEdgeRes_Clear();
    tslData_ClearLuabinCache();
    qfs_clear_paths();
    qref_release(g_qvideo);
    qvideo_matrix_init(nullptr);
}

BENCHMARK(BM_StageClearFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_StageClearFrame", "Stage-clear screen Step and Draw, final tally over every effect", " (goal <= 0.05)"}});
}
