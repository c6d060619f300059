// One stage frame of the preset boss: the sample's "enemy05.lua" core in the middle of the view
// with its ring of 16 enemy parts turning around it, a test player standing on the floor; stepped
// by the world step and drawn by the stage's layer drawing on the software device, with its ring
// dust. 600 frames are measured after the first 60. Prints the frame's time as a share of the
// 16.7 ms frame; the goal is at most 0.03.
#include <benchmark/benchmark.h>

#include <string>

#include "game/boss/presetboss/preset_boss.h"
#include "game/enemy/enemy_part.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kFrames = 600;

void BM_PresetBossFrame(benchmark::State& a_state)
{
    {
        BenchEnemyWorld bench({{-1000, 400, 1640, 400}}, BenchEnemyWorld::EffectResources);
        TestWorld& world = bench.world();
        bench.player->m_pos = {120.0f, 400.0f};
        auto* boss = static_cast<CBoss*>(CBoss_Create(320.0f, 220.0f, -1, 0));
        world.m_manager.FlushPending();
        auto frame = [&] {
            world.Step();
            BenchEnemyWorld::Draw();
        };
        for (int i = 0; i < 60; ++i)
            frame();
        for (auto _ : a_state)
            frame();
        // What the last frame held, to tell that the work measured was the work meant.
        int parts = 0;
        for (tslCChara* chara : world.m_manager.m_active)
            parts += dynamic_cast<tslCEnemyPart*>(chara) ? 1 : 0;
        a_state.counters["parts"] = parts;
        a_state.counters["living"] = boss->m_livingParts;
        a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
    }
}

BENCHMARK(BM_PresetBossFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_PresetBossFrame", "the preset boss with its ring of 16 parts, stepped and drawn", " (goal <= 0.03)"}});
}
