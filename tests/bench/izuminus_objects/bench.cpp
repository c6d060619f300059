// One frame of the Izuminus attack objects: a closed cell wall of 252 cells whose heat field
// ripples from three live impacts and whose Konopi ring is kept firing, 40 rain blocks flying
// across the view and five falling block shots, all on the sample data and the software device.
// The characters are stepped by the world step and drawn by the stage's layer drawing; the wall
// is stepped and drawn by the frame as its boss would. Prints the frame's time as a share of the
// 16.7 ms frame; the goal is at most 0.15.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/izuminus/boss_block.h"
#include "game/boss/izuminus/cell_wall.h"
#include "game/boss/izuminus/konopi_ring.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kBlocks = 40;
constexpr int kShots = 5;
constexpr int kFrames = 600;
constexpr int32_t kFloorY = 400;

void BM_IzuminusObjectsFrame(benchmark::State& a_state)
{
    BenchEnemyWorld bench({{-1000, kFloorY, 1640, kFloorY}}, BenchEnemyWorld::EffectResources);
    TestWorld& world = bench.world();
    tslGameFlags[25] = 1;
    tslCCellWall wall(320.0f, 200.0f);
    for (int i = 0; i < 400 && wall.m_mode != tslCCellWall::kClosed; ++i)
        wall.Step();
    std::array<tslCChara*, kBlocks> blocks{};
    std::array<tslCChara*, kShots> shots{};
    int32_t frames = 0;
    int32_t impacts = 0;
    auto frame = [&] {
        // The blocks and shots that have ended are replaced, spread across the view.
        for (int i = 0; i < kBlocks; ++i)
            bench.Keep(blocks[static_cast<size_t>(i)], [&] {
                const int32_t y = 60 + (i * 37) % 360;
                return i % 2 ? CBossBlock_CreateForeground(700 + (i * 53) % 200, y)
                             : CBossBlock_CreateBackground(-60 - (i * 53) % 200, y);
            });
        for (int i = 0; i < kShots; ++i)
            bench.Keep(shots[static_cast<size_t>(i)], [&] {
                return CIzuminusFallingBlockShot_Create(120.0f + 100.0f * static_cast<float>(i), 300.0f);
            });
        // The wall stays closed; a hit every 25 frames keeps three impacts alive without
        // breaking it, and its ring is sent again whenever it has ended.
        if (frames % 25 == 0) {
            wall.AddHeat(-60.0f + static_cast<float>((impacts * 47) % 120),
                         -80.0f + static_cast<float>((impacts * 71) % 160), 1.0f);
            ++impacts;
        }
        // The ring's own rain switch would end the rain when it breaks.
        tslGameFlags[25] = 1;
        wall.m_heat = 0.0f;
        wall.m_counter = 20;
        if (wall.m_ring->m_state == TSL_KRING_BROKEN || wall.m_ring->m_state == TSL_KRING_INACTIVE)
            wall.m_ring->m_state = TSL_KRING_SPREAD;
        world.Step();
        wall.Step();
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(0, 30);
        tslDraw_SetScreenTransform();
        wall.Draw();
        qvideo_close_scene(g_qvideo);
        ++frames;
    };
    for (int i = 0; i < 60; ++i)
        frame();
    for (auto _ : a_state)
        frame();
    // What the last frame held, to tell that the work measured was the work meant.
    int live = 0;
    for (tslCChara* chara : world.m_manager.m_active)
        live += dynamic_cast<CBossBlock*>(chara) != nullptr;
    a_state.counters["blocks"] = live;
    a_state.counters["impacts"] = static_cast<double>(wall.m_impacts.size());
    a_state.counters["wall_mode"] = wall.m_mode;
    a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
    for (tslCChara*& slot : blocks)
        qref_release(slot);
    for (tslCChara*& slot : shots)
        qref_release(slot);
    tslGameFlags[25] = 0;
}

BENCHMARK(BM_IzuminusObjectsFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_IzuminusObjectsFrame",
          "a closed cell wall (field, three impacts, its ring firing), " + std::to_string(kBlocks) + " rain blocks and "
              + std::to_string(kShots) + " falling block shots, stepped and drawn",
          " (goal <= 0.15)"}});
}
