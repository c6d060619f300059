// One frame of the shared boss pieces: a wall of 252 jittering cube cells drawn with one shared
// depth test, a 20-cell ring spinning in two halves with its glow between them, and a cube burst
// kept at 300 cells, each owner stepping its cells and drawing them through the cube-cell
// renderer on the software device. Prints the frame's time as a share of the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/common/cell.h"
#include "game/boss/common/cell_ring.h"
#include "game/boss/common/cube_fx_holder.h"
#include "game/core/screen_draw.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kWallColumns = 18;
constexpr int kWallRows = 14; // 252 cells
constexpr size_t kBurstCells = 300;

std::vector<tslCell> make_wall()
{
    std::vector<tslCell> cells(kWallColumns * kWallRows);
    for (size_t i = 0; i < cells.size(); ++i) {
        tslCell& cell = cells[i];
        tslCell_Init(&cell);
        cell.m_homeX = cell.m_posX = -119.0f + 14.0f * static_cast<float>(i % kWallColumns);
        cell.m_homeY = cell.m_posY = -91.0f + 14.0f * static_cast<float>(i / kWallColumns);
        cell.m_alpha = 255;
        cell.m_heat = static_cast<float>((i * 37) % 256);
        cell.m_jitterState = i % 7 == 0 ? 1 : 0;
    }
    return cells;
}

void origin_at(float a_x, float a_y)
{
    tslDraw_SetScreenTransform();
    qvideo_translate(a_x, a_y, 0.0f);
}

void BM_BossPiecesFrame(benchmark::State& a_state)
{
    BenchEnemyWorld bench;
    std::vector<tslCell> wall = make_wall();
    tslCCellRingElement ring(20, 100);
    tslCellRing_Spread(&ring, 15, true);
    tslCellGlow glow;
    tslCell_InitRingDefaults(&glow);
    tslCubeFxHolder burst;
    tslCubeFxHolder_Init(&burst);
    int32_t frames = 0;
    auto frame = [&] {
        // Steps: the wall's jitter, the ring (spun up once gathered) and its glow, the burst
        // topped up to its size.
        for (tslCell& cell : wall)
            tslCell_StepJitter(&cell);
        if (++frames == 16)
            tslCellRing_SpinUp(&ring, 30);
        tslCellRing_Step(&ring);
        glow.m_angle += 3;
        glow.m_scaleX.step();
        glow.m_factor.step();
        tslCubeFxHolder_Step(&burst);
        while (burst.m_cells.size() < kBurstCells)
            tslCubeFxHolder_SpawnCell(&burst);

        qvideo_open_scene(g_qvideo);
        g_qvideo->clear(0xFF000000);
        origin_at(320.0f, 240.0f);
        tslCell_ColorMode = 0;
        tslCell_DrawCells(wall, 0, 0.0f, -1);
        origin_at(320.0f, 200.0f);
        tslCell_ColorMode = 1;
        tslCell_DrawCells(ring.m_cells, 1, 1.2217295f, 1);
        tslCell_DrawRingGlow(glow);
        tslCell_DrawCells(ring.m_cells, 2, 1.2217295f, 1);
        origin_at(320.0f, 240.0f);
        tslCell_ColorMode = 2;
        tslCell_DrawCells(burst.m_cells, 0, 0.0f, -1);
        qvideo_close_scene(g_qvideo);
    };
    for (int i = 0; i < 40; ++i)
        frame();
    for (auto _ : a_state)
        frame();
    a_state.counters["wall"] = static_cast<double>(wall.size());
    a_state.counters["ring"] = static_cast<double>(ring.m_cells.size());
    a_state.counters["burst"] = static_cast<double>(burst.m_cells.size());
    tslCubeFxHolder_Delete(&burst);
}

BENCHMARK(BM_BossPiecesFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_BossPiecesFrame",
          std::to_string(kWallColumns * kWallRows) + " wall cells, a 20-cell ring with its glow and a "
              + std::to_string(kBurstCells) + "-cell burst, stepped and drawn",
          " (goal <= 0.15 with the water, bolts and puffs)"}});
}
