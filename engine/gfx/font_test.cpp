/*
 * Builds small font streams with the data kit's writer, loads them through QFont::create and
 * checks placement, drawing, damaged pages, malformed input and clearing. Most tests run
 * small_font, fm1_file and load_font in that order, then inspect the font's public members or read
 * pixels back from the render target. Since the coverage of a cell encodes its glyph index, one
 * pixel's alpha proves which cell was drawn. The fixture supplies the device and a known
 * background, and a test releases the font it loaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/font.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/io/stream.h"
#include "tools/datakit/fm1_writer.h"

namespace {

using gfx_test::VideoFixture;

// Glyph i of a test font is a solid cell of coverage 0x10 * (i + 1) on an otherwise empty page,
// so a drawn glyph tells which cell it came from.
std::vector<std::vector<uint8_t>> solid_cells(int a_count, int a_cell)
{
    std::vector<std::vector<uint8_t>> cells;
    // Coverages stay distinct for up to 15 glyphs: glyph 14 gets 0xF0, but glyph 15 would get
    // 0x100, which the byte cast cuts to 0, the same as the empty page.
    for (int i = 0; i < a_count; ++i)
        cells.emplace_back(static_cast<size_t>(a_cell) * a_cell, static_cast<uint8_t>(0x10 * (i + 1)));
    return cells;
}

// The position of a code in a_codes is its glyph index, and the number of codes decides the number
// of pages. Three codes need two pages, with the third glyph in the first cell of page 1.
datakit::Fm1Font small_font(std::vector<uint16_t> a_codes)
{
    datakit::Fm1Font font;
    font.page_width = 8;
    font.page_height = 4;
    font.cell_width = 4;
    font.cell_height = 4; // two glyphs per page
    // The cells must be made before the next line moves a_codes away, because their count comes
    // from its size.
    font.pages = datakit::fm1_pages(solid_cells(static_cast<int>(a_codes.size()), 4), 8, 4, 4, 4);
    font.codes = std::move(a_codes);
    return font;
}

// Returns null or a font the caller must release. The stream's own reference is given back here in
// both cases.
QFont* load_font(const std::vector<uint8_t>& a_bytes)
{
    // The stream name is not arbitrary: the test of a failing page expects it in the log message.
    QMemoryStream* s
        = QMemoryStream::create_from_buffer("test.font", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
    QFont* font = QFont::create(s);
    s->release();
    return font;
}

class Font : public VideoFixture {
protected:
    void SetUp() override
    {
        // The base class creates g_qvideo, which the clear and the blend setting below go through,
        // so it has to run first.
        VideoFixture::SetUp();
        qvideo_set_screen(640, 480);
        // Opaque black differs from every glyph colour used below, so an untouched pixel reads
        // back as 0xFF000000.
        fill(0xFF000000);
        g_qvideo->setblend(0); // the texel itself lands, so its alpha can be read back
    }
};

TEST(FontMetrics, GlyphsFillPagesRowByRow)
{
    // Placement depends only on the four metrics, so they are set by hand and no stream or device
    // is needed.
    QFont font;
    font.m_page_width = 256;
    font.m_page_height = 256;
    font.m_cell_width = 16;
    font.m_cell_height = 16;
    // A 256-pixel page holds 16 x 16 = 256 cells of 16 pixels. Index 257 is therefore cell 1 of
    // page 1, at x 16 and y 0.
    const struct {
        int32_t index, page, x, y;
    } cases[] = {{0, 0, 0, 0}, {15, 0, 240, 0}, {16, 0, 0, 16}, {255, 0, 240, 240}, {256, 1, 0, 0}, {257, 1, 16, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        int32_t page = -1, x = -1, y = -1;
        ASSERT_TRUE(font.locate_glyph(c.index, &page, &x, &y));
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    int32_t x = -1;
    EXPECT_TRUE(font.locate_glyph(257, nullptr, &x, nullptr));
    EXPECT_EQ(x, 16);

    // Cells that cannot lie on a page place nothing (and divide by nothing).
    font.m_cell_width = 0;
    EXPECT_FALSE(font.locate_glyph(1, nullptr, &x, nullptr));
    font.m_cell_width = 300;
    EXPECT_FALSE(font.locate_glyph(1, nullptr, &x, nullptr));
    // The value is left from the last successful call, which shows that a refused glyph writes no
    // output.
    EXPECT_EQ(x, 16);
}

TEST_F(Font, LoadsPagesAsWhiteAlphaTexturesAndDrawsTheCellSizeForZero)
{
    QFont* font = load_font(datakit::fm1_file(small_font({'a', 'b', 'c'})));
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->m_pages.size(), 2u);
    EXPECT_EQ(font->m_cell_width, 4);
    EXPECT_EQ(font->m_codes.at('c'), 2);

    font->draw_glyph('c', 10, 20, 0, 0); // page 1, first cell, 4 x 4
    EXPECT_EQ(pixel(10, 20), 0x30FFFFFFu);
    EXPECT_EQ(pixel(13, 23), 0x30FFFFFFu);
    // The cell covers x 10 to 13 and y 20 to 23, so this pixel and the next are the first ones
    // outside it.
    EXPECT_EQ(pixel(14, 23), 0xFF000000u);
    EXPECT_EQ(pixel(13, 24), 0xFF000000u);

    font->draw_glyph('b', 30, 20, 8, 2); // page 0, second cell, stretched
    // The 8 x 2 target covers x 30 to 37 and y 20 to 21; the two checks after this one lie just
    // past those edges.
    EXPECT_EQ(pixel(37, 21), 0x20FFFFFFu);
    EXPECT_EQ(pixel(38, 21), 0xFF000000u);
    EXPECT_EQ(pixel(37, 22), 0xFF000000u);

    // The colour comes from g_color alone.
    g_color = 0xFF00FF00;
    font->draw_glyph('a', 50, 20, 0, 0);
    EXPECT_EQ(pixel(50, 20), 0x1000FF00u);

    // Counting draw calls shows that nothing was submitted, whereas a pixel check would miss a
    // draw that left the target unchanged.
    const uint64_t calls = qvideo_draw_calls();
    font->draw_glyph('z', 60, 20, 0, 0); // not in the font
    EXPECT_EQ(qvideo_draw_calls(), calls);
    font->release();
}

TEST_F(Font, ARepeatedCodeUsesTheLaterGlyph)
{
    QFont* font = load_font(datakit::fm1_file(small_font({'a', 'b', 'a'})));
    ASSERT_NE(font, nullptr);
    // Glyph 2 replaces glyph 0 as the target of 'a', so three cells leave two map entries.
    EXPECT_EQ(font->m_codes.at('a'), 2);
    EXPECT_EQ(font->m_codes.size(), 2u);
    font->draw_glyph('a', 10, 10, 0, 0);
    EXPECT_EQ(pixel(10, 10), 0x30FFFFFFu);
    font->release();
}

TEST_F(Font, APageThatFailsStaysEmptyAndLaterPagesKeepTheirNumbers)
{
    // The log has to be open before the font loads, since the message is written during loading.
    gfx_test::LogCapture log;
    datakit::Fm1Font source = small_font({'a', 'b', 'c'});
    // The first page is not an IMG1 stream: four bytes the picture reader refuses.
    source.pages[0] = {'J', 'U', 'N', 'K'};
    QFont* font = load_font(datakit::fm1_file(source));
    ASSERT_NE(font, nullptr);
    // The failed page keeps its slot as null. Without that, glyph 2 would still be looked up on
    // page 1 while its texture sat at position 0.
    ASSERT_EQ(font->m_pages.size(), 2u);
    EXPECT_EQ(font->m_pages[0], nullptr);
    EXPECT_NE(font->m_pages[1], nullptr);
    EXPECT_NE(log.text().find("画像をロードできません: test.font\n"), std::string::npos);

    font->draw_glyph('a', 10, 10, 0, 0);
    EXPECT_EQ(pixel(10, 10), 0xFF000000u);
    font->draw_glyph('c', 20, 10, 0, 0);
    EXPECT_EQ(pixel(20, 10), 0x30FFFFFFu);
    font->release();
}

TEST_F(Font, APageOfAFormatWithoutCoverageIsReportedAndLeftEmpty)
{
    datakit::Fm1Font source = small_font({'a', 'b', 'c'});
    source.pages[0] = datakit::img1_file(datakit::img1_blank(8, 4, 2)); // 16-bit ARGB
    // The count belongs to the thread and may include earlier reports, so only the difference is
    // compared.
    const int32_t reports = gfx_test::report_count();
    QFont* font = load_font(datakit::fm1_file(source));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(gfx_test::report_count(), reports + 1);
    EXPECT_EQ(gfx_test::last_report(), QERR_DATA_FORMAT);
    EXPECT_EQ(font->m_pages[0], nullptr);
    EXPECT_NE(font->m_pages[1], nullptr);
    font->release();
}

TEST_F(Font, MalformedStreamsGiveNullWithTheDataFormatReport)
{
    const std::vector<uint8_t> good = datakit::fm1_file(small_font({'a', 'b', 'c'}));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        datakit::Fm1Font f = small_font({'a'});
        f.end_sign = false;
        cases.push_back({"no end sign", datakit::fm1_file(f)});
    }
    {
        std::vector<uint8_t> b = good;
        b[0] = 'F';
        cases.push_back({"wrong start sign", b});
    }
    {
        std::vector<uint8_t> b = good;
        b.back() = 'X';
        cases.push_back({"wrong end sign", b});
    }
    // Both cuts keep a prefix of the good stream, so the failure can come only from the bytes that
    // are absent.
    cases.push_back({"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    cases.push_back({"codes cut short", std::vector<uint8_t>(good.begin(), good.begin() + 31)});
    {
        datakit::Fm1Font f = small_font({'a'});
        f.glyph_count_override = 0x7FFFFFFF;
        cases.push_back({"glyph count beyond the stream", datakit::fm1_file(f)});
    }
    {
        datakit::Fm1Font f = small_font({'a'});
        // As a signed 32-bit number this count is -1, so it tests a different path from the large
        // positive count above.
        f.glyph_count_override = 0xFFFFFFFF;
        cases.push_back({"glyph count of 2^32 - 1", datakit::fm1_file(f)});
    }
    {
        datakit::Fm1Font f = small_font({'a'});
        f.page_count_override = 0xFFFFFFFF;
        cases.push_back({"page count beyond the stream", datakit::fm1_file(f)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t reports = gfx_test::report_count();
        EXPECT_EQ(load_font(c.bytes), nullptr);
        EXPECT_EQ(gfx_test::report_count(), reports + 1);
        EXPECT_EQ(gfx_test::last_report(), QERR_DATA_FORMAT);
    }
}

TEST_F(Font, ClearReleasesEveryPage)
{
    QFont* font = load_font(datakit::fm1_file(small_font({'a', 'b', 'c'})));
    ASSERT_NE(font, nullptr);
    QTex* page = font->m_pages[1];
    // This extra reference keeps the page alive after clear, so that its count can still be read;
    // the expected 1 is this reference alone.
    page->addref();
    font->clear();
    EXPECT_EQ(page->refcount(), 1);
    EXPECT_TRUE(font->m_pages.empty());
    EXPECT_TRUE(font->m_codes.empty());
    EXPECT_EQ(font->m_page_width, 0);
    EXPECT_EQ(font->m_cell_height, 0);
    page->release();
    font->release();
}

} // namespace
