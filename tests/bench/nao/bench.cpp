// Nao over 600 frames of scripted input: runs with the arm raised and lowered, taps of the shot
// button, running jumps with shots in the air, a charged shot held for 80 frames, on a flat map,
// each frame stepped as the stage steps her (input record, action logic, weapon step, movement)
// and drawn on the software device, with every power-up effect on: the attack boost, the
// invincibility blink, the active power-up countdown, the stand glow and both barriers. The shots
// and effects she makes are queued and dropped each round. A second run has the formatter cut-in
// running on top the whole time (started again whenever it ends): its layers, band and attack
// stepped and drawn each frame after her. Prints one frame's time of each as a share of the
// 16.7 ms frame; the goal is at most 0.05.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gfx/video.h"
#include "game/core/core_test_support.h"
#include "game/core/params.h"
#include "game/player/action_codes.h"
#include "game/player/formatter_cutin.h"
#include "game/player/nao.h"
#include "game/player/player_test_support.h"
#include "game/player/shot.h"
#include "game/stage/camera.h"
#include "game/stage/holds.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kFrames = 600;

constexpr const char* kMuzzles = R"(
st = { 44, -92, 0 }
up = { 10, -150, -90 }
sl = { 46, -34, 0 }
cr0 = { 44, -56, 0 }
cr1 = { 40, -36, 30 }
rn0 = { 36, -118, -45 }
rn1 = { 46, -90, 0 }
rn2 = { 40, -62, 45 }
js0 = { 34, -120, -45 }
js1 = { 44, -92, 0 }
js2 = { 36, -64, 45 }
js3 = { 6, -20, 90 }
)";

constexpr const char* kSettings = R"(
PlayerDamageRect_Stand = {-20, -140, 20, 0}
PlayerDamageRect_Jump = {-20, -120, 20, -10}
PlayerDamageRect_Crouch = {-20, -80, 20, 0}
NaoNoShotTime = 3
NaoLightingPowderStandPos = { 24, -40 }
NaoLightingPowderLookingUpPos = { 8, -64 }
NaoLightingPowderCrouchPos = { 24, -20 }
)";

struct KeySpan {
    int frames;
    int x, y;
    bool a, b;
};

// One 150-frame round: run shooting level and up, a running jump shooting, stand and charge.
constexpr KeySpan kRound[] = {
    {10, 1, 0, false, false},  {2, 1, 0, true, false},  {18, 1, 0, false, false}, {2, 1, -1, true, false},
    {10, 1, -1, false, false}, {3, 1, 0, false, true},  {2, 1, 0, true, false},   {15, 1, 0, false, false},
    {8, 0, 0, false, false},   {80, 0, 0, true, false},
};

std::vector<QKeyState> make_script()
{
    std::vector<QKeyState> raw;
    while (static_cast<int>(raw.size()) < kFrames)
        for (const KeySpan& span : kRound)
            for (int i = 0; i < span.frames; ++i) {
                QKeyState k{};
                k.x = static_cast<int16_t>(span.x);
                k.y = static_cast<int16_t>(span.y);
                k.counter[0] = span.a ? 1 : 0;
                k.counter[1] = span.b ? 1 : 0;
                raw.push_back(k);
            }
    raw.resize(kFrames);
    return raw;
}

// Every power-up effect on.
void power_up(tslCNao* a_nao)
{
    a_nao->m_attackBoost = true;
    a_nao->m_invincibleTimer = -1;
    a_nao->m_blink = 1;
    a_nao->m_standRecovery = 1;
    a_nao->m_powerUpState = 3;
    a_nao->m_powerUpDuration = 100000;
    a_nao->m_powerUpTimer = 100000;
    a_nao->GiveRepulsionBarrier();
}

// The sample's cut-in table: the band's corners and timing, its ball and background.
std::string sample_cutin_table()
{
    std::ifstream in(TSL_SAMPLE_CUTIN, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Nao's 600 frames, each round from the same start; with a_cutin the formatter cut-in runs
// through every frame.
void run_nao(benchmark::State& a_state, bool a_cutin)
{
    gfx_test::quiet_message_boxes();
    plat::GpuRef<plat::Gpu> gpu;
    bench_open_video(gpu);
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl_bench_nao_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<datakit::DataTreeFile> files = player_test::kit_files();
    files.push_back(core_test::loose("muzpos.luabin", kMuzzles));
    files.push_back(core_test::loose("settings.luabin", kSettings));
    files.push_back(core_test::loose("shot.luabin", "StdShotMana = 2\nMaxTime = 40\nStdShotSpeed = 12\n"));
    files.push_back(core_test::loose("cutin.luabin", sample_cutin_table()));
    datakit::write_data_tree(dir, files, datakit::test_name_key());
    qfs_clear_paths();
    qfs_add_path(dir.c_str());
    tslSettings_Load();
    tslShot_LoadTable();
    tslParams_LoadCutin();
    tslMotionAni_Nao.m_prefix = "nao_s";
    const std::vector<QKeyState> script = make_script();
    {
        TestWorld world({{-100, 600, 64000, 600}});
        auto* nao = static_cast<tslCNao*>(tslNao_Create());
        g_player = nao;
        for (auto _ : a_state) {
            nao->m_pos = {100.0f, 600.0f};
            nao->m_vel = {0.0f, 0.0f};
            nao->m_acc = {0.0f, 0.0f};
            nao->m_mana->maximum = 1000;
            nao->m_mana->amount = 1000;
            nao->SetDirection(1);
            nao->SetAction(ACT_STAND);
            power_up(nao);
            QKeyState keys{};
            g_inputRecords[0] = tslInputRecord{};
            for (const QKeyState& raw : script) {
                keys = qin_keystate_advance(keys, raw);
                g_inputRecords[0].key = keys;
                tslInputRecord_Record(&g_inputRecords[0], nao->m_facing);
                tslStage_StepChara(nao, 1);
                world.m_stage.SetCamera(nao->m_pos.x, nao->m_pos.y - 160.0f);
                const QVec2 screen = tslCamera_WorldToScreen(nao, tslCamera_Current());
                g_qvideo->clear(0xFF203040);
                g_world_stack->push();
                qvideo_translate(screen.x, screen.y, 0.0f);
                nao->Draw();
                qvideo_pop_world();
                if (a_cutin) {
                    if (!tslFormatterCutin_IsRunning())
                        tslFormatterCutin_Start();
                    tslFormatterCutin_Step();
                    tslFormatterCutin_Draw();
                }
            }
            tslFormatterCutin_Delete();
            g_holds = tslStageHolds{};
            world.m_manager.Clear();
            benchmark::DoNotOptimize(nao->m_pos);
        }
        a_state.counters["x_end"] = nao->m_pos.x;
        g_player = nullptr;
        nao->release();
    }
    tslShot_ReleaseTable();
    tslParams_Cutin = tslParamsCutin{};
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

void BM_NaoFrames(benchmark::State& a_state)
{
    run_nao(a_state, false);
}

void BM_NaoFramesCutin(benchmark::State& a_state)
{
    run_nao(a_state, true);
}

BENCHMARK(BM_NaoFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaoFramesCutin)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_NaoFrames", "Nao shooting with every power-up effect on, stepped and drawn over 600 scripted frames",
          " per frame (goal <= 0.05)", 1e3 * kFrames}, // milliseconds for the run
         {"BM_NaoFramesCutin",
          "Nao shooting with every power-up effect on and the formatter cut-in running, stepped and drawn over 600 "
          "scripted frames",
          " per frame (goal <= 0.05)", 1e3 * kFrames}});
}
