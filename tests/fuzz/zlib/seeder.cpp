// Writes seeds for the zlib fuzz target: two bytes of capacity, then zlib streams and raw
// deflate data of text, runs and noise at several levels, stored blocks and the empty stream.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/fuzz/seed_support.h"

namespace {

// Compresses a_plain in a single call. The sign of a_window_bits picks the wrapper: 15 gives a
// zlib stream, -15 raw deflate without header or checksum.
std::vector<uint8_t> deflate_bytes(const std::vector<uint8_t>& a_plain, int a_level, int a_window_bits)
{
    // Zeroing leaves the allocator fields null, which makes zlib use its own.
    z_stream z{};
    deflateInit2(&z, a_level, Z_DEFLATED, a_window_bits, 8, Z_DEFAULT_STRATEGY);
    // With deflateBound's room, one Z_FINISH call can complete the stream; the surplus is cut off
    // by total_out below.
    std::vector<uint8_t> out(deflateBound(&z, a_plain.size()) + 16);
    z.next_in = const_cast<Bytef*>(a_plain.data());
    z.avail_in = static_cast<uInt>(a_plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    const std::string text = "The quick brown fox jumps over the lazy dog. The quick brown fox again.";
    std::vector<uint8_t> plains[3];
    plains[0].assign(text.begin(), text.end());
    plains[1].assign(3000, 'a');
    for (int i = 0; i < 600; ++i)
        plains[2].push_back(static_cast<uint8_t>(i * 7919 >> 3));
    int n = 0;
    // Three texts, three levels and two wrappers give 18 seeds; level 0 yields the stored blocks.
    for (const auto& plain : plains)
        for (const int level : {0, 1, 9})
            for (const int bits : {15, -15}) {
                // The target reads these bytes high first and multiplies by 16: 0x0100 * 16 =
                // 4096, enough for the longest text of 3000 bytes.
                std::vector<uint8_t> seed = {0x01, 0x00}; // room for 4096 bytes
                const std::vector<uint8_t> packed = deflate_bytes(plain, level, bits);
                seed.insert(seed.end(), packed.begin(), packed.end());
                datakit::write_bytes((dir / ("seed" + std::to_string(n++) + ".bin")).string(), seed);
            }
    // The explicit length is needed because the literal holds zero bytes, the first of them at its
    // start.
    tsl_fuzz::write_seed(dir / "empty.bin", std::string_view("\x00\x10\x78\x01\x03\x00\x00\x00\x00\x01", 10));
    // The extra one is empty.bin, which n does not count.
    std::printf("wrote %d seeds to %s\n", n + 1, dir.c_str());
    return 0;
}
