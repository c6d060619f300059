// One stage frame of the Chalazi and the enemies that throw it or share its bodies: 300 homing
// Chalazis crossing the view towards a player in its middle, and 20 each of the Minijara, the
// Miniper, the Tank, the Balloon and the Walker, stepped by the world step and drawn by the
// stage's layer drawing on the software device. Whatever leaves or dies is made again before
// the next frame, so every frame holds the same crowd. Prints the frame's time as a share of the
// 16.7 ms frame; the goal is at most 0.08. The same frames stepped without drawing follow, to
// tell the enemies' own work from the drawing of their pictures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/map_enemies.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kChalazis = 300;
constexpr int kEach = 20;
constexpr int32_t kHomingAtOnce = 0x14; // action type 1 (homing), enter type 4 (active at once)

// The i-th Chalazi: from a point spread over the view, heading one of 36 ways.
tslCChara* make_chalazi(int a_i)
{
    const float radians = static_cast<float>(a_i % 36) * 10.0f * 3.14159f / 180.0f;
    const float x = 16.0f + static_cast<float>((a_i * 53) % 608);
    const float y = 16.0f + static_cast<float>((a_i * 29) % 368);
    return CChalazi_Create(x, y, kHomingAtOnce, radians);
}

// The i-th of a family of 20: spread across the view at its height.
float spread_x(int a_i)
{
    return 16.0f + 32.0f * static_cast<float>(a_i);
}

// One place in the crowd: what stands there now and how to make it again.
struct Slot {
    std::function<tslCChara*()> make;
    tslCChara* chara = nullptr;
};

// The crowd's frames, drawn or (a_draw false) only stepped.
void run_frames(benchmark::State& a_state, bool a_draw)
{
    {
        BenchEnemyWorld bench;
        TestWorld& world = bench.world();
        TestChara* player = bench.player;
        std::vector<Slot> slots;
        for (int i = 0; i < kChalazis; ++i)
            slots.push_back({[i] { return make_chalazi(i); }});
        for (int i = 0; i < kEach; ++i) {
            const float x = spread_x(i);
            slots.push_back({[x] { return CMinijara_Create(x, 120.0f, 0); }});
            slots.push_back({[x] { return CMiniper_Create(x, 200.0f, 0); }});
            slots.push_back({[x] { return CTank_Create(0, x, 400.0f, 0, 0); }});
            slots.push_back({[x] { return CBalloon_Create(x, 160.0f, 180); }});
            slots.push_back({[x] { return CWalker_Create(x, 400.0f, 180, 0); }});
        }
        auto frame = [&] {
            for (Slot& slot : slots) {
                if (slot.chara && world.IsActive(slot.chara))
                    continue;
                qref_release(slot.chara);
                slot.chara = slot.make();
                if (!slot.chara)
                    continue;
                slot.chara->addref();
                world.Join(slot.chara);
            }
            // The Tanks hold the player back; it stays in the middle of the crowd.
            player->m_pos = {320.0f, 400.0f};
            world.Step();
            if (!a_draw)
                return;
            BenchEnemyWorld::Draw();
        };
        // The crowd wakes and spreads out before the measured frames.
        for (int i = 0; i < 60; ++i)
            frame();
        for (auto _ : a_state)
            frame();
        // What the last frame held, to tell that the work measured was the work meant.
        std::map<int32_t, int> byType;
        for (tslCChara* chara : world.m_manager.m_active)
            ++byType[chara->m_type];
        a_state.counters["chalazis"] = byType[32];
        a_state.counters["minijaras"] = byType[34];
        a_state.counters["minipers"] = byType[33];
        a_state.counters["tanks"] = byType[45];
        a_state.counters["balloons"] = byType[44];
        a_state.counters["walkers"] = byType[43];
        a_state.counters["effects"] = byType[36];
        for (Slot& slot : slots)
            qref_release(slot.chara);
    }
}

void BM_ChalaziFrame(benchmark::State& a_state)
{
    run_frames(a_state, true);
}

// The same frames without the drawing: what the enemies' own steps cost.
void BM_ChalaziStep(benchmark::State& a_state)
{
    run_frames(a_state, false);
}

BENCHMARK(BM_ChalaziFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChalaziStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_ChalaziFrame",
          std::to_string(kChalazis) + " homing Chalazis and " + std::to_string(kEach)
              + " each of the Minijara, Miniper, Tank, Balloon and Walker, stepped and drawn",
          " (goal <= 0.08)"},
         {"BM_ChalaziStep", "the same crowd stepped only", ""}});
}
