// The device remembers the rectangle outside which the depth buffer still holds its last clear's
// depth, so a depth-only clear with that depth writes only that rectangle (many small draws, each
// after its own depth clear, stay cheap). Every sequence runs with that shortcut and again without
// it (fast paths off: every clear written whole); colour, depth and stencil must come out the same.
#include <functional>
#include <vector>

#include "platform/gpu/gpu_test_support.h"

namespace plat::test {
namespace {

// The sequences are written for this size: box(0, 0, 48, 48) covers every pixel, and the smaller
// target has half this width.
constexpr uint32_t kSize = 48;

class DepthBounds : public DeviceFixture {
protected:
    void SetUp() override { make_device(kSize, kSize); }

    // The result is a borrowed pointer: it is good while the device keeps this depth buffer bound,
    // and the caller must not release it. A depth buffer has to be bound.
    Surface* depth()
    {
        Surface* s = nullptr;
        dev->get_depth_stencil_surface(&s);
        s->release(); // the device keeps its own reference
        return s;
    }

    // Without a rectangle the whole viewport is cleared. The colour argument is 0 because no
    // sequence passes the target flag.
    void clear(uint32_t a_flags, float a_z, const Rect* a_rect = nullptr, uint32_t a_stencil = 0)
    {
        ASSERT_EQ(dev->clear(a_rect ? 1 : 0, a_rect, a_flags, 0, a_z, a_stencil), gpu_ok);
    }

    // A depth-tested rectangle at depth a_depth (0..1 in the buffer) that writes its depth.
    void box(float a_l, float a_t, float a_r, float a_b, float a_depth, uint32_t a_colour)
    {
        // The fixture's projection maps z of +-268435456 onto the depth range.
        const float z = (a_depth - 0.5f) * 536870912.0f;
        // The test has to be on for depth to be written at all. It is off again after the box, so
        // a sequence that draws without box starts with no depth test.
        dev->set_render_state(rs::z_enable, 1);
        dev->set_render_state(rs::z_func, cmp::less_equal);
        dev->set_render_state(rs::z_write_enable, 1);
        // A depth of 0.25 gives z = -0.25 * 536870912 = -134217728, halfway between the near end
        // and the middle of the range.
        ASSERT_EQ(quad(a_l, a_t, a_r, a_b, a_colour, 0, 0, 0, 1, 1, z), gpu_ok);
        dev->set_render_state(rs::z_enable, 0);
    }

    // Every colour and depth-stencil word, read without touching what the device knows.
    std::vector<uint32_t> contents()
    {
        // The pointers are const so that row32 is a plain read here; the call on a non-const
        // surface in a sequence below is how a write from outside is made.
        const Surface* t = target();
        const Surface* d = depth();
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < kSize; ++y) {
            // Each row adds 48 colour words and then 48 depth-stencil words. In a mismatch, word
            // 96 * y + x is the colour of pixel x, y and word 96 * y + 48 + x its depth.
            out.insert(out.end(), t->row32(y), t->row32(y) + kSize);
            out.insert(out.end(), d->row32(y), d->row32(y) + kSize);
        }
        return out;
    }
};

TEST_F(DepthBounds, DepthClearsGiveTheSameBufferAsFullOnes)
{
    using Steps = std::function<void()>;
    struct Case {
        const char* name;
        Steps steps;
    };
    // The first rectangle lies inside the second, and each is used to clear a part that covers or
    // misses the boxes drawn before.
    const Rect part{10, 10, 20, 20}, inner{4, 4, 30, 30};
    const Case cases[] = {
        {"each box after its own clear",
         [&] {
             clear(clear_flag::zbuffer, 1.0f);
             for (int i = 0; i < 4; ++i) {
                 // Neighbouring boxes share one column (4 to 14, then 13 to 23) and each lies
                 // deeper than the one before. If a clear missed the old box, the new one would
                 // fail the depth test in that column.
                 clear(clear_flag::zbuffer, 1.0f);
                 box(4.0f + 9 * i, 6, 14.0f + 9 * i, 30, 0.25f + 0.1f * i, 0xFF2040C0u + 0x200000u * i);
             }
             // White at 0.5 passes everywhere if the clears worked, since the last box lies at
             // 0.55. A leftover of the first at 0.25 would keep its colour.
             box(0, 0, 48, 48, 0.5f, 0xFFFFFFFFu);
         }},
        {"a partial clear with another depth",
         [&] {
             clear(clear_flag::zbuffer, 1.0f);
             box(30, 30, 40, 40, 0.2f, 0xFF00FF00u);
             // This puts depth 0.3 outside the drawn box, where the bounds alone would suggest
             // 1.0. The next whole clear has to reach it, or the last box at 0.9 fails there.
             clear(clear_flag::zbuffer, 0.3f, &part);
             clear(clear_flag::zbuffer, 1.0f);
             box(0, 0, 48, 48, 0.9f, 0xFFFF0000u);
         }},
        {"a partial clear over the drawn part",
         [&] {
             clear(clear_flag::zbuffer, 1.0f);
             box(8, 8, 24, 24, 0.2f, 0xFF00FF00u);
             // The rectangle covers all that was drawn, so the bounds become empty and have to
             // grow again with the next box. The later clear of the smaller part misses that box,
             // whose depth 0.4 must still hold off the last draw.
             clear(clear_flag::zbuffer, 1.0f, &inner);
             box(30, 2, 46, 40, 0.4f, 0xFF0000FFu);
             clear(clear_flag::zbuffer, 1.0f, &part);
             box(0, 0, 48, 48, 0.5f, 0xFFFF0000u);
         }},
        {"a whole clear with another depth, then back",
         [&] {
             clear(clear_flag::zbuffer, 1.0f);
             box(8, 8, 20, 20, 0.2f, 0xFF00FF00u);
             // The bounds start afresh with 0.6 as their value, and the repeated clear with 0.6
             // then needs to write nothing but the box drawn in between.
             clear(clear_flag::zbuffer, 0.6f);
             box(30, 30, 40, 40, 0.1f, 0xFF0000FFu);
             clear(clear_flag::zbuffer, 0.6f);
             box(0, 0, 48, 48, 0.5f, 0xFFFF0000u);
         }},
        {"depth and stencil cleared together",
         [&] {
             // The stencil value 3 shares a word with the depth and must survive the depth-only
             // clear that follows.
             clear(clear_flag::zbuffer | clear_flag::stencil, 1.0f, nullptr, 3);
             box(8, 8, 20, 20, 0.2f, 0xFF00FF00u);
             clear(clear_flag::zbuffer, 1.0f);
             box(0, 0, 48, 48, 0.5f, 0xFFFF0000u);
         }},
        {"lines write depth anywhere",
         [&] {
             clear(clear_flag::zbuffer, 1.0f);
             dev->set_render_state(rs::z_enable, 1);
             dev->set_render_state(rs::z_write_enable, 1);
             // The z of -2e8 is a depth of about 0.13, in front of the last box. Lines are
             // reported as reaching the whole clip rectangle, so the next clear has to erase the
             // line wherever it ran.
             const EngineVertex l[2] = {{3, 40, -2e8f}, {44, 30, -2e8f}};
             dev->draw_primitive_up(prim::line_list, 1, l, sizeof(EngineVertex));
             clear(clear_flag::zbuffer, 1.0f);
             box(0, 0, 48, 48, 0.5f, 0xFFFF0000u);
         }},
        {"draws without the depth test, depth writes on",
         [&] {
             clear(clear_flag::zbuffer, 1.0f);
             box(8, 8, 20, 20, 0.2f, 0xFF00FF00u);
             // The test stays off after box, so this write state has no effect: neither the
             // rectangle nor the triangle changes the depth, and the bounds may stay at the first
             // box.
             dev->set_render_state(rs::z_write_enable, 1);
             ASSERT_EQ(quad(0, 0, 48, 48, 0x80FFFFFFu, 0, 0, 0, 1, 1, -2e8f), gpu_ok);
             const EngineVertex t[3] = {{2, 30, -2e8f}, {46, 34, -2e8f}, {20, 47, -2e8f}};
             ASSERT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, t, sizeof(EngineVertex)), gpu_ok);
             clear(clear_flag::zbuffer, 1.0f);
             box(0, 0, 48, 48, 0.5f, 0xFFFF0000u);
         }},
        {"writes to the buffer from outside drop the bounds",
         [&] {
             clear(clear_flag::zbuffer, 1.0f);
             // Ten pixels on the diagonal get a near depth without any draw or clear. If the next
             // clear trusted its old bounds they would stay, and the last box would fail on them.
             for (uint32_t y = 30; y < 40; ++y)
                 depth()->row32(y)[y] = 0x12345600u;
             clear(clear_flag::zbuffer, 1.0f);
             box(0, 0, 48, 48, 0.5f, 0xFFFF0000u);
         }},
        {"a smaller target",
         [&] {
             GpuRef<Surface> small, back;
             ASSERT_EQ(dev->create_render_target(24, 48, fmt::a8r8g8b8, 0, 0, true, small.put()), gpu_ok);
             ASSERT_EQ(dev->get_render_target(0, back.put()), gpu_ok);
             clear(clear_flag::zbuffer, 1.0f);
             // The box lies beyond column 24, so the clear made under the smaller target cannot
             // reach it. The bounds must still include it afterwards, for the clear made with the
             // full target to erase it.
             box(30, 8, 44, 20, 0.2f, 0xFF00FF00u);
             dev->set_render_target(0, small.get());
             box(4, 4, 10, 10, 0.1f, 0xFF0000FFu);
             clear(clear_flag::zbuffer, 1.0f);
             dev->set_render_target(0, back.get());
             clear(clear_flag::zbuffer, 1.0f);
             box(0, 0, 48, 48, 0.5f, 0xFFFF0000u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> result[2];
        // The plain run, with every clear written whole, comes first and is the reference for the
        // fast one.
        for (int fast = 0; fast < 2; ++fast) {
            make_device(kSize, kSize);
            dev->set_fast_paths(fast != 0);
            // The pixels start out all different, so one that a clear wrongly skipped keeps a
            // value of its own and shows in the comparison.
            for (uint32_t y = 0; y < kSize; ++y)
                for (uint32_t x = 0; x < kSize; ++x) {
                    target()->row32(y)[x] = argb(0xFF, x * 5, y * 5, 0x40);
                    // The low byte is the stencil and the upper 24 bits the depth: pixel 1, 0 gets
                    // 0x2345 << 8 | 7 = 0x234507. The largest depth stays well below 24 bits.
                    depth()->row32(y)[x] = (x * 0x2345 + y * 0x111) << 8 | ((x * 7 + y * 13) & 0xFF);
                }
            c.steps();
            result[fast] = contents();
        }
        EXPECT_EQ(result[0], result[1]);
    }
}

} // namespace
} // namespace plat::test
