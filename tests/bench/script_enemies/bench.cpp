// One stage frame of the script-driven enemies: 50 Troopers whose "trooper.lua" runs its "main"
// every frame, 20 Slimes running "slime.lua", 20 Eboshi and 40 tokens of the four kinds, all on
// the sample's data over a floor with the player in the middle of the view, stepped by the world
// step and drawn by the stage's layer drawing on the software device. Prints the frame's time as
// a share of the 16.7 ms frame; the goal is at most 0.10.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/map_enemies.h"
#include "game/hud/effects.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kTroopers = 50;
constexpr int kSlimes = 20;
constexpr int kEboshi = 20;
constexpr int kTokens = 40;

// Spread over the width of the view.
float spread(int a_i, int a_count)
{
    return 24.0f + 592.0f * static_cast<float>(a_i) / static_cast<float>(a_count);
}

void BM_ScriptEnemiesFrame(benchmark::State& a_state)
{
    {
        BenchEnemyWorld bench({{-1000, 400, 1640, 400}}, BenchEnemyWorld::EffectResources);
        TestWorld& world = bench.world();
        int32_t made = 0;
        const auto join = [&world, &made](tslCChara* a_chara) {
            if (a_chara) {
                world.Join(a_chara);
                ++made;
            }
        };
        // Troopers of both colours, every third with a raised shield of each shape.
        for (int i = 0; i < kTroopers; ++i) {
            const int32_t shield = i % 3 == 0 ? 0x100 | (1 + (i / 3) % 3) : 0;
            const int32_t colour = i % 2 == 0 ? 0 : 0x100000;
            join(CTrooper_Create(0, spread(i, kTroopers), 400.0f, shield | colour));
        }
        for (int i = 0; i < kSlimes; ++i)
            join(CSlime_Create(i % 2, spread(i, kSlimes) + 8.0f, 400.0f, 60, i % 2));
        for (int i = 0; i < kEboshi; ++i)
            join(CEboshi_Create(spread(i, kEboshi) + 12.0f, 400.0f, i % 2 == 0 ? 0 : 0x10));
        for (int i = 0; i < kTokens; ++i) {
            const float x = spread(i, kTokens);
            const float y = 120.0f + 20.0f * static_cast<float>(i % 4);
            switch (i % 4) {
            case 0: join(CToken_Create(0, x, y, 7)); break;
            case 1: join(CToken_CreateToken2(x, y)); break;
            case 2: join(CToken_CreateToken3(x, y)); break;
            default: join(CToken_CreateReflector(x, y)); break;
            }
        }
        auto frame = [&] {
            world.Step();
            BenchEnemyWorld::Draw();
        };
        // The Troopers enter and their scripts get going before the measured frames.
        for (int i = 0; i < 60; ++i)
            frame();
        for (auto _ : a_state)
            frame();
        // What was made and what the last frame held, to tell the work measured was the work meant.
        a_state.counters["made"] = made;
        a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
        int32_t particles = 0;
        for (tslCChara* chara : world.m_manager.m_active)
            particles += dynamic_cast<tslCEff2*>(chara) ? 1 : 0;
        a_state.counters["particles"] = particles; // the Troopers' jet powder, mostly
    }
}

BENCHMARK(BM_ScriptEnemiesFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_ScriptEnemiesFrame",
          std::to_string(kTroopers) + " Troopers running their script, " + std::to_string(kSlimes) + " Slimes, "
              + std::to_string(kEboshi) + " Eboshi and " + std::to_string(kTokens) + " tokens, stepped and drawn",
          " (goal <= 0.10)"}});
}
