// Loads a 1024 x 1024 ARGB32 IMG1 picture from a memory stream, with a compressed and with a
// raw pixel block, and compares each with zlib's uncompress of the same pixel block plus one
// memcpy of the frame. Prints engine time / baseline time; the goal is at most 1.3.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/img.h"
#include "engine/gfx/img1_io.h"
#include "engine/io/stream.h"
#include "tests/bench/ratio_reporter.h"

namespace {

// Builds one synthetic picture, saves it in both forms and times loading each from memory. The
// Fixture is made once, on first use, and the benchmarks share its byte buffers. The two baselines
// work on the same data: one unpacks the pixel block cut out of the compressed file, the other
// copies the pixels of the raw file. main runs them all and only then asks the reporter for the
// times and prints the quotients.
constexpr int32_t kSide = 1024;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

struct Fixture {
    std::vector<uint8_t> compressed_file;
    std::vector<uint8_t> raw_file;
    std::vector<uint8_t> zlib_block; // the compressed file's pixel block

    Fixture()
    {
        // Sprite-like content: soft shapes on transparent ground with a little noise.
        QPic* pic = new QPic(kSide, kSide, QFMT_ARGB32);
        // A fixed seed gives the same noise, and so the same pixels to compress, on each run.
        std::mt19937 rng(7);
        auto* px = reinterpret_cast<uint32_t*>(pic->pixels());
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                // Distance from the centre of the current 256-pixel cell, which makes 4 x 4 discs
                // of radius 110.
                const double d = std::hypot(x % 256 - 128.0, y % 256 - 128.0);
                if (d > 110)
                    continue;
                // Opaque up to distance 100, then fading to 0 at 110: a distance of 105 gives
                // alpha 125.
                const uint32_t a = d > 100 ? static_cast<uint32_t>((110 - d) * 25) : 255;
                // The mask keeps the noise from spilling into the alpha bits: at x = 1000, 250 + 7
                // = 257 wraps to 1.
                const uint32_t r = (x / 4 + (rng() & 7)) & 0xFF;
                const uint32_t g = (y / 4 + (rng() & 7)) & 0xFF;
                const uint32_t b = static_cast<uint32_t>(d * 2) & 0xFF;
                px[size_t(y) * kSide + x] = a << 24 | r << 16 | g << 8 | b;
            }
        compressed_file = save(pic, true);
        raw_file = save(pic, false);
        pic->release();
        // 'Z' follows the 24-byte header and the 'b' marker; then the size and the block.
        uint32_t size = 0;
        // Bytes 24 and 25 hold the two markers, so the size sits at 26 to 29 and the block starts
        // at 30. Offset 26 isn't a multiple of four, hence memcpy instead of a pointer cast.
        std::memcpy(&size, &compressed_file[26], 4);
        zlib_block.assign(compressed_file.begin() + 30, compressed_file.begin() + 30 + size);
    }

    static std::vector<uint8_t> save(QPic* a_pic, bool a_compressed)
    {
        // The choice of format goes through a global that save_stream doesn't take as an argument,
        // so it is set just before the call and reset to false after it.
        qimg_save_compressed = a_compressed;
        QMemoryStream* s = new QMemoryStream;
        a_pic->save_stream(s);
        // Copied out before the stream is released, since the bytes belong to the stream.
        std::vector<uint8_t> bytes = s->bytes();
        s->release();
        qimg_save_compressed = false;
        return bytes;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void load(benchmark::State& a_state, std::vector<uint8_t>& a_file)
{
    for (auto _ : a_state) {
        QLinkedMemoryStream* s
            = QLinkedMemoryStream::create(static_cast<int32_t>(a_file.size()), "bench", a_file.data());
        QPic* pic = qimg_load(s);
        // The stream is let go before the result is checked, so it is released on the failure path
        // too.
        s->release();
        if (!pic) {
            a_state.SkipWithError("picture not loaded");
            break;
        }
        benchmark::DoNotOptimize(pic->pixels());
        pic->release();
    }
    // Counts decoded bytes, 4,194,304 a picture, not the file's size, so the rates of both formats
    // can be compared.
    a_state.SetBytesProcessed(static_cast<int64_t>(a_state.iterations()) * kBytes);
}

void BM_LoadCompressed(benchmark::State& a_state)
{
    load(a_state, fixture().compressed_file);
}

void BM_LoadRaw(benchmark::State& a_state)
{
    load(a_state, fixture().raw_file);
}

void BM_UncompressPlusMemcpy(benchmark::State& a_state)
{
    const Fixture& f = fixture();
    std::vector<uint8_t> frame(kBytes);
    for (auto _ : a_state) {
        // Allocated and zero-filled inside the loop, so the baseline also pays for a fresh buffer
        // per picture.
        std::vector<uint8_t> out(kBytes);
        // uncompress reads the buffer's capacity from len and writes the unpacked length back, so
        // it is set anew in each pass.
        uLongf len = kBytes;
        if (uncompress(out.data(), &len, f.zlib_block.data(), f.zlib_block.size()) != Z_OK || len != kBytes) {
            a_state.SkipWithError("uncompress failed");
            break;
        }
        std::memcpy(frame.data(), out.data(), kBytes);
        benchmark::DoNotOptimize(frame.data());
    }
    a_state.SetBytesProcessed(static_cast<int64_t>(a_state.iterations()) * kBytes);
}

void BM_Memcpy(benchmark::State& a_state)
{
    const Fixture& f = fixture();
    for (auto _ : a_state) {
        std::vector<uint8_t> out(kBytes);
        // In the raw file the pixels follow the 24-byte header and two marker bytes, with no size
        // field between.
        std::memcpy(out.data(), f.raw_file.data() + 26, kBytes);
        benchmark::DoNotOptimize(out.data());
    }
    a_state.SetBytesProcessed(static_cast<int64_t>(a_state.iterations()) * kBytes);
}

BENCHMARK(BM_LoadCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UncompressPlusMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tsl_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.time("BM_UncompressPlusMemcpy");
    const double copy = reporter.time("BM_Memcpy");
    // The quotients don't depend on the time unit; the check avoids dividing by zero when the
    // baseline has no time.
    if (base > 0) {
        std::printf("IMG1 'Z' load time / (uncompress + memcpy) time: %.2f (goal <= 1.30)\n",
                    reporter.time("BM_LoadCompressed") / base);
        std::printf("IMG1 raw load time / (uncompress + memcpy) time: %.2f (goal <= 1.30)\n",
                    reporter.time("BM_LoadRaw") / base);
    }
    if (copy > 0)
        std::printf("IMG1 raw load time / memcpy of the frame: %.2f\n", reporter.time("BM_LoadRaw") / copy);
    benchmark::Shutdown();
    return 0;
}
