// The blur of a 640 x 480 frame with 2 passes (the pause screen's backdrop) on the software
// device, printed as a ratio to one memcpy of the frame (goal: at most 12).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/bench/bench_video.h"
#include "engine/gfx/blur.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"

namespace {

// Holds the picture to blur and the target it is blurred into. Neither QTex::create nor the
// target's constructor is handed a device, so the constructor opens the video before making them.
struct Frame {
    plat::GpuRef<plat::Gpu> gpu;
    QTex* src = nullptr;
    QTexRenderTarget* dst = nullptr;

    Frame()
    {
        bench_open_video(gpu);
        src = QTex::create(-1, 640, 480);
        int32_t pitch = 0;
        auto* bits = static_cast<uint8_t*>(src->lock(QIMG_LOCK_WRITE, &pitch));
        for (uint32_t y = 0; y < 480; ++y) {
            // The pitch counts bytes, so the row offset is added to the byte pointer before the
            // cast to pixels.
            auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * pitch);
            // Opaque pixels that vary in both directions: x = 100, y = 50 gives red 700 & 0xFF =
            // 188, green 150 and blue 100 ^ 50 = 86, so 0xFFBC9656.
            for (uint32_t x = 0; x < 640; ++x)
                row[x] = 0xFF000000u | (x * 7 & 0xFF) << 16 | (y * 3 & 0xFF) << 8 | ((x ^ y) & 0xFF);
        }
        src->unlock();
        dst = new QTexRenderTarget(640, 480);
    }
};

Frame& frame()
{
    // Built on the first call and shared afterwards; callers fetch it ahead of their timed loop,
    // which keeps the setup out of the measurement.
    static Frame f;
    return f;
}

void BM_Memcpy(benchmark::State& st)
{
    std::vector<uint32_t> a(640 * 480, 1), b(640 * 480);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        // Without these two barriers the compiler could drop a copy whose result is never read.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

void BM_Blur2Passes(benchmark::State& st)
{
    Frame& f = frame();
    for (auto _ : st)
        qimg_draw_blurred(f.dst, f.src, 2);
}
BENCHMARK(BM_Blur2Passes);

// The part of the blur spent making and releasing its two temporary targets.
void BM_BlurTargets(benchmark::State& st)
{
    // Called only to have the device open, since a filter may run this benchmark alone.
    frame();
    for (auto _ : st) {
        qblur_create_targets(640, 480);
        qblur_release_targets();
    }
}
BENCHMARK(BM_BlurTargets);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& a_runs) override
    {
        // Repeated runs share a name, so the last one reported wins. The benchmarks keep the same
        // default time unit, which lets their times be divided directly.
        for (const Run& r : a_runs)
            m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(a_runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A memcpy that was filtered out reads as 0 here and ends the report below, before any
        // division.
        const double base = m_times["BM_Memcpy"];
        const auto blur = m_times.find("BM_Blur2Passes");
        if (base <= 0 || blur == m_times.end())
            return;
        std::printf("\n640x480 blur, 2 passes: %.2f x a memcpy of the frame (goal: at most 12)\n", blur->second / base);
        const auto targets = m_times.find("BM_BlurTargets");
        if (targets != m_times.end())
            std::printf("  of which making and releasing the two targets: %.2f x\n", targets->second / base);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
