// One HUD frame, Step and Draw, with the radar over a map of 2,000 lines, 200 enemy dots and 10
// off-screen rings, on the software device. Prints the frame's time as a share of the 16.7 ms
// frame; the goal is at most 0.1.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "game/hud/gauge_test_support.h"
#include "game/stage/camera.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

// 1,000 steps of ground and 1,000 short walls.
std::vector<QMapLine> make_lines()
{
    std::vector<QMapLine> lines;
    for (int32_t i = 0; i < 1000; ++i)
        lines.push_back({32 * i - 16000, 600 + (i % 7) * 8, 32 * (i + 1) - 16000, 600 + ((i + 1) % 7) * 8});
    for (int32_t i = 0; i < 1000; ++i)
        lines.push_back({32 * i - 16000, 560, 32 * i - 16000, 590});
    return lines;
}

// A camera standing still over the player: the enemy dots in its view, the ring enemies below it.
class StillCamera : public tslCCamera {
public:
    void Update() override {}
};

void BM_HudFrame(benchmark::State& a_state)
{
    gfx_test::quiet_message_boxes();
    plat::GpuRef<plat::Gpu> gpu;
    bench_open_video(gpu);
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl_bench_hud_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    datakit::write_data_tree(dir, hud_test::gauge_tree_files(hud_test::gauge_lua()), datakit::test_name_key());
    qfs_clear_paths();
    qfs_add_path(dir.c_str());
    tslSettings_Load();
    tslParams_Stage.timelimit_sec = 300;
    {
        TestWorld world(make_lines());
        auto* player = new tslCStillPlayer;
        player->m_type = 1;
        player->m_pos = {320, 590};
        player->m_powerUpIcon = 3;
        g_player = world.Join(player);
        StillCamera camera;
        camera.position = player->m_pos;
        tslCameraHolder cameras;
        cameras.current = cameras.playerCamera = &camera;
        g_cameraHolder = &cameras;
        // 200 dots on screen (x 0 .. 597), and 10 enemies off screen, which the radar rings.
        for (int i = 0; i < 200; ++i)
            world.Join(new hud_test::RadarEnemy(static_cast<float>(i * 3), 580.0f, TSL_CHARA_RADAR_DOT));
        for (int i = 0; i < 10; ++i)
            world.Join(new hud_test::RadarEnemy(static_cast<float>(i * 50), 1200.0f, TSL_CHARA_RADAR_DOT));
        tslCGauge* gauge = tslGauge_Create();
        tslGauge_RegisterRadarChara(player);
        tslGauge_Show();
        tslDraw_SetScreenTransform();
        for (auto _ : a_state) {
            gauge->Step();
            gauge->Draw();
        }
        tslGauge_Release();
        qref_release(gauge);
        g_cameraHolder = nullptr;
        g_player = nullptr;
    }
    tslEdgeRes_Clear();
    tslSettings_Release();
    tslData_ClearLuabinCache();
    qfs_clear_paths();
    std::filesystem::remove_all(dir);
    qref_release(g_qvideo);
    qvideo_matrix_init(nullptr);
}

BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_HudFrame", "HUD Step and Draw, radar over 2,000 lines, 200 dots, 10 rings", " (goal <= 0.1)"}});
}
