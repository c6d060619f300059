/*
 * Draws through the engine's 2D functions onto the fixture's device and reads pixels back to
 * compare with exact colours. The colour, specular, blend mode and world transform are shared
 * state, so tests set the ones their expected values depend on before drawing. Shapes that cannot
 * be told apart by pixels alone are counted through the running total of draw calls, taken as a
 * difference around the call. Blending is checked against a separate integer model of the formulas
 * in addition to the device's render states.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "engine/gfx/gfx_test_support.h"

namespace {

using gfx_test::channel;
using gfx_test::VideoFixture;

// Starts tests on an opaque black 640 x 480 screen, which is why untouched pixels are compared
// with 0xFF000000.
class Draw : public VideoFixture {
protected:
    void SetUp() override
    {
        // The base setup comes first because the lines after it draw on what it prepares.
        VideoFixture::SetUp();
        qvideo_set_screen(640, 480);
        fill(0xFF000000);
    }
    // Pixels of the rectangle [l, r) x [t, b) that differ from the colour.
    int count_not(int a_l, int a_t, int a_r, int a_b, uint32_t a_color)
    {
        int n = 0;
        for (int y = a_t; y < a_b; ++y)
            for (int x = a_l; x < a_r; ++x)
                n += pixel(x, y) != a_color;
        return n;
    }
};

// Product of two channels on the 0 to 255 scale, rounded to nearest by the added 127: 0x80 times
// 0x80 is 16384, plus 127 is 16511, divided by 255 gives 64 (0x40).
uint32_t mul8(uint32_t a_a, uint32_t a_b)
{
    return (a_a * a_b + 127) / 255;
}

// The result of each blend mode on one channel: s source, d destination, a source alpha.
uint32_t blend_formula(int a_mode, uint32_t s, uint32_t d, uint32_t a)
{
    // Works in unsigned integers, so sums are capped at 255 by hand and the subtraction in mode 4
    // tests for d being larger first; without that test it would wrap to a huge value instead of
    // stopping at 0. Mode 1 with s = 160, d = 192, a = 96 gives 60 + 120 = 180.
    switch (a_mode) {
    case 0: return s;
    case 1: return std::min(255u, mul8(s, a) + mul8(d, 255 - a));
    case 2: return std::min(255u, mul8(s, 255 - d) + d);
    case 3: return std::min(255u, d + mul8(s, a));
    case 4: return d > mul8(s, a) ? d - mul8(s, a) : 0;
    case 5: return mul8(d, 255 - s);
    case 6: return mul8(d, s);
    case 7: return mul8(s, 255 - d);
    case 8: return std::min(255u, mul8(s, 255 - d) + mul8(d, 255 - s));
    case 9: return std::min(s, d);
    default: return std::max(s, d);
    }
}

TEST_F(Draw, EveryBlendModeFollowsItsFormula)
{
    // The two colours differ in every channel and have partial alpha, so swapped factors show up.
    // In mode 4 the blue channel also reaches the lower limit: 144 scaled by alpha 96 is 54, more
    // than the destination's 32, so 0 is expected.
    const uint32_t dst = 0x80C04020;
    const uint32_t src = 0x60A03090;
    namespace b = plat::blend;
    namespace op = plat::blend_op;
    // Operation, source factor and destination factor, indexed by mode in the same order as the
    // cases of blend_formula; a change to one needs the other. The min and max operations ignore
    // the factors, so their entries only record what the device is set to.
    const uint32_t states[11][3] = {
        {op::add, b::one, b::zero},
        {op::add, b::src_alpha, b::inv_src_alpha},
        {op::add, b::inv_dest_color, b::one},
        {op::add, b::src_alpha, b::one},
        {op::rev_subtract, b::src_alpha, b::one},
        {op::add, b::zero, b::inv_src_color},
        {op::add, b::zero, b::src_color},
        {op::add, b::inv_dest_color, b::zero},
        {op::add, b::inv_dest_color, b::inv_src_color},
        {op::min, b::one, b::one},
        {op::max, b::one, b::one},
    };
    for (int mode = 0; mode <= 10; ++mode) {
        SCOPED_TRACE(mode);
        // Repainted for each mode, since the previous pass left its blended result in the
        // rectangle.
        fill(dst);
        g_qvideo->setblend(mode);
        EXPECT_EQ(g_qvideo->m_blend, mode);
        uint32_t v[3] = {};
        g_qvideo->m_device->get_render_state(plat::rs::blend_op, &v[0]);
        g_qvideo->m_device->get_render_state(plat::rs::src_blend, &v[1]);
        g_qvideo->m_device->get_render_state(plat::rs::dest_blend, &v[2]);
        EXPECT_EQ(v[0], states[mode][0]);
        EXPECT_EQ(v[1], states[mode][1]);
        EXPECT_EQ(v[2], states[mode][2]);
        g_color = src;
        g_specular = 0;
        qvideo_fill_rect(QRect{10, 10, 20, 20});
        const uint32_t got = pixel(15, 15);
        // Channel 3 is alpha. It goes through the same formula as the colours, so the blend must
        // apply to alpha too.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(channel(got, c), blend_formula(mode, channel(src, c), channel(dst, c), channel(src, 3)))
                << "channel " << c << " of " << std::hex << got;
        // Column 9 lies just left of the rectangle and must keep the background.
        EXPECT_EQ(pixel(9, 15), dst);
    }
}

TEST_F(Draw, BlendModesOutsideTheTableStopTheProgram)
{
    // These are the first value past the last mode and the first below zero. The call runs in a
    // child process, so its exit with code 1 does not end the test run, and the pattern is matched
    // against what the child wrote to stderr.
    for (int mode : {11, -1}) {
        EXPECT_EXIT(g_qvideo->setblend(mode), ::testing::ExitedWithCode(1),
                    "発生場所: QVideo::setblend\n.*評価式  : 0\n");
    }
}

TEST_F(Draw, ArcsAreOneTrianglePerStepStartedBelowTheEndPlusTheClosingOne)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The expected count follows the angles: from 0 to 1 in steps of 0.25, three full steps end
    // below 1 and the closing triangle makes 4. A start beyond the end leaves just the closing
    // one, while equal angles give none. A full turn at 0.1 takes 62 steps plus the closing one,
    // 63. With a start of 1000, a step of 1e-6 is lost in float rounding, so nothing is drawn.
    const struct {
        float radius, start, end, step;
        uint64_t triangles;
    } cases[] = {
        {50, 0, 1.0f, 0.25f, 4},
        {50, 0, 0.5f, 1.0f, 1},
        {50, 0.5f, 0, 0.25f, 1},
        {50, 0, 1.0f, 0, 0},
        {0, 0, 1.0f, 0.25f, 0},
        {50, 1.0f, 1.0f, 0.25f, 0},
        {-50, 0, 1.0f, -0.1f, 0},
        {50, 0, 6.2831853f, 0.1f, 63},
        // Values the steps could never reach the end with draw nothing; the loop always ends.
        {50, 0, 1.0f, kNaN, 0},
        {50, 0, kInf, 0.25f, 0},
        {50, -kInf, 1.0f, 0.25f, 0},
        {50, kNaN, 1.0f, 0.25f, 0},
        {50, 0, 1.0f, kInf, 0},
        {kInf, 0, 1.0f, 0.25f, 0},
        {50, 1000.0f, 1001.0f, 1e-6f, 0},
        {50, 0, 1.0f, 1e-9f, 0},
        // A step at the spacing of floats there still advances: 16 steps of 1/64 from 1000.
        {50, 1000.0f, 1000.25f, 1.0f / 64, 16},
        // A sector of more than a turn is filled for one turn, however many it spans.
        {50, 0, 7.0f, 0.5f, 13},
        {50, 0, 1.0e6f, 0.25f, 26},
        {50, -2.0e9f, 2.0e9f, 512.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.start << " " << c.end << " " << c.step);
        // The counter runs from program start, so only the difference belongs to this arc; each
        // triangle is one draw call.
        const uint64_t before = qvideo_draw_calls();
        qvideo_fill_arc(c.radius, c.start, c.end, c.step);
        EXPECT_EQ(qvideo_draw_calls() - before, c.triangles);
    }
}

TEST_F(Draw, ArcsTurnClockwiseAroundTheWorldOrigin)
{
    g_color = 0xFFFFFFFF;
    qvideo_translate(100, 100, 0);
    qvideo_fill_arc(40, 0, 1.5707963f, 0.1f);
    // The three points are equally far from the centre, about 22 units and well inside the radius
    // of 40, so only the angle decides which is filled. With y pointing down, (20, 10) from the
    // centre is at about 0.46 radians, inside the quarter turn.
    EXPECT_EQ(pixel(120, 110), 0xFFFFFFFFu); // below and to the right of the centre
    EXPECT_EQ(pixel(80, 110), 0xFF000000u);
    EXPECT_EQ(pixel(120, 90), 0xFF000000u);
}

TEST_F(Draw, LinesFollowThePenAndRectangleOutlinesIgnoreSpecular)
{
    g_color = 0xFF0000FF;
    g_specular = 0xFFFFFFFF;
    qvideo_moveto(10, 10);
    qvideo_lineto(20, 10);
    qvideo_lineto(20, 20);
    // Drawing a line moves the pen to its end, which is how the second line starts at (20, 10)
    // without another moveto.
    EXPECT_EQ(g_qvideo->m_pen[0], 20.0f);
    EXPECT_EQ(g_qvideo->m_pen[1], 20.0f);
    // A line through pixel corners lands on one of the two neighbouring rows or columns.
    const auto lit
        = [&](int x0, int y0, int x1, int y1, uint32_t c) { return pixel(x0, y0) == c || pixel(x1, y1) == c; };
    EXPECT_TRUE(lit(15, 9, 15, 10, 0xFFFFFFFFu)); // lines add the specular colour
    EXPECT_TRUE(lit(19, 15, 20, 15, 0xFFFFFFFFu));
    EXPECT_EQ(pixel(15, 15), 0xFF000000u);

    qvideo_draw_rect(100, 100, 120, 110);
    // Blue rather than white: the outline is drawn without the specular colour that is still set
    // from above.
    EXPECT_TRUE(lit(110, 99, 110, 100, 0xFF0000FFu));
    EXPECT_TRUE(lit(119, 105, 120, 105, 0xFF0000FFu));
    EXPECT_TRUE(lit(99, 105, 100, 105, 0xFF0000FFu));
    EXPECT_TRUE(lit(110, 109, 110, 110, 0xFF0000FFu));
    EXPECT_EQ(pixel(110, 105), 0xFF000000u);

    qvideo_fill_rect(QRect{200, 200, 210, 205});
    EXPECT_EQ(count_not(200, 200, 210, 205, 0xFFFFFFFFu), 0);
    EXPECT_EQ(pixel(210, 202), 0xFF000000u); // right and bottom are exclusive
    EXPECT_EQ(pixel(205, 205), 0xFF000000u);

    qvideo_fill_triangle(300, 300, 340, 300, 300, 340);
    // The slanted edge is where x + y = 640. This point sums to 610 and is inside; the next sums
    // to 670 and is outside.
    EXPECT_EQ(pixel(305, 305), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(335, 335), 0xFF000000u);
}

TEST_F(Draw, ImagesArePlacedByTheirOrigin)
{
    // Each texel stores its own position, x in green and y in blue, so a pixel read back tells
    // which texel landed there.
    QTex* tex = make_tex(16, 32, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x << 8) | y; });
    tex->m_ox = 8;
    tex->m_oy = 16;
    // Mode 0 writes the source unchanged, so the texel values can be compared exactly.
    g_qvideo->setblend(0);
    qvideo_drawimage(tex, 100, 100);
    // The origin (8, 16) is subtracted from (100, 100), so the image covers x 92 to 107 and y 84
    // to 115. The checks below take its last texel and pixels just outside.
    EXPECT_EQ(pixel(92, 84), 0xFF000000u | 0);
    EXPECT_EQ(pixel(107, 115), 0xFF000000u | (15u << 8) | 31);
    EXPECT_EQ(pixel(91, 84), 0xFF000000u);
    EXPECT_EQ(pixel(92, 83), 0xFF000000u);
    EXPECT_EQ(pixel(108, 100), 0xFF000000u);

    // The whole image at its own size: the destination's corner, whatever the origin.
    fill(0xFF000000);
    qvideo_drawimage_ex(g_qvideo, tex, 200, 50, 216, 82, 0, 0, 16, 32);
    EXPECT_EQ(pixel(200, 50), 0xFF000000u | 0);
    EXPECT_EQ(pixel(215, 81), 0xFF000000u | (15u << 8) | 31);
    // Applying the origin here would move the image to (192, 34) and light part of this area.
    EXPECT_EQ(count_not(184, 34, 200, 50, 0xFF000000u), 0);

    // A source rectangle stretched to twice its size; no origin either.
    fill(0xFF000000);
    qvideo_drawimage_ex(g_qvideo, tex, 300, 300, 308, 308, 4, 6, 8, 10);
    // Each texel must fill a 2 x 2 block with no mixing between neighbours: offset (3, 5) shows
    // texel (5, 8).
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(300 + x, 300 + y), 0xFF000000u | uint32_t(4 + x / 2) << 8 | uint32_t(6 + y / 2));
    EXPECT_EQ(pixel(308, 300), 0xFF000000u);
    tex->release();
}

TEST_F(Draw, ImagesWithABoundsListDrawOnlyTheirRectangles)
{
    QTex* tex = make_tex(32, 32, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    tex->m_bounds = std::make_unique<std::vector<QRect>>(std::vector<QRect>{{0, 0, 8, 8}, {16, 8, 32, 16}});
    tex->m_ox = 4;
    g_qvideo->setblend(0);
    const uint64_t before = qvideo_draw_calls();
    qvideo_drawimage(tex, 10, 10);
    EXPECT_EQ(qvideo_draw_calls() - before, 2u);
    // The origin of 4 moves the left edge to 6, so the first rectangle covers (6, 10) to (14, 18)
    // and the second (22, 18) to (38, 26). The gap between them and the lower half must stay black
    // although the texture is white there.
    EXPECT_EQ(count_not(6, 10, 14, 18, 0xFFFFFFFFu), 0);
    EXPECT_EQ(count_not(22, 18, 38, 26, 0xFFFFFFFFu), 0);
    EXPECT_EQ(count_not(14, 10, 22, 18, 0xFF000000u), 0);
    EXPECT_EQ(count_not(6, 26, 38, 42, 0xFF000000u), 0);
    // The world transform is back where it was.
    int32_t x = 0;
    int32_t y = 0;
    qvideo_project(0, 0, 0, &x, &y);
    // The world origin projects to -1 here, not 0; a shift left over from placing the image would
    // change it.
    EXPECT_EQ(x, -1);
    tex->release();
}

TEST_F(Draw, TexturesAreModulatedByTheColourAndBrightenedBySpecular)
{
    QTex* tex = make_tex(4, 4, [](uint32_t, uint32_t) { return 0xFF808080u; });
    g_qvideo->setblend(0);
    g_color = 0xFF800000;
    g_specular = 0xFF000010;
    qvideo_drawimage(tex, 0, 0);
    // Red is 0x80 times 0x80, which is 0x40; green and blue are multiplied by 0, and the specular
    // then adds 0x10 to blue.
    EXPECT_EQ(pixel(1, 1), 0xFF400010u);
    tex->release();
}

// An image that no texture stands behind draws nothing, even with a texture already selected.
TEST_F(Draw, ImagesWithoutATextureAreReportedAndNotDrawn)
{
    QTex* tex = make_tex(8, 8, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    // Leaves a valid white texture selected, so a draw that went ahead with the old selection
    // would show up as white pixels.
    qvideo_drawimage(tex, 0, 0);
    plat::Surface* surface = nullptr;
    ASSERT_EQ(
        g_qvideo->m_device->create_offscreen_plain_surface(8, 8, plat::fmt::a8r8g8b8, plat::pool::system_mem, &surface),
        plat::gpu_ok);
    auto* surf = new QSurf(surface);
    surface->release();
    // With no bounds list, qvideo_drawimage takes the path that draws the image as a whole.
    surf->m_bounds = nullptr;
    const int32_t reports = gfx_test::report_count();
    qvideo_drawimage(surf, 100, 100);
    qvideo_drawimage_ex(g_qvideo, surf, 200, 200, 216, 216, 0, 0, 4, 4);
    // One report from each of the two calls.
    EXPECT_EQ(gfx_test::report_count(), reports + 2);
    EXPECT_EQ(gfx_test::last_report(), "互換性のないテクスチャが選択されたため、テクスチャの描画に失敗しました\n");
    EXPECT_EQ(count_not(100, 100, 108, 108, 0xFF000000u), 0);
    EXPECT_EQ(count_not(200, 200, 216, 216, 0xFF000000u), 0);
    plat::Texture* selected = nullptr;
    g_qvideo->m_device->get_texture(0, &selected);
    EXPECT_EQ(selected, tex->m_d3dtex);
    // get_texture adds a reference to the texture it returns, so it has to be given back.
    if (selected)
        selected->release();
    surf->release();
    tex->release();
}

TEST_F(Draw, DebugTextDrawsAtTheProjectedPointInsideItsOwnSceneBracket)
{
    g_color = 0xFFFFFFFF;
    qvideo_translate(50, 60, 0);
    qvideo_draw_debugtextf(g_qvideo, 0, 0, "%s%d", "A", 1);
    ASSERT_NE(g_qvideo->m_font, nullptr);
    EXPECT_EQ(g_qvideo->m_scenedepth, 0);
    // The text starts at the translated origin (50, 60); the area begins one pixel earlier to
    // allow for the projection.
    EXPECT_GT(count_not(49, 59, 70, 75, 0xFF000000u), 0);
    EXPECT_EQ(count_not(0, 0, 640, 58, 0xFF000000u), 0);
    EXPECT_EQ(count_not(0, 0, 48, 480, 0xFF000000u), 0);
    EXPECT_EQ(g_qvideo->present(), 0); // no scene left open

    // A long text is cut to the buffer; a wide text draws as well.
    fill(0xFF000000);
    const std::string long_text(3000, 'W');
    qvideo_draw_debugtextf(g_qvideo, 0, 0, "%s", long_text.c_str());
    qvideo_draw_debugtextwf(g_qvideo, 0, 100, L"%ls", L"wide");
    // World y 100 plus the translation of 60 puts the wide text near row 160, well below the long
    // one.
    EXPECT_GT(count_not(49, 159, 90, 175, 0xFF000000u), 0);
    EXPECT_EQ(g_qvideo->m_scenedepth, 0);
}

} // namespace
