// One stage frame of the ordinary enemies of the gallery: 100 Batalapos, 50 Hornets shedding
// their powder, 30 windmills and 20 covered cores around a player in the middle of the view,
// with whatever they fire and shed, stepped by the world step and drawn by the stage's layer
// drawing on the software device. An enemy that leaves (flown off, removed) is replaced, so
// every measured frame holds the full count. Prints the frame's time as a share of the 16.7 ms
// frame; the goal is at most 0.08.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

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

struct Kind {
    const char* name;
    int count;
    std::function<tslCChara*(int)> make; // the i-th of its kind, or null while it is not built
};

// Spread over the view: a_columns to a row, rows a_step apart from a_top.
float column_x(int a_i, int a_columns)
{
    return 24.0f + static_cast<float>(a_i % a_columns) * (592.0f / static_cast<float>(a_columns));
}

float row_y(int a_i, int a_columns, float a_top, float a_step)
{
    return a_top + a_step * static_cast<float>(a_i / a_columns);
}

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> list = {
        {"Batalapos", 100,
         [](int i) { return CBatalapos_Create(column_x(i, 25), row_y(i, 25, 300.0f, 24.0f), i % 2); }},
        {"Hornets", 50, [](int i) { return CHornet_Create(0, column_x(i, 10), row_y(i, 10, 60.0f, 40.0f), i % 2); }},
        {"windmills", 30,
         [](int i) { return CWindmill_Create(column_x(i, 10), row_y(i, 10, 160.0f, 60.0f), (i % 2) | 0x10); }},
        {"cores", 20, [](int i) { return CCoveredCore_Create(column_x(i, 10), row_y(i, 10, 120.0f, 100.0f), -1, 0); }},
    };
    return list;
}

void BM_EnemyMixFrame(benchmark::State& a_state)
{
    {
        BenchEnemyWorld bench({{-1000, 400, 1640, 400}, {0, 400, 0, -1000}, {640, 400, 640, -1000}});
        TestWorld& world = bench.world();
        std::vector<std::vector<tslCChara*>> slots;
        for (const Kind& kind : kinds())
            slots.emplace_back(static_cast<size_t>(kind.count), nullptr);
        auto frame = [&] {
            for (size_t k = 0; k < slots.size(); ++k)
                for (int i = 0; i < kinds()[k].count; ++i) {
                    tslCChara*& enemy = slots[k][static_cast<size_t>(i)];
                    if (enemy && world.IsActive(enemy))
                        continue;
                    qref_release(enemy);
                    enemy = kinds()[k].make(i);
                    if (!enemy)
                        continue;
                    enemy->addref();
                    world.Join(enemy);
                }
            world.Step();
            BenchEnemyWorld::Draw();
        };
        // The enemies fade in, wake and start their cycles before the measured frames.
        for (int i = 0; i < 120; ++i)
            frame();
        for (auto _ : a_state)
            frame();
        // What the last frame held, to tell that the work measured was the work meant.
        for (size_t k = 0; k < slots.size(); ++k) {
            int32_t live = 0;
            for (tslCChara* enemy : slots[k])
                live += enemy && world.IsActive(enemy) ? 1 : 0;
            a_state.counters[kinds()[k].name] = live;
        }
        int32_t effects = 0;
        for (tslCChara* chara : world.m_manager.m_active)
            effects += dynamic_cast<tslCEff2*>(chara) ? 1 : 0;
        a_state.counters["effects"] = effects;
        for (auto& list : slots)
            for (tslCChara* enemy : list)
                qref_release(enemy);
    }
}

BENCHMARK(BM_EnemyMixFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_EnemyMixFrame",
          "100 Batalapos, 50 Hornets shedding powder, 30 windmills and 20 covered cores, stepped and drawn",
          " (goal <= 0.08)"}});
}
