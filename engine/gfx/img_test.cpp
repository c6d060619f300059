// Memory pictures: pitch and palettes by format, the row accessors with their index packing,
// rectangle fills and copies, colour replacement, channel copies and exports.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/img.h"
#include "engine/gfx/img1_io.h"
#include "engine/io/stream.h"

namespace {

// The deleter calls release() rather than delete, so a PicPtr holds the reference its creator
// handed over and gives it back even when a failed ASSERT leaves the test early.
struct PicDeleter {
    void operator()(QImg* a_img) const { a_img->release(); }
};
using PicPtr = std::unique_ptr<QPic, PicDeleter>;

// A plain new never yields null, so the tests use the result unchecked; the refusal of bad sizes
// goes through QPic::create instead.
PicPtr make_pic(int32_t a_w, int32_t a_h, int32_t a_fmt)
{
    return PicPtr(new QPic(a_w, a_h, a_fmt));
}

// Reads one pixel of a 32-bit format. Rows are a pitch apart, not width * 4, and memcpy keeps the
// read independent of alignment and aliasing. The coordinates are not checked, so they must lie
// inside the picture.
uint32_t px32(QPic* a_pic, int32_t a_x, int32_t a_y)
{
    uint32_t v;
    std::memcpy(&v, a_pic->pixels() + a_y * a_pic->pitch() + a_x * 4, 4);
    return v;
}

void set32(QPic* a_pic, int32_t a_x, int32_t a_y, uint32_t a_v)
{
    std::memcpy(a_pic->pixels() + a_y * a_pic->pitch() + a_x * 4, &a_v, 4);
}

// The buffer starts out as 0xAA, so bytes that getline leaves untouched show up as a mismatch
// instead of passing for zeros. a_size is both the length of the buffer and the size getline is
// told.
std::vector<uint8_t> row_of(QImg* a_img, int32_t a_y, int32_t a_size)
{
    std::vector<uint8_t> row(static_cast<size_t>(a_size), 0xAA);
    QImg::getline(a_img, a_y, row.data(), a_size);
    return row;
}

TEST(Pic, PitchAndPaletteFollowTheFormat)
{
    // Rows are rounded up to four bytes: three ARGB16 pixels take 6 bytes and get a pitch of 8,
    // and 33 one-bit pixels take 5 bytes and also get 8. The DXT1 picture reports a pitch of 0,
    // and A8 carries a palette of 256 entries like P8.
    struct Case {
        int32_t format, width, pitch, entries;
    } cases[] = {
        {QFMT_ARGB32, 3, 12, 0},       {QFMT_XRGB32, 1, 4, 0}, {QFMT_ARGB16, 3, 8, 0}, {QFMT_P1, 1, 4, 2},
        {QFMT_P1, 33, 8, 2},           {QFMT_P2, 17, 8, 4},    {QFMT_P4, 9, 8, 16},    {QFMT_P8, 5, 8, 256},
        {QFMT_A16B16G16R16F, 1, 8, 0}, {QFMT_R16F, 3, 8, 0},   {QFMT_A8, 3, 4, 256},   {QFMT_DXT1, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        PicPtr pic = make_pic(c.width, 2, c.format);
        EXPECT_EQ(pic->pitch(), c.pitch);
        EXPECT_EQ(pic->m_kind, QIMG_KIND_PIC);
        EXPECT_EQ(pic->m_palette != nullptr, c.entries > 0);
        if (pic->m_palette) {
            const QPalette& pal = *pic->m_palette;
            EXPECT_EQ(pal.m_numcolors, c.entries);
            EXPECT_EQ(pal.m_transparent, 0);
            EXPECT_EQ(pal.m_colors[0], 0xFF000000u);
            EXPECT_EQ(pal.m_colors[c.entries - 1], 0xFFFFFFFFu);
            // The default palette is a grey ramp from opaque black to opaque white. With 16
            // entries one step is 255 / 15 = 17, or 0x11 in each colour byte.
            if (c.entries == 16) {
                EXPECT_EQ(pal.m_colors[1], 0xFF111111u);
            }
            // The slot just behind the ramp must still be zero. A full palette is left out because
            // its last index is 255.
            if (c.entries < 256) {
                EXPECT_EQ(pal.m_colors[c.entries], 0u);
            }
        }
    }
}

// A size that fits is made; a negative or oversized one is refused with the report of its size,
// also where the pitch (up to eight bytes a pixel) times the height passes 64 bits.
TEST(Pic, CreateRefusesNegativeAndOversizedPictures)
{
    // The report gives pitch times height, held within 32 bits. Width -4 yields a pitch of -12,
    // not -16, because rounding to four bytes ends nearer zero, hence -36. For 16385 x 16384 it is
    // 65540 * 16384 = 1073807360, and products beyond the 32-bit range appear as -2147483648 or
    // 2147483647.
    const struct {
        int32_t format, width, height;
        const char* report; // empty: the picture is made
    } cases[] = {
        {QFMT_ARGB32, 4, 3, ""},
        {QFMT_ARGB32, -4, 3, "Invalid memory size: -36"},
        {QFMT_ARGB32, -2141192190, 1353777664, "Invalid memory size: -2147483648"},
        {QFMT_ARGB32, 4, -3, "Invalid memory size: -48"},
        {QFMT_ARGB32, 16385, 16384, "Require too many memory: 1073807360"},
        {QFMT_A16B16G16R16F, INT32_MAX, INT32_MAX, "Require too many memory: 2147483647"},
        {QFMT_ARGB32, INT32_MAX, INT32_MAX, "Require too many memory: 2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The record outlives a single case, so it is emptied first; otherwise the report of an
        // earlier case could satisfy the search below.
        qerr_get_thread_record()->m_last.clear();
        // create hands back a raw pointer that is null on refusal, so the release further down
        // depends on it.
        QPic* pic = QPic::create(c.width, c.height, c.format);
        EXPECT_EQ(pic != nullptr, c.report[0] == '\0');
        EXPECT_NE(qerr_get_thread_record()->m_last.find(c.report), std::string::npos)
            << qerr_get_thread_record()->m_last;
        if (pic)
            pic->release();
    }
}

// Indexed rows pack the first pixel into the top bits; the padding of the last byte is part of
// the row format.
TEST(Pic, IndexedRowsPackAndUnpackTopBitsFirst)
{
    // Nine one-bit indices 0, 1, 0, 1, ... give 01010101 = 0x55, and the ninth, a 0, opens a
    // second byte. At two bits, 0, 1, 2, 3 make 00011011 = 0x1B. The padded count is the nine
    // pixels rounded up to whole bytes: 16, 12, 10 and 9.
    struct Case {
        int32_t format, padded;
        std::vector<uint8_t> packed; // the row's bytes for indices 0, 1, 2, ... (mod entries)
    } cases[] = {
        {QFMT_P1, 16, {0x55, 0x00}},
        {QFMT_P2, 12, {0x1B, 0x1B, 0x00}},
        {QFMT_P4, 10, {0x01, 0x23, 0x45, 0x67, 0x80}},
        {QFMT_P8, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        PicPtr pic = make_pic(9, 3, c.format);
        const int32_t entries = pic->m_palette->m_numcolors;
        std::vector<uint8_t> indices(static_cast<size_t>(c.padded), 0);
        for (int32_t x = 0; x < 9; ++x)
            indices[static_cast<size_t>(x)] = static_cast<uint8_t>(x % entries);
        // The row is written with its padding indices, which are zero, so the unused bits of the
        // last byte are defined and the round trip can compare the whole padded row.
        QImg::setline(pic.get(), 1, indices.data(), c.padded);
        EXPECT_EQ(std::vector<uint8_t>(pic->pixels() + pic->pitch(), pic->pixels() + pic->pitch() + c.packed.size()),
                  c.packed);
        EXPECT_EQ(row_of(pic.get(), 1, c.padded), indices);
        // Rows outside the picture read as zeros and are not written.
        EXPECT_EQ(row_of(pic.get(), -1, c.padded), std::vector<uint8_t>(static_cast<size_t>(c.padded), 0));
        EXPECT_EQ(row_of(pic.get(), 3, c.padded), std::vector<uint8_t>(static_cast<size_t>(c.padded), 0));
        QImg::setline(pic.get(), 3, indices.data(), c.padded);
        QImg::setline(pic.get(), -1, indices.data(), c.padded);
        // Only row 1 was written on purpose. Rows 0 and 2, including their pitch padding, must
        // still hold the zeros the picture was created with, so a write for row 3 or -1 that got
        // redirected to a neighbouring row would be noticed.
        for (int32_t i = 0; i < pic->pitch() * 3; ++i)
            if (i < pic->pitch() || i >= 2 * pic->pitch()) {
                ASSERT_EQ(pic->pixels()[i], 0) << i;
            }
    }
}

// The byte starts as 00001111. Writing 1, 0, 1 replaces just the top three bits and keeps the
// lower five, 01111, which gives 10101111 = 0xAF.
TEST(Pic, OneBitRowsOfAnOddLengthSetOnlyTheirOwnBits)
{
    PicPtr pic = make_pic(16, 1, QFMT_P1);
    pic->pixels()[0] = 0x0F;
    const uint8_t bits[3] = {1, 0, 1};
    QImg::setline(pic.get(), 0, bits, 3);
    EXPECT_EQ(pic->pixels()[0], 0xAF);
}

// EXPECT_EXIT runs each statement in a child process, so the stop ends that child and the test
// goes on. The messages are matched as regular expressions, which is why the star and the
// parentheses are escaped.
TEST(PicDeath, RowAccessorsStopOnABrokenPrecondition)
{
    gfx_test::quiet_message_boxes();
    PicPtr argb = make_pic(5, 1, QFMT_ARGB32);
    // Five ARGB32 pixels need 20 bytes, so 19 is the largest size that is too small. For P1 the
    // five pixels are rounded up to 8 indices, which makes 7 the matching case.
    std::vector<uint8_t> small(19);
    EXPECT_EXIT(QImg::getline(argb.get(), 0, small.data(), 19), ::testing::ExitedWithCode(1), "a_size >= w \\* 4");
    PicPtr p1 = make_pic(5, 1, QFMT_P1);
    EXPECT_EXIT(QImg::getline(p1.get(), 0, small.data(), 7), ::testing::ExitedWithCode(1),
                "a_size >= qmath_ceili\\(w, 8\\)");
    PicPtr p4 = make_pic(5, 1, QFMT_P4);
    // Five P4 indices end in the middle of a byte, and that stops the process, whereas a one-bit
    // row accepts an odd length.
    EXPECT_EXIT(QImg::setline(p4.get(), 0, small.data(), 5), ::testing::ExitedWithCode(1), "QImg::setline");
}

TEST(Pic, FillRectClipsToThePictureInEveryFormat)
{
    for (int32_t format : {QFMT_ARGB32, QFMT_XRGB32, QFMT_ARGB16, QFMT_P1, QFMT_P2, QFMT_P4, QFMT_P8}) {
        SCOPED_TRACE(format);
        PicPtr pic = make_pic(10, 10, format);
        const int32_t entries = pic->m_palette ? pic->m_palette->m_numcolors : 0;
        // Indexed pictures are filled with their highest index, which has all bits of a pixel set.
        // The others get a value with four different bytes, so a swapped or dropped byte is seen.
        const uint32_t value = entries ? static_cast<uint32_t>(entries - 1) : 0x89ABCDEFu;
        qimg_fill_rect(pic.get(), QRect{-5, -5, 1000, 1000}, value);
        // One buffer size serves every format: ten 32-bit pixels need 40 bytes, and 48 is also a
        // multiple of 8 for the one-bit rows.
        const int32_t size = 48;
        for (int32_t y = 0; y < 10; ++y) {
            const std::vector<uint8_t> row = row_of(pic.get(), y, size);
            for (int32_t x = 0; x < 10; ++x) {
                // This comparison relies on the two 32-bit formats having the lowest values among
                // those listed.
                if (format <= QFMT_XRGB32) {
                    uint32_t v;
                    std::memcpy(&v, &row[static_cast<size_t>(x) * 4], 4);
                    ASSERT_EQ(v, value);
                } else if (format == QFMT_ARGB16) {
                    // A 16-bit pixel keeps the low half of 0x89ABCDEF, put together here from its
                    // two bytes, low byte first.
                    ASSERT_EQ(row[static_cast<size_t>(x) * 2] | (row[static_cast<size_t>(x) * 2 + 1] << 8), 0xCDEF);
                } else {
                    ASSERT_EQ(row[static_cast<size_t>(x)], value);
                }
            }
        }
        // An inclusive rectangle inside the picture fills exactly its own pixels.
        PicPtr part = make_pic(10, 10, format);
        // Both ends belong to the rectangle, so left 2, top 3, right 4, bottom 5 covers 3 x 3
        // pixels.
        qimg_fill_rect(part.get(), QRect{2, 3, 4, 5}, value);
        for (int32_t y = 0; y < 10; ++y) {
            const std::vector<uint8_t> row = row_of(part.get(), y, size);
            for (int32_t x = 0; x < 10; ++x) {
                const bool inside = x >= 2 && x <= 4 && y >= 3 && y <= 5;
                const size_t at = format <= QFMT_XRGB32 ? x * 4u : format == QFMT_ARGB16 ? x * 2u : x;
                // One byte per pixel is enough: the first byte is 0xEF for the colour formats and
                // the index itself for the others, so it is nonzero exactly where the fill went.
                ASSERT_EQ(row[at] != 0, inside) << x << "," << y;
            }
        }
    }
}

TEST(Pic, ClipRectPairMovesTheOtherRectangleAlong)
{
    // In the first case the destination loses 2 columns and 3 rows, so the source starts at 12, 13
    // instead of 10, 10. In the second the source loses 5 and 6 at the far side, which turns the
    // destination's 9, 9 into 4, 3. In the third the right edge drops from 30 to 9, left of the
    // left edge at 20, so nothing remains.
    struct Case {
        QRect d, s, dbounds, sbounds;
        bool ok;
        QRect d_out, s_out;
    } cases[] = {
        // destination hangs off the top-left: the source's top-left moves in too
        {{-2, -3, 5, 5}, {10, 10, 17, 18}, {0, 0, 9, 9}, {0, 0, 99, 99}, true, {0, 0, 5, 5}, {12, 13, 17, 18}},
        // source hangs off the bottom-right: the destination's bottom-right moves in too
        {{0, 0, 9, 9}, {95, 96, 104, 105}, {0, 0, 9, 9}, {0, 0, 99, 99}, true, {0, 0, 4, 3}, {95, 96, 99, 99}},
        // nothing left after clipping
        {{20, 20, 30, 30}, {0, 0, 10, 10}, {0, 0, 9, 9}, {0, 0, 99, 99}, false, {20, 20, 9, 9}, {0, 0, -11, -11}},
        // inverted input
        {{5, 0, 4, 4}, {0, 0, 4, 4}, {0, 0, 9, 9}, {0, 0, 9, 9}, false, {5, 0, 4, 4}, {0, 0, 4, 4}},
    };
    for (const Case& c : cases) {
        QRect d = c.d;
        QRect s = c.s;
        EXPECT_EQ(qimg_clip_rect_pair(&d, &s, c.dbounds, c.sbounds), c.ok);
        if (c.ok) {
            EXPECT_EQ((std::vector<int32_t>{d.left, d.top, d.right, d.bottom}),
                      (std::vector<int32_t>{c.d_out.left, c.d_out.top, c.d_out.right, c.d_out.bottom}));
            EXPECT_EQ((std::vector<int32_t>{s.left, s.top, s.right, s.bottom}),
                      (std::vector<int32_t>{c.s_out.left, c.s_out.top, c.s_out.right, c.s_out.bottom}));
        }
    }
}

TEST(Pic, CopiesTurnIndicesIntoColoursAndOnlyEightBitOnesIntoTransparency)
{
    for (int32_t format : {QFMT_P8, QFMT_P4}) {
        SCOPED_TRACE(format);
        PicPtr src = make_pic(4, 2, format);
        QPalette& pal = *src->m_palette;
        // Each index the test uses gets its own opaque colour: 1 is 0xFF010203, 2 is 0xFF020406
        // and 5 is 0xFF050A0F.
        for (int32_t i = 0; i < pal.m_numcolors; ++i)
            pal.m_colors[i] = 0xFF000000u | static_cast<uint32_t>(i) * 0x10203u;
        pal.m_transparent = 5;
        std::vector<uint8_t> indices = {5, 1, 2, 5};
        QImg::setline(src.get(), 1, indices.data(), 4);
        PicPtr dst = make_pic(3, 3, QFMT_ARGB32);
        qimg_fill_rect(dst.get(), QRect{0, 0, 2, 2}, 0x12345678);
        // Source row 1 lands on destination row 2, clipped to the destination's width.
        QImg::copyrect(dst.get(), QRect{0, 2, 3, 2}, src.get(), QRect{0, 1, 3, 1});
        // Index 5 is the transparent one. From P8 it arrives as 0, while from P4 it arrives as its
        // ordinary opaque palette colour.
        const uint32_t five = format == QFMT_P8 ? 0u : 0xFF000000u | 5 * 0x10203u;
        EXPECT_EQ(px32(dst.get(), 0, 2), five);
        EXPECT_EQ(px32(dst.get(), 1, 2), 0xFF010203u);
        EXPECT_EQ(px32(dst.get(), 2, 2), 0xFF020406u);
        // Row 1 keeps the fill value, which shows that only the addressed destination row was
        // written.
        EXPECT_EQ(px32(dst.get(), 0, 1), 0x12345678u);
    }
    // 32-bit sources are copied as they are, at an offset.
    PicPtr src = make_pic(2, 2, QFMT_ARGB32);
    set32(src.get(), 1, 1, 0x01020304);
    PicPtr dst = make_pic(4, 4, QFMT_ARGB32);
    // The destination rectangle is 3 x 3 and the source 2 x 2. Nothing is stretched: source pixel
    // 1, 1 lands at 2, 2, and 3, 3 keeps its zero.
    QImg::copyrect(dst.get(), QRect{1, 1, 3, 3}, src.get(), QRect{0, 0, 1, 1});
    EXPECT_EQ(px32(dst.get(), 2, 2), 0x01020304u);
    EXPECT_EQ(px32(dst.get(), 3, 3), 0u);
}

// XRGB32 also has four bytes per pixel, yet it is not accepted as a destination for an ARGB32
// source; the process ends with code 1.
TEST(PicDeath, CopiesIntoOtherFormatsStop)
{
    gfx_test::quiet_message_boxes();
    PicPtr src = make_pic(2, 2, QFMT_ARGB32);
    PicPtr dst = make_pic(2, 2, QFMT_XRGB32);
    EXPECT_EXIT(QImg::copyrect(dst.get(), QRect{0, 0, 1, 1}, src.get(), QRect{0, 0, 1, 1}),
                ::testing::ExitedWithCode(1), "QImg::copyrect");
}

TEST(Pic, ClearColourConvertsTheKeyToTheFormat)
{
    PicPtr argb16 = make_pic(2, 1, QFMT_ARGB16);
    // The key 0xF0E0D0C0 keeps the top four bits of each byte and becomes 0xFEDC. The second word
    // differs by one, so it has to survive.
    const uint16_t words[2] = {0xFEDC, 0xFEDD};
    std::memcpy(argb16->pixels(), words, 4);
    qimg_clear_color(0xF0E0D0C0u, argb16.get());
    uint16_t after[2];
    std::memcpy(after, argb16->pixels(), 4);
    EXPECT_EQ(after[0], 0);
    EXPECT_EQ(after[1], 0xFEDD);

    PicPtr argb = make_pic(2, 1, QFMT_XRGB32);
    set32(argb.get(), 0, 0, 0x00FF00FF);
    set32(argb.get(), 1, 0, 0xFFFF00FF);
    // All 32 bits are compared, even in the format without alpha: 0xFFFF00FF has the key's colour
    // but another top byte and stays.
    qimg_clear_color(0x00FF00FF, argb.get());
    EXPECT_EQ(px32(argb.get(), 0, 0), 0u);
    EXPECT_EQ(px32(argb.get(), 1, 0), 0xFFFF00FFu);

    PicPtr p4 = make_pic(4, 1, QFMT_P4);
    const uint8_t indices[4] = {3, 7, 3, 1};
    QImg::setline(p4.get(), 0, indices, 4);
    // For an indexed picture both arguments are palette indices, not colours.
    qimg_replace_color(p4.get(), 3, 9);
    EXPECT_EQ(row_of(p4.get(), 0, 4), (std::vector<uint8_t>{9, 7, 9, 1}));
}

TEST(Pic, CopyChannelsTakeEachChannelFromItsSource)
{
    PicPtr red = make_pic(3, 2, QFMT_ARGB32);
    red->m_ox = 4;
    red->m_oy = -2;
    set32(red.get(), 1, 1, 0x11223344);
    // The first source feeds alpha and the fourth red. Without an alpha source the last argument
    // fills alpha, and the other two channels without a source become 0. The alpha 0x11 of the
    // source pixel is not carried over.
    PicPtr pic(QPic::create_copy_channels(nullptr, nullptr, nullptr, red.get(), 0x80));
    EXPECT_EQ(pic->getwidth(), 3);
    EXPECT_EQ(pic->m_ox, 4);
    EXPECT_EQ(pic->m_oy, -2);
    EXPECT_EQ(px32(pic.get(), 1, 1), 0x80220000u);
    EXPECT_EQ(px32(pic.get(), 0, 0), 0x80000000u);

    // Alpha from the red byte of an 8-bit mask; a mask smaller than the picture leaves the
    // rest at the fill byte.
    PicPtr color = make_pic(3, 2, QFMT_ARGB32);
    qimg_fill_rect(color.get(), QRect{0, 0, 2, 1}, 0xFFA0B0C0);
    PicPtr mask = make_pic(2, 1, QFMT_P8);
    // Alpha is looked up through the mask's palette: index 7 has the red byte 0x7F, so pixel 1
    // gets alpha 0x7F, while pixel 0 has index 0, whose red byte is 0.
    mask->m_palette->m_colors[7] = 0xFF7F0000;
    mask->pixels()[1] = 7;
    PicPtr both(QPic::create_copy_channels(mask.get(), color.get(), color.get(), color.get(), 0xFF));
    // The result has the width of the mask, 2, and not the 3 of the colour picture.
    EXPECT_EQ(both->getwidth(), 2);
    EXPECT_EQ(px32(both.get(), 0, 0), 0x00A0B0C0u);
    EXPECT_EQ(px32(both.get(), 1, 0), 0x7FA0B0C0u);
}

TEST(Pic, ExportsGiveOneBytePerPixel)
{
    PicPtr p8 = make_pic(3, 2, QFMT_P8);
    p8->m_palette->m_transparent = -1;
    // The bytes start as 1, so the 255s must have been written. The size is width times height
    // without pitch padding, 3 * 2 here. A transparent index of -1 matches no pixel, so all are
    // opaque.
    std::vector<uint8_t> out(6, 1);
    qimg_export_alpha(p8.get(), out.data(), 6);
    EXPECT_EQ(out, std::vector<uint8_t>(6, 255));

    p8->m_palette->m_transparent = 2;
    p8->m_palette->m_numcolors = 3;
    p8->m_palette->m_colors[1] = 0xFF102030;
    p8->pixels()[0] = 2;
    p8->pixels()[1] = 1;
    p8->pixels()[2] = 3; // at the palette's count
    qimg_export_alpha(p8.get(), out.data(), 6);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 255, 255, 255, 255, 255}));
    qimg_export_grayscale(p8.get(), out.data(), 6);
    // The expected grey is the largest of the three colour bytes: 0x30 from 0x102030 here and 0x40
    // from 0x402010 below. The index at the palette's count exports as black, although its alpha
    // was 255.
    EXPECT_EQ(out[1], 0x30);
    EXPECT_EQ(out[2], 0);

    PicPtr argb = make_pic(2, 2, QFMT_ARGB32);
    set32(argb.get(), 1, 1, 0x7F402010);
    qimg_export_alpha(argb.get(), out.data(), 4);
    EXPECT_EQ(out[3], 0x7F);
    qimg_export_grayscale(argb.get(), out.data(), 4);
    EXPECT_EQ(out[3], 0x40);
}

} // namespace

namespace {

// Texture images go through the same image interface: locking, saving, channel copies.
class TextureImages : public gfx_test::VideoFixture {};

TEST_F(TextureImages, LockSaveAndCopyThroughTheImageInterface)
{
    // Every pixel carries its own position, so 3, 1 reads 0x80030001 and a mix-up of rows and
    // columns would show.
    QTex* tex = make_tex(4, 2, [](uint32_t x, uint32_t y) { return 0x80000000u | (x << 16) | y; });
    EXPECT_EQ(tex->getfmt(), QFMT_ARGB32);
    int32_t pitch = 0;
    void* first = tex->lock(QIMG_LOCK_READ, &pitch);
    ASSERT_NE(first, nullptr);
    // A second lock while the first is held returns the same pointer and accepts a null pitch.
    // Each lock is paired with its own unlock.
    EXPECT_EQ(tex->lock(QIMG_LOCK_READ, nullptr), first);
    tex->unlock();
    tex->unlock();

    QMemoryStream* s = new QMemoryStream;
    tex->save_stream(s);
    // Saving leaves the position behind the written bytes, so the stream is rewound before the
    // picture is loaded from it.
    s->seek(0, 0);
    PicPtr pic(qimg_load(s));
    s->release();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(px32(pic.get(), 3, 1), 0x80030001u);

    PicPtr mixed(QPic::create_copy_channels(tex, nullptr, nullptr, tex, 0));
    // The texture serves as both alpha and red source. Alpha comes from its red byte 0x03, not
    // from its alpha 0x80, so both bytes are 0x03.
    EXPECT_EQ(px32(mixed.get(), 3, 1), 0x03030000u);
    tex->release();

    auto* target = new QTexRenderTarget(8, 8);
    // A render target cannot be locked for reading, and trying it yields null instead of stopping
    // the program.
    EXPECT_FALSE(target->is_lockable(QIMG_LOCK_READ));
    EXPECT_EQ(target->lock(QIMG_LOCK_READ, &pitch), nullptr);
    target->release();
}

} // namespace
