// One tick of the player's companions on the sample data and a software device: Amavi running after
// the player, two of the sample's townsmen patrolling over a floor (one facing the player, turning
// as the player strolls across it), and a ribbon at its full ten points whose head sways, stepped by
// the world step and drawn by the stage's layer drawing, the ribbon through its 512 x 512 target.
// Prints the tick's time as a share of the 16.7 ms frame; the goal is at most 0.03.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/screen_draw.h"
#include "game/player/map_npcs.h"
#include "game/player/player.h"
#include "game/player/ribbon.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_data.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

// A floor of 100 steps 32 wide under the view.
std::vector<QMapLine> make_lines()
{
    std::vector<QMapLine> lines;
    for (int32_t i = -20; i < 80; ++i)
        lines.push_back({32 * i, 400, 32 * (i + 1), 400});
    return lines;
}

tslCChara* make_npc(float a_x, int32_t a_xdir)
{
    tslCChara* npc = CNPC_Create(a_x, 400.0f, a_xdir, "townsman.edg", -1, 1);
    npc->SetParam(603, 2.0f); // patrolling
    npc->SetParam(601, 120.0f);
    npc->SetParam(600, 2.0f);
    return npc;
}

void BM_CompanionTick(benchmark::State& a_state)
{
    plat::GpuRef<plat::Gpu> gpu;
    bench_open_video(gpu);
    tslDraw_SetScreenTransform();

    bench_mount_sample_data();
    QRandom rand{};
    qrand_init(&rand, 7);
    g_stageRand = &rand;

    {
        TestWorld world(make_lines());
        Held<TestChara> player;
        player->m_pos = {320.0f, 400.0f};
        g_player = player.p;
        world.Join(make_npc(200.0f, 0));
        world.Join(make_npc(420.0f, 1));
        tslCChara* amavi = world.Join(tslAmavi_Create());
        amavi->m_pos = {100.0f, 400.0f};
        std::unique_ptr<tslCRibbon2> ribbon(tslRibbon_Create());
        int32_t tick = 0;
        for (auto _ : a_state) {
            // The player strolls across the first NPC so that it keeps turning to look.
            player->m_pos.x = 320.0f + 160.0f * std::sin(static_cast<float>(tick) * 0.02f);
            const float sway = 40.0f * std::sin(static_cast<float>(tick) * 0.1f);
            ribbon->SetHead(320.0f + sway, 200.0f, -0.5f, 0.8f);
            ribbon->Update();
            ++tick;
            world.Step();
            g_qvideo->clear(0xFF000000);
            qvideo_open_scene(g_qvideo);
            tslStage_DrawLayers(0, 30);
            ribbon->Draw();
            qvideo_close_scene(g_qvideo);
        }
        g_player = nullptr;
    }
    g_stageRand = nullptr;
    tslEdgeRes_Clear();
    qfs_clear_paths();
    qref_release(g_qvideo);
    g_qvideo = nullptr;
    qvideo_matrix_init(nullptr);
}

BENCHMARK(BM_CompanionTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_CompanionTick", "Amavi, two map NPCs and a full-length ribbon stepped and drawn, one tick", " (goal <= 0.03)"}});
}
