// One stage frame of the Touya fight: Touya of the sample's "tou.jml", his AI on, against a test
// player that walks to and fro across the view and now and then jumps, on a floor of 2,000 short
// lines across the view's middle; stepped by the world step and drawn by the stage's layer
// drawing on the software device, with their effects. 600 frames are measured after the first
// 60. Prints the frame's time as a share of the 16.7 ms frame; the goal is at most 0.03.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "game/boss/boss_creators.h"
#include "game/boss/touya/touya.h"
#include "game/player/action_codes.h"
#include "game/stage/stage_map.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kLines = 2000;
constexpr int kFrames = 600;

// The floor's height: mid-view, so that the whole figure (256 pixels tall once doubled) is drawn
// however its pictures stand over the feet.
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

// The player's script: a walk of 120 frames each way between x 160 and 480, running while it
// walks, with a jump every 90 frames.
void script_player(tslCChara* a_player, int a_frame)
{
    const int leg = (a_frame / 120) % 2;
    a_player->m_facing = leg == 0 ? 1 : -1;
    a_player->m_pos.x = 160.0f + (leg == 0 ? a_frame % 120 : 120 - a_frame % 120) * (320.0f / 120.0f);
    a_player->m_vel.x = 2.7f * static_cast<float>(a_player->m_facing);
    a_player->SetAction(a_frame % 90 < 20 ? ACT_FRONTJUMP : ACT_RUN);
}

void BM_TouyaFrame(benchmark::State& a_state)
{
    {
        BenchEnemyWorld bench(floor_lines(), BenchEnemyWorld::EffectResources);
        TestWorld& world = bench.world();
        bench.player->m_pos = {320.0f, static_cast<float>(kFloorY)};
        tslCChara* touya = tslTouya_Create();
        touya->m_collGroup = 2;
        tslStageMap_PlaceOnGround(touya, 480.0f, static_cast<float>(kFloorY));
        touya->SetDirection(-1);
        touya->m_flags &= ~tslHumanBoss_AiOff;
        world.Join(touya);
        // Every action Touya is seen in, to tell that the AI was at work.
        std::set<int32_t> actions;
        int frameNo = 0;
        auto frame = [&] {
            script_player(bench.player, frameNo++);
            world.Step();
            BenchEnemyWorld::Draw();
            for (tslCChara* chara : world.m_manager.m_active)
                if (chara->m_type == tslTouya_Type)
                    actions.insert(chara->GetAction());
        };
        for (int i = 0; i < 60; ++i)
            frame();
        for (auto _ : a_state)
            frame();
        // What the last frame held, to tell that the work measured was the work meant.
        int touyas = 0;
        for (tslCChara* chara : world.m_manager.m_active)
            touyas += chara->m_type == tslTouya_Type ? 1 : 0;
        a_state.counters["touyas"] = touyas;
        a_state.counters["actions"] = static_cast<double>(actions.size());
        a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
    }
}

BENCHMARK(BM_TouyaFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(&argc, argv,
                                            {{"BM_TouyaFrame",
                                              "Touya with his AI on against a scripted test player on "
                                                  + std::to_string(kLines) + " map lines, stepped and drawn",
                                              " (goal <= 0.03)"}});
}
