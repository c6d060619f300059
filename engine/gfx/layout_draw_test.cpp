// Drawing of text layouts: cell placement with and without spreading, the appearance modes,
// the large and shake rules, the alpha threshold and shadows, the texture stage afterwards,
// and a page of text drawn with a font that tsl-font made from a system font (golden image).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/font.h"
#include "engine/gfx/font_test_support.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/layout.h"
#include "engine/io/stream.h"
#include "tools/datakit/fm1_writer.h"
#include "tools/datakit/png_image.h"
#include "tools/datakit/wave_writer.h"

namespace {

using gfx_test::solid_font;
using gfx_test::VideoFixture;

QFont* load_font_file(const std::string& a_path)
{
    QFileStream* s = QFileStream::create(a_path.c_str(), "rb", false);
    if (!s)
        return nullptr;
    QFont* font = QFont::create(s);
    s->release();
    return font;
}

class LayoutDraw : public VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        qvideo_set_screen(640, 480);
        fill(0xFF000000);
        g_qvideo->setblend(1);
        saved_mode = qlayout_glyph_mode;
        qlayout_glyph_mode = 3;
        body = solid_font(u"abcdexyzpq", 20);
        ruby = solid_font(u"abcdexyzpq", 10);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(ruby, nullptr);
    }
    void TearDown() override
    {
        qlayout_glyph_mode = saved_mode;
        qref_release(body);
        qref_release(ruby);
        VideoFixture::TearDown();
    }

    // [start, end) of each run of pure white along row y.
    std::vector<std::pair<int, int>> white_runs_x(int a_y, int a_x0 = 0, int a_x1 = 300)
    {
        std::vector<std::pair<int, int>> runs;
        for (int x = a_x0; x < a_x1; ++x) {
            if (pixel(x, a_y) != 0xFFFFFFFFu)
                continue;
            if (runs.empty() || runs.back().second != x)
                runs.emplace_back(x, x + 1);
            else
                runs.back().second = x + 1;
        }
        return runs;
    }
    std::vector<std::pair<int, int>> white_runs_y(int a_x, int a_y0 = 0, int a_y1 = 300)
    {
        std::vector<std::pair<int, int>> runs;
        for (int y = a_y0; y < a_y1; ++y) {
            if (pixel(a_x, y) != 0xFFFFFFFFu)
                continue;
            if (runs.empty() || runs.back().second != y)
                runs.emplace_back(y, y + 1);
            else
                runs.back().second = y + 1;
        }
        return runs;
    }

    // A layout typed to the end, in white.
    void typed(QLayout& a_layout)
    {
        a_layout.m_default_color = 0xFFFFFFFF;
        a_layout.start_typing();
        while (a_layout.update()) {
        }
    }

    int32_t saved_mode = 0;
    QFont* body = nullptr;
    QFont* ruby = nullptr;
};

using Runs = std::vector<std::pair<int, int>>;

TEST_F(LayoutDraw, SpreadFlagsSpreadWordsOverTheirWidthElseCentreThem)
{
    for (bool spread : {false, true}) {
        SCOPED_TRACE(spread);
        fill(0xFF000000);
        QLayout layout;
        layout.m_body_spread = layout.m_ruby_spread = spread;
        ++layout.m_locked;
        layout.add_word(u"abc", -1, u"xy", -1); // width 3 x (20 + 4) = 72
        layout.add_word(u"d", -1, u"pq", -1);   // width 24; one body character
        --layout.m_locked;
        layout.arrange(20, 20, 10, 10, 4, 0);
        typed(layout);
        layout.draw(100, 50, body, ruby);
        // The row is 30 high, so items stand at y 30 - 20 = 10: ruby cells at 50 + 10, body
        // cells below them at 50 + 10 + 10.
        const Runs body_runs = white_runs_x(80);
        const Runs ruby_runs = white_runs_x(65);
        // A glyph's shadow (one pixel up-left and down-left too) darkens the last column of
        // the glyph just before it when they touch.
        if (spread) {
            EXPECT_EQ(body_runs, (Runs{{100, 120}, {124, 144}, {148, 168}, {174, 194}}));
            EXPECT_EQ(ruby_runs, (Runs{{100, 110}, {136, 146}, {174, 183}, {184, 194}}));
        } else {
            EXPECT_EQ(body_runs, (Runs{{106, 125}, {126, 145}, {146, 166}, {174, 194}}));
            EXPECT_EQ(ruby_runs, (Runs{{126, 135}, {136, 146}, {174, 183}, {184, 194}}));
        }
    }
}

TEST_F(LayoutDraw, AppearanceModesLargeAndShake)
{
    QLayoutGlyph half;
    half.m_scale = 0.5f;
    half.m_color = 0xFFFFFFFF;
    QLayout layout;
    const struct {
        int32_t mode;
        uint32_t flags;
        bool ruby;
        std::pair<int, int> x, y;
    } cases[] = {
        {1, 0, false, {130, 150}, {100, 120}},             // slides from 60 x (1 - scale) to the right
        {2, 0, false, {100, 120}, {110, 130}},             // drops from 20 x (1 - scale) below
        {3, 0, false, {95, 125}, {95, 125}},               // one and a half times its size
        {3, QLAYOUT_LARGE, false, {89, 131}, {89, 131}},   // and 1.4 times that again
        {3, QLAYOUT_LARGE, true, {95, 125}, {95, 125}},    // ruby glyphs are never large
        {1, QLAYOUT_SHAKE, false, {131, 151}, {101, 121}}, // jitter (+1, +1) from the runtime's rand
        {0, 0, true, {100, 120}, {100, 120}},              // no axis: ruby glyphs are not turned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flags " << c.flags << " ruby " << c.ruby);
        fill(0xFF000000);
        qlayout_glyph_mode = c.mode;
        half.m_flags = c.flags;
        qcrt_srand(1); // 41 % 3 and 18467 % 3 are both 2
        layout.draw_glyph(body, c.ruby, 100, 100, 120, 120, u'a', half);
        EXPECT_EQ(white_runs_x((c.y.first + c.y.second) / 2), Runs{c.x});
        EXPECT_EQ(white_runs_y((c.x.first + c.x.second) / 2), Runs{c.y});
    }
}

TEST_F(LayoutDraw, FaintGlyphsAreSkippedOthersGetFourHalfAlphaShadows)
{
    QLayout layout;
    QLayoutGlyph g;
    g.m_scale = 1.0f;
    for (uint32_t alpha : {0u, 3u}) {
        g.m_color = alpha << 24 | 0xFFFFFF;
        const uint64_t calls = qvideo_draw_calls();
        layout.draw_glyph(body, false, 100, 100, 120, 120, u'a', g);
        EXPECT_EQ(qvideo_draw_calls(), calls) << alpha;
    }
    fill(0xFF0000FF);
    g.m_color = 0xC8FF0000; // alpha 200: shadows of alpha 100
    const uint64_t calls = qvideo_draw_calls();
    layout.draw_glyph(body, false, 100, 100, 120, 120, u'a', g);
    EXPECT_EQ(qvideo_draw_calls(), calls + 5);
    // The main copy takes the page's alpha alone (fully opaque here), whatever the fade.
    EXPECT_EQ(pixel(110, 110) & 0xFFFFFF, 0xFF0000u);
    // One shadow copy outside the glyph's edge: black at alpha 100 over blue.
    EXPECT_EQ(pixel(120, 99) & 0xFFFFFF, 0x00009Bu);
    EXPECT_EQ(pixel(99, 99) & 0xFFFFFF, 0x00009Bu);
    EXPECT_EQ(pixel(120, 110) & 0xFFFFFF, 0x00005Eu); // two copies overlap here
    EXPECT_EQ(pixel(121, 110) & 0xFFFFFF, 0x0000FFu);
    // Characters the font lacks take their place but draw nothing.
    const uint64_t before = qvideo_draw_calls();
    layout.draw_glyph(body, false, 200, 100, 220, 120, u'Z', g);
    EXPECT_EQ(qvideo_draw_calls(), before);
}

TEST_F(LayoutDraw, TheTextureStageAlphaArgumentsAreRestoredAfterDrawing)
{
    plat::Device* d = dev();
    d->set_texture_stage_state(0, plat::tss::alpha_arg1, plat::ta::tfactor);
    d->set_texture_stage_state(0, plat::tss::alpha_arg2, plat::ta::specular);
    QLayout layout;
    ++layout.m_locked;
    layout.add_word(u"ab", -1, u"x", -1);
    --layout.m_locked;
    layout.arrange(20, 20, 10, 10, 0, 0);
    typed(layout);
    const uint64_t calls = qvideo_draw_calls();
    layout.draw(10, 10, body, ruby);
    EXPECT_EQ(qvideo_draw_calls(), calls + 15);
    uint32_t arg1 = 0, arg2 = 0;
    d->get_texture_stage_state(0, plat::tss::alpha_arg1, &arg1);
    d->get_texture_stage_state(0, plat::tss::alpha_arg2, &arg2);
    EXPECT_EQ(arg1, plat::ta::tfactor);
    EXPECT_EQ(arg2, plat::ta::specular);
}

} // namespace

namespace {

const char kSystemFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Compares the top-left w x h of the render target with tests/golden/NAME (RGB; the target's
// alpha is not part of the picture). TSL_UPDATE_GOLDEN=1 writes the image instead.
void compare_golden(plat::Surface* a_target, uint32_t a_width, uint32_t a_height, const std::string& a_name)
{
    datakit::PngPicture got;
    got.width = a_width;
    got.height = a_height;
    for (uint32_t y = 0; y < a_height; ++y)
        for (uint32_t x = 0; x < a_width; ++x)
            got.argb.push_back(a_target->row32(y)[x] | 0xFF000000u);
    gfx_test::expect_golden_picture(got, std::string(TSL_GOLDEN_DIR) + "/" + a_name);
}

class LayoutGolden : public VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        if (!std::filesystem::exists(kSystemFont))
            GTEST_SKIP() << "no system font " << kSystemFont;
        dir = std::filesystem::temp_directory_path() / ("tsl-layout-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        body = make_font("body", 20, 22);
        ruby = make_font("ruby", 10, 11);
    }
    void TearDown() override
    {
        qref_release(body);
        qref_release(ruby);
        if (!dir.empty())
            std::filesystem::remove_all(dir);
        VideoFixture::TearDown();
    }

    QFont* make_font(const std::string& a_name, int a_size, int a_cell)
    {
        const std::filesystem::path src = dir / (a_name + ".txt");
        const std::filesystem::path out = dir / (a_name + ".font");
        {
            std::ofstream f(src);
            f << "font " << kSystemFont << "\nsize " << a_size << "\ncell " << a_cell << " " << a_cell
              << "\npage 128 128\ncode 0x20\ntext\n文字のかたちAbgy!しん。もじ\n";
        }
        const std::string cmd = std::string(TSL_FONT_PROGRAM) + " " + src.string() + " " + out.string();
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return load_font_file(out.string());
    }

    std::filesystem::path dir;
    QFont* body = nullptr;
    QFont* ruby = nullptr;
};

TEST_F(LayoutGolden, ARubyTextWithAColourDrawnTypedAndHalfTyped)
{
    ASSERT_NE(body, nullptr);
    ASSERT_NE(ruby, nullptr);
    const int32_t saved_mode = qlayout_glyph_mode;
    qlayout_glyph_mode = 3;
    qvideo_set_screen(640, 480);
    fill(0xFF304050);
    g_qvideo->setblend(1);
    uint32_t arg1_before = 0, arg2_before = 0;
    dev()->get_texture_stage_state(0, plat::tss::alpha_arg1, &arg1_before);
    dev()->get_texture_stage_state(0, plat::tss::alpha_arg2, &arg2_before);

    auto fill_page = [](QLayout& a_layout) {
        a_layout.m_default_color = 0xFFFFFFFF;
        a_layout.m_body_spread = a_layout.m_ruby_spread = true;
        ++a_layout.m_locked;
        a_layout.add_word(u"文字", -1, u"もじ", -1);
        a_layout.add_word(u"の", -1, nullptr, 0);
        a_layout.add_control(QLAYOUT_COLOR, 0xFFFF6040);
        a_layout.add_word(u"かたち", -1, nullptr, 0);
        a_layout.add_control(QLAYOUT_COLOR_END);
        a_layout.add_control(QLAYOUT_BREAK);
        a_layout.add_control(QLAYOUT_LARGE_ON);
        a_layout.add_word(u"Abgy!", -1, nullptr, 0);
        a_layout.add_control(QLAYOUT_LARGE_OFF);
        a_layout.add_control(QLAYOUT_SHAKE_ON);
        a_layout.add_word(u"字", -1, u"じ", -1);
        a_layout.add_control(QLAYOUT_SHAKE_OFF);
        a_layout.add_word(u"。", -1, nullptr, 0);
        --a_layout.m_locked;
        a_layout.arrange(22, 22, 11, 11, 2, 0);
        a_layout.start_typing();
    };
    qcrt_srand(1);
    QLayout done;
    fill_page(done);
    while (done.update()) {
    }
    done.draw(8, 4, body, ruby);

    QLayout half;
    fill_page(half);
    for (int i = 0; i < 22; ++i) // the third word half grown and faded in
        half.update();
    half.draw(8, 84, body, ruby);

    uint32_t arg1 = 0, arg2 = 0;
    dev()->get_texture_stage_state(0, plat::tss::alpha_arg1, &arg1);
    dev()->get_texture_stage_state(0, plat::tss::alpha_arg2, &arg2);
    EXPECT_EQ(arg1, arg1_before);
    EXPECT_EQ(arg2, arg2_before);
    qlayout_glyph_mode = saved_mode;
    compare_golden(target(), 240, 160, "layout_text.png");
}

} // namespace
