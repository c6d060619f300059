// Opens a 20 MB deflated archive entry through the search paths (file read, header scan,
// inflate into a memory stream) and compares it with zlib's uncompress of the same data held in
// memory. Prints engine speed / zlib speed; the goal is at least 0.8.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "tests/bench/ratio_reporter.h"
#include "tools/datakit/archive_writer.h"

namespace {

// 20 MiB, or 20,971,520 bytes.
constexpr size_t kSize = 20u << 20;

// Game-like data: runs of structured records with noisy fields, about 3:1 under deflate.
const std::vector<uint8_t>& plain_data()
{
    // Records are 16 bytes long: ten bytes repeat the record number modulo 251, and six are random
    // values below 64. Bytes 32 to 41 are all 2, for example, and 42 to 47 are noise. The fixed
    // seed keeps the data equal between runs.
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> out(kSize);
        std::mt19937 rng(42);
        for (size_t i = 0; i < kSize; ++i)
            out[i] = (i % 16 < 10) ? static_cast<uint8_t>((i / 16) % 251) : static_cast<uint8_t>(rng() & 0x3F);
        return out;
    }();
    return data;
}

// Writes the archive to a temporary directory, adds it to the search paths and packs the same data
// with zlib alone for the comparison.
struct Fixture {
    std::filesystem::path dir;
    std::vector<uint8_t> zlib_packed;

    Fixture()
    {
        // The process id keeps two runs at the same time out of each other's directory.
        dir = std::filesystem::temp_directory_path() / ("tsl_bench_archive_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        datakit::ArchiveWriter writer;
        datakit::ArchiveEntry small;
        small.name = "first.txt";
        small.data = {'a'};
        // A small entry goes in first, so the big one is not found at the very start of the
        // archive.
        writer.add(small);
        datakit::ArchiveEntry big;
        big.name = "Data\\big.bin";
        big.data = plain_data();
        big.deflated = true;
        writer.add(big);
        writer.write_file((dir / "data_t.dat").string());
        qfs_add_path((dir / "data_t.dat").c_str());

        // compressBound gives the worst case for the buffer; compress2 then sets len to the real
        // size, and the buffer is cut to it.
        uLongf len = compressBound(kSize);
        zlib_packed.resize(len);
        compress2(zlib_packed.data(), &len, plain_data().data(), kSize, 9);
        zlib_packed.resize(len);
    }
    ~Fixture()
    {
        // The search path is dropped before the archive it names is deleted.
        qfs_clear_paths();
        std::filesystem::remove_all(dir);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_EngineOpenEntry(benchmark::State& a_state)
{
    // Called for its side effect: the archive must exist and be on the search paths before timing
    // starts.
    fixture();
    for (auto _ : a_state) {
        QStream* s = nullptr;
        // The entry is stored as Data\big.bin but asked for by its bare file name. The size check
        // catches a wrong or incomplete entry.
        if (!qfs_open("big.bin", "rb", &s) || s->getsize() != static_cast<int32_t>(kSize)) {
            a_state.SkipWithError("entry not read");
            break;
        }
        benchmark::DoNotOptimize(s->data());
        s->release();
    }
    // Both benchmarks count unpacked bytes, so the throughputs in the table can be compared
    // directly.
    a_state.SetBytesProcessed(static_cast<int64_t>(a_state.iterations()) * kSize);
}

void BM_ZlibUncompress(benchmark::State& a_state)
{
    const Fixture& f = fixture();
    for (auto _ : a_state) {
        // The buffer is allocated and zero-filled in each round, so that cost is part of zlib's
        // time.
        std::vector<uint8_t> out(kSize);
        uLongf len = kSize;
        if (uncompress(out.data(), &len, f.zlib_packed.data(), f.zlib_packed.size()) != Z_OK) {
            a_state.SkipWithError("uncompress failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    a_state.SetBytesProcessed(static_cast<int64_t>(a_state.iterations()) * kSize);
}

BENCHMARK(BM_EngineOpenEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tsl_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A ratio of speeds is the inverse ratio of the times, so zlib's name comes first: 40 ms for
    // zlib and 50 ms for the engine mean 0.80.
    reporter.print_ratio("archive entry read+inflate speed / zlib uncompress speed: %.2f (goal >= 0.80)\n",
                         "BM_ZlibUncompress", "BM_EngineOpenEntry");
    benchmark::Shutdown();
    return 0;
}
