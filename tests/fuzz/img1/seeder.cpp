// Writes seed images for the IMG1 fuzz target: every format the reader accepts, raw and
// compressed, with and without palette transparency and bounds lists, odd widths included.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/seed_support.h"
#include "tools/datakit/img1_writer.h"
#include "tools/datakit/wave_writer.h"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    int written = 0;
    for (uint32_t format = 0; format <= 10; ++format) {
        for (int variant = 0; variant < 4; ++variant) {
            // Bit 0 of the variant picks the width and bit 1 the height: 16x16, 13x16, 16x5, 13x5
            // for variants 0 to 3.
            const uint32_t w = variant & 1 ? 13 : 16;
            const uint32_t h = variant & 2 ? 5 : 16;
            datakit::Img1Image img = datakit::img1_blank(w, h, format);
            img.origin_x = static_cast<int32_t>(w / 2);
            img.origin_y = -3;
            // Every seventh byte is zero; the others keep the low 8 bits of i * 37, so byte 8
            // gives 296 - 256 = 40.
            for (size_t i = 0; i < img.rows.size(); ++i)
                img.rows[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i * 37);
            if (img.palette) {
                img.palette->transparent = variant == 0 ? -1 : 1;
                // Shortens the palette to half its entries plus one: 16 colors become 9.
                if (variant == 3)
                    img.palette->colors.resize(img.palette->colors.size() / 2 + 1);
            }
            // These variants are 5 rows high, so both rectangles reach below the picture.
            if (variant >= 2)
                img.bounds = std::vector<datakit::Img1Rect>{{0, 0, 8, 8}, {8, 0, 16, 16}};
            datakit::Img1WriteOptions options;
            // Odd variants are also the 13-wide ones, so every compressed seed has an odd width.
            options.compressed = variant % 2 == 1;
            const std::string name = "fmt" + std::to_string(format) + "_" + std::to_string(variant) + ".img";
            if (datakit::write_bytes((dir / name).string(), datakit::img1_file(img, options)))
                ++written;
        }
    }
    std::printf("wrote %d seeds to %s\n", written, dir.c_str());
    // 11 formats times 4 variants; a change to either loop must change this number.
    return written == 44 ? 0 : 1;
}
