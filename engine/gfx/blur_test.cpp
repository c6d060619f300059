// The blur: a plain copy with no passes, one halving and doubling with linear filtering, the
// region the intermediate passes write, the states it sets back and a render-target stack left
// balanced when a target cannot be used.
#include <memory>

#include "engine/gfx/blur.h"
#include "engine/gfx/gfx_test_support.h"

namespace {

using namespace gfx_test;

// Pixel (x, y) of a render-target texture.
uint32_t target_pixel(QTex* a_tex, int a_x, int a_y)
{
    plat::Surface* s = nullptr;
    a_tex->m_d3dtex->get_surface_level(0, &s);
    const uint32_t v = s->row32(static_cast<uint32_t>(a_y))[a_x];
    s->release();
    return v;
}

class BlurTest : public VideoFixture {
protected:
    void SetUp() override
    {
        m_log = std::make_unique<LogCapture>();
        VideoFixture::SetUp();
    }
    void TearDown() override
    {
        qblur_release_targets();
        VideoFixture::TearDown();
        m_log.reset();
    }

    // The render target the device draws into, with the stack's size, before a blur; checked
    // unchanged after it.
    void expect_targets_as_before(plat::Surface* a_target, size_t a_depth)
    {
        EXPECT_EQ(g_rendertarget_stack.size(), a_depth);
        EXPECT_EQ(target(), a_target);
    }

    std::unique_ptr<LogCapture> m_log;
};

TEST_F(BlurTest, NoPassesCopiesTheSourceUnchanged)
{
    qvideo_set_screen(64, 32);
    QTex* src = make_tex(64, 32, [](uint32_t x, uint32_t y) { return 0x80000011u | (x * 4) << 16 | (y * 8) << 8; });
    auto* dst = new QTexRenderTarget(64, 32);
    plat::Surface* before = target();
    const size_t depth = g_rendertarget_stack.size();
    g_specular = 0x00101010;
    qimg_draw_blurred(dst, src, 0);
    expect_targets_as_before(before, depth);
    int differ = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            differ += target_pixel(dst, x, y) != (0x80000011u | uint32_t(x * 4) << 16 | uint32_t(y * 8) << 8);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(g_qvideo->m_blend, 0);
    qref_release(dst);
    qref_release(src);
}

// One pass halves and doubles once with linear filtering: 1-pixel stripes average to grey
// everywhere (point sampling would keep only one of the two colours). The states the blur
// changes are set back to what they were, not to defaults.
TEST_F(BlurTest, OnePassAveragesNeighboursAndSetsStatesBack)
{
    qvideo_set_screen(64, 32);
    QTex* src = make_tex(64, 32, [](uint32_t x, uint32_t) { return x % 2 ? 0xFF000000u : 0xFFFFFFFFu; });
    auto* dst = new QTexRenderTarget(64, 32);
    dev()->set_texture_stage_state(0, plat::tss::alpha_arg1, plat::ta::diffuse);
    dev()->set_texture_stage_state(0, plat::tss::alpha_arg2, plat::ta::current);
    dev()->set_sampler_state(0, plat::samp::mag_filter, plat::tex_filter::point);
    dev()->set_sampler_state(0, plat::samp::min_filter, plat::tex_filter::none);
    g_texel_offset = 0.5f;
    fill(0xFF123456);
    plat::Surface* before = target();
    const size_t depth = g_rendertarget_stack.size();
    qimg_draw_blurred(dst, src, 1);
    expect_targets_as_before(before, depth);
    int off = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t p = target_pixel(dst, x, y);
            const bool grey = channel(p, 3) == 0xFF && channel(p, 0) >= 0x7E && channel(p, 0) <= 0x81
                              && channel(p, 1) == channel(p, 0) && channel(p, 2) == channel(p, 0);
            // The last column filters with the border copied from the first one (white).
            const bool towards_first = x == 63 && channel(p, 0) > 0x81 && channel(p, 0) < 0xFF;
            off += !(x < 63 ? grey : towards_first);
        }
    EXPECT_EQ(off, 0);
    // The target current when the blur starts is cleared to white.
    EXPECT_EQ(pixel(5, 5), 0xFFFFFFFFu);
    uint32_t v = 0;
    dev()->get_texture_stage_state(0, plat::tss::alpha_arg1, &v);
    EXPECT_EQ(v, plat::ta::diffuse);
    dev()->get_texture_stage_state(0, plat::tss::alpha_arg2, &v);
    EXPECT_EQ(v, plat::ta::current);
    dev()->get_sampler_state(0, plat::samp::mag_filter, &v);
    EXPECT_EQ(v, plat::tex_filter::point);
    dev()->get_sampler_state(0, plat::samp::min_filter, &v);
    EXPECT_EQ(v, plat::tex_filter::none);
    EXPECT_EQ(g_texel_offset, 0.5f);
    EXPECT_EQ(g_blur_targets[0], nullptr);
    EXPECT_EQ(g_blur_targets[1], nullptr);
    qref_release(dst);
    qref_release(src);
}

// A 640 x 480 source: two 640 x 480 targets, of which the halving ones are written only in the
// top-left 322 x 242 pixels (the half image and its two 2-pixel borders), the rest left black.
TEST_F(BlurTest, IntermediatePassesWriteOnlyTheTopLeft322x242)
{
    qvideo_set_screen(640, 480);
    QTex* src = make_tex(640, 480, [](uint32_t x, uint32_t y) { return 0xFF404040u | (x & 0xFF) << 16 | (y & 0xFF); });
    auto* dst = new QTexRenderTarget(640, 480);
    qblur_create_targets(640, 480);
    for (QTexRenderTarget* t : g_blur_targets) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getwidth(), 640);
        EXPECT_EQ(t->getheight(), 480);
    }
    qblur_run(dst, src, 2);
    int outside_written = 0;
    int inside_black = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool black = target_pixel(g_blur_targets[0], x, y) == 0xFF000000u;
            const bool half = x < 320 && y < 240;
            const bool border = (x < 322 && y < 240) || (x < 320 && y < 242);
            if (half || border)
                inside_black += black;
            else
                outside_written += !black;
        }
    EXPECT_EQ(outside_written, 0);
    EXPECT_EQ(inside_black, 0);
    // The doubling target is written all over, and so is the destination.
    EXPECT_NE(target_pixel(g_blur_targets[1], 639, 479), 0xFF000000u);
    EXPECT_NE(target_pixel(dst, 639, 479), 0xFF000000u);
    qblur_release_targets();
    qref_release(dst);
    qref_release(src);
}

// A target that cannot be selected is reported and its drawing skipped; the render-target stack
// and the current target are as they were on every path.
TEST_F(BlurTest, UnusableTargetsLeaveTheStackBalanced)
{
    qvideo_set_screen(64, 32);
    QTex* src = make_tex(64, 32, [](uint32_t, uint32_t) { return 0xFF808080u; });
    struct Case {
        const char* name;
        int32_t passes;
        bool lost_dst;
        bool pic_dst;
        const char* report;
    };
    const Case cases[] = {
        {"lost destination, no passes", 0, true, false, "サーフェスを取得できません"},
        {"lost destination, two passes", 2, true, false, "サーフェスを取得できません"},
        {"memory picture destination", 1, false, true, "互換性のないレンダーターゲット"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImg* dst = nullptr;
        if (c.pic_dst) {
            dst = QPic::create(64, 32, QFMT_ARGB32);
        } else {
            auto* rt = new QTexRenderTarget(64, 32);
            if (c.lost_dst)
                rt->release_device();
            dst = rt;
        }
        fill(0xFF0000FF);
        plat::Surface* before = target();
        const size_t depth = g_rendertarget_stack.size();
        const int32_t reports = report_count();
        qimg_draw_blurred(dst, src, c.passes);
        expect_targets_as_before(before, depth);
        EXPECT_GT(report_count(), reports);
        EXPECT_NE(last_report().find(c.report), std::string::npos) << last_report();
        qref_release(dst);
    }
    // A lost doubling target: that pass is skipped, the rest of the blur still reaches the
    // destination.
    auto* dst = new QTexRenderTarget(64, 32);
    qblur_create_targets(64, 32);
    g_blur_targets[1]->release_device();
    plat::Surface* before = target();
    const size_t depth = g_rendertarget_stack.size();
    const int32_t reports = report_count();
    qblur_run(dst, src, 3);
    expect_targets_as_before(before, depth);
    EXPECT_GT(report_count(), reports);
    // Cleared to opaque black by the last step (a push alone leaves it transparent).
    EXPECT_EQ(target_pixel(dst, 10, 10), 0xFF000000u);
    qblur_release_targets();
    qref_release(dst);
    qref_release(src);
}

} // namespace
