// 300 characters run MoveDefault for one tick over a map of 2,000 lines: walking and falling
// with gravity over uneven ground, into walls and under ceilings. Prints the tick's time as a
// share of the 16.7 ms frame; the goal is at most 0.02.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "game/core/chara.h"
#include "game/core/chara_test_support.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kCharas = 300;

class BenchChara : public tslCChara {
public:
    BenchChara() { m_flags = TSL_CHARA_LANDS | TSL_CHARA_TERRAIN; }
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
    {
        // One body box, 16 wide and 32 high with its bottom edge at the position; a null a_rect
        // asks only whether the box exists.
        if (a_kind != TSL_BOX_BODY || a_index != 0)
            return 0;
        if (a_rect)
            *a_rect = {-8, -32, 8, 0};
        return 1;
    }
    void OnLanding() override { m_vel.y = 0.0f; }
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override { ResolveTerrainCollision(-4.0f); }
};

// Height of the ground at the left end of piece a_i, from 576 to 624 in steps of 8. Piece 1 gives
// 37 % 7 = 2, so 600 - 8 = 592.
int32_t ground_at(int32_t a_i)
{
    return 600 + ((a_i * 37) % 7 - 3) * 8;
}

// 1,000 pieces of uneven ground 32 wide, 500 short walls standing on it and 500 ceilings.
std::vector<QMapLine> make_lines()
{
    std::vector<QMapLine> lines;
    // Each piece ends at the height where the next begins, so the ground has no gaps up to x =
    // 32000, the stage's right edge.
    for (int32_t i = 0; i < 1000; ++i)
        lines.push_back({32 * i, ground_at(i), 32 * (i + 1), ground_at(i + 1)});
    for (int32_t i = 0; i < 500; ++i) {
        // The middle of piece 2i + 1; the wall's foot takes the height of that piece's left end.
        // For i = 0, x = 48 and the wall runs from 592 up to 568.
        const int32_t x = 64 * i + 48;
        lines.push_back({x, ground_at(x / 32), x, ground_at(x / 32) - 24});
    }
    // Ceilings are 40 wide and run right to left, against the ground's direction, 36 above its
    // highest point.
    for (int32_t i = 0; i < 500; ++i)
        lines.push_back({64 * i + 60, 540, 64 * i + 20, 540});
    return lines;
}

void BM_MoveDefaultTick(benchmark::State& a_state)
{
    TestStage stage(make_lines(), {0, 0, 32000, 1024});
    std::vector<BenchChara*> charas;
    for (int i = 0; i < kCharas; ++i)
        charas.push_back(new BenchChara);
    // Puts each character back to its starting state, so every iteration measures the same tick;
    // this small cost is timed too.
    auto place = [&] {
        for (int i = 0; i < kCharas; ++i) {
            BenchChara* c = charas[i];
            const float x = 40.0f + 100.0f * static_cast<float>(i);
            // Every third character starts 20 above the ground height, the others 1. Character 0
            // is at x = 40, over piece 1, so y = 592 - 20 = 572.
            c->m_pos = {x, static_cast<float>(ground_at(static_cast<int32_t>(x) / 32)) - (i % 3 == 0 ? 20.0f : 1.0f)};
            // Neighbours walk opposite ways, and every fifth moves upwards, since y grows
            // downwards.
            c->m_vel = {(i % 2) ? 3.0f : -3.0f, (i % 5 == 0) ? -9.0f : 1.0f};
            c->m_acc = {0.0f, 0.5f};
        }
    };
    for (auto _ : a_state) {
        place();
        for (BenchChara* c : charas)
            c->MoveDefault();
        benchmark::DoNotOptimize(charas.front()->m_pos);
    }
    for (BenchChara* c : charas)
        c->release();
}

BENCHMARK(BM_MoveDefaultTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tsl_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double seconds = reporter.time("BM_MoveDefaultTick") / 1e6; // microseconds
    // Nothing is printed without a measured time. A tick of 334 microseconds would print 0.0200,
    // just at the goal.
    if (seconds > 0.0)
        std::printf("%d characters MoveDefault, one tick over 2,000 lines: %.4f of a 16.7 ms frame (goal <= 0.02)\n",
                    kCharas, seconds / 0.0167);
    benchmark::Shutdown();
    return 0;
}
