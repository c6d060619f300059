// One tslCStage::Draw in draw mode 3 halfway between its two scenes (both scenes drawn, the
// second into the screen copy through three light masks) on the sample map "works_a", whose
// opening sets draw mode 3 and adds its background layers (a waving haze in front, scrolling
// girders and the sky behind), with 200 characters spread over the scene layers and layer 33,
// each filling a 32 x 32 square. The mask is the sample data's "test_mask.tex". Prints the frame's time as a share of
// the 16.7 ms frame; the goal is at most 0.15.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/tex.h"
#include "engine/io/stream.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_sequence_states.h"
#include "tests/bench/bench_sample_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kCharas = 200;

class BenchChara : public tslCChara {
public:
    BenchChara(int32_t a_layer, uint32_t a_color)
        : m_color(a_color)
    {
        m_drawLayer = a_layer;
    }
    void Draw() override
    {
        g_qvideo->setblend(1);
        g_qvideo->settexture(nullptr);
        g_color = m_color;
        qvideo_fill_rect(QRect{-16, -16, 16, 16});
    }

    uint32_t m_color;
};

class BenchPlayer : public tslCStillPlayer {
public:
    BenchPlayer() { m_collGroup = 1; }
};

void BM_StageDrawMode3(benchmark::State& a_state)
{
    tslCharaManager manager;
    g_charaManager = &manager;
    tslGameFlags_Reset();
    g_stageMap = new tslStageMap("works_a");
    tslMap_OpenObjects(g_stageMap, 0); // its layer characters and black screen
    const QRectF bounds = tslStageMap_World()->bounds();
    auto* player = new BenchPlayer;
    player->m_pos = {bounds.left + 600.0f, bounds.bottom - 200.0f};
    manager.Add(player);
    g_player = player;
    g_cameraHolder = new tslCameraHolder;
    tslCamera_Create(g_cameraHolder);
    for (int i = 0; i < kCharas; ++i) {
        // Every sixth one on layer 33, the others over the scene layers 0 to 25.
        const int32_t layer = i % 6 == 0 ? 33 : i % 26;
        auto* c = new BenchChara(layer, 0xC0000000u | static_cast<uint32_t>(i * 0x010305));
        c->m_pos = {player->m_pos.x - 320.0f + static_cast<float>((i * 617) % 640),
                    player->m_pos.y - 240.0f + static_cast<float>((i * 331) % 480)};
        manager.Add(c);
    }
    manager.FlushPending();
    tslStage_ResetCameraToPlayer();
    QStream* mask = tslData_OpenRequired("test_mask.tex");
    g_stageMaskTex = QTex::create_from_stream(mask);
    mask->release();

    if (tslGameFlags[20] != 3)
        std::fprintf(stderr, "works_a opened in draw mode %d, not 3\n", tslGameFlags[20]);
    g_drawMode.level.m_current = 0.5f;
    g_drawMode.mode3Light = {320.0f, 240.0f};
    tslCStage stage(0, 0);
    for (auto _ : a_state) {
        stage.Draw();
        benchmark::DoNotOptimize(g_qvideo);
    }
    a_state.counters["charas"] = static_cast<double>(manager.m_active.size());

    tslStage_ReleaseScreenCopy();
    qref_release(g_stageMaskTex);
    tslCamera_Destroy(g_cameraHolder);
    g_cameraHolder = nullptr;
    g_player = nullptr;
    manager.Clear();
    tslStageMap_Release(g_stageMap);
    delete g_stageMap;
    g_stageMap = nullptr;
    g_charaManager = nullptr;
}

BENCHMARK(BM_StageDrawMode3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    BenchSampleVideo video;
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_StageDrawMode3", "one stage frame in draw mode 3, " + std::to_string(kCharas) + " characters on works_a",
          " (goal <= 0.15)"}});
}
