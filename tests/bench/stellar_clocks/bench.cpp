// One stage frame of the Stellar clocks fight in its two heaviest attacks: the spiral, which
// throws 132 enemy shots and Chalazi over 132 frames that then fly through the view, and the time
// stop, which turns the clock face and the whole scene and holds the player. The boss of the
// sample data hovers in the middle of the view over a floor at y 400, its machine kept in the one
// attack (it is put back to the attack's first state whenever it leaves it); stepped by the world
// step and drawn by the stage's layer drawing on the software device, with its effects. 600
// frames are measured after the first 60. Prints the frame's time as a share of the 16.7 ms
// frame; the goal is at most 0.15.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "game/boss/boss_creators.h"
#include "game/boss/stellarclocks/stellar_clocks.h"
#include "game/stage/stage_fade.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kFrames = 600;

void run_attack(benchmark::State& a_state, int32_t a_first, int32_t a_last)
{
    {
        BenchEnemyWorld bench({{-1000, 400, 1640, 400}}, BenchEnemyWorld::EffectResources);
        TestWorld& world = bench.world();
        bench.player->m_type = 1; // held by the time stop
        bench.player->m_pos = {560.0f, 400.0f};
        auto* clocks = static_cast<CStellarClocks*>(CStellarClocks_Create(320.0f, 230.0f, true));
        clocks->addref();
        world.Join(clocks);
        size_t most = 0;
        int32_t starts = 0;
        auto frame = [&] {
            if (clocks->m_state < a_first || clocks->m_state > a_last) {
                clocks->m_state = a_first;
                ++starts;
            }
            world.Step();
            BenchEnemyWorld::Draw();
            most = std::max(most, world.m_manager.m_active.size());
        };
        for (int i = 0; i < 60; ++i)
            frame();
        for (auto _ : a_state)
            frame();
        // What the run held, to tell that the work measured was the work meant.
        a_state.counters["most_characters"] = static_cast<double>(most);
        a_state.counters["attacks"] = starts;
        a_state.counters["sparkles"] = static_cast<double>(clocks->m_emitter.m_particles.size());
        clocks->release();
        g_stageViewAngle = 0.0f;
    }
}

void BM_ClocksSpiral(benchmark::State& a_state)
{
    run_attack(a_state, 72, 75);
}

void BM_ClocksTimeStop(benchmark::State& a_state)
{
    run_attack(a_state, 61, 71);
}

BENCHMARK(BM_ClocksSpiral)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_ClocksTimeStop)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_ClocksSpiral", "The Stellar clocks in the spiral (132 shots and Chalazi), stepped and drawn",
          " (goal <= 0.15)"},
         {"BM_ClocksTimeStop", "The Stellar clocks in the time stop, stepped and drawn", " (goal <= 0.15)"}});
}
