// The Rie partner's commander steps once per frame with 200 opponents (collision group 2) and 50
// enemy shots on a wide map, a third of them in the view: every phase's scan walks them. Chasing
// (mode 5) tries every attack and runs after the nearest opponent; the plain modes try the
// attacks, the follow and the idle routine. Prints a frame's time as a share of the 16.7 ms frame; the goal is at most 0.01.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "game/player/phase_test_support.h"
#include "game/player/rie_npc_com.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kOpponents = 200;
constexpr int kShots = 50;

void fill(phase_test::PhaseWorld* a_world)
{
    for (int i = 0; i < kOpponents; ++i) {
        // Spread over 1,920 units with the view (0-640) in the middle, high above the partner:
        // out of reach of every attack, so each frame runs the whole list of scans.
        const float x = -640.0f + 9.6f * static_cast<float>(i);
        a_world->AddEnemy(x, 40.0f + static_cast<float>(i % 5) * 10.0f);
    }
    for (int i = 0; i < kShots; ++i) {
        phase_test::Actor* shot = a_world->Add(-600.0f + 38.0f * static_cast<float>(i), 60.0f, 2);
        shot->m_type = 5;
        shot->boxes[TSL_BOX_ATTACK].push_back({-4, -4, 4, 4});
    }
}

void run(benchmark::State& a_state, bool a_chase)
{
    phase_test::PhaseWorld world;
    fill(&world);
    phase_test::Actor* owner = world.Add(320.0f, 400.0f);
    world.m_player->m_pos.x = 330.0f;
    world.m_player->action = ACT_RUN; // a player on the move: the idle routine never takes over
    tslCRieNPCCom com;
    for (auto _ : a_state) {
        com.Step(owner, false, a_chase);
        owner->action = ACT_STAND; // the double never moves: keep it free to start actions
        owner->m_pos.x = 320.0f;
        benchmark::DoNotOptimize(com.m_lastTried);
    }
}

void BM_RieComStep(benchmark::State& a_state)
{
    run(a_state, false);
}

void BM_RieComStepChasing(benchmark::State& a_state)
{
    run(a_state, true);
}

BENCHMARK(BM_RieComStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RieComStepChasing)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const std::string against =
        ", " + std::to_string(kOpponents) + " opponents and " + std::to_string(kShots) + " shots";
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_RieComStep", "the partner commander's Step" + against, " (goal <= 0.01)"},
         {"BM_RieComStepChasing", "the same Step in the chasing mode" + against, " (goal <= 0.01)"}});
}
