// PNG <-> IMG1 conversion of the data kit, and the tsl-img program both ways.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/datakit/img1_writer.h"
#include "tools/datakit/png_image.h"
#include "tools/datakit/wave_writer.h"

namespace {

// A 5 x 3 picture without a palette whose pixels all differ. Alpha runs from 0x10 at pixel 0 to
// 0x10 + 14 * 0x11 = 0xFE at pixel 14, so no pixel is opaque and a lost alpha shows; pixel 7 is
// entirely 0.
datakit::PngPicture rgba_picture()
{
    datakit::PngPicture pic;
    pic.width = 5;
    pic.height = 3;
    for (uint32_t i = 0; i < 15; ++i)
        pic.argb.push_back(i == 7 ? 0u : (0x10u + i * 0x11) << 24 | i * 0x0A0B0C);
    return pic;
}

// The same size with three colours: opaque, fully transparent and half transparent. Entry 1 is the
// one with alpha 0, which the conversion test expects as the transparent index. Its colour bits
// are white, so losing them along with the alpha would be noticed. As 5 is no multiple of 3, the
// rows start with different indices.
datakit::PngPicture palette_picture()
{
    datakit::PngPicture pic;
    pic.width = 5;
    pic.height = 3;
    pic.indexed = true;
    pic.palette = {0xFF102030, 0x00FFFFFF, 0x80405060};
    for (uint32_t i = 0; i < 15; ++i) {
        pic.indices.push_back(static_cast<uint8_t>(i % 3));
        pic.argb.push_back(pic.palette[i % 3]);
    }
    return pic;
}

// Encodes and decodes both kinds and compares the pixels, indices and palette; for the RGBA
// picture the last two must come back empty. Three bytes are fewer than the 8-byte PNG signature,
// so decoding them must throw.
TEST(PngImage, EncodesAndDecodesBothKinds)
{
    for (const datakit::PngPicture& pic : {rgba_picture(), palette_picture()}) {
        const datakit::PngPicture back = datakit::png_decode(datakit::png_encode(pic));
        EXPECT_EQ(back.width, pic.width);
        EXPECT_EQ(back.indexed, pic.indexed);
        EXPECT_EQ(back.argb, pic.argb);
        EXPECT_EQ(back.indices, pic.indices);
        EXPECT_EQ(back.palette, pic.palette);
    }
    EXPECT_THROW(datakit::png_decode({1, 2, 3}), std::runtime_error);
}

// Covers the 15 pairs of colour type and depth, each plain and interlaced. Full and zero samples
// are used because they scale exactly to 0xFF and 0x00 at any depth, so one expected result serves
// nearly all the cases.
TEST(PngImage, WritesEveryColourTypeAndDepth)
{
    // Two pixels: every sample at its largest value, then every sample 0 (palette: index 1, 0).
    const struct {
        int type;
        int depth;
        int channels;
    } cases[] = {{0, 1, 1},  {0, 2, 1}, {0, 4, 1},  {0, 8, 1}, {0, 16, 1}, {4, 8, 2}, {4, 16, 2}, {2, 8, 3},
                 {2, 16, 3}, {6, 8, 4}, {6, 16, 4}, {3, 1, 1}, {3, 2, 1},  {3, 4, 1}, {3, 8, 1}};
    for (const auto& c : cases) {
        for (bool interlaced : {false, true}) {
            datakit::PngSamples pic;
            pic.width = 2;
            pic.height = 1;
            pic.color_type = c.type;
            pic.bit_depth = c.depth;
            pic.interlaced = interlaced;
            // The largest value the depth allows, for example 3 at depth 2 and 65535 at depth 16.
            // A palette sample is an index instead, and 1 names the white entry.
            const uint16_t top = c.type == 3 ? 1 : static_cast<uint16_t>((1u << c.depth) - 1);
            // Fills the first pixel's channels with top; the resize then adds the second pixel's
            // channels as 0.
            pic.samples.assign(c.channels, top);
            pic.samples.resize(c.channels * 2, 0);
            if (c.type == 3)
                pic.palette = {0x000000, 0xFFFFFF};
            const datakit::PngPicture back = datakit::png_decode(datakit::png_encode_samples(pic));
            ASSERT_EQ(back.width, 2u) << c.type << "/" << c.depth;
            // Types 4 and 6 have an alpha channel, so a pixel of zero samples is transparent. The
            // other types decode as opaque black.
            const uint32_t zero = c.type == 4 || c.type == 6 ? 0u : 0xFF000000u;
            EXPECT_EQ(back.argb, (std::vector<uint32_t>{0xFFFFFFFFu, zero})) << c.type << "/" << c.depth;
        }
    }
    datakit::PngSamples bad;
    bad.width = 2;
    bad.height = 1;
    // A 2 x 1 picture of the default type 6 needs 2 * 4 = 8 samples; 3 must be refused before
    // libpng is called.
    bad.samples = {1, 2, 3};
    EXPECT_THROW(datakit::png_encode_samples(bad), std::runtime_error);
}

// Sends a picture through png_to_img1, the IMG1 file bytes and back. Format -1 appears with both
// sources to check the automatic choice: 7 for a palette picture, 0 for the other.
TEST(PngImage, ConvertsToEveryFormatAndBack)
{
    struct Case {
        int32_t format;
        bool palette_source;
    } cases[] = {{0, false}, {1, false}, {2, false}, {5, true}, {6, true}, {7, true}, {-1, true}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const datakit::PngPicture src = c.palette_source ? palette_picture() : rgba_picture();
        datakit::PngToImg1Options options;
        options.format = c.format;
        options.origin_x = 2;
        const datakit::Img1Image img = datakit::png_to_img1(src, options);
        EXPECT_EQ(img.format, c.format >= 0 ? static_cast<uint32_t>(c.format) : (c.palette_source ? 7u : 0u));
        EXPECT_EQ(img.origin_x, 2);
        const datakit::PngPicture back = datakit::img1_to_png(datakit::img1_parse(datakit::img1_file(img)).image);
        if (c.palette_source) {
            EXPECT_EQ(img.palette->transparent, 1);
            EXPECT_EQ(back.indices, src.indices);
            // Compares the source's 3 entries alone, so a palette that comes back longer still
            // passes.
            EXPECT_EQ(std::vector<uint32_t>(back.palette.begin(), back.palette.begin() + 3), src.palette);
        } else if (img.format == 0) {
            EXPECT_EQ(back.argb, src.argb);
        } else {
            for (size_t i = 0; i < src.argb.size(); ++i) {
                const uint32_t expected = img.format == 1 ? (src.argb[i] | 0xFF000000u) : src.argb[i];
                // Format 2 keeps four bits a channel, so only the upper half of each byte can be
                // compared: alpha 0x21 is stored as 2 and returns as 0x22, and both give 0x20
                // under the mask.
                const uint32_t mask = img.format == 2 ? 0xF0F0F0F0u : 0xFFFFFFFFu;
                EXPECT_EQ(back.argb[i] & mask, expected & mask) << i;
            }
        }
    }
    datakit::PngToImg1Options four;
    four.format = 4;
    EXPECT_THROW(datakit::png_to_img1(palette_picture(), four), std::runtime_error); // 3 colours
    // Format 7 has room enough, but the RGBA picture has no indices to store, so this throws for a
    // different reason than the case above.
    four.format = 7;
    EXPECT_THROW(datakit::png_to_img1(rgba_picture(), four), std::runtime_error);
}

// An alpha-only image (format 10) holds each pixel's alpha: a PNG becomes its alpha bytes, and
// the image becomes white seen through them, whether the PNG has a palette or not, through the
// program both ways.
TEST(PngImage, AlphaOnlyImagesHoldTheAlpha)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl-img-a8-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto read = [](const std::filesystem::path& a_path) {
        std::ifstream in(a_path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string tool = TSL_IMG_PROGRAM;
    for (const datakit::PngPicture& src : {rgba_picture(), palette_picture()}) {
        SCOPED_TRACE(src.indexed ? "palette PNG" : "RGBA PNG");
        ASSERT_TRUE(datakit::write_bytes((dir / "in.png").string(), datakit::png_encode(src)));
        const std::string to_img = tool + " --format 10 " + (dir / "in.png").string() + " " + (dir / "a8.img").string();
        ASSERT_EQ(std::system(to_img.c_str()), 0);
        const datakit::Img1Image img = datakit::img1_parse(read(dir / "a8.img")).image;
        EXPECT_EQ(img.format, 10u);
        std::vector<uint8_t> alpha;
        std::vector<uint32_t> white;
        // Works out both expectations from argb, which palette_picture fills too, so one loop
        // serves both kinds of source.
        for (const uint32_t c : src.argb) {
            alpha.push_back(static_cast<uint8_t>(c >> 24));
            white.push_back((c & 0xFF000000u) | 0x00FFFFFFu);
        }
        // Stored rows are pitch bytes apart, which may be more than the width. Each row is
        // therefore cut out on its own and any padding after its 5 pixels is left out of the
        // comparison.
        const uint32_t pitch = datakit::img1_pitch(10, src.width);
        for (uint32_t y = 0; y < src.height; ++y)
            EXPECT_EQ(std::vector<uint8_t>(img.rows.begin() + y * pitch, img.rows.begin() + y * pitch + src.width),
                      std::vector<uint8_t>(alpha.begin() + y * src.width, alpha.begin() + (y + 1) * src.width))
                << "row " << y;

        const std::string to_png = tool + " " + (dir / "a8.img").string() + " " + (dir / "back.png").string();
        ASSERT_EQ(std::system(to_png.c_str()), 0);
        const datakit::PngPicture back = datakit::png_decode(read(dir / "back.png"));
        EXPECT_FALSE(back.indexed);
        EXPECT_EQ(back.argb, white);
    }
    std::filesystem::remove_all(dir);
}

// With cells of 8, the columns start at 0, 8 and 16 and the rows at 0 and 8. Pixels 3 and 9 of the
// top row lie in neighbouring cells and join into 0 to 16; an alpha of 1 is enough to count. The
// last pixel, at 19, 9, lies in the cell from 16, 8, whose rectangle ends at 24, 16, outside the
// 20 x 10 picture.
TEST(PngImage, BoundsAreRunsOfVisibleCells)
{
    datakit::PngPicture pic;
    pic.width = 20;
    pic.height = 10;
    pic.argb.assign(200, 0);
    pic.argb[3] = 0xFF000000;
    pic.argb[9] = 0x01000000;
    pic.argb[9 * 20 + 19] = 0xFF000000;
    EXPECT_EQ(datakit::cell_bounds(pic, 8), (std::vector<datakit::Img1Rect>{{0, 0, 16, 8}, {16, 8, 24, 16}}));
}

// Runs the program on real files, with origin, compression and bounds options together, then back
// to PNG. The pixels must match exactly, so the format chosen without --format has to keep all 8
// bits of each channel.
TEST(PngImage, TslImgConvertsBothWays)
{
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl-img-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(datakit::write_bytes((dir / "in.png").string(), datakit::png_encode(rgba_picture())));
    const std::string tool = TSL_IMG_PROGRAM;
    const std::string to_img
        = tool + " --origin 3,-4 --compress --bounds 4 " + (dir / "in.png").string() + " " + (dir / "out.img").string();
    ASSERT_EQ(std::system(to_img.c_str()), 0);
    auto read = [](const std::filesystem::path& a_path) {
        std::ifstream in(a_path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const datakit::Img1Parsed parsed = datakit::img1_parse(read(dir / "out.img"));
    EXPECT_TRUE(parsed.compressed);
    EXPECT_EQ(parsed.image.origin_x, 3);
    EXPECT_EQ(parsed.image.origin_y, -4);
    ASSERT_TRUE(parsed.image.bounds);
    // Cells of 4 split the 5 x 3 picture into two columns and one row. Both cells hold visible
    // pixels, so they form a single run.
    EXPECT_EQ(parsed.image.bounds->size(), 1u);

    const std::string to_png = tool + " " + (dir / "out.img").string() + " " + (dir / "back.png").string();
    ASSERT_EQ(std::system(to_png.c_str()), 0);
    EXPECT_EQ(datakit::png_decode(read(dir / "back.png")).argb, rgba_picture().argb);

    // An RGBA PNG cannot become format 7, and the program must report that through its exit
    // status. The redirection keeps the expected error message out of the test's output.
    const std::string bad
        = tool + " --format 7 " + (dir / "in.png").string() + " " + (dir / "x.img").string() + " 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    std::filesystem::remove_all(dir);
}

} // namespace
