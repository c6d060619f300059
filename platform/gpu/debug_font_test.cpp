// The built-in debug font.
#include "platform/gpu/debug_font.h"
#include "platform/gpu/gpu_test_support.h"

namespace plat::test {
namespace {

// Draws short strings into a render target and reads single pixels back, so glyph shape, blending,
// clipping and measured size are checked on the actual output. Each test starts from a target
// filled with opaque black and a 12-pixel font. Since lit() counts every other colour as drawn, a
// test that draws several times at one place has to fill again in between.
class DebugFont : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        FontDesc d;
        d.height = 12;
        std::strcpy(d.face_name, "ＭＳ ゴシック");
        ASSERT_EQ(create_font_indirect(dev.get(), &d, font.put()), gpu_ok);
        fill(0xFF000000u);
    }
    bool lit(int x, int y) { return pixel(x, y) != 0xFF000000u; }
    GpuRef<Font> font;
};

TEST_F(DebugFont, DrawsAsciiGlyphsFromTheTable)
{
    // The rectangle is empty, so without no_clip the whole glyph would be clipped away.
    Rect r{10, 20, 10, 20};
    EXPECT_EQ(font->draw_text(nullptr, "A", -1, &r, text_format::no_clip, 0xFFFFFFFFu), 12);
    // 'A': rows 0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11 from two pixels below the top.
    const uint8_t rows[7] = {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11};
    // Bit 4 is the leftmost column: 0x0E in the first row lights columns 1 to 3, so (11, 22) is
    // lit and (10, 22) is not.
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(lit(10 + col, 22 + row), (rows[row] & (0x10 >> col)) != 0) << row << "," << col;
    EXPECT_FALSE(lit(10, 20));
    EXPECT_EQ(pixel(11, 22), 0xFFFFFFFFu);
}

TEST_F(DebugFont, BlendsInTheColourAndMeasuresText)
{
    Rect r{0, 0, 0, 0};
    font->draw_text(nullptr, "I", -1, &r, text_format::no_clip, 0x80FF0000u);
    // Half red over opaque black.
    EXPECT_EQ(pixel(2, 2), 0xBF800000u); // alpha blends too: 128 x 128/255 + 255 x 127/255
    Rect m{5, 5, 5, 5};
    EXPECT_EQ(font->draw_text(nullptr, "abc\nde", -1, &m, text_format::calc_rect, 0xFFFFFFFFu), 24);
    // The widest line counts: three 6-pixel cells make 18, and two lines of 12 make 24.
    EXPECT_EQ(m.right, 5 + 18);
    EXPECT_EQ(m.bottom, 5 + 24);
}

TEST_F(DebugFont, KanjiAndMalformedTextDrawBoxes)
{
    Rect r{0, 0, 0, 0};
    font->draw_text(nullptr, "漢", -1, &r, text_format::no_clip, 0xFFFFFFFFu);
    EXPECT_TRUE(lit(1, 1));
    EXPECT_TRUE(lit(10, 10));
    EXPECT_FALSE(lit(5, 5));
    EXPECT_FALSE(lit(12, 1)); // one full-width cell
    const char bad[] = {'\xE3', '\x81', 'x', '\xFF', 0};
    std::u32string s = utf8_to_u32(bad, 4);
    // The truncated sequence gives one replacement per byte and does not swallow the x after it.
    EXPECT_EQ(s, (std::u32string{0xFFFD, 0xFFFD, U'x', 0xFFFD}));
    Rect m{0, 0, 0, 0};
    font->draw_text(nullptr, bad, -1, &m, text_format::calc_rect, 0xFFFFFFFFu);
    EXPECT_EQ(m.right, 12 + 12 + 6 + 12);
    const wchar_t wide[] = L"Ab";
    Rect w{0, 30, 0, 30};
    EXPECT_EQ(font->draw_text_w(nullptr, wide, -1, &w, text_format::no_clip, 0xFFFFFFFFu), 12);
    EXPECT_TRUE(lit(1, 32));
}

TEST_F(DebugFont, KanaHaveFullWidthGlyphsOtherCodePointsOfTheirBlocksBoxes)
{
    struct Case {
        const char* text;
        bool box;
    };
    // U+3040 is unassigned and U+4E00 a kanji: both keep the box.
    for (const Case& c :
         {Case{"ー", false}, Case{"メ", false}, Case{"ん", false}, Case{"\xE3\x81\x80", true}, Case{"一", true}}) {
        fill(0xFF000000u);
        Rect r{0, 0, 0, 0};
        font->draw_text(nullptr, c.text, -1, &r, text_format::no_clip, 0xFFFFFFFFu);
        int lit_pixels = 0;
        // The scan goes past the 12x12 cell so that pixels spilling right or below are caught.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (lit(x, y)) {
                    ++lit_pixels;
                    EXPECT_TRUE(x < 12 && y < 12) << c.text << " outside its cell at " << x << "," << y;
                }
        // A hollow 10x10 square from 1 to 10 has 4 x 10 - 4 = 36 pixels.
        const bool box = lit(1, 1) && lit(10, 1) && lit(1, 10) && lit(10, 10) && lit_pixels == 36;
        EXPECT_EQ(box, c.box) << c.text;
        // A blank glyph would also pass as "not a box", so some pixels are required.
        EXPECT_GT(lit_pixels, 5) << c.text;
        Rect m{0, 0, 0, 0};
        font->draw_text(nullptr, c.text, -1, &m, text_format::calc_rect, 0xFFFFFFFFu);
        EXPECT_EQ(m.right, 12) << c.text;
    }
}

TEST_F(DebugFont, ClipsToTheRectangleWithoutNoClip)
{
    Rect r{0, 0, 3, 12};
    font->draw_text(nullptr, "M", -1, &r, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(lit(0, 2));
    EXPECT_FALSE(lit(4, 2)); // 'M' has its right column at 4, outside the rectangle
}

} // namespace
} // namespace plat::test
