// One boss frame of the shared effects on the sample data: a water ring (both halves of its band
// and its glow), five lightning bolts standing at once (a strike every other frame, each raising
// its impact cloud and flash) and a particle stream of 60 puffs (one added every third frame),
// stepped and drawn on the software device together with the world that holds the clouds and
// flashes. Prints the frame's time as a share of the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/common/lightning.h"
#include "game/boss/common/particles.h"
#include "game/boss/common/water.h"
#include "game/core/screen_draw.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kBolts = 5;
constexpr int kPuffs = 60;
const QVec2 kCloud{320.0f, 120.0f};

class BossEffects {
public:
    BossEffects()
    {
        tslWater_Init(&m_water);
        tslLightning_Init(&m_lightning);
        m_stream.m_tilt = 75;
    }
    ~BossEffects()
    {
        tslLightning_Release(&m_lightning);
        tslWater_Release(&m_water);
    }
    BossEffects(const BossEffects&) = delete;
    BossEffects& operator=(const BossEffects&) = delete;

    void Step()
    {
        if (m_water.m_framesLeft == 0)
            tslWater_Start(&m_water, 80);
        tslWater_Step(&m_water);
        // Bolts live nine frames: one every other frame keeps five standing.
        if (m_tick % 2 == 0)
            tslLightning_StrikeAt(&m_lightning, static_cast<float>(m_tick % 60 - 30), 1);
        tslLightning_Step(&m_lightning, kCloud, 1);
        // Puffs live 181 frames: one every third frame keeps 60 flying.
        if (m_tick % 3 == 0)
            tslParticles_AddFolmyne(&m_stream);
        tslParticles_Step(&m_stream);
        ++m_tick;
    }

    void Draw()
    {
        g_world_stack->push();
        qvideo_translate(320.0f, 400.0f, 0.0f);
        tslWater_DrawWall(&m_water, 1);
        tslWater_DrawGlow(&m_water, 1);
        g_world_stack->push();
        qvideo_translate(0.0f, -200.0f, 0.0f);
        tslParticles_Draw(&m_stream);
        qvideo_pop_world();
        tslWater_DrawWall(&m_water, -1);
        tslWater_DrawGlow(&m_water, -1);
        qvideo_pop_world();
        g_world_stack->push();
        qvideo_translate(kCloud.x, kCloud.y, 0.0f);
        tslLightning_Draw(&m_lightning);
        qvideo_pop_world();
    }

    tslWater m_water;
    tslLightning m_lightning;
    tslParticleStream m_stream;
    int m_tick = 0;
};

void BM_BossEffectsFrame(benchmark::State& a_state)
{
    BenchEnemyWorld bench({{-1000, 400, 1640, 400}}, BenchEnemyWorld::EffectResources);
    TestWorld& world = bench.world();
    BossEffects effects;
    auto frame = [&] {
        effects.Step();
        world.Step();
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(0, 30);
        effects.Draw();
        qvideo_close_scene(g_qvideo);
    };
    // Enough frames for the stream to fill up before the measured ones.
    for (int i = 0; i < 200; ++i)
        frame();
    for (auto _ : a_state)
        frame();
    // What the last frame held, to tell that the work measured was the work meant.
    a_state.counters["bolts"] = static_cast<double>(effects.m_lightning.m_bolts.size());
    a_state.counters["puffs"] = static_cast<double>(effects.m_stream.m_particles.size());
    a_state.counters["water"] = effects.m_water.m_framesLeft > 0;
}

BENCHMARK(BM_BossEffectsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(&argc, argv,
                                            {{"BM_BossEffectsFrame",
                                              "one water ring, " + std::to_string(kBolts) + " lightning bolts and "
                                                  + std::to_string(kPuffs) + " particle puffs, stepped and drawn",
                                              ""}});
}
