// Izuminus's two busiest frames on the sample data and the software device, the boss stepped by
// the world step and drawn by the stage's layer drawing:
// - the wall fight: the closed cell wall (its Konopi ring firing) with the seven orbital block
//   shots circling the core and 30 rain blocks flying across the view;
// - the combined beam: the three beam parts firing together in front of the core, 40 panels
//   swarming round the core and the cube burst streaming out of it.
// Every block shot and the burst composite a whole-screen target of their own, which is what
// makes these frames heavy. 600 frames are measured after a warm-up. Prints each frame's time as
// a share of the 16.7 ms frame; the goal is at most 0.25.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "game/boss/common/cube_fx_holder.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/izuminus/boss_block.h"
#include "game/boss/izuminus/cell_wall.h"
#include "game/boss/izuminus/izuminus.h"
#include "game/boss/izuminus/izuminus_beam.h"
#include "game/boss/izuminus/konopi_ring.h"
#include "game/core/game_flags.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kRain = 30;
constexpr int kPanels = 40;
constexpr int kFrames = 600;
constexpr int kWarmUp = 60;
constexpr float kBossX = 480.0f;
constexpr float kBossY = 240.0f;

// The boss joined to the world with one extra reference for the benchmark, fighting.
CIzuminus* make_boss(TestWorld& a_world)
{
    auto* boss = static_cast<CIzuminus*>(CIzuminus_Create(kBossX, kBossY));
    a_world.Join(boss);
    boss->addref();
    boss->SetAction(tslIzuminus_ActFight);
    return boss;
}

// The live characters of type T.
template <class T>
int count_live(TestWorld& a_world)
{
    int n = 0;
    for (tslCChara* chara : a_world.m_manager.m_active)
        n += dynamic_cast<T*>(chara) != nullptr;
    return n;
}

void BM_IzuminusWallFrame(benchmark::State& a_state)
{
    BenchEnemyWorld bench({{-1000, 400, 1640, 400}}, BenchEnemyWorld::EffectResources);
    TestWorld& world = bench.world();
    bench.player->m_pos = {200.0f, 400.0f};
    CIzuminus* boss = make_boss(world);
    std::array<tslCChara*, kRain> rain{};
    auto frame = [&] {
        for (int i = 0; i < kRain; ++i)
            bench.Keep(rain[static_cast<size_t>(i)], [&] {
                const int32_t y = 60 + (i * 37) % 330;
                return i % 2 ? CBossBlock_CreateForeground(700 + (i * 53) % 200, y)
                             : CBossBlock_CreateBackground(-60 - (i * 53) % 200, y);
            });
        // The wall stays closed and unbroken, its ring kept firing.
        boss->m_phase = CIzuminus::kWallFight;
        boss->m_wall->m_heat = 0.0f;
        if (boss->m_wall->m_ring->m_state == TSL_KRING_BROKEN || boss->m_wall->m_ring->m_state == TSL_KRING_INACTIVE)
            boss->m_wall->m_ring->m_state = TSL_KRING_SPREAD;
        world.Step();
        BenchEnemyWorld::Draw();
    };
    for (int i = 0; i < kWarmUp; ++i)
        frame();
    for (auto _ : a_state)
        frame();
    a_state.counters["wall_closed"] = boss->m_wall->IsClosed();
    a_state.counters["orbitals"] = count_live<CIzuminusOrbitalBlockShot>(world);
    a_state.counters["rain"] = count_live<CBossBlock>(world);
    a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
    for (tslCChara*& slot : rain)
        qref_release(slot);
    qref_release(boss);
    tslGameFlags[25] = 0;
}

bool all_in(const tslIzuminusBeam* a_beams, int32_t a_state)
{
    for (const tslIzuminusBeamPart* part : a_beams->m_parts)
        if (!part || part->m_state != a_state)
            return false;
    return true;
}

void BM_IzuminusBeamFrame(benchmark::State& a_state)
{
    BenchEnemyWorld bench({{-1000, 400, 1640, 400}}, BenchEnemyWorld::EffectResources);
    TestWorld& world = bench.world();
    bench.player->m_pos = {200.0f, 400.0f};
    CIzuminus* boss = make_boss(world);
    // Straight to the beam set; its parts aim, fire and line up before the combined beam.
    world.Step();
    boss->m_phase = CIzuminus::kBeamStart;
    for (int i = 0; i < 3000 && !all_in(boss->m_beams, TSL_IBEAM_COMBINED); ++i)
        world.Step();
    int restarts = 0;
    auto frame = [&] {
        // The combined beam starts again as it ends; the swarm is kept full and the burst going.
        boss->m_phase = CIzuminus::kBeam;
        bool ending = false;
        for (const tslIzuminusBeamPart* part : boss->m_beams->m_parts)
            ending = ending || (part && part->m_state >= TSL_IBEAM_FADE);
        if (ending) {
            for (tslIzuminusBeamPart* part : boss->m_beams->m_parts)
                if (part)
                    part->m_state = TSL_IBEAM_COMBINE;
            ++restarts;
        }
        if (tslIzuminusBlocks* swarm = boss->m_core.m_swarm)
            while (static_cast<int>(swarm->m_panels.size()) < kPanels)
                tslIzuminusBlocks_AddOrbiting(swarm);
        if (boss->m_burst->m_mode == 0) {
            boss->m_burst->m_angle = 0.0f;
            boss->m_burst->m_counter = 40;
            boss->m_burst->m_mode = 1;
        }
        world.Step();
        BenchEnemyWorld::Draw();
    };
    for (int i = 0; i < kWarmUp; ++i)
        frame();
    for (auto _ : a_state)
        frame();
    a_state.counters["combined"] = all_in(boss->m_beams, TSL_IBEAM_COMBINED);
    a_state.counters["restarts"] = restarts;
    a_state.counters["orbitals"] = count_live<CIzuminusOrbitalBlockShot>(world);
    a_state.counters["panels"] = boss->m_core.m_swarm ? static_cast<double>(boss->m_core.m_swarm->m_panels.size()) : 0;
    a_state.counters["burst_cells"] = static_cast<double>(boss->m_burst->m_cells.size());
    a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
    qref_release(boss);
    tslGameFlags[25] = 0;
}

BENCHMARK(BM_IzuminusWallFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_IzuminusBeamFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_IzuminusWallFrame",
          "Izuminus's closed wall (its ring firing) with seven orbital block shots and " + std::to_string(kRain)
              + " rain blocks, stepped and drawn",
          " (goal <= 0.25)"},
         {"BM_IzuminusBeamFrame",
          "Izuminus's combined beam with the core, " + std::to_string(kPanels)
              + " panels and the cube burst, stepped and drawn",
          " (goal <= 0.25)"}});
}
