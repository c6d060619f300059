// BMP export, checked by a small independent reader: headers, stride, bottom-up rows, colour
// tables and the conversion of each image format.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/img.h"
#include "engine/io/stream.h"

namespace {

// Images are reference counted, so the smart pointer gives up its reference instead of deleting
// the object.
struct ImgDeleter {
    void operator()(QImg* a_img) const { a_img->release(); }
};
using PicPtr = std::unique_ptr<QPic, ImgDeleter>;

// What a BMP reader sees in an uncompressed bottom-up file.
struct Bmp {
    uint32_t file_size = 0, offset = 0, width = 0, height = 0, bits = 0, compression = 0, size_image = 0,
             colors_used = 0;
    uint32_t stride = 0;
    std::vector<uint32_t> table; // 0x00RRGGBB
    // The whole file, headers included, so row adds offset to reach the pixels.
    std::vector<uint8_t> bytes;

    // The bytes of image row y (top first).
    const uint8_t* row(uint32_t a_y) const { return &bytes[offset + (height - 1 - a_y) * stride]; }
    // Works for depths up to 8 bits, where the leftmost pixel sits in the highest bits. At 4 bits,
    // column 2 is in byte 1 with shift 4; at 1 bit, it is in byte 0 with shift 5.
    uint32_t index(uint32_t a_x, uint32_t a_y) const
    {
        const uint8_t b = row(a_y)[a_x * bits / 8];
        const uint32_t shift = 8 - bits - (a_x * bits) % 8;
        return (b >> shift) & ((1u << bits) - 1);
    }
};

// Reads a_n bytes from the last to the first, so the lowest address ends up in the low bits: 33 22
// 11 00 in hex yields 0x00112233.
uint32_t le(const std::vector<uint8_t>& a_b, size_t a_at, int a_n)
{
    uint32_t v = 0;
    for (int i = a_n - 1; i >= 0; --i)
        v = (v << 8) | a_b[a_at + i];
    return v;
}

// Uses the EXPECT forms because the fatal ASSERT ones need a function returning void.
Bmp parse_bmp(const std::vector<uint8_t>& a_bytes)
{
    Bmp bmp;
    EXPECT_GE(a_bytes.size(), 54u);
    EXPECT_EQ(a_bytes[0], 'B');
    EXPECT_EQ(a_bytes[1], 'M');
    bmp.bytes = a_bytes;
    bmp.file_size = le(a_bytes, 2, 4);
    bmp.offset = le(a_bytes, 10, 4);
    EXPECT_EQ(le(a_bytes, 14, 4), 40u);
    bmp.width = le(a_bytes, 18, 4);
    bmp.height = le(a_bytes, 22, 4);
    EXPECT_EQ(le(a_bytes, 26, 2), 1u);
    bmp.bits = le(a_bytes, 28, 2);
    bmp.compression = le(a_bytes, 30, 4);
    bmp.size_image = le(a_bytes, 34, 4);
    bmp.colors_used = le(a_bytes, 46, 4);
    const uint32_t entries = bmp.bits <= 8 ? (bmp.colors_used ? bmp.colors_used : 1u << bmp.bits) : 0;
    for (uint32_t i = 0; i < entries; ++i)
        bmp.table.push_back(le(a_bytes, 54 + i * 4, 4));
    // Derived from the width and depth with a different formula from the writer's, so the two
    // check each other: 3 pixels at 24 bits give 103 / 32 * 4 = 12.
    bmp.stride = (bmp.width * bmp.bits + 31) / 32 * 4;
    EXPECT_EQ(bmp.offset, 54 + entries * 4);
    EXPECT_EQ(bmp.file_size, a_bytes.size());
    // The file must end right after the last padded row, with neither missing nor trailing bytes.
    EXPECT_EQ(a_bytes.size(), bmp.offset + static_cast<size_t>(bmp.stride) * bmp.height);
    return bmp;
}

Bmp save_bmp(QImg* a_img)
{
    QMemoryStream* s = new QMemoryStream;
    qbmp_save(s, a_img);
    // Taken before the release, which may destroy the stream and its buffer.
    const std::vector<uint8_t> bytes = s->bytes();
    s->release();
    return parse_bmp(bytes);
}

// Steps by the picture's own pitch, since its rows may be longer than the width times 4.
void set32(QPic* a_pic, int32_t a_x, int32_t a_y, uint32_t a_v)
{
    std::memcpy(a_pic->pixels() + a_y * a_pic->pitch() + a_x * 4, &a_v, 4);
}

TEST(Bitmap, ThirtyTwoBitImagesBecomeTwentyFourBitRowsBottomUp)
{
    PicPtr screen(new QPic(640, 480, QFMT_XRGB32));
    set32(screen.get(), 3, 0, 0x00112233);
    set32(screen.get(), 639, 479, 0xFF445566);
    const Bmp bmp = save_bmp(screen.get());
    // 640 pixels take 1920 bytes, already a multiple of 4, and 480 such rows make 921600.
    EXPECT_EQ(bmp.bytes.size(), 54u + 921600u);
    EXPECT_EQ(bmp.stride, 1920u);
    EXPECT_EQ(bmp.bits, 24u);
    EXPECT_EQ(bmp.compression, 0u);
    EXPECT_EQ(bmp.height, 480u);
    // Pixel 3 starts at byte 9, and its channels come out as blue, green, red.
    EXPECT_EQ(bmp.row(0)[9], 0x33);
    EXPECT_EQ(bmp.row(0)[10], 0x22);
    EXPECT_EQ(bmp.row(0)[11], 0x11);
    EXPECT_EQ(bmp.row(479)[639 * 3 + 2], 0x44);

    // A width whose 9 bytes need padding. The half-set alpha must not change the white, and the
    // last 3 bytes must be zero.
    PicPtr three(new QPic(3, 1, QFMT_ARGB32));
    for (int32_t x = 0; x < 3; ++x)
        set32(three.get(), x, 0, 0x80FFFFFF);
    const Bmp small = save_bmp(three.get());
    EXPECT_EQ(small.stride, 12u);
    EXPECT_EQ(small.size_image, 9u);
    EXPECT_EQ(std::vector<uint8_t>(small.row(0), small.row(0) + 12),
              (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0}));
}

TEST(Bitmap, SixteenBitChannelsWidenBySeventeen)
{
    PicPtr pic(new QPic(1, 1, QFMT_ARGB16));
    // Four different nibbles, so a swapped channel or a leaked alpha of 0xF would show.
    const uint16_t word = 0xF84C;
    std::memcpy(pic->pixels(), &word, 2);
    const Bmp bmp = save_bmp(pic.get());
    EXPECT_EQ(bmp.bits, 24u);
    EXPECT_EQ(bmp.row(0)[0], 0xCC);
    EXPECT_EQ(bmp.row(0)[1], 0x44);
    EXPECT_EQ(bmp.row(0)[2], 0x88);
}

// Indexed images keep their indices; 2-bit ones are written with 4 bits per pixel.
TEST(Bitmap, IndexedImagesKeepTheirIndicesAndPalette)
{
    struct Case {
        int32_t format;
        // Both values describe the written file, which is why QFMT_P2 expects 4 bits and 16
        // entries.
        uint32_t bits, entries;
    } cases[] = {{QFMT_P1, 1, 2}, {QFMT_P2, 4, 16}, {QFMT_P4, 4, 16}, {QFMT_P8, 8, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        PicPtr pic(new QPic(3, 2, c.format));
        QPalette& pal = *pic->m_palette;
        // With at most 16 colours left, the 8-bit case has at least 240 table entries past the
        // palette's count, and these must read as 0.
        const int32_t count = std::min(pal.m_numcolors, 16);
        pal.m_numcolors = count;
        // The top byte is set to show that it does not reach the file. Even colour 15 gives
        // 0x2D4B69, so no channel carries into the next.
        for (int32_t i = 0; i < count; ++i)
            pal.m_colors[i] = 0xFF000000u | static_cast<uint32_t>(i) * 0x030507;
        std::vector<uint8_t> row = {1, 0, static_cast<uint8_t>(count - 1), 0, 0, 0, 0, 0};
        // The lengths cover whole bytes: 8 one-bit or 4 two-bit indices fill one byte, and 4
        // four-bit ones fill two. Only the first 3 are inside the picture.
        const int32_t len = c.format == QFMT_P1 ? 8 : c.format == QFMT_P2 ? 4 : c.format == QFMT_P4 ? 4 : 3;
        QImg::setline(pic.get(), 1, row.data(), len);
        const Bmp bmp = save_bmp(pic.get());
        EXPECT_EQ(bmp.bits, c.bits);
        EXPECT_EQ(bmp.colors_used, c.entries);
        ASSERT_EQ(bmp.table.size(), c.entries);
        // Three pixels need at most 3 bytes at these depths, so each row pads to 4.
        EXPECT_EQ(bmp.stride, 4u);
        for (uint32_t i = 0; i < c.entries; ++i)
            EXPECT_EQ(bmp.table[i], static_cast<int32_t>(i) < count ? i * 0x030507 : 0u) << i;
        EXPECT_EQ(bmp.index(0, 1), 1u);
        EXPECT_EQ(bmp.index(1, 1), 0u);
        EXPECT_EQ(bmp.index(2, 1), static_cast<uint32_t>(count - 1));
        // Only row 1 was set, so a 0 here together with the values above shows that the rows were
        // not swapped.
        EXPECT_EQ(bmp.index(0, 0), 0u);
    }
}

TEST(Bitmap, SavesToAPathOrLogsThatItCannot)
{
    gfx_test::quiet_message_boxes();
    gfx_test::LogCapture log;
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::string dir = std::filesystem::temp_directory_path() / ("tsl-bmp-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    PicPtr pic(new QPic(5, 3, QFMT_ARGB32));
    set32(pic.get(), 4, 2, 0x00ABCDEF);
    const std::string path = dir + "/shot.bmp";
    qbmp_save(path.c_str(), pic.get());
    std::ifstream in(path, std::ios::binary);
    const Bmp bmp = parse_bmp({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    EXPECT_EQ(bmp.width, 5u);
    // Column 4 starts at byte 12, where the blue 0xEF of 0x00ABCDEF is stored.
    EXPECT_EQ(bmp.row(2)[12], 0xEF);

    // The directory in between is never created, so opening the file fails and the log must name
    // this exact path.
    const std::string missing = dir + "/none/shot.bmp";
    qbmp_save(missing.c_str(), pic.get());
    EXPECT_NE(log.text().find("ファイルが見つかりません: '" + missing + "'\n"), std::string::npos);
    std::filesystem::remove_all(dir);
}

} // namespace
