// One stage frame of the Kousei fight, four times over: four Kouseis of the sample's "kou.jml",
// their AI on, run, jump, guard and attack around a test player standing in the middle of the
// view, on a floor of 2,000 short lines across the view's middle; stepped by the world step and
// drawn by the stage's layer drawing on the software device, with their effects. 600 frames are
// measured after the first 60. Prints the frame's time as a share of the 16.7 ms frame; the goal
// is at most 0.03.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "game/boss/boss_creators.h"
#include "game/boss/kousei/kousei.h"
#include "game/stage/stage_map.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kKouseis = 4;
constexpr int kLines = 2000;
constexpr int kFrames = 600;

// The floor's height: mid-view, so that the whole of each figure (256 pixels tall once doubled)
// is drawn however its pictures stand over the feet.
constexpr int32_t kFloorY = 240;

// A floor from x -1000 in 2-pixel lines.
std::vector<QMapLine> floor_lines()
{
    std::vector<QMapLine> lines;
    for (int i = 0; i < kLines; ++i) {
        const int32_t x = -1000 + 2 * i;
        lines.push_back({x, kFloorY, x + 2, kFloorY});
    }
    return lines;
}

void BM_KouseiFrame(benchmark::State& a_state)
{
    {
        BenchEnemyWorld bench(floor_lines(), BenchEnemyWorld::EffectResources);
        TestWorld& world = bench.world();
        bench.player->m_pos = {320.0f, static_cast<float>(kFloorY)};
        for (int i = 0; i < kKouseis; ++i) {
            tslCChara* kousei = tslKousei_CreateBoss();
            kousei->m_collGroup = 2;
            tslStageMap_PlaceOnGround(kousei, 60.0f + 160.0f * static_cast<float>(i), static_cast<float>(kFloorY));
            kousei->SetDirection(-1);
            kousei->m_flags &= ~tslHumanBoss_AiOff;
            world.Join(kousei);
        }
        // Every action the Kouseis are seen in, to tell that the AI was at work.
        std::set<int32_t> actions;
        auto frame = [&] {
            world.Step();
            BenchEnemyWorld::Draw();
            for (tslCChara* chara : world.m_manager.m_active)
                if (chara->m_type == tslKousei_Type)
                    actions.insert(chara->GetAction());
        };
        for (int i = 0; i < 60; ++i)
            frame();
        for (auto _ : a_state)
            frame();
        // What the last frame held, to tell that the work measured was the work meant.
        int kouseis = 0;
        for (tslCChara* chara : world.m_manager.m_active)
            kouseis += chara->m_type == tslKousei_Type ? 1 : 0;
        a_state.counters["kouseis"] = kouseis;
        a_state.counters["actions"] = static_cast<double>(actions.size());
        a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
    }
}

BENCHMARK(BM_KouseiFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_KouseiFrame",
          std::to_string(kKouseis) + " Kouseis with their AI on against a test player on " + std::to_string(kLines)
              + " map lines, stepped and drawn",
          " (goal <= 0.03)"}});
}
