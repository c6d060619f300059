// Setsu's busiest frame on the sample data and the software device, stepped by the world step and
// drawn by the stage's layer drawing: Setsu standing with her five orbital block shots, her three
// mini walls raised and four more beside her, five lightning rings of a volley striking without
// end once they are ready, sixty falling block shots and thirteen dashing blades. Rings, shots and
// blades that end are made again at once, so every measured frame holds the whole set. 600 frames
// are measured after a warm-up in which the walls rise and the rings gather.
// Prints, as shares of the 16.7 ms frame, the step alone (goal at most 0.02) and the step with the
// drawing (goal at most 0.40), then the cube cells' share of the drawing: the time spent in the
// cube-cell renderer's drawing entry points (timed through linker wrappers, see CMakeLists.txt)
// over the whole drawing's time.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/boss/boss_creators.h"
#include "game/boss/common/cell.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/setsu/lightning_ring.h"
#include "game/boss/setsu/mini_wall.h"
#include "game/boss/setsu/scissors.h"
#include "game/boss/setsu/setsu.h"
#include "game/core/game_flags.h"
#include "game/player/action_codes.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

// The cube-cell renderer's drawing, timed. Each wrapper adds the time of its call to the total
// unless it runs inside another timed call (tslCell_DrawCells composites through the renderer
// itself), so nothing is counted twice.
namespace {

using Clock = std::chrono::steady_clock;

bool g_timing = false;     // only the measured frames' drawing is timed
int g_depth = 0;           // timed calls under way
Clock::duration g_cells{}; // time spent in the cube-cell renderer's drawing

template <class Call>
void timed(Call&& a_call)
{
    if (!g_timing || g_depth > 0) {
        a_call();
        return;
    }
    ++g_depth;
    const Clock::time_point start = Clock::now();
    a_call();
    g_cells += Clock::now() - start;
    --g_depth;
}

} // namespace

extern "C" {
void __real__Z17tslCell_DrawCellsRKSt6vectorI7tslCellSaIS0_EEifi(const std::vector<tslCell>&, int32_t, float, int32_t);
void __real__Z16tslCell_DrawMeshv();
void __real__Z19tslCell_DrawLitCubejb(uint32_t, bool);
void __real__Z22tslCell_CompositeDrawnP16QTexRenderTargetiiRKN4plat4RectEi(QTexRenderTarget*, int32_t, int32_t,
                                                                           const plat::Rect&, int32_t);

void __wrap__Z17tslCell_DrawCellsRKSt6vectorI7tslCellSaIS0_EEifi(const std::vector<tslCell>& a_cells, int32_t a_mode,
                                                                 float a_angle, int32_t a_textureMode)
{
    timed(
        [&] { __real__Z17tslCell_DrawCellsRKSt6vectorI7tslCellSaIS0_EEifi(a_cells, a_mode, a_angle, a_textureMode); });
}
void __wrap__Z16tslCell_DrawMeshv()
{
    timed([] { __real__Z16tslCell_DrawMeshv(); });
}
void __wrap__Z19tslCell_DrawLitCubejb(uint32_t a_argb, bool a_useFirstTexture)
{
    timed([&] { __real__Z19tslCell_DrawLitCubejb(a_argb, a_useFirstTexture); });
}
void __wrap__Z22tslCell_CompositeDrawnP16QTexRenderTargetiiRKN4plat4RectEi(QTexRenderTarget* a_target, int32_t a_x,
                                                                           int32_t a_y, const plat::Rect& a_drawn,
                                                                           int32_t a_margin)
{
    timed([&] {
        __real__Z22tslCell_CompositeDrawnP16QTexRenderTargetiiRKN4plat4RectEi(a_target, a_x, a_y, a_drawn, a_margin);
    });
}
}

namespace {

constexpr int kExtraWalls = 4;
constexpr int kRings = 5;
constexpr int kBlocks = 60;
constexpr int kBlades = 13;
constexpr int kFrames = 600;
constexpr int kWarmUp = 120;
constexpr float kFloorY = 400.0f;
constexpr float kSetsuX = 240.0f;
// The ring's strike: its state number, the count at which its lightning is armed and the count at
// which the strike ends.
constexpr int32_t kRingStriking = 6;
constexpr int32_t kRingArm = 60;
constexpr int32_t kRingStrikeEnd = 120;

// The live characters of type T.
template <class T>
int count_live(TestWorld& a_world)
{
    int n = 0;
    for (tslCChara* chara : a_world.m_manager.m_active)
        n += dynamic_cast<T*>(chara) != nullptr;
    return n;
}

// The whole busy set in one world. Setsu's AI stays off: the frame is held as it is rather than
// walked through the fight.
class SetsuScene {
public:
    SetsuScene()
        : m_bench({{-1000, static_cast<int32_t>(kFloorY), 1640, static_cast<int32_t>(kFloorY)}},
                  BenchEnemyWorld::EffectResources)
    {
        TestWorld& world = m_bench.world();
        m_bench.player->m_pos = {80.0f, kFloorY};
        tslCChara* setsu = tslSetsu_Create();
        setsu->m_collGroup = 2;
        setsu->m_pos = {kSetsuX, kFloorY};
        setsu->SetDirection(-1);
        world.Join(setsu);
        setsu->addref();
        m_setsu = static_cast<tslCSetsu*>(setsu);
        // Her stance switches the orbital shots on; standing, she raises her three walls.
        m_setsu->SetAction(ACT_START);
        m_setsu->SetAction(ACT_STAND);
        m_setsu->SetAction(tslSetsu_ActRaiseWalls2);
        // Four more walls behind her, across the rest of the view.
        for (int i = 0; i < kExtraWalls; ++i) {
            CMiniWall* wall = CMiniWall_Create(1, 3);
            wall->m_pos = {kSetsuX + 100.0f + 80.0f * static_cast<float>(i), kFloorY - 80.0f};
            wall->SetDirection(-1);
            wall->SetAction(tslMiniWall_ActRaise);
            world.Join(wall);
            wall->addref();
            m_walls[static_cast<size_t>(i)] = wall;
        }
    }
    ~SetsuScene()
    {
        for (tslCChara*& slot : m_rings)
            qref_release(slot);
        for (tslCChara*& slot : m_blocks)
            qref_release(slot);
        for (tslCChara*& slot : m_blades)
            qref_release(slot);
        for (tslCChara*& slot : m_walls)
            qref_release(slot);
        qref_release(m_setsu);
        tslGameFlags[25] = 0;
    }
    SetsuScene(const SetsuScene&) = delete;
    SetsuScene& operator=(const SetsuScene&) = delete;

    // Makes again what has ended, fires the ready rings and steps the world.
    void Step()
    {
        for (int k = 0; k < kRings; ++k) {
            tslCChara*& slot = m_rings[static_cast<size_t>(k)];
            m_bench.Keep(slot, [k] {
                return new CLightningRingChara(100.0f + 110.0f * static_cast<float>(k), kFloorY - 340.0f, 10 * k, 90,
                                               false);
            });
            if (slot && slot->GetParam(tslLightningRing_ParamReady) != 0.0f)
                slot->SetAction(tslLightningRing_ActStrike);
            // A striking ring strikes on: its count goes back to the arming of its lightning
            // before the strike would end.
            auto* ring = static_cast<CLightningRingChara*>(slot);
            if (ring && ring->m_state == kRingStriking && ring->m_counter >= kRingStrikeEnd - 1)
                ring->m_counter = kRingArm;
        }
        for (int i = 0; i < kBlocks; ++i)
            m_bench.Keep(m_blocks[static_cast<size_t>(i)], [i] {
                // The figure of eight round the point 80 above Setsu that her falling blocks rise on.
                const float a = static_cast<float>(6 * i) * 3.14159f / 180.0f;
                return new CIzuminusFallingBlockShot(kSetsuX + 120.0f * std::cos(4.0f * a),
                                                     kFloorY - 80.0f + 40.0f * std::cos(2.0f * a), -100.0f, 0.0f,
                                                     2 * i);
            });
        for (int i = 0; i < kBlades; ++i)
            m_bench.Keep(m_blades[static_cast<size_t>(i)], [i] {
                const float x = 60.0f + 40.0f * static_cast<float>(i);
                return new CCopyScissors(x, 100.0f + 10.0f * static_cast<float>(i % 4), 20 + 5 * i,
                                         static_cast<float>(i % 2 ? 40 : -40), 1, -1);
            });
        m_bench.world().Step();
        // Rings whose lightning has a strike box, summed over the measured frames.
        for (tslCChara* ring : m_rings)
            m_striking += ring && m_bench.world().IsActive(ring) && ring->GetBox(nullptr, TSL_BOX_ATTACK, 0) != 0;
        ++m_steps;
    }

    BenchEnemyWorld m_bench;
    tslCSetsu* m_setsu = nullptr;
    std::array<tslCChara*, kExtraWalls> m_walls{};
    std::array<tslCChara*, kRings> m_rings{};
    std::array<tslCChara*, kBlocks> m_blocks{};
    std::array<tslCChara*, kBlades> m_blades{};
    int64_t m_striking = 0;
    int64_t m_steps = 0;
};

// What the last frame held, to tell that the work measured was the work meant.
void count_scene(benchmark::State& a_state, SetsuScene& a_scene)
{
    TestWorld& world = a_scene.m_bench.world();
    int raised = 0;
    for (tslCChara* chara : world.m_manager.m_active)
        if (auto* wall = dynamic_cast<CMiniWall*>(chara))
            raised += wall->GetParam(tslMiniWall_ParamShielding) != 0.0f ? 1 : 0;
    a_state.counters["walls"] = count_live<CMiniWall>(world);
    a_state.counters["walls_up"] = raised;
    a_state.counters["rings"] = count_live<CLightningRingChara>(world);
    a_state.counters["striking"] = static_cast<double>(a_scene.m_striking) / static_cast<double>(a_scene.m_steps);
    a_state.counters["falling"] = count_live<CIzuminusFallingBlockShot>(world);
    a_state.counters["orbitals"] = count_live<CIzuminusOrbitalBlockShot>(world);
    a_state.counters["blades"] = count_live<CScissors_>(world);
    a_state.counters["characters"] = static_cast<double>(world.m_manager.m_active.size());
}

void BM_SetsuStep(benchmark::State& a_state)
{
    SetsuScene scene;
    for (int i = 0; i < kWarmUp; ++i)
        scene.Step();
    scene.m_striking = scene.m_steps = 0;
    for (auto _ : a_state)
        scene.Step();
    count_scene(a_state, scene);
}

Clock::duration g_draw{}; // the measured frames' drawing

void BM_SetsuFrame(benchmark::State& a_state)
{
    SetsuScene scene;
    for (int i = 0; i < kWarmUp; ++i) {
        scene.Step();
        BenchEnemyWorld::Draw();
    }
    scene.m_striking = scene.m_steps = 0;
    g_cells = {};
    g_draw = {};
    for (auto _ : a_state) {
        scene.Step();
        g_timing = true;
        const Clock::time_point start = Clock::now();
        BenchEnemyWorld::Draw();
        g_draw += Clock::now() - start;
        g_timing = false;
    }
    count_scene(a_state, scene);
}

BENCHMARK(BM_SetsuStep)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_SetsuFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

} // namespace

int main(int argc, char** argv)
{
    const std::string what = "Setsu with five orbital shots, seven mini walls, " + std::to_string(kRings)
                             + " lightning rings, " + std::to_string(kBlocks) + " falling block shots and "
                             + std::to_string(kBlades) + " blades";
    const int result
        = tsl_bench::run_with_frame_shares(&argc, argv,
                                           {{"BM_SetsuStep", what + ", stepped", " (goal <= 0.02)"},
                                            {"BM_SetsuFrame", what + ", stepped and drawn", " (goal <= 0.40)"}});
    if (g_draw.count() > 0)
        std::printf("The cube cells' share of that frame's drawing: %.4f\n",
                    std::chrono::duration<double>(g_cells).count() / std::chrono::duration<double>(g_draw).count());
    return result;
}
