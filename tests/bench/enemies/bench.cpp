// One stage frame of enemies: 200 floating orbs of the sample's "enemy01.lua", each circled by
// its 8 satellites, drifting at a player in the middle of the view, and 300 enemy shots crossing
// the view (renewed as they expire or hit), stepped by the world step and drawn by the stage's
// layer drawing on the software device. Prints the frame's time as a share of the 16.7 ms frame;
// the goal is at most 0.10.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/orbit.h"
#include "game/enemy/preset_enemy.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kEnemies = 200;
constexpr int kSatellites = 8; // "orbit_count" of the sample's enemy01.lua
constexpr int kShots = 300;

// The i-th shot: from a point spread over the view, in one of 36 directions, at 4 pixels a frame.
tslCChara* make_shot(int a_i)
{
    const float degrees = static_cast<float>(a_i % 36) * 10.0f;
    const float radians = degrees * 3.14159f / 180.0f;
    const float x = 16.0f + static_cast<float>((a_i * 53) % 608);
    const float y = 16.0f + static_cast<float>((a_i * 29) % 368);
    return new tslCEnemyShot(x, y, std::cos(radians) * 4.0f, std::sin(radians) * 4.0f);
}

void BM_EnemiesFrame(benchmark::State& a_state)
{
    {
        BenchEnemyWorld bench;
        TestWorld& world = bench.world();
        for (int i = 0; i < kEnemies; ++i) {
            const float x = 16.0f + 32.0f * static_cast<float>(i % 20);
            const float y = 40.0f + 28.0f * static_cast<float>(i / 20);
            world.Join(tslPresetEnemy_Create(x, y, -1, "enemy01.lua", 0, -2));
        }
        std::vector<tslCChara*> shots(kShots, nullptr);
        auto frame = [&] {
            for (int i = 0; i < kShots; ++i) {
                tslCChara*& shot = shots[static_cast<size_t>(i)];
                if (shot && world.IsActive(shot))
                    continue;
                qref_release(shot);
                shot = make_shot(i);
                shot->addref();
                world.Join(shot);
            }
            world.Step();
            BenchEnemyWorld::Draw();
        };
        // The orbs wake and their satellites spread out before the measured frames.
        for (int i = 0; i < 60; ++i)
            frame();
        for (auto _ : a_state)
            frame();
        // What the last frame held, to tell that the work measured was the work meant.
        int32_t enemies = 0;
        size_t satellites = 0;
        for (tslCChara* chara : world.m_manager.m_active)
            if (auto* enemy = dynamic_cast<tslCPresetEnemy*>(chara)) {
                ++enemies;
                satellites += enemy->m_orbits ? enemy->m_orbits->m_satellites.size() : 0;
            }
        a_state.counters["enemies"] = enemies;
        a_state.counters["satellites"] = static_cast<double>(satellites);
        for (tslCChara* shot : shots)
            qref_release(shot);
    }
}

BENCHMARK(BM_EnemiesFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_EnemiesFrame",
          std::to_string(kEnemies) + " floating preset enemies with " + std::to_string(kSatellites)
              + " satellites each and " + std::to_string(kShots) + " enemy shots, stepped and drawn",
          " (goal <= 0.10)"}});
}
