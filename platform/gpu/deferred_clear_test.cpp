// A clear of the whole target is written only when its pixels are next needed. Every sequence
// below runs twice, once after such a clear and once after the same clear written at once (two
// rectangles, which are never deferred); the pixels must come out the same.
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/gpu/gpu_test_support.h"

namespace plat::test {
namespace {

// The literal 16s in the sequences below stand for this size: quad(0, 0, 16, 16) covers the whole
// target only while the two agree, so a new size means new coordinates.
constexpr uint32_t kSize = 16;
// No sequence clears or draws with this colour, so a pixel that still has it was reached by
// neither the clear nor a draw.
constexpr uint32_t kStale = 0xFF123456u; // what an earlier frame left in the target

// The helpers work on whatever target is current, but read_back looks at the back buffer. A
// sequence that draws into a texture has to bring its result to the back buffer before it ends, or
// nothing of it is compared.
class DeferredClear : public DeviceFixture {
protected:
    void SetUp() override { make_device(kSize, kSize); }

    // Clears the current target (and with z / stencil flags the depth buffer), deferred or not.
    void clear(bool a_deferred, uint32_t a_flags, uint32_t a_color, float a_z = 1.0f, uint32_t a_stencil = 0)
    {
        // The viewport stands in for the size of the target: set_render_target resets it to the
        // whole surface, and no sequence here sets another one.
        Viewport vp;
        dev->get_viewport(&vp);
        const auto w = int32_t(vp.width), h = int32_t(vp.height);
        // Without rectangles Device::clear has one area, the viewport. It contains the whole
        // target here, which is the condition for keeping the fill pending.
        if (a_deferred) {
            // A failed ASSERT leaves this helper alone; the sequence that called it goes on.
            ASSERT_EQ(dev->clear(0, nullptr, a_flags, a_color, a_z, a_stencil), gpu_ok);
            return;
        }
        // The halves meet at h / 2 without gap or overlap: for 16 x 16 they are rows 0 to 7 and
        // rows 8 to 15. Together they cover the target, but Device::clear defers for a single area
        // only, so both are filled at once.
        const Rect halves[2] = {{0, 0, w, h / 2}, {0, h / 2, w, h}};
        ASSERT_EQ(dev->clear(2, halves, a_flags, a_color, a_z, a_stencil), gpu_ok);
    }

    // The back buffer's pixels, read through a lock.
    std::vector<uint32_t> read_back()
    {
        GpuRef<Surface> bb;
        EXPECT_EQ(dev->get_back_buffer(0, 0, 0, bb.put()), gpu_ok);
        LockedRect lr;
        // The lock is what needs the pixels in the sequence named "lock", which does nothing but
        // clear: a fill still pending has to show up in the locked bits.
        EXPECT_EQ(bb->lock_rect(&lr, nullptr, lock_flag::read_only), gpu_ok);
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < kSize; ++y) {
            // The pitch counts bytes, so the start of the row is found on a byte pointer before it
            // is read as 32-bit pixels.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.bits) + y * lr.pitch);
            out.insert(out.end(), row, row + kSize);
        }
        bb->unlock_rect();
        return out;
    }

    // With blending off, and the other states as the device starts with them, an opaque rectangle
    // overwrites pixels without reading them. That is the case in which Device::draw leaves a
    // clear pending, so the sequences start from here and change what they test.
    void replace_mode()
    {
        dev->set_render_state(rs::alpha_blend_enable, 0);
        dev->set_texture(0, nullptr);
    }

    // A render-target texture of kSize x kSize selected as the target, with stale pixels.
    GpuRef<Texture> begin_texture_target(GpuRef<Surface>* a_back)
    {
        // The caller gets the former target in a_back and must select it again itself. The texture
        // is returned so that it stays alive for as long as the sequence needs its pixels.
        GpuRef<Texture> rt;
        EXPECT_EQ(dev->create_texture(kSize, kSize, 1, usage::render_target, fmt::a8r8g8b8, pool::default_pool,
                                      rt.put()),
                  gpu_ok);
        GpuRef<Surface> surf;
        rt->get_surface_level(0, surf.put());
        // The old target is fetched before the new one is selected; the other way round a_back
        // would receive the texture's own surface.
        dev->get_render_target(0, a_back->put());
        dev->set_render_target(0, surf.get());
        // This clears the current target, so it has to follow set_render_target. It is the clear
        // written at once, which leaves nothing pending when the sequence begins its own.
        clear(false, clear_flag::target, kStale);
        return rt;
    }
};

// Runs a sequence; the function given, clear(flags, colour, z), is the clear under test.
using Clear = std::function<void(uint32_t, uint32_t, float)>;
// A sequence calls the function it is given for the clear under test and dev->clear for others
// that belong to both runs alike. It has to do the same work each time it is run.
struct Case {
    const char* name;
    std::function<void(const Clear&)> run;
};

// The plain sequences: the clear, then one red rectangle.
struct QuadCase {
    // The edges are half open, as for a Rect: 4, 3, 9, 11 covers 5 x 8 = 40 pixels, and the other
    // 216 of the 256 must show the clear.
    const char* name;
    int x0, y0, x1, y1;
};

// Each sequence runs on two new devices. The run with the clear written at once is the reference,
// and the deferred run must match it pixel for pixel.
TEST_F(DeferredClear, EveryUseOfAClearedTargetSeesTheClear)
{
    // This local hides the fixture's target(), which is why the sequences below write
    // this->target() for the surface.
    const uint32_t target = clear_flag::target;
    // The four rectangles differ in what they leave of the pending clear: a border, nothing,
    // nothing after clipping, and everything. The last one writes no pixel, so the clear has to
    // stay pending until the read.
    const QuadCase quad_cases[] = {
        {"partial replacing draw", 4, 3, 9, 11},
        {"full replacing draw", 0, 0, 16, 16},
        {"draw larger than the target", -5, -5, 30, 30},
        {"draw outside the target", 20, 20, 30, 30},
    };
    const Case cases[] = {
        {"lock", [&](const Clear& c) { c(target, 0xFF00FF00u, 1.0f); }},
        {"culled rectangle",
         [&](const Clear& c) {
             // The second rectangle has left and right exchanged and therefore the opposite
             // winding. One of the two is culled, and a culled rectangle must not count as having
             // covered the cleared pixels.
             dev->set_render_state(rs::cull_mode, cull::cw);
             c(target, 0xFF00FF00u, 1.0f);
             quad(0, 0, 16, 16, 0xFFFF0000u);
             quad(16, 0, 0, 16, 0xFFFF0000u);
             dev->set_render_state(rs::cull_mode, cull::none);
         }},
        {"blended draw",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             // Blending reads the target, so the green has to be in the pixels before the draw.
             // Alpha 0x80 gives about half red and half green; a fill written too late would leave
             // pure green or mix in the stale colour.
             set_blend(blend_op::add, blend::src_alpha, blend::inv_src_alpha);
             quad(0, 0, 16, 16, 0x80FF0000u);
         }},
        {"masked channels",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             // The draw replaces the red channel alone and the rest must come from the clear:
             // 0xFF00FF00 with red set to 0xFF is 0xFFFFFF00.
             dev->set_render_state(rs::color_write_enable, color_write::red);
             quad(0, 0, 16, 16, 0xFFFF0000u);
             dev->set_render_state(rs::color_write_enable, color_write::all);
         }},
        {"alpha test",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             dev->set_render_state(rs::alpha_test_enable, 1);
             // The rectangle's alpha 0x40 is not greater than 0x80, so every pixel fails the test.
             // The draw covers the target yet writes nothing, and the green must remain.
             dev->set_render_state(rs::alpha_func, cmp::greater);
             dev->set_render_state(rs::alpha_ref, 0x80);
             quad(0, 0, 16, 16, 0x40FF0000u);
             dev->set_render_state(rs::alpha_test_enable, 0);
         }},
        {"triangle",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             // One triangle covers about half of the target. It is never offered to the rectangle
             // path, so the clear has to be written before it is drawn.
             EngineVertex v[3] = {{0, 0, 0}, {16, 0, 0}, {0, 16, 0}};
             for (EngineVertex& e : v)
                 e.diffuse = 0xFFFF0000u;
             dev->draw_primitive_up(prim::triangle_list, 1, v, sizeof(EngineVertex));
         }},
        {"slanted strip",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             // Two strip triangles might be a rectangle, so Device::draw leaves the clear pending
             // for them. These corners form no upright rectangle, which tests the other way out:
             // assemble has to write the fill before it draws the triangles.
             EngineVertex v[4] = {{2, 0, 0}, {16, 3, 0}, {0, 14, 0}, {13, 16, 0}};
             for (EngineVertex& e : v)
                 e.diffuse = 0xFFFF0000u;
             dev->draw_primitive_up(prim::triangle_strip, 2, v, sizeof(EngineVertex));
         }},
        {"two clears, then a partial draw",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             // The second clear comes while the first is pending and has to replace it: outside
             // the red square the result is blue, with no green left.
             c(target, 0xFF0000FFu, 1.0f);
             quad(2, 2, 6, 6, 0xFFFF0000u);
         }},
        {"rectangle cleared after the whole",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             // The white rectangle is written while the green may still be pending. Green that
             // arrived later must not cover it.
             const Rect r{3, 3, 7, 9};
             dev->clear(1, &r, target, 0xFFFFFFFFu, 1.0f, 0);
         }},
        {"depth cleared with the target",
         [&](const Clear& c) {
             // The colour may stay pending here while depth and stencil do not:
             // clear_depth_stencil writes a clear of both together at once. The depth test
             // switched on next also makes the draws non-replacing, so the colour has to be
             // written before them.
             c(target | clear_flag::zbuffer | clear_flag::stencil, 0xFF00FF00u, 0.5f);
             dev->set_render_state(rs::z_enable, zb::on);
             quad(0, 0, 16, 8, 0xFFFF0000u, 0, 0, 0, 1, 1, 0.75f); // behind: fails
             quad(0, 8, 16, 16, 0xFF0000FFu, 0, 0, 0, 1, 1, 0.25f);
             dev->set_render_state(rs::z_enable, zb::off);
         }},
        // The second clear with the same colour writes only where the target changed since the
        // first: every way of changing it must count.
        {"same colour again after a partial draw and a triangle",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             // Two separate parts of the target change, this square and the triangle towards the
             // far corner. A record that kept the square alone would leave the triangle standing
             // after the second clear.
             quad(2, 2, 6, 6, 0xFFFF0000u);
             EngineVertex v[3] = {{9, 9, 0}, {16, 9, 0}, {9, 16, 0}};
             dev->draw_primitive_up(prim::triangle_list, 1, v, sizeof(EngineVertex));
             c(target, 0xFF00FF00u, 1.0f);
             // This square lies inside the first one: of the 16 red pixels it covers 4, and the 12
             // around them must have gone back to green.
             quad(3, 3, 5, 5, 0xFF0000FFu);
         }},
        {"same colour again after a second rectangle",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             quad(2, 2, 6, 6, 0xFFFF0000u);
             // The second rectangle adds to the target instead of replacing it and lies apart from
             // the first. Its 5 x 11 pixels have to be counted as changed as well.
             set_blend(blend_op::add, blend::one, blend::one);
             quad(10, 1, 15, 12, 0xFF400000u);
             dev->set_render_state(rs::alpha_blend_enable, 0);
             c(target, 0xFF00FF00u, 1.0f);
             quad(3, 3, 5, 5, 0xFF0000FFu);
         }},
        {"same colour again after a copy and a rectangle clear",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             quad(2, 2, 6, 6, 0xFFFF0000u);
             // These two changes are made without a draw: the copy puts 2 x 2 red pixels at 12, 12
             // and the clear puts 3 x 2 white ones in the corner. Both must be green again after
             // the second full clear.
             const Rect from{2, 2, 4, 4}, to{12, 12, 14, 14}, r{0, 14, 3, 16};
             dev->stretch_rect(this->target(), &from, this->target(), &to, tex_filter::point);
             dev->clear(1, &r, target, 0xFFFFFFFFu, 1.0f, 0);
             c(target, 0xFF00FF00u, 1.0f);
             quad(3, 3, 5, 5, 0xFF0000FFu);
         }},
        {"same colour again after a lock",
         [&](const Clear& c) {
             c(target, 0xFF00FF00u, 1.0f);
             quad(2, 2, 6, 6, 0xFFFF0000u);
             LockedRect lr;
             this->target()->lock_rect(&lr, nullptr, 0);
             // The write goes through the locked pointer to the last pixel, far from the drawn
             // square, where no draw could have reported it. With a pitch of 64 bytes the index is
             // 15 * 16 + 15 = 255.
             static_cast<uint32_t*>(lr.bits)[15 * lr.pitch / 4 + 15] = 0xFFABCDEFu;
             this->target()->unlock_rect();
             c(target, 0xFF00FF00u, 1.0f);
             quad(3, 3, 5, 5, 0xFF0000FFu);
         }},
        {"linear-filtered texture over the whole",
         [&](const Clear& c) {
             // An 8 x 8 texture over 16 x 16 pixels makes the filter sample between texels. The
             // largest channel value is 7 * 30 = 210, so the gradient does not wrap.
             GpuRef<Texture> t = make_texture(8, 8, [](uint32_t x, uint32_t y) { return argb(255, x * 30, y * 30, 9); });
             c(target, 0xFF00FF00u, 1.0f);
             dev->set_texture(0, t.get());
             dev->set_sampler_state(0, samp::mag_filter, tex_filter::linear);
             dev->set_sampler_state(0, samp::min_filter, tex_filter::linear);
             quad(0, 0, 16, 16);
             quad(0, 0, 8, 8, 0xFFFFFFFFu, 0, 0, 0, 0.5f, 0.5f);
             dev->set_sampler_state(0, samp::mag_filter, tex_filter::point);
             dev->set_sampler_state(0, samp::min_filter, tex_filter::point);
             dev->set_texture(0, nullptr);
         }},
        {"cleared target used as a texture",
         [&](const Clear& c) {
             GpuRef<Surface> back;
             GpuRef<Texture> rt = begin_texture_target(&back);
             c(target, 0xFF00FF00u, 1.0f);
             // The red square takes 64 pixels; the other 192 are known from the clear alone and
             // must be there as texels.
             quad(0, 0, 8, 8, 0xFFFF0000u); // a partial draw, and the rest is read as a texture
             dev->set_render_target(0, back.get());
             dev->set_texture(0, rt.get());
             quad(0, 0, 16, 16);
             dev->set_texture(0, nullptr);
         }},
        {"cleared target copied",
         [&](const Clear& c) {
             GpuRef<Surface> back;
             GpuRef<Texture> rt = begin_texture_target(&back);
             c(target, 0xFF00FF00u, 1.0f);
             // Nothing is drawn between the clear and the change of target, and set_render_target
             // merely exchanges the surfaces. The fill may still be pending when stretch_rect
             // reads from the texture.
             dev->set_render_target(0, back.get());
             GpuRef<Surface> surf;
             rt->get_surface_level(0, surf.put());
             // Half of the back buffer is left stale on purpose, which shows that the copy stays
             // inside its rectangle: 128 of the 256 pixels keep kStale in both runs.
             const Rect half{0, 0, 8, 16};
             dev->stretch_rect(surf.get(), &half, back.get(), &half, tex_filter::point);
         }},
        {"cleared target read back",
         [&](const Clear& c) {
             GpuRef<Surface> back;
             GpuRef<Texture> rt = begin_texture_target(&back);
             c(target, 0xFF00FF00u, 1.0f);
             quad(4, 4, 8, 8, 0xFFFF0000u);
             dev->set_render_target(0, back.get());
             GpuRef<Surface> surf;
             rt->get_surface_level(0, surf.put());
             GpuRef<Surface> copy;
             // The copy in system memory cannot be seen by read_back, so it is stretched onto the
             // back buffer at the end, pixel for pixel because the sizes agree.
             dev->create_offscreen_plain_surface(kSize, kSize, fmt::a8r8g8b8, pool::system_mem, copy.put());
             dev->get_render_target_data(surf.get(), copy.get());
             dev->stretch_rect(copy.get(), nullptr, back.get(), nullptr, tex_filter::point);
         }},
    };
    auto check = [&](const Case& a_case) {
        std::vector<uint32_t> got[2];
        for (int deferred = 0; deferred < 2; ++deferred) {
            // A new device for each run keeps states, bindings and surface records of one run from
            // reaching the next. Sequences may therefore leave states changed.
            make_device(kSize, kSize);
            replace_mode();
            // The stale colour is written at once, so a clear that gets lost shows up as kStale
            // and not as whatever new memory holds.
            clear(false, clear_flag::target, kStale);
            a_case.run([&](uint32_t a_flags, uint32_t a_color, float a_z) {
                clear(deferred != 0, a_flags, a_color, a_z);
            });
            got[deferred] = read_back();
        }
        EXPECT_EQ(got[1], got[0]) << a_case.name;
        // The sequences are chosen so that the clear shows somewhere.
        EXPECT_NE(std::count(got[0].begin(), got[0].end(), kStale), ptrdiff_t(got[0].size())) << a_case.name;
    };
    // The lambda refers to the entry of quad_cases, which is safe to use because check runs it
    // before it returns.
    for (const QuadCase& q : quad_cases)
        check({q.name, [&](const Clear& c) {
                   c(target, 0xFF00FF00u, 1.0f);
                   quad(q.x0, q.y0, q.x1, q.y1, 0xFFFF0000u);
               }});
    for (const Case& k : cases)
        check(k);
}

// Surfaces made on the memory of freed ones start out zeroed, as new memory does.
TEST_F(DeferredClear, RecycledSurfaceMemoryReadsAsZeros)
{
    // The draws that follow must copy texels to the back buffer unblended: a texel of zero then
    // arrives as 0 in all four channels, and old contents of the back buffer cannot shine through.
    replace_mode();
    // A target of kSize x kSize drawn red and freed, so that its memory goes back for reuse.
    auto leave_red_memory = [&] {
        GpuRef<Surface> back;
        GpuRef<Texture> rt = begin_texture_target(&back);
        quad(0, 0, 16, 16, 0xFFFF0000u);
        // The device holds a reference to its current target. Without this switch the surface
        // would outlive the texture reference here and its memory would not be freed.
        dev->set_render_target(0, back.get());
    };
    leave_red_memory();
    GpuRef<Texture> rt;
    // Size, format, usage and pool are those of the texture just freed, so the new one can be
    // given its memory.
    ASSERT_EQ(dev->create_texture(kSize, kSize, 1, usage::render_target, fmt::a8r8g8b8, pool::default_pool, rt.put()),
              gpu_ok);
    dev->set_texture(0, rt.get());
    quad(0, 0, 16, 16);
    dev->set_texture(0, nullptr);
    for (uint32_t v : read_back())
        ASSERT_EQ(v, 0u);

    // Memory freed with most of it still holding a clear colour: a new surface on it reads as
    // zeros all the same, and a clear with that colour followed by a small draw fills it.
    auto leave_cleared_memory = [&] {
        GpuRef<Surface> back;
        GpuRef<Texture> old = begin_texture_target(&back);
        dev->clear(0, nullptr, clear_flag::target, 0xFFFF0000u, 1.0f, 0);
        // This draw covers 16 pixels, which leaves 240 of the 256 with the red of the clear when
        // the memory is freed.
        quad(0, 0, 4, 4, 0xFF0000FFu);
        dev->set_render_target(0, back.get());
    };
    // Round 0 reads the new surface untouched and expects zeros. Round 1 clears it with the same
    // red its memory held before: a record of the old surface's contents that survived would make
    // that clear write too little.
    for (int round = 0; round < 2; ++round) {
        leave_cleared_memory();
        GpuRef<Texture> again;
        ASSERT_EQ(dev->create_texture(kSize, kSize, 1, usage::render_target, fmt::a8r8g8b8, pool::default_pool,
                                      again.put()),
                  gpu_ok);
        GpuRef<Surface> surf, back;
        again->get_surface_level(0, surf.put());
        dev->get_render_target(0, back.put());
        if (round == 1) {
            // The clear covers the whole surface and may stay pending; the 2 x 2 rectangle then
            // has to leave red everywhere around it, not the zeros of the new surface.
            dev->set_render_target(0, surf.get());
            dev->clear(0, nullptr, clear_flag::target, 0xFFFF0000u, 1.0f, 0);
            quad(6, 6, 8, 8, 0xFF00FF00u);
            dev->set_render_target(0, back.get());
        }
        dev->set_texture(0, again.get());
        quad(0, 0, 16, 16);
        dev->set_texture(0, nullptr);
        const std::vector<uint32_t> got = read_back();
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x) {
                // In round 1 the green square is the 4 pixels from 6, 6 to 7, 7; all others must
                // be red.
                const bool green = round == 1 && x >= 6 && x < 8 && y >= 6 && y < 8;
                const uint32_t want = round == 0 ? 0u : green ? 0xFF00FF00u : 0xFFFF0000u;
                ASSERT_EQ(got[y * kSize + x], want) << "round " << round << " at " << x << "," << y;
            }
    }

    leave_red_memory();
    GpuRef<Texture> plain;
    // The same check for a managed texture that is no render target, made on the memory of one. It
    // is read through a lock, so no draw has a part in the result.
    ASSERT_EQ(dev->create_texture(kSize, kSize, 1, 0, fmt::a8r8g8b8, pool::managed, plain.put()), gpu_ok);
    LockedRect lr;
    ASSERT_EQ(plain->lock_rect(0, &lr, nullptr, lock_flag::read_only), gpu_ok);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            ASSERT_EQ(reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x], 0u)
                << x << "," << y;
    plain->unlock_rect(0);
}

} // namespace
} // namespace plat::test
