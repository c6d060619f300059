// The player over 600 frames of scripted input: runs, running jumps with the button held, slides
// and stops, over a map of 2,000 lines (uneven ground and a ceiling above it), each frame stepped
// as the stage steps it (input record, action logic, motion animation, movement against the map)
// and drawn on the software device with the camera following. Prints one frame's time as a share
// of the 16.7 ms frame; the goal is at most 0.02.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/gfx/video.h"
#include "game/player/action_codes.h"
#include "game/player/basic_player.h"
#include "game/player/player_test_support.h"
#include "game/stage/camera.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kFrames = 600;

int32_t ground_at(int32_t a_i)
{
    return 600 + ((a_i * 37) % 5 - 2) * 3;
}

// 1,000 pieces of gently uneven ground 32 wide and, 420 above it, 1,000 pieces of ceiling.
std::vector<QMapLine> make_lines()
{
    std::vector<QMapLine> lines;
    for (int32_t i = 0; i < 1000; ++i)
        lines.push_back({32 * i, ground_at(i), 32 * (i + 1), ground_at(i + 1)});
    for (int32_t i = 0; i < 1000; ++i)
        lines.push_back({32 * (i + 1), 180, 32 * i, 180});
    return lines;
}

struct KeySpan {
    int frames;
    int x, y;
    bool b;
};

// One 100-frame round: run, a running jump with the button held, run on, a slide, stand still.
constexpr KeySpan kRound[] = {
    {40, 1, 0, false}, {16, 1, 0, true}, {15, 1, 0, false}, {1, 0, 1, true}, {13, 0, 1, false}, {15, 0, 0, false},
};

// The pad of every frame of the script.
std::vector<QKeyState> make_script()
{
    std::vector<QKeyState> raw;
    while (static_cast<int>(raw.size()) < kFrames)
        for (const KeySpan& span : kRound)
            for (int i = 0; i < span.frames; ++i) {
                QKeyState k{};
                k.x = static_cast<int16_t>(span.x);
                k.y = static_cast<int16_t>(span.y);
                k.counter[1] = span.b ? 1 : 0;
                raw.push_back(k);
            }
    raw.resize(kFrames);
    return raw;
}

void BM_PlayerFrames(benchmark::State& a_state)
{
    gfx_test::quiet_message_boxes();
    plat::GpuRef<plat::Gpu> gpu;
    bench_open_video(gpu);
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl_bench_player_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    datakit::write_data_tree(dir, player_test::kit_files(), datakit::test_name_key());
    qfs_clear_paths();
    qfs_add_path(dir.c_str());
    tslSettings_Load();
    tslMotionAni_Nao.m_prefix = "nao_s";
    const std::vector<QKeyState> script = make_script();
    {
        TestStage stage(make_lines(), {0, 0, 32000, 1024});
        auto* player = new tslCBasicPlayer(0);
        g_player = player;
        for (auto _ : a_state) {
            player->m_pos = {100.0f, static_cast<float>(ground_at(3))};
            player->m_vel = {0.0f, 0.0f};
            player->m_acc = {0.0f, 0.0f};
            player->SetDirection(1);
            player->SetAction(ACT_STAND);
            QKeyState keys{};
            g_inputRecords[0] = tslInputRecord{};
            for (const QKeyState& raw : script) {
                keys = qin_keystate_advance(keys, raw);
                g_inputRecords[0].key = keys;
                tslInputRecord_Record(&g_inputRecords[0], player->m_facing);
                tslStage_StepChara(player, 1);
                stage.SetCamera(player->m_pos.x, player->m_pos.y - 160.0f);
                const QVec2 screen = tslCamera_WorldToScreen(player, tslCamera_Current());
                g_qvideo->clear(0xFF203040);
                g_world_stack->push();
                qvideo_translate(screen.x, screen.y, 0.0f);
                player->Draw();
                qvideo_pop_world();
            }
            benchmark::DoNotOptimize(player->m_pos);
        }
        a_state.counters["x_end"] = player->m_pos.x;
        g_player = nullptr;
        player->release();
    }
    tslMotionAni_ClearBoth();
    tslMotionAni_Nao.m_prefix.clear();
    tslEdgeRes_Clear();
    g_inputRecords[0] = tslInputRecord{};
    tslSettings_Release();
    tslData_ClearLuabinCache();
    tslData_ClearXmlCache();
    qfs_clear_paths();
    std::filesystem::remove_all(dir);
    qref_release(g_qvideo);
    qvideo_matrix_init(nullptr);
}

BENCHMARK(BM_PlayerFrames)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_PlayerFrames", "player stepped and drawn, 600 scripted frames over 2,000 lines",
          " per frame (goal <= 0.02)", 1e3 * kFrames}}); // milliseconds for the run
}
