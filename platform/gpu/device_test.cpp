// Device life, defaults, resources, formats and render targets.
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "platform/gpu/gpu_test_support.h"
#include "platform/gpu/pixel_format.h"

namespace plat::test {
namespace {

// Exercises a device through its public calls: default states, loss and reset, resource limits and
// lock layouts, pixel conversion, copying, refused draws, textures filled on another thread, and
// state kept between draws. The tests act on the fixture's gpu and dev, draw with quad and fill,
// and read the result back with pixel. Tests that loop over device setups call make_device, which
// puts a new device in dev, so no case inherits states from the one before. References handed out
// by the device are mostly held in GpuRef, and their scopes matter: a default-pool resource the
// test still holds makes a reset fail.
class DeviceLife : public DeviceFixture {};

TEST_F(DeviceLife, NewDeviceHasTheDocumentedDefaultStates)
{
    make_device(64, 64);
    // The states are read from a second device made straight from gpu, so nothing set on dev can
    // stand in for a default.
    GpuRef<Device> fresh;
    PresentParameters pp;
    ASSERT_EQ(
        gpu->create_device(0, device_type::hal, nullptr, create_flag::software_vertex_processing, &pp, fresh.put()),
        gpu_ok);
    struct Case {
        uint32_t state, value;
    };
    const Case cases[] = {{rs::z_enable, 1},
                          {rs::z_write_enable, 1},
                          {rs::z_func, cmp::less_equal},
                          {rs::cull_mode, cull::ccw},
                          {rs::fill_mode, fill::solid},
                          {rs::shade_mode, shade::gouraud},
                          {rs::lighting, 1},
                          {rs::alpha_blend_enable, 0},
                          {rs::src_blend, blend::one},
                          {rs::dest_blend, blend::zero},
                          {rs::blend_op, blend_op::add},
                          {rs::alpha_test_enable, 0},
                          {rs::alpha_func, cmp::always},
                          {rs::stencil_enable, 0},
                          {rs::stencil_mask, 0xFFFFFFFFu},
                          {rs::stencil_write_mask, 0xFFFFFFFFu},
                          {rs::stencil_func, cmp::always},
                          {rs::color_write_enable, 0xF},
                          {rs::specular_enable, 0},
                          {rs::ambient, 0}};
    for (const Case& c : cases) {
        uint32_t v = 0;
        fresh->get_render_state(c.state, &v);
        EXPECT_EQ(v, c.value) << "render state " << c.state;
    }
    // Stage 0 starts active and stage 1 disabled, so a new device uses a single texture stage
    // until more are set up.
    uint32_t v;
    fresh->get_texture_stage_state(0, tss::color_op, &v);
    EXPECT_EQ(v, top::modulate);
    fresh->get_texture_stage_state(0, tss::alpha_op, &v);
    EXPECT_EQ(v, top::select_arg1);
    fresh->get_texture_stage_state(1, tss::color_op, &v);
    EXPECT_EQ(v, top::disable);
    fresh->get_sampler_state(0, samp::address_u, &v);
    EXPECT_EQ(v, tex_address::wrap);
    fresh->get_sampler_state(0, samp::min_filter, &v);
    EXPECT_EQ(v, tex_filter::point);
    Viewport vp;
    fresh->get_viewport(&vp);
    // The 640 x 480 comes with presentation parameters left as constructed, not from the 64 x 64
    // of dev.
    EXPECT_EQ(vp, (Viewport{0, 0, 640, 480, 0.0f, 1.0f}));
    EXPECT_EQ(fresh->test_cooperative_level(), gpu_ok);
}

TEST_F(DeviceLife, CreationAttemptsCanBeMadeToFail)
{
    // The mask is 1 | 2 = 3, which fails the hal device with either kind of vertex processing. The
    // value 4 stays out of it, so the reference device below can still be made.
    gpu->set_creation_failures(Gpu::fail_hal_hardware_vp | Gpu::fail_hal_software_vp);
    PresentParameters pp;
    GpuRef<Device> d;
    EXPECT_EQ(gpu->create_device(0, device_type::hal, nullptr, create_flag::hardware_vertex_processing, &pp, d.put()),
              gpu_err_not_available);
    EXPECT_EQ(gpu->create_device(0, device_type::hal, nullptr, create_flag::software_vertex_processing, &pp, d.put()),
              gpu_err_not_available);
    EXPECT_EQ(gpu->create_device(0, device_type::ref, nullptr, create_flag::software_vertex_processing, &pp, d.put()),
              gpu_ok);
    ASSERT_TRUE(d);
    // get_gpu adds a reference, which this GpuRef gives back at the end of the test.
    GpuRef<Gpu> from;
    ASSERT_EQ(d->get_gpu(from.put()), gpu_ok);
    EXPECT_EQ(from.get(), gpu.get());
}

// Walks the device through ok, lost, not reset and ok again. A reset is refused while the device
// is lost, and allow_reset is what opens the way to it. present reports lost in both bad states,
// so only test_cooperative_level tells a caller when a reset may be tried.
TEST_F(DeviceLife, LostDeviceReportsUntilReset)
{
    EXPECT_EQ(dev->present(), gpu_ok);
    dev->simulate_device_lost();
    EXPECT_EQ(dev->test_cooperative_level(), gpu_err_device_lost);
    EXPECT_EQ(dev->present(), gpu_err_device_lost);
    // This has to be a copy: reset takes a pointer through which it can write values back, and
    // present_parameters returns a const reference to the device's own.
    PresentParameters pp = dev->present_parameters();
    EXPECT_EQ(dev->reset(&pp), gpu_err_device_lost);
    // Drawing while lost is silently dropped.
    EXPECT_EQ(quad(0, 0, 4, 4), gpu_ok);
    dev->allow_reset();
    EXPECT_EQ(dev->test_cooperative_level(), gpu_err_device_not_reset);
    EXPECT_EQ(dev->present(), gpu_err_device_lost);
    // A live default-pool resource makes the reset fail; the device stays waiting for a reset.
    GpuRef<Texture> rt;
    ASSERT_EQ(dev->create_texture(16, 16, 1, usage::render_target, fmt::a8r8g8b8, pool::default_pool, rt.put()),
              gpu_ok);
    EXPECT_EQ(dev->reset(&pp), gpu_err_invalid_call);
    EXPECT_EQ(dev->test_cooperative_level(), gpu_err_device_not_reset);
    // Dropping this reference is the only change between the refused reset and the one that
    // succeeds, so the live texture is shown to be the cause.
    rt.reset();
    EXPECT_EQ(dev->reset(&pp), gpu_ok);
    EXPECT_EQ(dev->test_cooperative_level(), gpu_ok);
    EXPECT_EQ(dev->present(), gpu_ok);
}

TEST_F(DeviceLife, ResetSucceedsWhileTheDeviceItselfStillBindsDefaultPoolResources)
{
    // A frame of the game ends with its render-target texture bound: as the texture it drew last,
    // and (in the other cases) as the target or with its own depth buffer. The application
    // releases what it holds; the device's own bindings must not make the reset fail.
    struct Case {
        bool target, texture, depth;
    };
    // The first three cases leave one binding each: the texture, the target, then the depth
    // buffer. The last leaves all three at once, on the same resources.
    const Case cases[] = {{false, true, false}, {true, false, false}, {false, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        make_device(64, 64);
        {
            // Every reference taken in this scope is released at its end, before the reset, so
            // from then on only the device's bindings can keep these resources alive.
            GpuRef<Surface> back;
            ASSERT_EQ(dev->get_render_target(0, back.put()), gpu_ok);
            GpuRef<Texture> rt;
            GpuRef<Surface> surface, depth;
            ASSERT_EQ(dev->create_texture(16, 8, 1, usage::render_target, fmt::a8r8g8b8, pool::default_pool, rt.put()),
                      gpu_ok);
            ASSERT_EQ(rt->get_surface_level(0, surface.put()), gpu_ok);
            ASSERT_EQ(dev->create_depth_stencil_surface(16, 8, fmt::d24s8, 0, 0, false, depth.put()), gpu_ok);
            ASSERT_EQ(dev->set_render_target(0, surface.get()), gpu_ok);
            // Each case first draws into the texture as a target, so it has been rendered to even
            // where the back buffer is put back afterwards.
            quad(0, 0, 16, 8, 0xFFFF0000u);
            if (!c.target) {
                ASSERT_EQ(dev->set_render_target(0, back.get()), gpu_ok);
            }
            if (c.texture)
                dev->set_texture(0, rt.get());
            // In the third case this 16 x 8 buffer is smaller than the 64 x 64 back buffer. A
            // depth buffer that does not cover the target is not used by draws, yet it stays
            // bound, and the reset has to cope with that too.
            if (c.depth)
                dev->set_depth_stencil_surface(depth.get());
            quad(0, 0, 16, 8);
        }
        PresentParameters pp = dev->present_parameters();
        EXPECT_EQ(dev->reset(&pp), gpu_ok) << c.target << c.texture << c.depth;
        EXPECT_EQ(dev->test_cooperative_level(), gpu_ok);
        // The device draws into its new back buffer with its own depth buffer and no texture.
        GpuRef<Texture> texture;
        GpuRef<Surface> target, back, depth;
        dev->get_texture(0, texture.put());
        EXPECT_EQ(texture.get(), nullptr);
        dev->get_render_target(0, target.put());
        dev->get_back_buffer(0, 0, 0, back.put());
        EXPECT_EQ(target.get(), back.get());
        ASSERT_EQ(dev->get_depth_stencil_surface(depth.put()), gpu_ok);
        // The width tells the two depth buffers apart: 64 is the device's own, 16 would be the one
        // the test had bound.
        EXPECT_EQ(depth->width(), 64u);
    }
}

TEST_F(DeviceLife, ResetChangesSizeRestoresDefaultsAndKeepsManagedTextures)
{
    // Each texel carries its own position, x + 2 * y, so that surviving the reset can be told from
    // being cleared or reallocated. The test keeps holding this managed texture throughout, which
    // does not block a reset as a default-pool one would.
    auto tex = make_texture(2, 2, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x + 2 * y); });
    dev->set_render_state(rs::cull_mode, cull::cw);
    dev->set_render_state(rs::alpha_blend_enable, 1);
    PresentParameters pp = dev->present_parameters();
    pp.back_buffer_width = 1280;
    pp.back_buffer_height = 960;
    pp.back_buffer_count = 0;
    ASSERT_EQ(dev->reset(&pp), gpu_ok);
    // reset corrects the caller's structure as well: the count of 0 asked for comes back as 1.
    EXPECT_EQ(pp.back_buffer_count, 1u);
    Surface* bb = nullptr;
    ASSERT_EQ(dev->get_back_buffer(0, 0, 0, &bb), gpu_ok);
    EXPECT_EQ(bb->width(), 1280u);
    EXPECT_EQ(bb->height(), 960u);
    // get_back_buffer handed out a reference to a raw pointer, so it is released by hand, and
    // before the second reset below.
    bb->release();
    uint32_t v;
    dev->get_render_state(rs::cull_mode, &v);
    EXPECT_EQ(v, cull::ccw);
    dev->get_render_state(rs::alpha_blend_enable, &v);
    EXPECT_EQ(v, 0u);
    Viewport vp;
    dev->get_viewport(&vp);
    EXPECT_EQ(vp.width, 1280u);
    uint32_t stride;
    // Index 3 is the texel at x = 1, y = 1 in rows of two, whose value was 1 + 2 * 1 = 3.
    EXPECT_EQ(tex->surface()->texels(&stride)[3], 0xFF000003u);
    // Width and height 0 keep the current size.
    PresentParameters keep{};
    keep.back_buffer_width = 0;
    keep.back_buffer_height = 0;
    ASSERT_EQ(dev->reset(&keep), gpu_ok);
    // The size kept is also written back, so a caller that passed 0 can read the real width from
    // its own structure.
    EXPECT_EQ(keep.back_buffer_width, 1280u);
}

TEST_F(DeviceLife, RenderTargetTexturesAreDrawnIntoAndSampled)
{
    GpuRef<Texture> rt;
    ASSERT_EQ(dev->create_texture(16, 8, 1, usage::render_target, fmt::a8r8g8b8, pool::default_pool, rt.put()), gpu_ok);
    LockedRect lr;
    // A render-target texture cannot be locked, which is why its pixels are read at the end
    // through get_render_target_data and a system-memory copy.
    EXPECT_EQ(rt->lock_rect(0, &lr, nullptr, 0), gpu_err_invalid_call);
    GpuRef<Surface> surf, old;
    ASSERT_EQ(rt->get_surface_level(0, surf.put()), gpu_ok);
    // The back buffer is remembered before the target changes, because set_render_target needs it
    // to switch back.
    ASSERT_EQ(dev->get_render_target(0, old.put()), gpu_ok);
    ASSERT_EQ(dev->set_render_target(0, surf.get()), gpu_ok);
    Viewport vp;
    dev->get_viewport(&vp);
    // Nobody set this viewport: changing the target resets it to the whole 16 x 8 surface.
    EXPECT_EQ(vp, (Viewport{0, 0, 16, 8, 0.0f, 1.0f}));
    // set_screen follows each change of target with the size of the new one, so that quad
    // coordinates stay pixel coordinates.
    set_screen(16, 8);
    dev->clear(0, nullptr, clear_flag::target, 0x00000000u, 1.0f, 0);
    // With blending off the half-transparent green is stored as it is, alpha 0x80 included.
    // Blended here, it would no longer give the values worked out below.
    dev->set_render_state(rs::alpha_blend_enable, 0);
    quad(0, 0, 8, 8, 0xFFFF0000u);
    quad(8, 0, 16, 8, 0x8000FF00u);
    ASSERT_EQ(dev->set_render_target(0, old.get()), gpu_ok);
    set_screen(64, 64);
    fill(0xFF0000FFu);
    dev->set_texture(0, rt.get());
    set_blend(blend_op::add, blend::src_alpha, blend::inv_src_alpha);
    quad(0, 0, 16, 8);
    // The quad is as large as the texture, so each pixel shows the texel at the same position: x =
    // 2 lies in the red half and x = 10 in the green half.
    EXPECT_EQ(pixel(2, 2), 0xFFFF0000u);
    // Half green over blue: g = 255 x 128/255, b = 255 x 127/255, a = 128 x 128/255 + 255 x 127/255.
    EXPECT_EQ(pixel(10, 2), 0xBF00807Fu);
    // Reading a render target back into system memory.
    GpuRef<Surface> copy;
    ASSERT_EQ(dev->create_offscreen_plain_surface(16, 8, fmt::a8r8g8b8, pool::system_mem, copy.put()), gpu_ok);
    ASSERT_EQ(dev->get_render_target_data(surf.get(), copy.get()), gpu_ok);
    ASSERT_EQ(copy->lock_rect(&lr, nullptr, lock_flag::read_only), gpu_ok);
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[0], 0xFFFF0000u);
    copy->unlock_rect();
}

TEST_F(DeviceLife, ClearHonoursRectanglesAndTheViewport)
{
    fill(0);
    Viewport vp{8, 8, 16, 16, 0, 1};
    ASSERT_EQ(dev->set_viewport(&vp), gpu_ok);
    // The viewport spans 8 to 24 and the rectangle 0 to 12 on both axes, so only their overlap, 8
    // up to but not including 12, is cleared.
    Rect r{0, 0, 12, 12};
    dev->clear(1, &r, clear_flag::target, 0xFFFFFFFFu, 1.0f, 0);
    EXPECT_EQ(pixel(9, 9), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(7, 7), 0u);   // outside the viewport
    EXPECT_EQ(pixel(13, 13), 0u); // outside the rectangle
    // 60 + 16 = 76 reaches past the 64-pixel target. Such a viewport is refused, not cut down to
    // fit.
    Viewport bad{60, 60, 16, 16, 0, 1};
    EXPECT_EQ(dev->set_viewport(&bad), gpu_err_invalid_call);
}

// One texture format and width, with the byte pitch that a lock must report for it.
struct PitchCase {
    uint32_t format, width, pitch;
};
// Plain formats round each row up to a multiple of 4 bytes: a4r4g4b4 at width 5 takes 5 x 2 = 10,
// so 12, and r16f at width 3 takes 6, so 8. Compressed formats count rows of 4 x 4 blocks, a
// partly used block counting whole: dxt1 at width 10 has 3 blocks of 8 bytes, 24, and dxt4 at
// width 5 has 2 blocks of 16 bytes, 32.
const PitchCase kPitches[] = {
    {fmt::a8r8g8b8, 5, 20}, {fmt::x8r8g8b8, 3, 12}, {fmt::a4r4g4b4, 5, 12},      {fmt::a1r5g5b5, 6, 12},
    {fmt::a8, 5, 8},        {fmt::r16f, 3, 8},      {fmt::a16b16g16r16f, 3, 24}, {fmt::dxt1, 10, 24},
    {fmt::dxt2, 8, 32},     {fmt::dxt3, 8, 32},     {fmt::dxt4, 5, 32},          {fmt::dxt5, 16, 64},
};

TEST_F(DeviceLife, LockPitchesOfEveryFormat)
{
    for (const PitchCase& c : kPitches) {
        GpuRef<Texture> t;
        ASSERT_EQ(dev->create_texture(c.width, 8, 1, 0, c.format, pool::managed, t.put()), gpu_ok) << c.format;
        LockedRect lr;
        ASSERT_EQ(t->lock_rect(0, &lr, nullptr, 0), gpu_ok);
        EXPECT_EQ(lr.pitch, int32_t(c.pitch)) << "format " << c.format;
        EXPECT_EQ(t->lock_rect(0, &lr, nullptr, 0), gpu_err_invalid_call); // no nested locks
        // One unlock is enough after two calls to lock, because the refused one left nothing to
        // undo. The unlock after it therefore fails.
        EXPECT_EQ(t->unlock_rect(0), gpu_ok);
        EXPECT_EQ(t->unlock_rect(0), gpu_err_invalid_call);
    }
    // A rectangle lock points into the surface.
    GpuRef<Texture> t;
    dev->create_texture(8, 8, 1, 0, fmt::a8r8g8b8, pool::managed, t.put());
    // The whole surface is locked and released just to learn its base address, which the offset of
    // the partial lock is measured from.
    LockedRect whole, part;
    t->lock_rect(0, &whole, nullptr, 0);
    t->unlock_rect(0);
    Rect r{2, 3, 4, 5};
    ASSERT_EQ(t->lock_rect(0, &part, &r, 0), gpu_ok);
    // Rows are 8 x 4 = 32 bytes, so the corner at x = 2, y = 3 lies 3 x 32 + 2 x 4 = 104 bytes in.
    EXPECT_EQ(static_cast<uint8_t*>(part.bits) - static_cast<uint8_t*>(whole.bits), 3 * 32 + 2 * 4);
    t->unlock_rect(0);
    Rect outside{6, 6, 9, 9};
    EXPECT_EQ(t->lock_rect(0, &part, &outside, 0), gpu_err_invalid_call);
}

TEST_F(DeviceLife, TextureLimitsFollowTheCapabilities)
{
    // The capability flags and the size limit given to a device, then a texture size and whether
    // creating it must succeed. The limit max applies to width and height alike.
    struct Case {
        uint32_t caps_bits, max, w, h;
        bool ok;
    };
    // The sizes sit on the edges of the rules: 4096 passes and 4097 does not, 100 x 60 fails only
    // once powers of two are required, and 64 x 32 is a power of two both ways but not square.
    const Case cases[] = {{0, 4096, 100, 60, true},
                          {0, 4096, 4096, 4096, true},
                          {0, 4096, 4097, 16, false},
                          {texture_caps::pow2, 4096, 100, 60, false},
                          {texture_caps::pow2, 4096, 128, 64, true},
                          {texture_caps::square_only, 4096, 64, 32, false},
                          {texture_caps::square_only, 4096, 64, 64, true},
                          {0, 256, 512, 16, false}};
    for (const Case& c : cases) {
        DeviceCaps caps = Gpu::default_caps();
        caps.texture_caps = c.caps_bits;
        caps.max_texture_width = caps.max_texture_height = c.max;
        make_device(64, 64, &caps);
        DeviceCaps got;
        dev->get_device_caps(&got);
        EXPECT_EQ(got.texture_caps, c.caps_bits);
        GpuRef<Texture> t;
        EXPECT_EQ(dev->create_texture(c.w, c.h, 1, 0, fmt::a8r8g8b8, pool::managed, t.put()) == gpu_ok, c.ok)
            << c.w << "x" << c.h << " caps " << c.caps_bits << " max " << c.max;
    }
    // The limits can also change on a device that exists.
    make_device(64, 64);
    DeviceCaps pow2 = Gpu::default_caps();
    pow2.texture_caps = texture_caps::pow2;
    // New capabilities take effect for the next creation: 100 x 60 was allowed by the defaults
    // this device was made with.
    dev->set_caps(pow2);
    GpuRef<Texture> t;
    EXPECT_EQ(dev->create_texture(100, 60, 1, 0, fmt::a8r8g8b8, pool::managed, t.put()), gpu_err_invalid_call);
    EXPECT_EQ(dev->create_texture(100, 60, 1, usage::render_target, fmt::a8r8g8b8, pool::default_pool, t.put()),
              gpu_ok); // render targets are exempt
    t.reset();
    // 16 x 16 satisfies the power-of-two rule still in force, so the unknown format alone is the
    // reason for the refusal. In the call below it is the zero width.
    EXPECT_EQ(dev->create_texture(16, 16, 1, 0, 12345, pool::managed, t.put()), gpu_err_invalid_call);
    EXPECT_EQ(dev->create_texture(0, 16, 1, 0, fmt::a8r8g8b8, pool::managed, t.put()), gpu_err_invalid_call);
}

TEST_F(DeviceLife, PlainFormatsConvertToArgb)
{
    struct Case {
        uint32_t format;
        std::vector<uint8_t> bytes;
        uint32_t argb;
    };
    // Gives the two bytes of a half float with the low byte first, the order in which the texture
    // memory holds them.
    auto h = [](float f) {
        uint16_t v = float_to_half(f);
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)};
    };
    std::vector<uint8_t> f16 = h(0.5f);
    std::vector<uint8_t> four;
    // The channels lie in memory as red, green, blue, alpha. The alpha of 2.0 is out of range on
    // purpose, to show that it is clamped.
    for (float f : {1.0f, 0.0f, 0.25f, 2.0f}) {
        auto b = h(f);
        four.insert(four.end(), b.begin(), b.end());
    }
    // Bytes are low first, so 0x3C, 0xA5 is 0xA53C: nibbles A, 5, 3, C, each repeated to AA, 55,
    // 33, CC. The single alpha bit becomes 0 or 0xFF. a8 has black as its colour, and x8r8g8b8 is
    // opaque although its spare byte is 0. r16f fills the channels it lacks with 0xFF, and 0.5
    // becomes 0x80. In the last row 0.25 x 255 = 63.75 rounds to 0x40 and the alpha 2.0 is held at
    // 0xFF.
    const Case cases[] = {
        {fmt::a4r4g4b4, {0x3C, 0xA5}, 0xAA5533CCu},
        {fmt::a1r5g5b5, {0x1F, 0x80}, 0xFF0000FFu},
        {fmt::a1r5g5b5, {0x00, 0x7C}, 0x00FF0000u},
        {fmt::a8, {0x7F}, 0x7F000000u},
        {fmt::x8r8g8b8, {0x11, 0x22, 0x33, 0x00}, 0xFF332211u},
        {fmt::r16f, f16, 0xFF80FFFFu},
        {fmt::a16b16g16r16f, four, 0xFFFF0040u},
    };
    for (const Case& c : cases) {
        GpuRef<Texture> t;
        ASSERT_EQ(dev->create_texture(1, 1, 1, 0, c.format, pool::managed, t.put()), gpu_ok);
        LockedRect lr;
        t->lock_rect(0, &lr, nullptr, 0);
        std::memcpy(lr.bits, c.bytes.data(), c.bytes.size());
        t->unlock_rect(0);
        uint32_t stride;
        // The texels are read after the unlock and are always ARGB words, whatever format was
        // written through the lock.
        EXPECT_EQ(t->surface()->texels(&stride)[0], c.argb) << "format " << c.format;
    }
}

TEST_F(DeviceLife, StretchRectScalesAndCopies)
{
    GpuRef<Surface> src;
    ASSERT_EQ(dev->create_offscreen_plain_surface(2, 2, fmt::a8r8g8b8, pool::system_mem, src.put()), gpu_ok);
    LockedRect lr;
    src->lock_rect(&lr, nullptr, 0);
    const uint32_t px[4] = {1, 2, 3, 4};
    // Rows are copied one at a time, 8 bytes for two pixels, stepping by the pitch the lock
    // reported instead of assuming that rows are packed.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, px + 2 * y, 8);
    src->unlock_rect();
    // Two pixels stretched over four make each source pixel a 2 x 2 block: 10 and 11 show the
    // first column or row, 12 and 13 the second. Hence (12, 10) is 2 and (13, 13) is 4.
    Rect dst{10, 10, 14, 14};
    ASSERT_EQ(dev->stretch_rect(src.get(), nullptr, target(), &dst, tex_filter::point), gpu_ok);
    EXPECT_EQ(pixel(10, 10), 1u);
    EXPECT_EQ(pixel(11, 11), 1u);
    EXPECT_EQ(pixel(12, 10), 2u);
    EXPECT_EQ(pixel(13, 13), 4u);
    // The rectangle ends at 70 on a 64-pixel target, and the copy is refused as a whole, not
    // clipped.
    Rect bad{60, 60, 70, 70};
    EXPECT_EQ(dev->stretch_rect(src.get(), nullptr, target(), &bad, tex_filter::point), gpu_err_invalid_call);
}

TEST_F(DeviceLife, SceneBracketsAndInvalidCalls)
{
    // begin_scene and end_scene must alternate: an end without a begin and a second begin are both
    // errors, and the failed begin leaves the open scene to be ended normally.
    EXPECT_EQ(dev->end_scene(), gpu_err_invalid_call);
    EXPECT_EQ(dev->begin_scene(), gpu_ok);
    EXPECT_EQ(dev->begin_scene(), gpu_err_invalid_call);
    EXPECT_EQ(dev->end_scene(), gpu_ok);
    EXPECT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, nullptr, 40), gpu_err_invalid_call);
    EXPECT_EQ(dev->set_render_target(0, nullptr), gpu_err_invalid_call);
    // Indices outside the vertex range skip their triangle instead of reading past the vertices.
    EngineVertex v[3] = {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};
    const uint16_t idx[3] = {0, 1, 900};
    fill(0);
    // The result is still gpu_ok, so a caller cannot tell from it that a triangle was skipped.
    EXPECT_EQ(dev->draw_indexed_primitive_up(prim::triangle_list, 0, 3, 1, idx, fmt::index16, v, sizeof(EngineVertex)),
              gpu_ok);
    EXPECT_EQ(pixel(1, 1), 0u);
}

TEST_F(DeviceLife, VerticesAreReadOnlyWithinTheirFormat)
{
    // A stride shorter than the format's vertex would read past the last vertex: refused.
    std::vector<uint8_t> packed(3 * 20);
    EXPECT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, packed.data(), 20), gpu_err_invalid_call);
    // A primitive count whose vertex count does not fit 32 bits is refused, not wrapped around.
    EngineVertex few[3] = {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};
    const uint16_t idx[3] = {0, 1, 2};
    // 3 x 0x55555556 = 0x100000002, which cut to 32 bits is 2. A wrapped count would look smaller
    // than the three vertices supplied and pass a range check.
    EXPECT_EQ(dev->draw_primitive_up(prim::triangle_list, 0x55555556u, few, sizeof(EngineVertex)),
              gpu_err_invalid_call);
    EXPECT_EQ(dev->draw_indexed_primitive_up(prim::triangle_list, 0, 3, 0x55555556u, idx, fmt::index16, few,
                                             sizeof(EngineVertex)),
              gpu_err_invalid_call);
    // A first coordinate set of one float has no v: it reads 0, not the bytes after the vertex.
    struct UOnlyVertex {
        float x, y, z, u;
    };
    // The float after the vertex is a trap: taken as v, 0.9 would select the second row of the
    // texture.
    struct {
        UOnlyVertex v;
        float after;
    } data = {{4, 4, 0, 0.5f}, 0.9f};
    // Row 0 is red and row 1 green, so the colour drawn shows which v was used: 0 gives red, 0.9
    // would give green.
    auto tex = make_texture(1, 2, [](uint32_t, uint32_t y) { return y ? 0xFF00FF00u : 0xFFFF0000u; });
    dev->set_texture(0, tex.get());
    // The 3 in bits 16 and 17 declares the first coordinate set as one float, making the vertex 16
    // bytes, exactly the stride passed below.
    dev->set_fvf(fvf::xyz | fvf::tex1 | 3u << 16);
    fill(0);
    EXPECT_EQ(dev->draw_primitive_up(prim::point_list, 1, &data.v, sizeof(UOnlyVertex)), gpu_ok);
    EXPECT_EQ(pixel(4, 4), 0xFFFF0000u);
}

TEST_F(DeviceLife, ATextureIsFilledOnAnotherThreadWhileTheMainThreadDraws)
{
    // A converted format, so that every draw also rebuilds the sampled copy under the lock.
    GpuRef<Texture> t;
    ASSERT_EQ(dev->create_texture(16, 16, 1, 0, fmt::a4r4g4b4, pool::managed, t.put()), gpu_ok);
    dev->set_texture(0, t.get());
    std::thread filler([&] {
        // Even rounds write 0x00 and odd rounds 0xFF, so round 199, the last, writes white. A row
        // is 16 texels of 2 bytes, the 32 bytes set below.
        for (int i = 0; i < 200; ++i) {
            LockedRect lr;
            if (t->lock_rect(0, &lr, nullptr, 0) != gpu_ok)
                continue;
            for (int y = 0; y < 16; ++y)
                std::memset(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, (i & 1) ? 0xFF : 0x00, 32);
            t->unlock_rect(0);
        }
    });
    // Only the results are checked here. A draw may fall before or after any given fill, so its
    // colour is not predictable until the filler has been joined.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(quad(0, 0, 16, 16), gpu_ok);
    filler.join();
    // The last fill (all ones) is what the next draw samples.
    EXPECT_EQ(quad(0, 0, 16, 16), gpu_ok);
    EXPECT_EQ(pixel(4, 4), 0xFFFFFFFFu);
}

TEST_F(DeviceLife, ADrawNeverSamplesATextureHalfFilledOnAnotherThread)
{
    // The 32-bit format is sampled in place, the others through a converted copy.
    struct Case {
        uint32_t format;
        uint8_t old_byte, new_byte;
        uint32_t new_argb;
    };
    // Old and new bytes are all zeros and all ones, so a row sampled too early cannot be taken for
    // a new one: even with x8r8g8b8, old rows are black.
    const Case cases[] = {{fmt::a8r8g8b8, 0x00, 0xFF, 0xFFFFFFFFu},
                          {fmt::x8r8g8b8, 0x00, 0xFF, 0xFFFFFFFFu},
                          {fmt::a4r4g4b4, 0x00, 0xFF, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        GpuRef<Texture> t;
        ASSERT_EQ(dev->create_texture(16, 16, 1, 0, c.format, pool::managed, t.put()), gpu_ok);
        LockedRect lr;
        ASSERT_EQ(t->lock_rect(0, &lr, nullptr, 0), gpu_ok);
        for (int y = 0; y < 16; ++y)
            std::memset(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, c.old_byte, size_t(lr.pitch));
        t->unlock_rect(0);
        dev->set_texture(0, t.get());
        // Signals that the top half is written while the lock is still held, so that the draw
        // below starts in the middle of a fill and not before it.
        std::promise<void> half_written;
        std::thread filler([&] {
            LockedRect fill_lr;
            ASSERT_EQ(t->lock_rect(0, &fill_lr, nullptr, 0), gpu_ok);
            auto* bits = static_cast<uint8_t*>(fill_lr.bits);
            for (int y = 0; y < 8; ++y)
                std::memset(bits + y * fill_lr.pitch, c.new_byte, size_t(fill_lr.pitch));
            half_written.set_value();
            // The pause keeps the texture locked long enough for the main thread to reach its
            // draw. A draw that waits gives the right picture at any timing; one that does not
            // wait would find the lower rows still old.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (int y = 8; y < 16; ++y)
                std::memset(bits + y * fill_lr.pitch, c.new_byte, size_t(fill_lr.pitch));
            t->unlock_rect(0);
        });
        half_written.get_future().wait();
        fill(0);
        // Blending is off so that the target receives the sampled texel alone, unmixed with the
        // fill.
        dev->set_render_state(rs::alpha_blend_enable, 0);
        EXPECT_EQ(quad(0, 0, 16, 16), gpu_ok);
        filler.join();
        // The draw waited for the unlock: both halves show the new contents.
        EXPECT_EQ(pixel(4, 2), c.new_argb) << "format " << c.format;
        // Row 2 was written before the signal but row 13 only after the pause, so this is the
        // pixel that would keep the old contents if the draw had not waited.
        EXPECT_EQ(pixel(4, 13), c.new_argb) << "format " << c.format;
        // Unbinds the texture before t goes out of scope, so that the device does not carry it
        // into the next case.
        dev->set_texture(0, nullptr);
    }
}

TEST_F(DeviceLife, PrimitiveCountsBeyondTheCapabilitiesAreRefused)
{
    EngineVertex few[3] = {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};
    const uint16_t idx[3] = {0, 1, 2};
    const uint32_t stride = sizeof(EngineVertex);
    // The default limit: one more than the maximum is refused before anything is read or allocated.
    DeviceCaps caps;
    dev->get_device_caps(&caps);
    EXPECT_EQ(caps.max_primitive_count, 0xFFFFFu);
    // Only three vertices are passed, so the count must be checked before the vertex memory is
    // touched.
    EXPECT_EQ(dev->draw_primitive_up(prim::triangle_list, caps.max_primitive_count + 1, few, stride),
              gpu_err_invalid_call);
    // A point needs one vertex, so this count fits 32 bits without wrapping and the limit itself
    // has to refuse it.
    EXPECT_EQ(dev->draw_primitive_up(prim::point_list, 0x40000000u, few, stride), gpu_err_invalid_call);
    EXPECT_EQ(dev->draw_indexed_primitive_up(prim::triangle_list, 0, 3, caps.max_primitive_count + 1, idx, fmt::index16,
                                             few, stride),
              gpu_err_invalid_call);
    // Smaller limits, and the vertex range of indexed draws.
    caps.max_primitive_count = 1;
    caps.max_vertex_index = 2;
    dev->set_caps(caps);
    struct Case {
        uint32_t min_index, num_vertices, count;
        GpuResult result;
    };
    // With a highest vertex index of 2, the range is judged by min_index + num_vertices - 1: 0 and
    // 3 give 2, which passes, while 0 and 4 or 3 and 1 give 3, which does not. The second row
    // fails on the primitive count instead.
    const Case cases[] = {{0, 3, 1, gpu_ok},
                          {0, 3, 2, gpu_err_invalid_call},
                          {0, 4, 1, gpu_err_invalid_call},
                          {3, 1, 1, gpu_err_invalid_call},
                          {0, 0x40000000u, 1, gpu_err_invalid_call}};
    for (const Case& c : cases)
        EXPECT_EQ(dev->draw_indexed_primitive_up(prim::triangle_list, c.min_index, c.num_vertices, c.count, idx,
                                                 fmt::index16, few, stride),
                  c.result)
            << c.min_index << " " << c.num_vertices << " " << c.count;
    EXPECT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, few, stride), gpu_ok);
    // The limit counts primitives of any type: two lines exceed 1, and their four vertices would
    // reach index 3 besides.
    EXPECT_EQ(dev->draw_primitive_up(prim::line_list, 2, few, stride), gpu_err_invalid_call);
}

// The device works out its combined transform, its lights, its vertex format and its pixel
// states once and keeps them from draw to draw: every state they derive from must make a later
// draw see the change. Each change is applied between two draws of a lit triangle; the picture
// must be the one a device working them out for every draw (fast paths off) gives, and must
// differ from no change at all.
TEST_F(DeviceLife, EveryStateChangeReachesTheNextDraw)
{
    // A named change to a device, applied between two draws; the name appears in the failure
    // message.
    struct Change {
        const char* name;
        std::function<void(Device*)> apply;
    };
    const Matrix moved = matrix_translation(0.25f, -0.125f, 0);
    const Matrix narrow = matrix_scaling(0.5f, 1, 1);
    const Matrix turned = matrix_rotation_y(0.9f);
    // A 2 x 2 texture of four colours, sampled with border addressing outside.
    auto bind_texture = [](Device* d) {
        // This reference ends with the lambda, and from then on the device's binding keeps the
        // texture alive for the draws that follow.
        GpuRef<Texture> t;
        ASSERT_EQ(d->create_texture(2, 2, 1, 0, fmt::a8r8g8b8, pool::managed, t.put()), gpu_ok);
        LockedRect lr;
        ASSERT_EQ(t->lock_rect(0, &lr, nullptr, 0), gpu_ok);
        const uint32_t c[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, c + 2 * y, 8);
        t->unlock_rect(0);
        d->set_texture(0, t.get());
    };
    Material other_material;
    other_material.diffuse = {0.2f, 0.9f, 0.4f, 1};
    other_material.emissive = {0.2f, 0.1f, 0.3f, 0};
    Light other_light;
    other_light.type = light_type::directional;
    other_light.diffuse = {0.3f, 0.3f, 1, 1};
    other_light.direction = {0.6f, 0, 0.8f};
    // The entry that changes nothing must stay first, because its picture becomes the one that all
    // later entries have to differ from.
    const Change changes[] = {
        {"no change", [](Device*) {}},
        {"world", [&](Device* d) { d->set_transform(ts::world, &moved); }},
        {"view", [&](Device* d) { d->set_transform(ts::view, &moved); }},
        {"projection", [&](Device* d) { d->set_transform(ts::projection, &narrow); }},
        {"lighting", [](Device* d) { d->set_render_state(rs::lighting, 0); }},
        {"ambient", [](Device* d) { d->set_render_state(rs::ambient, 0xFF406080u); }},
        {"colour vertex", [](Device* d) { d->set_render_state(rs::color_vertex, 0); }},
        {"diffuse source",
         [](Device* d) { d->set_render_state(rs::diffuse_material_source, material_source::material); }},
        {"material", [&](Device* d) { d->set_material(&other_material); }},
        {"material then world",
         [&](Device* d) {
             // Two changes come before one draw here. The device tracks a change of the world
             // matrix alone separately, and that shorter update must not hide the material change
             // before it.
             d->set_material(&other_material);
             const Matrix shift = matrix_translation(0.1f, 0, 0);
             d->set_transform(ts::world, &shift);
         }},
        {"light", [&](Device* d) { d->set_light(0, &other_light); }},
        {"light enable", [](Device* d) { d->light_enable(0, false); }},
        {"world turned (normals)", [&](Device* d) { d->set_transform(ts::world, &turned); }},
        {"world, then view",
         [&](Device* d) {
             // The opposite order: a world change is already pending when the view changes, so
             // updating for the world matrix alone is no longer enough.
             d->set_transform(ts::world, &moved);
             d->set_transform(ts::view, &narrow);
         }},
        {"blend",
         [](Device* d) {
             // The blend operation has no effect while blending is off, as the setup leaves it, so
             // both states are set.
             d->set_render_state(rs::alpha_blend_enable, 1);
             d->set_render_state(rs::blend_op, blend_op::rev_subtract);
         }},
        {"colour write mask", [](Device* d) { d->set_render_state(rs::color_write_enable, color_write::red); }},
        {"stage argument", [](Device* d) { d->set_texture_stage_state(0, tss::color_arg2, ta::tfactor); }},
        {"texture, then sampler",
         [&](Device* d) {
             // The texture is bound and drawn with before the sampler changes, so the device
             // already holds pixel state for it. The draw that is compared then depends on the
             // sampler change itself being noticed. The extra quad is wiped by the fill that
             // follows every change.
             bind_texture(d);
             fill(0xFF000000u);
             EngineVertex quad[4]
                 = {{-0.9f, -0.9f, 0.5f}, {0.9f, -0.9f, 0.5f}, {-0.9f, 0.9f, 0.5f}, {0.9f, 0.9f, 0.5f}};
             d->draw_primitive_up(prim::triangle_strip, 2, quad, sizeof(EngineVertex));
             d->set_sampler_state(0, samp::address_u, tex_address::border);
             d->set_sampler_state(0, samp::border_color, 0xFF808080u);
         }},
        {"vertex format", [](Device* d) { d->set_fvf(fvf::xyz | fvf::diffuse); }},
    };
    // With identity matrices these positions are used directly as clip coordinates. The normals
    // point along -z, against the light's direction of +z, so the triangle is fully lit. The
    // texture coordinates run from -0.5 to 1.5, so part of it samples outside the texture, where
    // border addressing shows.
    const EngineVertex tri[3] = {{-0.9f, -0.8f, 0.5f, 0, 0, -1, 0xFFFFC080u, 0, -0.5f, 0},
                                 {0.9f, -0.6f, 0.5f, 0, 0, -1, 0xFF80C0FFu, 0, 1.5f, 0.25f},
                                 {0.0f, 0.9f, 0.5f, 0, 0, -1, 0xFFC0FFC0u, 0, 0.5f, 1.5f}};
    std::vector<uint32_t> unchanged;
    for (const Change& c : changes) {
        std::vector<uint32_t> result[2];
        for (int fast = 0; fast < 2; ++fast) {
            // A new device for every run, so that neither the previous change nor the other
            // setting of the fast paths can leak into this picture.
            make_device();
            dev->set_fast_paths(fast != 0);
            const Matrix id = matrix_identity();
            dev->set_transform(ts::world, &id);
            dev->set_transform(ts::view, &id);
            dev->set_transform(ts::projection, &id);
            dev->set_render_state(rs::lighting, 1);
            dev->set_render_state(rs::alpha_blend_enable, 0);
            Material m;
            m.diffuse = {1, 1, 1, 1};
            m.ambient = {0.25f, 0.25f, 0.25f, 1};
            dev->set_material(&m);
            Light l;
            l.type = light_type::directional;
            l.diffuse = {1, 0.5f, 0.25f, 1};
            l.direction = {0, 0, 1};
            dev->set_light(0, &l);
            dev->light_enable(0, true);
            fill(0xFF000000u);
            // This first draw makes the device work out and keep its derived state. Without it
            // nothing could be out of date when the change is applied, and the test would prove
            // nothing.
            ASSERT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, tri, sizeof(EngineVertex)), gpu_ok);
            c.apply(dev.get());
            // Wipes the first triangle, so that the pixels collected come from the second draw
            // alone.
            fill(0xFF000000u);
            ASSERT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, tri, sizeof(EngineVertex)), gpu_ok);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    result[fast].push_back(pixel(x, y));
        }
        // Equal pictures show that the fast paths agree with the plain ones. That alone would also
        // hold if both ignored the change, so the later check that the picture differs from the
        // unchanged one is needed as well.
        EXPECT_EQ(result[0], result[1]) << c.name;
        if (unchanged.empty())
            unchanged = result[0];
        else
            EXPECT_NE(result[1], unchanged) << c.name << " changed nothing";
    }
}

} // namespace
} // namespace plat::test
