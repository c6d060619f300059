// One tick of 100 straight shots, a volley of 34 homing lasers and one laser on a software
// device: 20 straight shots of each of the five kinds fly across the view over a floor of 2,000
// lines (the uncharged ones meet it, the charged ones leave ground clouds); the homing lasers
// leave a muzzle at the fully charged volley's angles and curve to four enemies on screen; the
// laser beam sweeps up and down from the muzzle to the floor. Everything is stepped by the world
// step and drawn by the stage's layer drawing, and renewed as it dies, so every tick holds all of
// it. Prints the tick's time as a share of the 16.7 ms frame; the goal is at most 0.15.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "engine/script/lua_test_support.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/screen_draw.h"
#include "game/hud/effects_art_support.h"
#include "game/player/homing.h"
#include "game/player/shot.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kShots = 100;
constexpr int kHomingLasers = 34;
// The homing gun's muzzle and the laser's.
constexpr float kMuzzleX = 120.0f;
constexpr float kMuzzleY = 300.0f;

// A floor of 1,000 steps 32 wide with 1,000 short posts on it over 32,000 pixels.
std::vector<QMapLine> make_lines()
{
    std::vector<QMapLine> lines;
    for (int32_t i = 0; i < 1000; ++i) {
        const int32_t y = 400 + (i * 37 % 7 - 3) * 4;
        lines.push_back({32 * i, y, 32 * (i + 1), y});
        lines.push_back({32 * i + 16, y, 32 * i + 16, y - 12});
    }
    return lines;
}

const char* const kTable = "MaxTime = 90\n"
                           "StdShotSpeed = 8.0\nStdShotImageScaling = 1.0\nStdShotAttack = 6\n"
                           "ChargeShotSpeed = 6.0\nChargeShotImageScaling = 2.0\n"
                           "ChargeShotAttackMin = 10\nChargeShotAttackMax = 30\n"
                           "WideShotSpeed = 6.0\nWideShotImageScaling = 1.5\nWideShotAttack = 5\n"
                           "WideChageShotSpeed = 6.0\nWideChargeShotImageScaling = 1.5\n"
                           "WideChageShotAttackMin = 8\nWideChageShotAttackMax = 24\n"
                           "RapidShotSpeed = 10.0\nRapidShotImageScaling = 0.8\nRapidShotAttack = 3\n"
                           "DisapperNumSparks = 3\n"
                           "HomingLaserAttack = 8\nHomingLaserTimeOut = 90\nHomingLaserSpeed = 6.0\n"
                           "HomingLaserMaxVertices = 24\nHomingLaserLineWidth = 12\nHomingLaserGrav = 0.0\n"
                           "HomingLaserFadeoutTime = 15\n"
                           "LaserAttack = 2\nLaserColorMain = 0xFF80E0FF\nLaserColorZanz = 0xFF2040FF\n";

tslCShot* make_shot(int a_i)
{
    const float x = 40.0f + 5.6f * static_cast<float>(a_i);
    const float y = 120.0f + 2.0f * static_cast<float>(a_i);
    const int32_t facing = a_i % 2 ? 1 : -1;
    const float degrees = static_cast<float>(a_i % 7) * 10.0f;
    switch (a_i % 5) {
    case 0: return tslShot_CreateNormalAt(nullptr, x, y, facing, degrees);
    case 1: return new CNormalChargeShot(nullptr, x, y, facing, degrees, 0.5f);
    case 2: return new CWideShot(nullptr, x, y, facing, degrees);
    case 3: return new CWideChageShot(nullptr, x, y, facing, degrees, 1.0f);
    default: return new CRapidShot(nullptr, x, y, facing, degrees);
    }
}

// The i-th homing laser of a full volley: angle offsets -160 to 170 in steps of 10, each after
// one of the targets in turn.
tslCChara* make_homing_laser(int a_i, const std::vector<tslCChara*>& a_targets)
{
    const float angle = -160.0f + 10.0f * static_cast<float>(a_i);
    tslCChara* target = a_targets[static_cast<size_t>(a_i) % a_targets.size()];
    return CHomingLaser_CreateAt(nullptr, kMuzzleX, kMuzzleY, 1, angle, target, 1.0f);
}

// Renews the character in the slot when it has left the world; the world holds the other reference.
template <class Make>
void renew(TestWorld& a_world, tslCChara*& a_slot, Make a_make)
{
    if (a_slot && a_world.IsActive(a_slot))
        return;
    qref_release(a_slot);
    a_slot = a_make();
    a_slot->addref();
    a_world.Join(a_slot);
}

void BM_ShotsTick(benchmark::State& a_state)
{
    plat::GpuRef<plat::Gpu> gpu;
    bench_open_video(gpu);
    tslDraw_SetScreenTransform();

    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl_bench_shots_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::vector<datakit::DataTreeFile> files = effects_test::effect_files();
    for (int32_t id : {3, 16, 24})
        files.push_back({effects_test::shared_file(id), effects_test::glow_anim({0xFFFFFF, 0x80C0FF}, 24), false});
    datakit::write_data_tree(dir, files, datakit::test_name_key());
    qfs_clear_paths();
    qfs_add_path(dir.c_str());
    g_shotTable = QLua::create(lua_test::open_text(kTable, "shot.lua"), "shot.lua");
    QRandom rand{};
    qrand_init(&rand, 7);
    g_stageRand = &rand;

    {
        TestWorld world(make_lines());
        // Four enemies on screen the homing lasers curve to; they stand still and take no hits.
        std::vector<tslCChara*> targets;
        for (int i = 0; i < 4; ++i) {
            auto* enemy = world.Join(new BoxChara(2, 9, 0));
            enemy->m_pos = {360.0f + 70.0f * static_cast<float>(i), 120.0f + 50.0f * static_cast<float>(i)};
            targets.push_back(enemy);
        }
        std::vector<tslCChara*> slots(kShots + kHomingLasers + 1, nullptr);
        int32_t tick = 0;
        for (auto _ : a_state) {
            for (int i = 0; i < kShots; ++i)
                renew(world, slots[static_cast<size_t>(i)], [i] { return make_shot(i); });
            for (int i = 0; i < kHomingLasers; ++i)
                renew(world, slots[static_cast<size_t>(kShots + i)],
                      [i, &targets] { return make_homing_laser(i, targets); });
            tslCChara*& laser = slots.back();
            renew(world, laser, [] { return CLaser_CreateAt(nullptr, 1, kMuzzleX, kMuzzleY, 0.0f); });
            // The gun turns the beam between 0 and 60 degrees down, as a muzzle aimed about does.
            const float degrees = static_cast<float>(tick % 120 < 60 ? tick % 60 : 60 - tick % 60);
            laser->SetParam(tslLaser_ParamAngle, degrees * 3.14159f / 180.0f);
            ++tick;
            world.Step();
            g_qvideo->clear(0xFF000000);
            qvideo_open_scene(g_qvideo);
            tslStage_DrawLayers(0, 30);
            qvideo_close_scene(g_qvideo);
        }
        for (tslCChara* c : slots)
            qref_release(c);
    }
    g_stageRand = nullptr;
    qref_release(g_shotTable);
    tslEdgeRes_Clear();
    qfs_clear_paths();
    std::filesystem::remove_all(dir);
    qref_release(g_qvideo);
    g_qvideo = nullptr;
    qvideo_matrix_init(nullptr);
}

BENCHMARK(BM_ShotsTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_ShotsTick",
          std::to_string(kShots) + " straight shots, " + std::to_string(kHomingLasers)
              + " homing lasers and one laser stepped and drawn, one tick over 2,000 lines",
          " (goal <= 0.15)"}});
}
