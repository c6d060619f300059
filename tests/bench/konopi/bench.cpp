// One stage frame of Konopi: a stream of 100 rows of ten crossing the view from its right edge
// (renewed every 240 frames, before its rows have left), 50 single Konopi flying their sines
// across the view and 20 Karikinos hopping about it (each renewed as it goes), stepped by the
// world step and drawn by the stage's layer drawing on the software device, with the player in
// the middle of the view. Prints the frame's time as a share of the 16.7 ms frame; the goal is at
// most 0.05.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "game/core/game_flags.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/karikinos.h"
#include "game/enemy/types/konopi.h"
#include "game/enemy/types/konopi_wave.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_enemy_world.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kRows = 100;
constexpr int kKonopi = 50;
constexpr int kKarikinos = 20;
constexpr int kStreamFrames = 240;

// The i-th single Konopi: spread over the view's height, entering from one side or the other.
tslCChara* make_konopi(int a_i)
{
    const bool rightward = a_i % 2 == 0;
    const float x = rightward ? -40.0f - static_cast<float>(a_i * 7) : 680.0f + static_cast<float>(a_i * 7);
    const float y = 40.0f + static_cast<float>((a_i * 37) % 400);
    CKonopi* konopi = CKonopi_Create(x, y, static_cast<float>(a_i % 10) / 10.0f, 3.0f, 24.0f);
    konopi->SetDirection(rightward ? 1 : -1);
    return konopi;
}

// The i-th Karikinos: entering from the left or the right edge of the view at one of five heights,
// of both colours and every action type.
tslCChara* make_karikinos(int a_i)
{
    const float x = a_i % 2 == 0 ? -80.0f : 720.0f;
    const float y = 60.0f + 70.0f * static_cast<float>(a_i % 5);
    auto* karikinos = new CKarikinos(x, y, (a_i % 2) | ((a_i % 5) << 4));
    karikinos->SetDirection(a_i % 2 == 0 ? 1 : -1);
    return karikinos;
}

void BM_KonopiFrame(benchmark::State& a_state)
{
    {
        BenchEnemyWorld bench;
        TestWorld& world = bench.world();
        world.m_stage.m_camera.limits = {-100000, -100000, 100000, 100000};
        tslGameFlags[30] = 0;
        tslCChara* stream = nullptr;
        int stream_age = 0;
        std::vector<tslCChara*> konopi(kKonopi, nullptr);
        std::vector<tslCChara*> karikinos(kKarikinos, nullptr);
        auto frame = [&] {
            if (!stream || stream_age >= kStreamFrames || !world.IsActive(stream)) {
                if (stream) {
                    stream->Kill();
                    stream->release();
                }
                stream = CKonopiWave_Create(0.0f, 240.0f, 0, kRows);
                stream->addref();
                world.Join(stream);
                stream_age = 0;
            }
            ++stream_age;
            for (int i = 0; i < kKonopi; ++i) {
                tslCChara*& one = konopi[static_cast<size_t>(i)];
                if (one && world.IsActive(one))
                    continue;
                qref_release(one);
                one = make_konopi(i);
                one->addref();
                world.Join(one);
            }
            for (int i = 0; i < kKarikinos; ++i) {
                tslCChara*& one = karikinos[static_cast<size_t>(i)];
                if (one && world.IsActive(one))
                    continue;
                qref_release(one);
                one = make_karikinos(i);
                one->addref();
                world.Join(one);
            }
            world.Step();
            BenchEnemyWorld::Draw();
        };
        for (int i = 0; i < 60; ++i)
            frame();
        for (auto _ : a_state)
            frame();
        // What the last frame held, to tell that the work measured was the work meant.
        int32_t members = 0;
        int32_t singles = 0;
        int32_t flyers = 0;
        for (tslCChara* chara : world.m_manager.m_active) {
            if (auto* wave = dynamic_cast<CKonopiWave*>(chara))
                members += wave->m_activeCount;
            else if (dynamic_cast<CKonopi*>(chara))
                ++singles;
            else if (dynamic_cast<CKarikinos*>(chara))
                ++flyers;
        }
        a_state.counters["stream"] = members;
        a_state.counters["konopi"] = singles;
        a_state.counters["karikinos"] = flyers;
        qref_release(stream);
        for (tslCChara* one : konopi)
            qref_release(one);
        for (tslCChara* one : karikinos)
            qref_release(one);
    }
}

BENCHMARK(BM_KonopiFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_KonopiFrame",
          "a Konopi stream of " + std::to_string(kRows * 10) + " Konopi, " + std::to_string(kKonopi)
              + " single Konopi and " + std::to_string(kKarikinos) + " Karikinos, stepped and drawn",
          " (goal <= 0.05)"}});
}
