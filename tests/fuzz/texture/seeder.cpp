// Writes seeds for the texture fuzz target: every format at a few sizes, with whole-surface,
// inner and refused lock rectangles and uploads of equal, scaled and keyed rectangles.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/seed_support.h"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    // Coordinates are stored plus 4 (the target subtracts 4).
    auto at = [](int v) { return static_cast<uint8_t>(v + 4); };
    int n = 0;
    for (int format = 0; format < 16; ++format) {
        for (int variant = 0; variant < 3; ++variant) {
            const int w = variant == 0 ? 1 : variant == 1 ? 8 : 13;
            const int h = variant == 0 ? 1 : variant == 1 ? 8 : 6;
            std::vector<uint8_t> seed = {
                static_cast<uint8_t>(format),
                static_cast<uint8_t>(w - 1),
                static_cast<uint8_t>(h - 1),
                static_cast<uint8_t>(variant == 2 ? 0x81 : 0x01),
                0x00,
                0x00,
                0xFF,
                0xFF, // colour key
                at(variant ? 4 : 0),
                at(variant ? 4 : 0),
                at(w),
                at(h), // lock rectangle
                at(0),
                at(0),
                at(variant ? 16 : 1),
                at(variant ? 16 : 1), // upload source
                at(0),
                at(0),
                at(w),
                at(h), // upload destination
            };
            seed.resize(32, 0);
            for (int i = 0; i < 256; ++i)
                seed.push_back(static_cast<uint8_t>(i * 37 + format * 11 + variant));
            datakit::write_bytes((dir / ("seed" + std::to_string(n++) + ".bin")).string(), seed);
        }
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
