/*
 * Checks the transform stacks and the render-target stack against what the device reports.
 * Transform tests compare the stack tops with the matrices and viewport read back, so a change
 * that was not sent shows up. Target tests compare surface pointers to see which target is
 * selected, and read pixels to see which one a clear reached. Pushes are paired with pops inside
 * each test, as the stacks are globals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/gfx_test_support.h"

namespace {

using gfx_test::VideoFixture;

class RenderState : public VideoFixture {};

// Reads the device's own copy of a matrix; comparing it with a stack top proves that the top was
// sent.
plat::Matrix device_transform(uint32_t a_state)
{
    plat::Matrix m;
    g_qvideo->m_device->get_transform(a_state, &m);
    return m;
}

TEST_F(RenderState, ScreenSetupPutsEveryTexelOfAFullScreenTextureOnItsPixel)
{
    // Each texel's colour encodes its place, x from bit 12 up and y below: (3, 5) is 0xFF003005.
    // The largest y, 479, fits in 12 bits, so no two texels are equal and a shift by one pixel is
    // noticed.
    QTex* tex = make_tex(640, 480, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x << 12) | y; });
    // Read as a texel this would be x 291, y 1110, which is outside the image, so a pixel still
    // holding it counts as wrong.
    fill(0xFF123456);
    qvideo_set_screen(640, 480);
    g_qvideo->setblend(0);
    qvideo_drawimage(tex, 0, 0);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            wrong += pixel(x, y) != (0xFF000000u | (uint32_t(x) << 12) | uint32_t(y));
    EXPECT_EQ(wrong, 0);
    tex->release();
}

TEST_F(RenderState, ProjectionOfAPointFloorsItsPixelCentre)
{
    qvideo_set_screen(640, 480);
    int32_t x = 0;
    int32_t y = 0;
    qvideo_project(100, 50, 0, &x, &y);
    // The half-pixel shift of the screen setup puts 100 at 99.5, and floor makes that 99.
    EXPECT_EQ(x, 99);
    EXPECT_EQ(y, 49);
    // Adds to the screen setup instead of replacing it: the origin moves to (9.5, 19.5).
    qvideo_translate(10, 20, 0);
    qvideo_project(0, 0, 0, &x, &y);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 19);
    const plat::Matrix vp = qvideo_get_viewport_matrix();
    EXPECT_EQ(vp(0, 0), 320.0f);
    EXPECT_EQ(vp(1, 1), -240.0f);
    EXPECT_EQ(vp(3, 0), 320.0f);
    EXPECT_EQ(vp(3, 1), 240.0f);
    EXPECT_EQ(vp(2, 2), 1.0f);
}

TEST_F(RenderState, ScreenSetupMirrorsEveryStackIntoTheDevice)
{
    qvideo_set_screen(320, 200);
    EXPECT_EQ(device_transform(plat::ts::world), *g_world_stack->get_top());
    EXPECT_EQ(device_transform(plat::ts::projection), plat::matrix_ortho_lh(320, 200, -268435456.0f, 268435456.0f));
    // Still one entry, because the setup replaces the top viewport.
    EXPECT_EQ(g_viewport_stack.size(), 1u);
    plat::Viewport vp;
    g_qvideo->m_device->get_viewport(&vp);
    EXPECT_EQ(vp, (plat::Viewport{0, 0, 320, 200, 0.0f, 1.0f}));
    // The world matrix maps a pixel position to (x - 0.5 - w/2, h/2 + 0.5 - y).
    const plat::Vec3 p = plat::vec3_transform_coord(plat::Vec3{10, 20, 0}, *g_world_stack->get_top());
    // The expected values are -150.5 for x and 80.5 for y.
    EXPECT_FLOAT_EQ(p.x, 10 - 0.5f - 160);
    EXPECT_FLOAT_EQ(p.y, 100 + 0.5f - 20);
}

TEST_F(RenderState, PushAndPopOfTheTransformRestoreTopsViewportAndDevice)
{
    qvideo_set_screen(640, 480);
    const plat::Matrix world = *g_world_stack->get_top();
    const plat::Matrix proj = *g_projection_stack->get_top();
    const plat::Viewport vp = g_viewport_stack.back();
    qvideo_push_transform();
    EXPECT_EQ(g_viewport_stack.size(), 2u);
    qvideo_translate(10, 20, 0);
    // Overwrites only the copies made by the push; the entries below must survive for the pop to
    // bring back.
    qvideo_set_screen(64, 32);
    qvideo_set_perspective(1.0f, 1.5f, 1.0f, 100.0f);
    // Makes sure the device really moved away from the saved matrix, without which the checks
    // after the pop would prove nothing.
    EXPECT_NE(device_transform(plat::ts::world), world);
    qvideo_pop_transform();
    EXPECT_EQ(*g_world_stack->get_top(), world);
    EXPECT_EQ(*g_projection_stack->get_top(), proj);
    EXPECT_EQ(g_viewport_stack.back(), vp);
    EXPECT_EQ(g_viewport_stack.size(), 1u);
    EXPECT_EQ(device_transform(plat::ts::world), world);
    EXPECT_EQ(device_transform(plat::ts::projection), proj);
    // The view was pushed and popped but not changed, so it is still the identity it started with.
    EXPECT_EQ(device_transform(plat::ts::view), plat::matrix_identity());
    plat::Viewport dvp;
    g_qvideo->m_device->get_viewport(&dvp);
    EXPECT_EQ(dvp, vp);
}

TEST_F(RenderState, WorldOperationsActInTheLocalFrame)
{
    const float half_pi = 1.5707963f;
    qvideo_rotate_z(half_pi);
    qvideo_translate(10, 0, 0);
    plat::Vec3 p = plat::vec3_transform_coord(plat::Vec3{0, 0, 0}, *g_world_stack->get_top());
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    // The turn carries the local x axis onto y. In the world frame the point would have ended at
    // (10, 0).
    EXPECT_NEAR(p.y, 10.0f, 1e-4f);
    EXPECT_EQ(device_transform(plat::ts::world), *g_world_stack->get_top());

    // The half turn about (0, 0, 2) expects the same result as a unit axis would give, so the
    // length of the axis must not matter.
    const struct {
        void (*op)();
        plat::Vec3 expect; // where the point (1, 1, 1) goes from identity
    } ops[] = {
        {[] { qvideo_translate_x(3); }, {4, 1, 1}},
        {[] { qvideo_translate_y(3); }, {1, 4, 1}},
        {[] { qvideo_translate_i(1, 2, 3); }, {2, 3, 4}},
        {[] { qvideo_scale_x(3); }, {3, 1, 1}},
        {[] { qvideo_scale_y(3); }, {1, 3, 1}},
        {[] { qvideo_scale_i(2, 3, 4); }, {2, 3, 4}},
        {[] { qvideo_scale(0.5f, 2, 1); }, {0.5f, 2, 1}},
        {[] { qvideo_rotate_x(3.14159265f); }, {1, -1, -1}},
        {[] { qvideo_rotate_y(3.14159265f); }, {-1, 1, -1}},
        {[] { qvideo_rotate_axis(0, 0, 2, 3.14159265f); }, {-1, -1, 1}},
    };
    for (size_t i = 0; i < std::size(ops); ++i) {
        SCOPED_TRACE(i);
        // Resets the stack behind the device's back. The device still holds the previous matrix,
        // so the last comparison in the loop passes only if the operation sent its result.
        g_world_stack->load_identity();
        ops[i].op();
        p = plat::vec3_transform_coord(plat::Vec3{1, 1, 1}, *g_world_stack->get_top());
        EXPECT_NEAR(p.x, ops[i].expect.x, 1e-5f);
        EXPECT_NEAR(p.y, ops[i].expect.y, 1e-5f);
        EXPECT_NEAR(p.z, ops[i].expect.z, 1e-5f);
        EXPECT_EQ(device_transform(plat::ts::world), *g_world_stack->get_top());
    }
    g_world_stack->load_identity();
    // The identity is saved by hand, so the device returns to it only if the pop itself sends the
    // uncovered top.
    g_world_stack->push();
    qvideo_translate(5, 5, 5);
    qvideo_pop_world();
    EXPECT_EQ(device_transform(plat::ts::world), plat::matrix_identity());
}

// ---------------------------------------------------------------------------------------------
// Render-target stack

class RenderTargets : public VideoFixture {
protected:
    // The reference is given back before returning, so the pointer serves for comparison; the
    // device keeps the buffer alive.
    plat::Surface* back_buffer()
    {
        plat::Surface* s = nullptr;
        g_qvideo->m_device->get_back_buffer(0, 0, 0, &s);
        s->release();
        return s;
    }
};

TEST_F(RenderTargets, PushClearsTheNewTargetAndPopRestoresTheOldOne)
{
    auto* rt = new QTexRenderTarget(32, 16);
    fill(0xFF00FF00);
    g_qvideo->clear(0xFF00FF00);
    qvideo_push_rendertarget(rt);
    plat::Surface* level0 = rt->m_d3dtex->surface();
    EXPECT_EQ(target(), level0);
    // Red goes to the texture only; the green read from the back buffer after the pop shows that
    // it was not touched.
    g_qvideo->clear(0xFFFF0000);
    EXPECT_EQ(qvideo_get_target_width(), 32);
    qvideo_pop_rendertarget();
    EXPECT_EQ(target(), back_buffer());
    EXPECT_EQ(pixel(5, 5), 0xFF00FF00u);

    // Beginning it again clears what the target held.
    rt->begin();
    // This texel was red from the clear above, so zero proves that it was cleared anew.
    EXPECT_EQ(level0->row32(3)[7], 0x00000000u);
    qvideo_pop_rendertarget();
    EXPECT_TRUE(g_rendertarget_stack.empty());
    rt->release();
}

TEST_F(RenderTargets, SurfaceImagesAndNestedPushesUnwindInOrder)
{
    plat::Surface* surface = nullptr;
    ASSERT_EQ(g_qvideo->m_device->create_render_target(16, 16, plat::fmt::a8r8g8b8, 0, 0, true, &surface),
              plat::gpu_ok);
    auto* surf = new QSurf(surface);
    // From here the surface lives through surf, and the raw pointer stays usable until surf is
    // released at the end.
    surface->release();
    auto* rt = new QTexRenderTarget(8, 8);
    qvideo_push_rendertarget(surf);
    qvideo_push_rendertarget(rt);
    EXPECT_EQ(target(), rt->m_d3dtex->surface());
    qvideo_pop_rendertarget();
    // The saved entries are the back buffer, then this surface, so the first pop must stop here
    // and not go straight to the back buffer.
    EXPECT_EQ(target(), surface);
    qvideo_pop_rendertarget();
    EXPECT_EQ(target(), back_buffer());
    rt->release();
    surf->release();
}

TEST_F(RenderTargets, PopOfAnEmptyStackIsReportedAndChangesNothing)
{
    // Compared as a difference, so reports made earlier do not matter.
    const int32_t reports = gfx_test::report_count();
    qvideo_pop_rendertarget();
    EXPECT_EQ(gfx_test::report_count(), reports + 1);
    EXPECT_EQ(gfx_test::last_report(), "render target stack is empty");
    EXPECT_EQ(target(), back_buffer());
}

// A push that fails keeps the matching pop from restoring an older target.
TEST_F(RenderTargets, FailedPushesLeaveThePairedPopHarmless)
{
    auto* rt = new QTexRenderTarget(8, 8);
    plat::Surface* plain = nullptr;
    // A plain system-memory surface cannot be a render target, which makes the device itself
    // refuse it.
    ASSERT_EQ(
        g_qvideo->m_device->create_offscreen_plain_surface(8, 8, plat::fmt::a8r8g8b8, plat::pool::system_mem, &plain),
        plat::gpu_ok);
    auto* not_a_target = new QSurf(plain);
    plain->release();
    QTex* managed = make_tex(4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    auto* released = new QTexRenderTarget(8, 8);
    released->release_device();

    // The cases cover the ways a push can fail: no image, no surface to fetch, and a surface that
    // set_render_target refuses. The last way returns false without a report.
    const struct {
        const char* name;
        QImg* image;
        const char* report; // null: no report
    } cases[] = {
        {"null image", nullptr,
         "互換性のないレンダーターゲットが指定されたため、レンダーターゲットの設定に失敗しました\n"},
        {"released texture", released, "サーフェスを取得できません\n"},
        {"surface the device refuses", not_a_target, nullptr},
        {"managed texture", managed, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_qvideo->clear(0xFF0000FF);
        qvideo_push_rendertarget(rt);
        plat::Surface* inner = target();
        // Differs from the zero a push clears to and from the blue of the back buffer, so the
        // pixel check can tell which clear ran.
        g_qvideo->clear(0xFFABCDEF);
        const int32_t reports = gfx_test::report_count();
        qvideo_push_rendertarget(c.image);
        if (c.report) {
            EXPECT_EQ(gfx_test::report_count(), reports + 1);
            EXPECT_NE(gfx_test::last_report().find(c.report), std::string::npos) << gfx_test::last_report();
        }
        EXPECT_EQ(target(), inner);
        EXPECT_EQ(inner->row32(1)[1], 0xFFABCDEFu); // the current target was not cleared
        // The failed push saved rt on top of the back buffer, so this pop selects rt again. Had it
        // saved nothing, the pop would fetch the back buffer and the next check would fail.
        qvideo_pop_rendertarget();
        EXPECT_EQ(target(), inner);
        qvideo_pop_rendertarget();
        EXPECT_EQ(target(), back_buffer());
        EXPECT_EQ(pixel(1, 1), 0xFF0000FFu);
        // Each case must end with an empty stack, or its leftover entries would disturb the next
        // one.
        EXPECT_TRUE(g_rendertarget_stack.empty());
    }
    released->release();
    managed->release();
    not_a_target->release();
    rt->release();
}

} // namespace
