// One stage frame of the Rie boss fight: the boss with her AI on (the HUD gauge running) against a
// test player who walks to and fro across the view, on a floor of 2,000 short lines; stepped by
// the world step and drawn by the stage's layer drawing on the software device, with her effects.
// 600 frames are measured after the first 60. Prints the frame's time as a share of the 16.7 ms
// frame; the goal is at most 0.03.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "game/boss/boss_creators.h"
#include "game/boss/rieboss/rieboss.h"
#include "game/hud/gauge.h"
#include "game/player/motion_ani_set.h"
#include "game/stage/stage_map.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kLines = 2000;
constexpr int kFrames = 600;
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

void BM_RieBossFrame(benchmark::State& a_state)
{
    {
        BenchEnemyWorld bench(floor_lines(), BenchEnemyWorld::EffectResources);
        TestWorld& world = bench.world();
        tslCGauge* gauge = tslGauge_Create();
        tslMotionAni_Rie.m_prefix = "rie_b"; // as the stage names it
        tslMotionAni_Rie.Preload();
        bench.player->m_pos = {320.0f, static_cast<float>(kFloorY)};
        tslCChara* boss = tslRieBoss_Create();
        boss->m_collGroup = 2;
        tslStageMap_PlaceOnGround(boss, 520.0f, static_cast<float>(kFloorY));
        boss->SetDirection(-1);
        world.Join(boss);
        boss->addref();
        // The player walks 3 a frame between x 100 and 540, so that the boss runs, closes in,
        // attacks and backs off by turns.
        float walk = 3.0f;
        std::set<int32_t> actions;
        auto frame = [&] {
            TestChara* p = bench.player;
            if (p->m_pos.x > 540.0f || p->m_pos.x < 100.0f)
                walk = -walk;
            p->m_pos.x += walk;
            p->m_vel.x = walk;
            p->m_facing = walk > 0.0f ? 1 : -1;
            world.Step();
            BenchEnemyWorld::Draw();
            actions.insert(boss->GetAction());
        };
        for (int i = 0; i < 60; ++i)
            frame();
        for (auto _ : a_state)
            frame();
        a_state.counters["actions"] = static_cast<double>(actions.size());
        a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
        qref_release(boss);
        tslGauge_Release();
        qref_release(gauge);
        tslMotionAni_ClearBoth();
    }
}

BENCHMARK(BM_RieBossFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(&argc, argv,
                                            {{"BM_RieBossFrame",
                                              "the Rie boss with her AI on against a walking test player on "
                                                  + std::to_string(kLines) + " map lines, stepped and drawn",
                                              " (goal <= 0.03)"}});
}
