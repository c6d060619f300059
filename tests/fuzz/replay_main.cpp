// Replays a fuzz target over a seed corpus without libFuzzer, so the ordinary (gcc) build keeps
// every target compiled and exercised. Each seed is run as it is, then a fixed number of
// deterministic mutations (bit flips, byte changes, truncations, splices) of it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void run(const std::vector<uint8_t>& bytes)
{
    // Copy into an exact-size heap block so AddressSanitizer sees reads past the end.
    std::vector<uint8_t> exact(bytes);
    exact.shrink_to_fit();
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

std::vector<uint8_t> mutate(std::vector<uint8_t> bytes, std::mt19937& rng)
{
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        if (bytes.empty()) {
            bytes.push_back(static_cast<uint8_t>(rng()));
            continue;
        }
        const size_t at = rng() % bytes.size();
        switch (rng() % 5) {
        case 0: bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: bytes[at] = static_cast<uint8_t>(rng()); break;
        case 2: bytes.resize(at); break;
        case 3: bytes[at] = (rng() & 1) ? 0xFF : 0x00; break;
        default: {
            const size_t from = rng() % bytes.size();
            const size_t len = std::min<size_t>(1 + rng() % 16, bytes.size() - from);
            std::vector<uint8_t> piece(bytes.begin() + from, bytes.begin() + from + len);
            bytes.insert(bytes.begin() + at, piece.begin(), piece.end());
        }
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    // Targets whose every input plays a stage take the mutation count from the environment
    // (TSL_FUZZ_MUTATIONS), so that their CTest run stays short.
    const char* mutations = std::getenv("TSL_FUZZ_MUTATIONS");
    const int kMutationsPerSeed = mutations ? std::max(0, std::atoi(mutations)) : 300;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else if (std::filesystem::exists(arg)) {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    std::mt19937 rng(12345);
    run({});
    for (const auto& file : files) {
        const auto seed = read_file(file);
        run(seed);
        for (int i = 0; i < kMutationsPerSeed; ++i)
            run(mutate(seed, rng));
    }
    std::printf("replayed %zu seeds with %d mutations each\n", files.size(), kMutationsPerSeed);
    return 0;
}
