// Recovers the name key of an archive with 5,000 entries (the game's file names under several
// folders, a tenth stored under their CRC-32, scrambled with a random key) and compares it with
// one scan of the same archive's local headers. Prints recovery time / scan time; the goal is
// at most 3.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/io/archive_scan.h"
#include "engine/io/loose_files.h"
#include "engine/io/stream.h"
#include "tests/bench/ratio_reporter.h"
#include "tools/datakit/archive_writer.h"
#include "tools/namekey/key_recovery.h"
#include "tools/namekey/known_names.h"

namespace {

constexpr size_t kEntries = 5000;
// Every name reaches the first 30 key positions.
constexpr size_t kReached = 30;

struct Fixture {
    std::filesystem::path dir;
    std::string archive;
    std::string key;

    Fixture()
    {
        dir = std::filesystem::temp_directory_path() / ("tsl_bench_namekey_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        archive = (dir / "data_t.dat").string();
        std::mt19937 rng(5000);
        key.resize(58);
        for (char& c : key)
            c = static_cast<char>(rng());
        const std::vector<std::string>& names = namekey::known_file_names();
        datakit::ArchiveWriter writer(key);
        for (size_t i = 0; i < kEntries; ++i) {
            datakit::ArchiveEntry e;
            const size_t folder = i / names.size();
            e.name = names[i % names.size()];
            if (folder > 0)
                e.name = "stage" + std::to_string(folder) + "\\" + e.name;
            e.data.resize(64 + rng() % 512);
            for (uint8_t& b : e.data)
                b = static_cast<uint8_t>(rng());
            e.own_signature = true;
            e.crc_name = i % 10 == 0;
            e.encrypted = true;
            writer.add(e);
        }
        writer.write_file(archive);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ScanHeaders(benchmark::State& a_state)
{
    const Fixture& f = fixture();
    for (auto _ : a_state) {
        QFileStream* s = QFileStream::create_from_file(qio_fopen(f.archive, "rb"), f.archive.c_str());
        const QZipScan scan = qzip_scan_headers(s);
        s->release();
        if (scan.m_entries.size() != kEntries) {
            a_state.SkipWithError("scan incomplete");
            break;
        }
        benchmark::DoNotOptimize(scan.m_entries.data());
    }
}

void BM_RecoverKey(benchmark::State& a_state)
{
    const Fixture& f = fixture();
    for (auto _ : a_state) {
        namekey::KeyRecovery r;
        std::string error;
        if (!namekey::recover_key_from_file(f.archive, &r, &error) || !r.exact()
            || r.key.substr(0, kReached) != f.key.substr(0, kReached)) {
            a_state.SkipWithError("key not recovered");
            break;
        }
        benchmark::DoNotOptimize(r.key.data());
    }
}

BENCHMARK(BM_ScanHeaders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoverKey)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tsl_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("key recovery time / header scan time: %.2f (goal <= 3.00)\n", "BM_RecoverKey",
                         "BM_ScanHeaders");
    benchmark::Shutdown();
    return 0;
}
