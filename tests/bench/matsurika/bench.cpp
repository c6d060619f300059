// Matsurika's water attack at its busiest on the sample data and the software device, stepped by
// the world step and drawn by the stage's layer drawing: Matsurika of the sample's "matsuri.jml",
// her AI on, hovering behind her barrier with her ribbon and kept in her water attack (sent back
// to it whenever she has left it), with three water pillars whose rings spread across
// the floor, two striking lightning spheres throwing bolts to the floor and eight mushroom
// bursts, each made again as soon as it has ended. 600 frames are measured after her opening.
// Prints the frame's time as a share of the 16.7 ms frame; the goal is at most 0.12.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "game/boss/boss_creators.h"
#include "game/boss/matsurika/matsurika.h"
#include "game/boss/matsurika/matsurika_objects.h"
#include "game/stage/stage_map.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kPillars = 3;
constexpr int kSpheres = 2;
constexpr int kMushrooms = 8;
constexpr int kFrames = 600;
constexpr int kWarmUp = 300; // her opening: the boss bar, the rise and the barrier
constexpr int kWaterAttack = 20;
constexpr float kFloorY = 400.0f;

// The live characters of type T.
template <class T>
int count_live(TestWorld& a_world)
{
    int n = 0;
    for (tslCChara* chara : a_world.m_manager.m_active)
        n += dynamic_cast<T*>(chara) != nullptr;
    return n;
}

void BM_MatsurikaWaterFrame(benchmark::State& a_state)
{
    BenchEnemyWorld bench({{-1000, 400, 1640, 400}}, BenchEnemyWorld::EffectResources);
    TestWorld& world = bench.world();
    bench.player->m_pos = {160.0f, kFloorY};
    auto* boss = static_cast<tslCMatsurika*>(tslMatsurika_Create());
    boss->m_collGroup = 2;
    tslStageMap_PlaceOnGround(boss, 480.0f, kFloorY);
    boss->m_flags &= ~tslHumanBoss_AiOff;
    world.Join(boss);
    boss->addref();
    std::array<tslCChara*, kPillars> pillars{};
    std::array<tslCChara*, kSpheres> spheres{};
    std::array<tslCChara*, kMushrooms> mushrooms{};
    int frames = 0;
    auto frame = [&] {
        // The pillars start 20 frames apart, as the attack makes them, so that they end apart.
        for (int i = 0; i < kPillars && i * 20 <= frames; ++i)
            bench.Keep(pillars[static_cast<size_t>(i)],
                       [&] { return new CBashaanChara(200.0f + 160.0f * static_cast<float>(i), kFloorY + 20.0f); });
        for (int i = 0; i < kSpheres; ++i)
            bench.Keep(spheres[static_cast<size_t>(i)],
                       [&] { return new CLightningSphere(260.0f + 200.0f * static_cast<float>(i), 120.0f); });
        for (int i = 0; i < kMushrooms; ++i)
            bench.Keep(mushrooms[static_cast<size_t>(i)], [&] {
                return new CMushroom(40.0f + 70.0f * static_cast<float>(i), kFloorY, i % 2 ? -1.0f : 1.0f);
            });
        // Once her opening is over she is sent back to the water attack whenever she has left it.
        const int32_t state = boss->m_ai.m_state;
        if (frames >= kWarmUp && state != kWaterAttack && state != kWaterAttack + 1) {
            boss->m_ai.m_state = kWaterAttack;
            boss->m_ai.m_timer = 0;
        }
        world.Step();
        BenchEnemyWorld::Draw();
        ++frames;
    };
    for (int i = 0; i < kWarmUp; ++i)
        frame();
    for (auto _ : a_state)
        frame();
    // What the last frame held, to tell that the work measured was the work meant.
    a_state.counters["pillars"] = count_live<CBashaanChara>(world);
    a_state.counters["spheres"] = count_live<CLightningSphere>(world);
    a_state.counters["mushrooms"] = count_live<CMushroom>(world);
    a_state.counters["barrier"] = boss->m_ai.m_barrier != nullptr;
    a_state.counters["waterState"] = boss->m_ai.m_state == kWaterAttack || boss->m_ai.m_state == kWaterAttack + 1;
    a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
    for (tslCChara*& c : pillars)
        qref_release(c);
    for (tslCChara*& c : spheres)
        qref_release(c);
    for (tslCChara*& c : mushrooms)
        qref_release(c);
    qref_release(boss);
}

BENCHMARK(BM_MatsurikaWaterFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_MatsurikaWaterFrame",
          "Matsurika in her water attack with her barrier and ribbon, " + std::to_string(kPillars) + " pillars, "
              + std::to_string(kSpheres) + " lightning spheres and " + std::to_string(kMushrooms)
              + " mushrooms, stepped and drawn",
          " (goal <= 0.12)"}});
}
