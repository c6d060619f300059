// Writes seeds for the PNG texture fuzz target: small pictures of every colour type and bit
// depth, plain and interlaced, with palette transparency chunks and grey/RGB colour keys.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/seed_support.h"
#include "tools/datakit/png_image.h"

// Crosses fifteen colour type and depth pairs with two variants, 30 files in all. Each pair gives
// a bare 3x2 picture, then an interlaced 9x7 one with transparency where its type takes a separate
// chunk for it. Samples come from a formula, so every run builds the same pictures.
int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    const struct {
        int type;
        int depth;
        int channels;
    } kinds[] = {{0, 1, 1},  {0, 2, 1}, {0, 4, 1},  {0, 8, 1}, {0, 16, 1}, {4, 8, 2}, {4, 16, 2}, {2, 8, 3},
                 {2, 16, 3}, {6, 8, 4}, {6, 16, 4}, {3, 1, 1}, {3, 2, 1},  {3, 4, 1}, {3, 8, 1}};
    int n = 0;
    for (const auto& k : kinds) {
        for (int variant = 0; variant < 2; ++variant) {
            datakit::PngSamples pic;
            pic.color_type = k.type;
            pic.bit_depth = k.depth;
            pic.width = variant ? 9 : 3;
            pic.height = variant ? 7 : 2;
            pic.interlaced = variant == 1;
            // Palette samples are indices and must stay below the palette size set further down:
            // two entries at depth 1, four otherwise, even at depth 8.
            const uint32_t max = k.type == 3 ? (k.depth == 1 ? 1u : 3u) : (1u << k.depth) - 1;
            // An odd multiplier and a power-of-two modulus mean no value repeats until all have
            // come up: 0, 3, 2, 1 at depth 2.
            for (uint32_t i = 0; i < pic.width * pic.height * uint32_t(k.channels); ++i)
                pic.samples.push_back(static_cast<uint16_t>((i * 7919u) % (max + 1)));
            if (k.type == 3) {
                pic.palette = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
                pic.palette.resize(k.depth == 1 ? 2 : 4);
                // Covers the first two entries only; PNG treats palette entries without an alpha
                // as opaque.
                if (variant)
                    pic.trns_alpha = {1, 0x80};
            } else if (variant && (k.type == 0 || k.type == 2)) {
                pic.trns_color.assign(k.type == 0 ? 1 : 3, 1);
            }
            datakit::write_bytes((dir / ("seed" + std::to_string(n++) + ".png")).string(),
                                 datakit::png_encode_samples(pic));
        }
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
