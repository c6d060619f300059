// Loads a 64-page EDGE2 animation of 256 x 256 8-bit layers from memory and turns it into
// textures as the game does (document, palette, masks, textures), and compares that with
// zlib's uncompress of the same body. Prints load time / uncompress time; the goal is at most 2.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/app/log.h"
#include "engine/gfx/bounds.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"
#include "tools/datakit/anim_writer.h"

namespace {

// 64 pages of 256 x 256 one-byte pixels make 4 MiB of pixel data per load.
constexpr int kPages = 64;
constexpr int kSide = 256;

// Holds the input of both benchmarks, the packed file and its unpacked body, and sets up the
// device and the engine's globals that loading into textures needs.
struct Fixture {
    std::vector<uint8_t> file;
    std::vector<uint8_t> body;
    plat::GpuRef<plat::Gpu> gpu;

    Fixture()
    {
        qerr_flags = 0;
        qbound_base_unit = 8;
        qbound_max_cells = 32;
        // Sprite-like frames: a disc of a few shades on transparent ground, moving per page.
        datakit::EdgeRawDoc doc;
        // The fixed seed gives the same pixels, and so the same amount of work, on every run.
        std::mt19937 rng(5);
        for (int p = 0; p < kPages; ++p) {
            datakit::EdgeRawPage page;
            page.name = "p" + std::to_string(p);
            page.width = kSide;
            page.height = kSide;
            datakit::EdgeRawLayer layer;
            layer.name = "body";
            layer.pixels.resize(size_t(kSide) * kSide);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    // The disc has radius 100 and its centre moves from x = 128 to 143, starting
                    // over every 16 pages, so it stays inside the page. Within it d2 >> 11 is 0 to
                    // 4 and the noise adds 0 to 3, giving indices 1 to 8; index 0 is left to the
                    // ground.
                    const int dx = x - 128 - p % 16, dy = y - 128;
                    const int d2 = dx * dx + dy * dy;
                    layer.pixels[size_t(y) * kSide + x]
                        = d2 > 100 * 100 ? 0 : static_cast<uint8_t>(1 + (d2 >> 11) + (rng() & 3));
                }
            page.layers.push_back(layer);
            doc.pages.push_back(page);
        }
        std::array<uint32_t, 256> pal{};
        // A grey ramp: index 7 becomes 0x070707.
        for (uint32_t i = 0; i < 256; ++i)
            pal[i] = i * 0x010101u;
        doc.palettes.push_back(pal);
        body = datakit::edge2_body(doc);
        file = datakit::edge2_wrap(body);

        *gpu.put() = plat::Gpu::create(32);
        plat::PresentParameters pp = g_default_present_parameters;
        plat::Device* dev = nullptr;
        gpu->create_device(0, plat::device_type::hal, nullptr, plat::create_flag::hardware_vertex_processing, &pp,
                           &dev);
        d3ddev_set_default_renderstates(dev);
        d3ddev_set_identity_transforms(dev);
        g_qvideo = new QVideo(dev, pp);
        dev->release();
    }
};

// Built on the first call, before a timed loop starts, and kept for later calls, so the set-up is
// never part of a measurement.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadIntoTextures(benchmark::State& a_state)
{
    Fixture& f = fixture();
    for (auto _ : a_state) {
        QEdge* edge = QEdge::create_from_memory(f.file.data(), static_cast<int32_t>(f.file.size()), "bench.edg");
        if (!edge) {
            a_state.SkipWithError("document not loaded");
            break;
        }
        edge->apply_palette();
        edge->apply_mask_layers();
        if (!edge->make_textures(0)) {
            a_state.SkipWithError("textures not made");
            // The early exit has to release the document too, since the release at the end of the
            // loop is not reached.
            edge->release();
            break;
        }
        // Releasing inside the loop counts the freeing as part of the load, as the vector's
        // allocation and freeing count in BM_Uncompress.
        edge->release();
    }
}

void BM_Uncompress(benchmark::State& a_state)
{
    Fixture& f = fixture();
    // The zlib stream starts after the 12 bytes that edge2_wrap puts in front; uncompress would
    // reject the data if they were included.
    const uint8_t* packed = f.file.data() + 12;
    const uLong packed_len = static_cast<uLong>(f.file.size() - 12);
    for (auto _ : a_state) {
        std::vector<uint8_t> out(f.body.size());
        uLongf len = static_cast<uLongf>(out.size());
        // The length must match as well, so that the time stands for the complete body.
        if (uncompress(out.data(), &len, packed, packed_len) != Z_OK || len != out.size()) {
            a_state.SkipWithError("uncompress failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// Both benchmarks must use the same unit, because the reporter stores times in the unit of each
// run and main divides them directly.
BENCHMARK(BM_LoadIntoTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond);

// Prints the usual console table and also keeps the real time per iteration under each function's
// name, for the ratio in main. Aggregates such as mean or median are left out; with repetitions
// the last run counts.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& a_runs) override
    {
        for (const Run& run : a_runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(a_runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["BM_Uncompress"];
    // A name that never ran, for example because a filter left it out, reads as 0 from the map,
    // and then no ratio is printed. Otherwise 30 ms against 20 ms gives 1.50.
    if (base > 0)
        std::printf("EDGE2 load into textures / uncompress of the body: %.2f (goal <= 2)\n",
                    reporter.times["BM_LoadIntoTextures"] / base);
    benchmark::Shutdown();
    return 0;
}
