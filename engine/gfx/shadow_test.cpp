// Shadows: the flat shadow's two ways of drawing, the alpha of a projected piece's ends, one
// quad on a flat line, the part over a gap left out, a tie between the edges going to the right
// probe, pieces over steps placed from the shadow's own origin, and a projected shadow over a
// stepped map against its golden image.
#include <memory>
#include <vector>

#include "engine/coll/vectormap.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/shadow.h"

namespace {

using namespace gfx_test;

class ShadowTest : public VideoFixture {
protected:
    void SetUp() override
    {
        m_log = std::make_unique<LogCapture>();
        VideoFixture::SetUp();
        make_video(400, 300);
        qvideo_set_screen(400, 300);
        fill(0xFF000000);
        m_drawer.m_image = make_tex(16, 32, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
        g_shadow_drawer = &m_drawer;
    }
    void TearDown() override
    {
        g_shadow_drawer = nullptr;
        qref_release(m_drawer.m_image);
        qref_release(m_map);
        VideoFixture::TearDown();
        m_log.reset();
    }

    void set_map(const std::vector<QMapLine>& a_lines)
    {
        qref_release(m_map);
        m_map = new QVectorMap(a_lines.data(), static_cast<int32_t>(a_lines.size()), QRectF{0, 0, 400, 300});
    }

    // Draws a projected shadow for feet at (x, y); the number of quads drawn. The world and
    // render-target stacks are as they were afterwards.
    uint64_t project(float a_x, float a_y)
    {
        const size_t world = g_world_stack->depth();
        const size_t targets = g_rendertarget_stack.size();
        const uint64_t calls = qvideo_draw_calls();
        const QVec2 feet{a_x, a_y};
        QShadowDrawer::draw_projected(m_map, &feet);
        EXPECT_EQ(g_world_stack->depth(), world);
        EXPECT_EQ(g_rendertarget_stack.size(), targets);
        return qvideo_draw_calls() - calls;
    }

    // The first lit row of a column, or -1.
    int first_lit_row(int a_x) const
    {
        for (int y = 0; y < 300; ++y)
            if ((pixel(a_x, y) & 0xFFFFFF) != 0)
                return y;
        return -1;
    }

    QShadowDrawer m_drawer;
    QVectorMap* m_map = nullptr;
    std::unique_ptr<LogCapture> m_log;
};

TEST_F(ShadowTest, SegmentEndsFadeWithTheirDistanceBelowTheFeet)
{
    m_drawer.m_alpha_near = 200;
    m_drawer.m_alpha_far = 0;
    m_drawer.m_dist_limit = 100;
    m_drawer.m_height = 10;
    struct Case {
        float y0, y1;
        uint32_t a0, a1;
    };
    const Case cases[] = {
        {54.0f, 54.0f, 92, 92},   // 200 - 200 x 54 / 100
        {0.0f, 100.0f, 200, 0},   // the two ends of the range
        {-10.0f, 150.0f, 200, 0}, // clamped on both sides
    };
    for (const Case& c : cases) {
        QVertex v[4];
        QShadowDrawer::draw_segment(v, &m_drawer, 0.0f, 0.25f, 0.75f, 10.0f, c.y0, 30.0f, c.y1);
        EXPECT_EQ(v[0].diffuse, c.a0 << 24 | 0xFFFFFF);
        EXPECT_EQ(v[2].diffuse, c.a0 << 24 | 0xFFFFFF);
        EXPECT_EQ(v[1].diffuse, c.a1 << 24 | 0xFFFFFF);
        EXPECT_EQ(v[3].diffuse, c.a1 << 24 | 0xFFFFFF);
        const float want[4][4]
            = {{10, c.y0 - 5, 0.25f, 0}, {30, c.y1 - 5, 0.75f, 0}, {10, c.y0 + 5, 0.25f, 1}, {30, c.y1 + 5, 0.75f, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, want[i][0]);
            EXPECT_EQ(v[i].y, want[i][1]);
            EXPECT_EQ(v[i].u, want[i][2]);
            EXPECT_EQ(v[i].v, want[i][3]);
            EXPECT_EQ(v[i].specular, 0u);
            EXPECT_EQ(v[i].z, 0.0f);
            EXPECT_EQ(v[i].nz, -1.0f);
        }
    }
}

// On one flat line the whole shadow is one quad; both ends lie 4 pixels below the feet.
TEST_F(ShadowTest, FlatLineGivesOneQuad)
{
    m_drawer.m_width = 64;
    m_drawer.m_height = 8;
    set_map({{0, 200, 400, 200}});
    EXPECT_EQ(project(100.0f, 200.0f), 1u);
    const uint32_t want = static_cast<uint32_t>(qmath_map_range_i(4, 0, 100, 255, 0)); // 245
    for (int x : {70, 100, 130}) {
        const uint32_t grey = channel(pixel(x, 204), 0);
        EXPECT_NEAR(grey, want, 1) << x;
    }
    EXPECT_EQ(pixel(60, 204), 0xFF000000u);
    EXPECT_EQ(pixel(140, 204), 0xFF000000u);
}

// The left half over a gap: only the right part is drawn, from the line's first point to the
// right edge. Without any ground nothing is drawn, and neither without a map, a position or an
// image.
TEST_F(ShadowTest, OnlyTheGroundedPartIsDrawn)
{
    m_drawer.m_width = 64;
    m_drawer.m_height = 8;
    set_map({{100, 200, 300, 200}});
    EXPECT_EQ(project(100.0f, 200.0f), 1u);
    EXPECT_EQ(pixel(90, 204), 0xFF000000u);
    EXPECT_NE(pixel(110, 204), 0xFF000000u);
    EXPECT_EQ(pixel(140, 204), 0xFF000000u);

    fill(0xFF000000);
    EXPECT_EQ(project(350.0f, 200.0f), 0u);
    const uint64_t calls = qvideo_draw_calls();
    const QVec2 feet{150.0f, 200.0f};
    QShadowDrawer::draw_projected(nullptr, &feet);
    QShadowDrawer::draw_projected(m_map, nullptr);
    qref_release(m_drawer.m_image);
    QShadowDrawer::draw_projected(m_map, &feet);
    QShadowDrawer::draw_flat();
    EXPECT_EQ(qvideo_draw_calls(), calls);
}

// Two lines at the same height under the two edges: the tie goes to the right probe, so the
// right line is drawn first from its first point (x 60) and the left line then up to x 59; the
// one column the pieces leave between them lies there, not at the left line's end (x 100).
TEST_F(ShadowTest, ATieBetweenTheEdgesGoesToTheRightProbe)
{
    m_drawer.m_width = 160;
    m_drawer.m_height = 8;
    set_map({{0, 200, 100, 200}, {60, 200, 300, 200}});
    EXPECT_EQ(project(100.0f, 200.0f), 2u);
    std::vector<int> dark;
    for (int x = 30; x <= 170; ++x)
        if (pixel(x, 204) == 0xFF000000u)
            dark.push_back(x);
    EXPECT_EQ(dark, std::vector<int>{58});
}

// Over three steps the shadow is three pieces, each placed from the shadow's own origin: their
// top edges lie exactly as far apart as the steps (16 pixels), with no half-pixel creep from
// piece to piece.
TEST_F(ShadowTest, PiecesOverStepsDoNotDrift)
{
    m_drawer.m_width = 160;
    m_drawer.m_height = 16;
    set_map({{0, 200, 110, 200}, {111, 216, 200, 216}, {201, 232, 399, 232}});
    EXPECT_EQ(project(150.0f, 200.0f), 3u);
    const int top = first_lit_row(90);
    ASSERT_GT(top, 0);
    EXPECT_EQ(first_lit_row(150), top + 16);
    EXPECT_EQ(first_lit_row(215), top + 32);
}

// The flat shadow: drawn as the image itself when the drawer's size is the image's, placed at
// (-hw, -hh) less the image's own origin (PNG pictures have theirs at their centre); otherwise
// stretched over (-hw, -hh)..(hw, hh), the origin ignored.
TEST_F(ShadowTest, FlatShadowCoversTheDrawerSizeAroundTheOrigin)
{
    struct Case {
        int32_t width, height;
        int32_t ox, oy;
        int32_t left, top; // the shadow's top left corner relative to the world origin
    };
    for (const Case c : {Case{16, 32, 0, 0, -8, -16}, Case{16, 32, 8, 16, -16, -32}, Case{16, 32, -3, 5, -5, -21},
                         Case{40, 10, 0, 0, -20, -5}, Case{40, 10, 8, 16, -20, -5}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " origin " << c.ox << "," << c.oy);
        fill(0xFF000000);
        m_drawer.m_image->m_ox = c.ox;
        m_drawer.m_image->m_oy = c.oy;
        m_drawer.m_width = c.width;
        m_drawer.m_height = c.height;
        g_world_stack->push();
        qvideo_translate(100.0f, 100.0f, 0.0f);
        QShadowDrawer::draw_flat();
        qvideo_pop_world();
        int left = 400, top = 300, right = -1, bottom = -1, lit = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                if (pixel(x, y) == 0xFFFFFFFFu) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    ++lit;
                }
        EXPECT_EQ(left, 100 + c.left);
        EXPECT_EQ(top, 100 + c.top);
        EXPECT_EQ(right, 100 + c.left + c.width - 1);
        EXPECT_EQ(bottom, 100 + c.top + c.height - 1);
        EXPECT_EQ(lit, c.width * c.height);
        EXPECT_EQ(g_qvideo->m_blend, 1);
    }
}

// A projected shadow over steps, a gap and a slope, drawn with a picture whose colour runs
// across its width (so the texture's continuity from piece to piece shows), the map's lines
// drawn over it in grey.
TEST_F(ShadowTest, ProjectedOverSteppedMapMatchesGolden)
{
    qref_release(m_drawer.m_image);
    m_drawer.m_image = make_tex(64, 16, [](uint32_t x, uint32_t y) {
        const uint32_t a = y < 8 ? 0x40 + y * 24 : 0x40 + (15 - y) * 24;
        return a << 24 | (x * 4) << 16 | (255 - x * 4) << 8 | 0x80;
    });
    m_drawer.m_width = 200;
    m_drawer.m_height = 24;
    m_drawer.m_alpha_near = 255;
    m_drawer.m_alpha_far = 64;
    m_drawer.m_dist_limit = 80;
    const std::vector<QMapLine> lines
        = {{20, 150, 110, 150}, {111, 170, 170, 170}, {171, 190, 230, 190}, {250, 230, 330, 180}, {331, 180, 390, 180}};
    set_map(lines);
    EXPECT_EQ(project(110.0f, 150.0f), 3u);
    EXPECT_EQ(project(300.0f, 170.0f), 3u);
    g_color = 0xFF606060;
    for (const QMapLine& l : lines) {
        qvideo_moveto(static_cast<float>(l.x1), static_cast<float>(l.y1));
        qvideo_lineto(static_cast<float>(l.x2), static_cast<float>(l.y2));
    }
    g_color = 0xFFFFFFFF;
    expect_golden(target(), "shadow_projected_steps.png");
}

} // namespace
