// One tick of 100 straight shots on a software device: 20 of each of the five kinds, flying
// across the view over a floor of 2,000 lines (the uncharged ones meet it), stepped by the world
// step and drawn by the stage's layer drawing; the charged ones leave ground clouds. Shots are
// renewed as they die, so every tick holds all 100. Prints the tick's time as a share of the
// 16.7 ms frame; the goal is at most 0.15.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "engine/script/lua_test_support.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/screen_draw.h"
#include "game/hud/effects_art_support.h"
#include "game/player/shot.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kShots = 100;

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
                           "DisapperNumSparks = 3\n";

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

void BM_ShotsTick(benchmark::State& a_state)
{
    plat::GpuRef<plat::Gpu> gpu;
    bench_open_video(gpu);
    tslDraw_SetScreenTransform();

    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl_bench_shots_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::vector<datakit::DataTreeFile> files = effects_test::effect_files();
    for (int32_t id : {3, 24})
        files.push_back({effects_test::shared_file(id), effects_test::glow_anim({0xFFFFFF, 0x80C0FF}, 24), false});
    datakit::write_data_tree(dir, files, datakit::test_name_key());
    qfs_clear_paths();
    qfs_add_path(dir.c_str());
    g_shotTable = QLua::create(lua_test::open_text(kTable, "shot.lua"), "shot.lua");

    {
        TestWorld world(make_lines());
        std::vector<tslCChara*> slots(kShots, nullptr);
        for (auto _ : a_state) {
            for (int i = 0; i < kShots; ++i) {
                tslCChara*& slot = slots[static_cast<size_t>(i)];
                if (slot && world.IsActive(slot))
                    continue;
                qref_release(slot);
                slot = make_shot(i);
                slot->addref();
                world.Join(slot);
            }
            world.Step();
            g_qvideo->clear(0xFF000000);
            qvideo_open_scene(g_qvideo);
            tslStage_DrawLayers(0, 30);
            qvideo_close_scene(g_qvideo);
        }
        for (tslCChara* c : slots)
            qref_release(c);
    }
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
    benchmark::Initialize(&argc, argv);
    tsl_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double seconds = reporter.time("BM_ShotsTick") / 1e6; // microseconds
    if (seconds > 0.0)
        std::printf("%d straight shots stepped and drawn, one tick over 2,000 lines: %.4f of a 16.7 ms frame "
                    "(goal <= 0.15)\n",
                    kShots, seconds / 0.0167);
    benchmark::Shutdown();
    return 0;
}
