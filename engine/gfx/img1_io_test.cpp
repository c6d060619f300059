// IMG1 streams: round trips through the engine's writer and the data kit's, block order,
// the reader's tolerance of unknown pixel markers, and malformed data that must fail with a
// report instead of stopping the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/gfx/bounds.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/img.h"
#include "engine/gfx/img1_io.h"
#include "engine/io/stream.h"
#include "tools/datakit/img1_writer.h"
#include "tools/datakit/png_image.h"

namespace {

// Lets a unique_ptr give the picture back through release() instead of delete, also when an
// assertion leaves the test early.
struct ImgDeleter {
    void operator()(QImg* a_img) const { a_img->release(); }
};
using PicPtr = std::unique_ptr<QPic, ImgDeleter>;

PicPtr load_bytes(const std::vector<uint8_t>& a_bytes, const char* a_name = "test.img")
{
    // The picture is built completely inside qimg_load, so the stream can go before the picture is
    // used. A failed load comes back as an empty pointer.
    QMemoryStream* s = QMemoryStream::create_from_buffer(a_name, a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
    PicPtr pic(qimg_load(s));
    s->release();
    return pic;
}

std::vector<uint8_t> engine_bytes(QImg* a_img)
{
    QMemoryStream* s = new QMemoryStream;
    a_img->save_stream(s);
    // Copied out before the release, since the stream owns the original buffer.
    std::vector<uint8_t> bytes = s->bytes();
    s->release();
    return bytes;
}

// A picture with distinct pixels, a palette of distinct colours and a transparent index, an
// origin and a bounds list.
datakit::Img1Image sample_image(uint32_t a_format)
{
    // A width of 11 is no multiple of 2, 4 or 8, so rows of the packed formats end in a partly
    // used byte.
    datakit::Img1Image img = datakit::img1_blank(11, 5, a_format);
    img.origin_x = -7;
    img.origin_y = 12;
    const uint32_t pitch = datakit::img1_pitch(a_format, 11);
    // The loop runs over the pitch, not the width, so padding bytes get values too and must
    // survive the round trip. Row 1, byte 2 holds 31 + 14 + 1 = 46; larger sums wrap at 256.
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t i = 0; i < pitch; ++i)
            img.rows[y * pitch + i] = static_cast<uint8_t>(y * 31 + i * 7 + 1);
    if (img.palette) {
        // Entry 2 becomes 0x8002060E: each entry differs from the others, so a shifted or
        // reordered palette shows up.
        for (size_t i = 0; i < img.palette->colors.size(); ++i)
            img.palette->colors[i] = 0x80000000u | static_cast<uint32_t>(i * 0x010307);
        img.palette->transparent = 1;
    }
    // The negative top of the second rectangle checks that coordinates keep their sign.
    img.bounds = std::vector<datakit::Img1Rect>{{0, 0, 8, 8}, {8, -8, 16, 16}};
    return img;
}

void expect_matches(const QPic* a_pic, const datakit::Img1Image& a_img)
{
    // A fatal assertion in a helper returns from the helper only. That is enough to avoid the null
    // dereferences below, but the calling test carries on.
    ASSERT_NE(a_pic, nullptr);
    EXPECT_EQ(a_pic->getwidth(), static_cast<int32_t>(a_img.width));
    EXPECT_EQ(a_pic->getheight(), static_cast<int32_t>(a_img.height));
    EXPECT_EQ(a_pic->getfmt(), static_cast<int32_t>(a_img.format));
    EXPECT_EQ(a_pic->m_ox, a_img.origin_x);
    EXPECT_EQ(a_pic->m_oy, a_img.origin_y);
    // Presence has to agree before the contents are compared, because the block below dereferences
    // both sides.
    ASSERT_EQ(a_pic->m_palette != nullptr, a_img.palette.has_value());
    if (a_img.palette) {
        EXPECT_EQ(a_pic->m_palette->m_numcolors, static_cast<int32_t>(a_img.palette->colors.size()));
        EXPECT_EQ(a_pic->m_palette->m_transparent, a_img.palette->transparent);
        // Only the first m_numcolors entries are compared; the image stores no others.
        EXPECT_EQ(std::vector<uint32_t>(a_pic->m_palette->m_colors,
                                        a_pic->m_palette->m_colors + a_pic->m_palette->m_numcolors),
                  a_img.palette->colors);
    }
    ASSERT_EQ(a_pic->m_bounds != nullptr, a_img.bounds.has_value());
    if (a_img.bounds) {
        ASSERT_EQ(a_pic->m_bounds->size(), a_img.bounds->size());
        for (size_t i = 0; i < a_img.bounds->size(); ++i) {
            const QRect& r = (*a_pic->m_bounds)[i];
            EXPECT_EQ((datakit::Img1Rect{r.left, r.top, r.right, r.bottom}), (*a_img.bounds)[i]);
        }
    }
    auto* pic = const_cast<QPic*>(a_pic);
    // Compares whole rows with their padding, so the engine and the data kit must also agree on
    // the pitch.
    EXPECT_EQ(std::vector<uint8_t>(pic->pixels(), pic->pixels() + a_img.rows.size()), a_img.rows);
}

class Img1 : public ::testing::Test {
protected:
    void SetUp() override { gfx_test::quiet_message_boxes(); }
    // The switch is a global that outlives the test, so it is put back even after a failed
    // assertion; a later test would otherwise write 'Z' blocks where it expects raw ones.
    void TearDown() override { qimg_save_compressed = false; }
    gfx_test::LogCapture log;
};

TEST_F(Img1, RoundTripsInEveryFormatRawAndCompressed)
{
    for (uint32_t format : {0u, 1u, 2u, 4u, 5u, 6u, 7u, 10u}) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << format << (compressed ? " Z" : " z"));
            const datakit::Img1Image img = sample_image(format);
            datakit::Img1WriteOptions options;
            options.compressed = compressed;
            // The counter runs on across tests and cases, so only the difference from this
            // starting value says anything.
            const int32_t reports = gfx_test::report_count();
            PicPtr pic = load_bytes(datakit::img1_file(img, options));
            expect_matches(pic.get(), img);

            // The engine writes it back block for block.
            qimg_save_compressed = compressed;
            // Parsing with the data kit gives an independent view of the engine's output. A
            // mistake shared by the engine's reader and writer would pass the engine-only round
            // trip below but fail here.
            const datakit::Img1Parsed parsed = datakit::img1_parse(engine_bytes(pic.get()));
            const std::string palette = img.palette ? " P" : "";
            EXPECT_EQ(parsed.blocks, "IMG1 header" + palette + " B " + (compressed ? "Z" : "z") + " rows IMG1");
            EXPECT_EQ(parsed.image.rows, img.rows);
            EXPECT_EQ(parsed.image.bounds, img.bounds);
            // Closes the loop with the engine alone: what it wrote must load to the same picture.
            PicPtr again = load_bytes(engine_bytes(pic.get()));
            expect_matches(again.get(), img);
            EXPECT_EQ(gfx_test::report_count(), reports);
        }
    }
}

// An alpha-only picture made by the data kit from a PNG loads as one byte of alpha a pixel with
// the grey palette the engine gives such images, and what the engine writes of it converts back
// to the PNG's alpha.
TEST_F(Img1, AlphaOnlyPicturesOfTheDataKitHoldTheAlpha)
{
    datakit::PngPicture png;
    png.width = 3;
    png.height = 2;
    // The alphas cover both ends and their neighbours (0x00, 0x01, 0xFE, 0xFF) and the middle
    // (0x7F, 0x80), while the colours vary so that a mix-up of colour and alpha is noticed.
    png.argb = {0x00123456u, 0x80FFFFFFu, 0xFF000000u, 0x01ABCDEFu, 0x7F7F7F7Fu, 0xFEFEFEFEu};
    datakit::PngToImg1Options options;
    options.format = QFMT_A8;
    PicPtr pic = load_bytes(datakit::img1_file(datakit::png_to_img1(png, options)));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->getfmt(), QFMT_A8);
    // A freshly built 256-entry palette serves as the reference, so the test does not repeat the
    // grey values.
    const QPalette grey(256);
    ASSERT_NE(pic->m_palette, nullptr);
    EXPECT_EQ(pic->m_palette->m_numcolors, 256);
    EXPECT_EQ(pic->m_palette->m_transparent, grey.m_transparent);
    EXPECT_EQ(std::memcmp(pic->m_palette->m_colors, grey.m_colors, sizeof grey.m_colors), 0);
    const int64_t pitch = qimg_calc_pitch(QFMT_A8, 3);
    // Pixel i sits at row i / 3, column i % 3: pixel 4 is at pitch + 1. The pitch is asked for
    // rather than taken as 3, as rows may be padded.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(pic->pixels()[(i / 3) * pitch + i % 3], png.argb[static_cast<size_t>(i)] >> 24) << i;

    const datakit::PngPicture back = datakit::img1_to_png(datakit::img1_parse(engine_bytes(pic.get())).image);
    // Only alpha survives the format, so colours come back white: 0x01ABCDEF returns as
    // 0x01FFFFFF.
    for (size_t i = 0; i < png.argb.size(); ++i)
        EXPECT_EQ(back.argb[i], (png.argb[i] & 0xFF000000u) | 0x00FFFFFFu) << i;
}

TEST_F(Img1, WritesThePixelBlockOfThePitchAndNoBoundsMarkerWithoutAList)
{
    // The smallest picture of the one-bit format: its single pixel still takes a padded row of 4
    // bytes.
    PicPtr pic(new QPic(1, 1, QFMT_P1));
    const datakit::Img1Parsed parsed = datakit::img1_parse(engine_bytes(pic.get()));
    EXPECT_EQ(parsed.blocks, "IMG1 header P b z rows IMG1");
    EXPECT_EQ(parsed.image.rows.size(), 4u);
    // Adds up to 52 bytes: the header of 24, a palette block of 18 (marker, two 32-bit fields, two
    // colours, closing byte), the bounds marker, the pixel marker, 4 bytes of row and the footer.
    EXPECT_EQ(parsed.size, 24u + (1 + 4 + 4 + 2 * 4 + 1) + 1 + 1 + 4 + 4);
    ASSERT_TRUE(parsed.image.palette);
    EXPECT_EQ(parsed.image.palette->transparent, 0);
    EXPECT_EQ(parsed.image.palette->colors, (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu}));
}

TEST_F(Img1, OtherStreamsAndPixelMarkers)
{
    const int32_t reports = gfx_test::report_count();
    // Another record kind is not an image; nothing is reported.
    std::vector<uint8_t> imgp = datakit::img1_file(sample_image(0));
    // Only the sign is overwritten; the rest stays a valid image, so the null result can come from
    // the sign check alone.
    std::memcpy(imgp.data(), "IMGP", 4);
    EXPECT_EQ(load_bytes(imgp), nullptr);
    EXPECT_EQ(gfx_test::report_count(), reports);

    // Any pixel marker but 'Z' is followed by raw rows.
    datakit::Img1WriteOptions options;
    options.raw_marker = 'Q';
    const datakit::Img1Image img = sample_image(7);
    expect_matches(load_bytes(datakit::img1_file(img, options)).get(), img);

    // A file stream takes the compressed block through a read buffer.
    options = {};
    options.compressed = true;
    const std::vector<uint8_t> bytes = datakit::img1_file(img, options);
    // The process id keeps test processes running side by side from sharing the file.
    const std::string path = std::filesystem::temp_directory_path() / ("tsl-img1-" + std::to_string(getpid()));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes the bytes to disk before the engine opens the same path.
    std::fclose(f);
    QFileStream* file = QFileStream::create(path.c_str(), "rb", false);
    ASSERT_NE(file, nullptr);
    PicPtr pic(qimg_load(file));
    // Stream and file are gone before the comparison, which therefore also shows that the picture
    // does not depend on them.
    file->release();
    std::remove(path.c_str());
    expect_matches(pic.get(), img);
}

// Malformed data fails the load with a report; the program goes on.
TEST_F(Img1, MalformedStreamsFailWithAReport)
{
    // Takes the bytes by value, so each case damages its own copy and the valid base can be
    // reused. The value is stored little-endian, as in the header.
    auto patch32 = [](std::vector<uint8_t> a_bytes, size_t a_at, uint32_t a_value) {
        for (int i = 0; i < 4; ++i)
            a_bytes[a_at + i] = static_cast<uint8_t>(a_value >> (8 * i));
        return a_bytes;
    };
    datakit::Img1WriteOptions z;
    z.compressed = true;
    // Compressed, so that the cases built on it reach the inflate checks; the indexed picture
    // below is raw and has a palette to damage.
    const std::vector<uint8_t> argb = datakit::img1_file(sample_image(0), z);
    const std::vector<uint8_t> p8 = datakit::img1_file(sample_image(7));
    std::vector<uint8_t> bad_footer = p8;
    bad_footer.back() = '2';
    std::vector<uint8_t> bad_palette_end = p8;
    // Offset 1057 is the closing byte of the palette block: 24 header bytes, a marker and two
    // 32-bit fields (9), then 256 colours of 4 bytes.
    bad_palette_end[24 + 9 + 256 * 4] = 'Q';

    // Patched offsets 4, 8 and 12 are width, height and format; 25 is the colour count right after
    // the palette marker. The true rows take 11 * 4 * 5 = 220 bytes, so a height of 6 asks for 264
    // and a height of 4 for 176, and neither matches the inflated length. A side of 60000 breaks
    // the 1 GiB limit, while 8000 * 8000 * 4 = 256000000 stays below it and must be caught by the
    // comparison with the stream's size.
    struct Case {
        const char* what;
        // The compressed size sits at offset 64: after the header come the bounds marker, the
        // rectangle block (1 + 4 + 32 + 1 bytes) and 'Z'. Cutting 30 bytes off the raw picture
        // removes the footer and 26 bytes of rows.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"footer mismatch", bad_footer},
        {"inflated length short of the rows", patch32(argb, 8, 6)},
        {"inflated length beyond the rows", patch32(argb, 8, 4)},
        {"palette count above 256", patch32(p8, 25, 257)},
        {"palette block not closed", bad_palette_end},
        {"format above 10", patch32(argb, 12, 11)},
        {"width beyond 31 bits", patch32(argb, 4, 0x80000000u)},
        {"more than 1 GiB of pixels", patch32(patch32(argb, 4, 60000), 8, 60000)},
        {"pixels the stream cannot hold", patch32(patch32(argb, 4, 8000), 8, 8000)},
        {"compressed size beyond the stream", patch32(argb, 24 + 1 + 1 + 4 + 32 + 1 + 1, 0x10000)},
        {"stream ends in the header", std::vector<uint8_t>(argb.begin(), argb.begin() + 10)},
        {"stream ends in the rows", std::vector<uint8_t>(p8.begin(), p8.end() - 30)},
        {"stream ends before the footer", std::vector<uint8_t>(p8.begin(), p8.end() - 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t reports = gfx_test::report_count();
        EXPECT_EQ(load_bytes(c.bytes, "bad.img"), nullptr);
        // At least one report is required; the exact number is left open.
        EXPECT_GT(gfx_test::report_count(), reports);
    }
    // The name given to load_bytes has to turn up in the message, which ties the log line to the
    // stream that failed.
    EXPECT_NE(log.text().find("フッタ識別子が一致しません: 'bad.img'\n"), std::string::npos);
}

TEST_F(Img1, BoundsBlocks)
{
    auto read = [](std::vector<uint8_t> a_bytes) {
        QMemoryStream* s = QMemoryStream::create_from_buffer("b", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
        std::unique_ptr<QBoundList> list = qbound_read_list(s);
        s->release();
        return list;
    };
    QBoundList rects = {{1, 2, 3, 4}, {-5, 6, 7, 8}};
    QMemoryStream* out = new QMemoryStream;
    qbound_write_list(out, &rects);
    qbound_write_list(out, nullptr);
    const std::vector<uint8_t> bytes = out->bytes();
    out->release();
    // 40 bytes: 'B', 'R', a 32-bit count, two rectangles of 16 bytes, the closing 'R', and the
    // lone 'b' written for the null list.
    ASSERT_EQ(bytes.size(), 1 + 1 + 4 + 32 + 1 + 1u);
    EXPECT_EQ(bytes.back(), 'b');
    // The trailing 'b' is left unread: one call takes one bounds block.
    const std::unique_ptr<QBoundList> list = read(bytes);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1].left, -5);
    EXPECT_EQ((*list)[1].bottom, 8);

    const int32_t reports = gfx_test::report_count();
    // A null list has two meanings: no list, which is silent as in these two calls, or malformed
    // data, which reports as in the three further down. Only the report count tells them apart.
    EXPECT_EQ(read({'b'}), nullptr);
    EXPECT_EQ(read({'x', 'R'}), nullptr);
    EXPECT_EQ(gfx_test::report_count(), reports);
    // Dropping the final 'b' makes the closing 'R' the last byte, which is then spoiled.
    std::vector<uint8_t> unclosed(bytes.begin(), bytes.end() - 1);
    unclosed.back() = 'X';
    EXPECT_EQ(read(unclosed), nullptr);
    std::vector<uint8_t> no_r = bytes;
    no_r[1] = 'X';
    EXPECT_EQ(read(no_r), nullptr);
    // The count reads as 0x7FFFFFFF, and at 16 bytes a rectangle that is far more than the one
    // byte left.
    std::vector<uint8_t> huge = {'B', 'R', 0xFF, 0xFF, 0xFF, 0x7F, 'R'};
    EXPECT_EQ(read(huge), nullptr);
    EXPECT_EQ(gfx_test::report_count(), reports + 3);
}

TEST_F(Img1, SavesToAPathOrLogsThatItCannot)
{
    const std::string dir = std::filesystem::temp_directory_path() / ("tsl-img1-save-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    PicPtr pic(new QPic(3, 2, QFMT_ARGB32));
    // Byte 5 is the second byte of the second pixel; one non-zero byte is enough to tell the saved
    // picture from a blank one.
    pic->pixels()[5] = 9;
    const std::string path = dir + "/a.img";
    pic->save(path.c_str());
    QFileStream* file = QFileStream::create(path.c_str(), "rb", false);
    ASSERT_NE(file, nullptr);
    PicPtr back(qimg_load(file));
    file->release();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixels()[5], 9);

    // Opening for writing creates a file but not its parent directories, so this path cannot be
    // opened. As save() returns nothing, the log line is the only sign of the failure.
    const std::string missing = dir + "/no/such/dir/a.img";
    pic->save(missing.c_str());
    EXPECT_NE(log.text().find("ファイルが見つかりません: '" + missing + "'\n"), std::string::npos);
    std::filesystem::remove_all(dir);
}

} // namespace
