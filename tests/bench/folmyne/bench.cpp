// Folmyne's busiest frame on the sample data: the boss with two water rings rising, three
// lightning bolts standing, its flock of 40 tokens and 60 puffs in its stream, and ten Folpams
// bobbing across the view (kinds 0 to 3, under script control so that their flocks stay as they
// are), stepped by the world step and drawn by the stage's layer drawing on the software device
// with their effects. The boss is held in its opening, and the waters, bolts, tokens and puffs
// are topped up every frame. 600 frames are measured after the first 200. Prints the frame's time
// as a share of the 16.7 ms frame; the goal is at most 0.10.
#include <benchmark/benchmark.h>

#include <string>

#include "game/boss/common/lightning.h"
#include "game/boss/common/particles.h"
#include "game/boss/folmyne/folmyne.h"
#include "game/boss/folmyne/folpam.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kWaters = 2;
constexpr int kBolts = 3;
constexpr int kTokens = 40;
constexpr int kPuffs = 60;
constexpr int kFolpams = 10;
constexpr int kFrames = 600;
constexpr uint32_t kAiOff = 0x4000000;

// Keeps the boss at its busiest: the waters, bolts, tokens and puffs topped up.
void top_up(CFolmyne* a_boss, int a_tick)
{
    while (static_cast<int>(a_boss->m_waters.size()) < kWaters)
        a_boss->AddWater();
    if (static_cast<int>(a_boss->m_lightning.m_bolts.size()) < kBolts)
        tslLightning_StrikeAt(&a_boss->m_lightning, static_cast<float>(a_tick % 60 - 30), a_boss->m_facing);
    const auto facing = static_cast<float>(a_boss->m_facing);
    while (static_cast<int>(a_boss->m_tokens.m_ids.size()) < kTokens) {
        const size_t before = a_boss->m_tokens.m_ids.size();
        tslFolmyneTokens_Spawn(&a_boss->m_tokens, a_boss, a_boss->m_pos.x + 80.0f * facing, a_boss->m_pos.y - 160.0f,
                               true);
        if (a_boss->m_tokens.m_ids.size() == before)
            break;
    }
    while (static_cast<int>(a_boss->m_puffs.m_particles.size()) < kPuffs)
        tslParticles_AddFolmyne(&a_boss->m_puffs);
}

void BM_FolmyneFrame(benchmark::State& a_state)
{
    BenchEnemyWorld bench({{-1000, 400, 1640, 400}}, BenchEnemyWorld::EffectResources);
    TestWorld& world = bench.world();
    bench.player->m_pos = {80.0f, 400.0f};
    auto* boss = static_cast<CFolmyne*>(CFolmyne_Create(470, 380));
    boss->m_collGroup = 2;
    boss->SetDirection(-1);
    world.Join(boss);
    boss->addref(); // read after the frames, and released at the end
    boss->SetAction(tslFolmyne_ActOpening);
    for (int i = 0; i < kFolpams; ++i) {
        tslCChara* folpam = CFolpam_Create(i % 4, 40.0f + 60.0f * static_cast<float>(i), 120.0f + 20.0f * (i % 3), 0);
        folpam->m_flags |= kAiOff;
        world.Join(folpam);
    }
    int tick = 0;
    auto frame = [&] {
        top_up(boss, tick++);
        world.Step();
        BenchEnemyWorld::Draw();
    };
    for (int i = 0; i < 200; ++i)
        frame();
    // What the measured frames held on average after their step, to tell that the work measured
    // was the work meant.
    double waters = 0.0;
    double bolts = 0.0;
    double tokens = 0.0;
    double puffs = 0.0;
    double folpams = 0.0;
    for (auto _ : a_state) {
        frame();
        waters += static_cast<double>(boss->m_waters.size());
        bolts += static_cast<double>(boss->m_lightning.m_bolts.size());
        tokens += static_cast<double>(boss->m_tokens.m_ids.size());
        puffs += static_cast<double>(boss->m_puffs.m_particles.size());
        for (tslCChara* chara : world.m_manager.m_active)
            folpams += dynamic_cast<CFolpam*>(chara) ? 1.0 : 0.0;
    }
    const double n = static_cast<double>(a_state.iterations());
    a_state.counters["state"] = boss->m_state;
    a_state.counters["waters"] = waters / n;
    a_state.counters["bolts"] = bolts / n;
    a_state.counters["tokens"] = tokens / n;
    a_state.counters["puffs"] = puffs / n;
    a_state.counters["folpams"] = folpams / n;
    a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
    boss->release();
}

BENCHMARK(BM_FolmyneFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_FolmyneFrame",
          "Folmyne with " + std::to_string(kWaters) + " waters, " + std::to_string(kBolts) + " bolts, "
              + std::to_string(kTokens) + " tokens and " + std::to_string(kPuffs) + " puffs, and "
              + std::to_string(kFolpams) + " Folpams, stepped and drawn",
          " (goal <= 0.10)"}});
}
