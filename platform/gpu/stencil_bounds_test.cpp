// The device remembers the rectangle outside which the stencil buffer still holds its last
// clear's value: a draw whose stencil test fails there without changing it is limited to that
// rectangle, and a stencil clear with the same value writes only that rectangle. Every sequence
// below runs with those shortcuts and again without them (fast paths off: every pixel tested one
// by one, every clear written whole); colour, depth and stencil must come out the same.
#include <functional>
#include <vector>

#include "platform/gpu/gpu_test_support.h"

namespace plat::test {
namespace {

// Replays scripted sequences of stencil clears, mask draws and stencil-tested draws on a square
// target, twice per sequence, each time on a new device filled with the same per-pixel pattern.
// The helpers change the device's state and leave much of it set, so the order of the steps
// matters. After a sequence the colour and depth-stencil words are copied out and the area reached
// by the last draw is noted. The words must match between the two runs, while the area shows
// whether the last draw was really limited. The rectangles in the cases are laid out for this 48 x
// 48 size.
constexpr uint32_t kSize = 48;

class StencilBounds : public DeviceFixture {
protected:
    void SetUp() override { make_device(kSize, kSize); }

    // The returned pointer is borrowed: it stays valid only while the device keeps this surface,
    // so fetch it again after make_device. A depth-stencil surface must be bound, since the
    // pointer is used without a null test.
    Surface* depth()
    {
        Surface* s = nullptr;
        dev->get_depth_stencil_surface(&s);
        s->release(); // the device keeps its own reference
        return s;
    }

    // Without a rectangle the count passed is 0, which asks for a clear of the whole current
    // target. A failed assertion leaves only this helper; the steps after it still run.
    void clear(uint32_t a_flags, uint32_t a_stencil, float a_z = 1.0f, const Rect* a_rect = nullptr)
    {
        ASSERT_EQ(dev->clear(a_rect ? 1 : 0, a_rect, a_flags, 0, a_z, a_stencil), gpu_ok);
    }

    // Sets the stencil states together, because they persist from step to step and a leftover
    // operation or mask would change the next draw. It doesn't touch the depth states, so whether
    // a_z_fail can act depends on what the caller has set.
    void stencil_state(uint32_t a_func, uint32_t a_ref, uint32_t a_fail, uint32_t a_pass, uint32_t a_write_mask = 0xFF,
                       uint32_t a_z_fail = stencil_op::keep)
    {
        dev->set_render_state(rs::stencil_enable, 1);
        dev->set_render_state(rs::stencil_func, a_func);
        dev->set_render_state(rs::stencil_ref, a_ref);
        dev->set_render_state(rs::stencil_mask, 0xFF);
        dev->set_render_state(rs::stencil_write_mask, a_write_mask);
        dev->set_render_state(rs::stencil_fail, a_fail);
        dev->set_render_state(rs::stencil_z_fail, a_z_fail);
        dev->set_render_state(rs::stencil_pass, a_pass);
    }

    // Marks a rectangle in the stencil: every pixel takes the reference, no colour.
    void mark(float a_l, float a_t, float a_r, float a_b, uint32_t a_ref = 1)
    {
        stencil_state(cmp::always, a_ref, stencil_op::keep, stencil_op::replace);
        dev->set_render_state(rs::color_write_enable, 0);
        ASSERT_EQ(quad(a_l, a_t, a_r, a_b), gpu_ok);
        dev->set_render_state(rs::color_write_enable, color_write::all);
    }

    // A stencil-tested draw: a huge triangle reaching far off the target and a small one off the
    // bounds, alpha-blended, writing depth.
    void tested(uint32_t a_func, uint32_t a_ref, uint32_t a_fail = stencil_op::keep, uint32_t a_pass = stencil_op::keep,
                uint32_t a_write_mask = 0xFF)
    {
        stencil_state(a_func, a_ref, a_fail, a_pass, a_write_mask);
        set_blend(blend_op::add, blend::src_alpha, blend::inv_src_alpha);
        dev->set_render_state(rs::z_enable, 1);
        dev->set_render_state(rs::z_func, cmp::always);
        dev->set_render_state(rs::z_write_enable, 1);
        const EngineVertex v[6] = {{-400, -250, 0.25f, 0, 0, -1, 0x80FF4020u}, {300, 20, 0.5f, 0, 0, -1, 0xC020FF40u},
                                   {10, 500, 0.75f, 0, 0, -1, 0x6040C0FFu},    {40, 40, 0.5f, 0, 0, -1, 0xFFFFFFFFu},
                                   {46, 40, 0.5f, 0, 0, -1, 0xFFFFFFFFu},      {40, 46, 0.5f, 0, 0, -1, 0xFFFFFFFFu}};
        ASSERT_EQ(dev->draw_primitive_up(prim::triangle_list, 2, v, sizeof(EngineVertex)), gpu_ok);
        // Depth test and blending go off again so that later masks and plain quads don't inherit
        // them; the stencil state, z_func and z_write_enable stay as set here.
        dev->set_render_state(rs::z_enable, 0);
        dev->set_render_state(rs::alpha_blend_enable, 0);
    }

    // Every colour and depth-stencil word, read without touching what the device knows.
    std::vector<uint32_t> contents()
    {
        // The pointers are const so that only const access to the rows is used; writable access to
        // the depth buffer is what the case about writes from outside exercises.
        const Surface* t = target();
        const Surface* d = depth();
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < kSize; ++y) {
            out.insert(out.end(), t->row32(y), t->row32(y) + kSize);
            out.insert(out.end(), d->row32(y), d->row32(y) + kSize);
        }
        return out;
    }

    // Pixels of the last draw's triangles (the rectangle they reached).
    int64_t last_reach()
    {
        const Rect& r = dev->last_draw_stats().reach;
        if (is_empty(r))
            return 0;
        return int64_t(r.right - r.left) * (r.bottom - r.top);
    }
};

TEST_F(StencilBounds, LimitedDrawsAndClearsGiveTheSamePixelsAsFullOnes)
{
    using Steps = std::function<void()>;
    // The steps run once with the shortcuts off and once with them on, so they must behave the
    // same on both calls and keep nothing between them. They capture the rectangles below by
    // reference and run while those are still in scope.
    struct Case {
        const char* name;
        Steps steps;
        bool limited; // the last draw reaches fewer pixels with the shortcuts
    };
    const Rect left_half{0, 0, 24, 48}, inner{4, 4, 30, 30}, part{10, 10, 20, 20};
    const Case cases[] = {
        {"a marked rectangle, equal",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(8, 6, 30, 20);
             tested(cmp::equal, 1);
         },
         true},
        {"two marks grow the bounds",
         [&] {
             // One rectangle has to hold both marks, so it also spans unmarked pixels between
             // them; the stencil test still has to reject those.
             clear(clear_flag::stencil, 0);
             mark(2, 3, 9, 12);
             mark(30, 34, 45, 44);
             tested(cmp::equal, 1);
         },
         true},
        {"last frame's marks are cleared",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(2, 3, 40, 40);
             tested(cmp::equal, 1);
             clear(clear_flag::stencil, 0);
             mark(20, 20, 30, 28);
             tested(cmp::equal, 1);
         },
         true},
        {"nothing marked: nothing drawn",
         [&] {
             // With no mark since the clear the rectangle is empty, and the reach should drop from
             // the full target to 0.
             clear(clear_flag::stencil, 0);
             tested(cmp::equal, 1);
         },
         true},
        {"two triangles decremented, less-equal",
         [&] {
             clear(clear_flag::stencil, 0);
             stencil_state(cmp::always, 1, stencil_op::keep, stencil_op::decr);
             dev->set_render_state(rs::color_write_enable, 0);
             // The second reaches further right and down, to the last pixels of its bounds.
             const EngineVertex two[6] = {{4.75f, 4.75f, 0},   {12.75f, 4.75f, 0},  {4.75f, 14.75f, 0},
                                          {20.75f, 24.75f, 0}, {40.75f, 24.75f, 0}, {40.75f, 44.75f, 0}};
             dev->draw_primitive_up(prim::triangle_list, 2, two, sizeof(EngineVertex));
             dev->set_render_state(rs::color_write_enable, color_write::all);
             // The reference is the left operand: on the cleared value the test is 1 <= 0, which
             // fails, so the draw may be limited. With the operands the other way round, 0 <= 1
             // would pass outside the bounds.
             tested(cmp::less_equal, 1);
         },
         true},
        {"a partial clear with another value grows the bounds",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(30, 30, 40, 40);
             // The clear writes 1 into 10..20, away from the mark at 30..40, so the bounds must
             // grow to 10..40 on both axes. Both squares then pass the test.
             clear(clear_flag::stencil, 1, 1.0f, &part);
             tested(cmp::equal, 1);
         },
         true},
        {"a partial clear with the value over the bounds empties them",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(8, 8, 24, 24);
             // The cleared rectangle 4..30 contains the mark at 8..24, so nothing differs from the
             // clear value any more and the last draw reaches nothing.
             clear(clear_flag::stencil, 0, 1.0f, &inner);
             tested(cmp::equal, 1);
         },
         true},
        {"a partial clear with the value over part of the bounds",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(8, 8, 34, 34);
             // The clear stops at 30 while the mark goes on to 34, leaving a strip on the right
             // and one at the bottom. The smallest rectangle around both is still 8..34, so the
             // bounds can't shrink.
             clear(clear_flag::stencil, 0, 1.0f, &inner);
             tested(cmp::equal, 1);
         },
         true},
        {"a whole clear with another value",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(8, 8, 20, 20);
             clear(clear_flag::stencil, 2);
             mark(30, 30, 40, 40, 1);
             tested(cmp::equal, 1);
             // The value differs from the 2 of the last whole clear, so this clear can't be cut
             // down to the bounds. Any 2 left outside them would be drawn by the next test, which
             // should find none.
             clear(clear_flag::stencil, 0);
             tested(cmp::equal, 2);
         },
         true},
        {"the test passes on the cleared value",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(8, 8, 20, 20);
             // The cleared 0 is not equal to 1, so pixels outside the mark pass and the draw must
             // not be limited.
             tested(cmp::not_equal, 1);
         },
         false},
        {"a fail operation that writes",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(8, 8, 20, 20);
             // Outside the mark the test fails and raises 0 to 1. Limiting this draw would lose
             // those writes, and the next one, which now passes there too, would show the gap.
             tested(cmp::equal, 1, stencil_op::incr);
             tested(cmp::equal, 1);
         },
         false},
        {"a fail operation masked off",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(8, 8, 20, 20);
             // The fail operation would store 1, but 1 & 0xF0 is 0, so a cleared pixel keeps its
             // 0. The draw can still be limited although its fail operation isn't keep.
             tested(cmp::equal, 1, stencil_op::replace, stencil_op::keep, 0xF0);
             tested(cmp::equal, 1);
         },
         true},
        {"the pass operation of a limited draw writes",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(8, 8, 20, 20);
             // Inside the bounds the marked 1 becomes 2, which the next draw looks for; the pixels
             // outside are left at 0.
             tested(cmp::equal, 1, stencil_op::keep, stencil_op::incr);
             tested(cmp::equal, 2);
         },
         true},
        {"the depth test's fail operation writes",
         [&] {
             // Depth is cleared to 0, so the quad at 0.5 fails the less test everywhere and its
             // stencil value is written by the depth-fail operation alone. The bounds must grow
             // for that operation too, or the last draw would miss the quad.
             clear(clear_flag::stencil | clear_flag::zbuffer, 0, 0.0f);
             stencil_state(cmp::always, 1, stencil_op::keep, stencil_op::keep, 0xFF, stencil_op::replace);
             dev->set_render_state(rs::z_enable, 1);
             dev->set_render_state(rs::z_func, cmp::less);
             dev->set_render_state(rs::color_write_enable, 0);
             quad(5, 30, 25, 44, 0xFFFFFFFFu, 0, 0, 0, 1, 1, 0.5f);
             dev->set_render_state(rs::color_write_enable, color_write::all);
             dev->set_render_state(rs::z_enable, 0);
             tested(cmp::equal, 1);
         },
         true},
        {"lines and points mark the whole target",
         [&] {
             clear(clear_flag::stencil, 0);
             stencil_state(cmp::always, 1, stencil_op::keep, stencil_op::replace);
             const EngineVertex l[4] = {{3, 40, 0}, {44, 30, 0}, {5, 5, 0}, {7, 44, 0}};
             dev->draw_primitive_up(prim::line_list, 2, l, sizeof(EngineVertex));
             // Starts at the second vertex of l, so the point lands on the end of the first line.
             dev->draw_primitive_up(prim::point_list, 1, l + 1, sizeof(EngineVertex));
             dev->set_render_state(rs::fill_mode, fill::wireframe);
             const EngineVertex w[3] = {{40, 2, 0}, {46, 20, 0}, {30, 12, 0}};
             dev->draw_primitive_up(prim::triangle_list, 1, w, sizeof(EngineVertex));
             dev->set_render_state(rs::fill_mode, fill::solid);
             tested(cmp::equal, 1);
         },
         false},
        {"a depth clear keeps the stencil and its bounds",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(8, 8, 20, 20);
             // Depth and stencil share a 32-bit word, so this clear must leave the low eight bits
             // alone. The stencil clear after it relies on the bounds still covering the first
             // mark.
             clear(clear_flag::zbuffer, 0, 0.25f);
             clear(clear_flag::stencil, 0);
             mark(10, 12, 16, 30);
             tested(cmp::equal, 1);
         },
         true},
        {"writes to the buffer from outside drop the bounds",
         [&] {
             clear(clear_flag::stencil, 0);
             mark(8, 8, 20, 20);
             for (uint32_t y = 30; y < 40; ++y)
                 depth()->row32(y)[y] = 0xABCDEF01u;
             tested(cmp::equal, 1);
         },
         false},
        // A stencil clear with the bounds' value is written when next needed; a mask drawn as a
        // rectangle replacing the stencil takes its own pixels off what is still to write.
        {"masks drawn again over their cleared pixels, rows and columns",
         [&] {
             dev->set_render_state(rs::z_enable, 0);
             // Successive frames leave marks at 12..30, then 15..30, then 18..30 across, so each
             // clear has something different to remove. The last draw here is that mark and not a
             // tested draw; its test always passes, so its reach is the same in both runs.
             for (int frame = 0; frame < 3; ++frame) {
                 clear(clear_flag::stencil, 0);
                 mark(0, 0, 48, 9.5f, 1 + frame);
                 mark(-4, 37.25f, 60, 48, 1);
                 mark(0, 0, 7.5f, 48, 2);
                 mark(41, -3, 48, 52, 1);
                 tested(cmp::equal, 1);
                 // Left for the next frame's clear, at another place each frame.
                 mark(float(12 + 3 * frame), 14, 30, float(33 - 2 * frame), 4);
             }
         },
         false},
        {"masks inside, across and beside what is left of a clear",
         [&] {
             // The depth test is on but always passes and writes nothing, so these masks still
             // replace the stencil of each pixel they cover. tested() switches the depth test off
             // again, which is why it is enabled anew further down.
             dev->set_render_state(rs::z_enable, 1);
             dev->set_render_state(rs::z_func, cmp::always);
             dev->set_render_state(rs::z_write_enable, 0);
             clear(clear_flag::stencil, 0);
             mark(3, 5, 44, 41);
             tested(cmp::equal, 1);
             clear(clear_flag::stencil, 0);
             mark(20.5f, 18.25f, 30.75f, 25.5f, 3);
             mark(10, 0, 20, 48, 1);
             tested(cmp::equal, 1);
             clear(clear_flag::stencil, 0);
             mark(44, 0, 48, 48, 2);
             dev->set_render_state(rs::z_enable, 1);
             dev->set_render_state(rs::z_write_enable, 1);
             mark(0, 0, 48, 6, 3);
             dev->set_render_state(rs::z_write_enable, 0);
             // From here the mask's pixels depend on the stored depth, so it can't be assumed to
             // replace its whole rectangle. The two masks before it already stretch the bounds
             // over the full target: one spans the full height at the right edge, the other the
             // full width at the top.
             dev->set_render_state(rs::z_func, cmp::greater);
             mark(0, 40, 48, 48, 3);
             tested(cmp::equal, 2);
         },
         false},
        {"masks that do not replace every value see the pending clear",
         [&] {
             dev->set_render_state(rs::z_enable, 0);
             clear(clear_flag::stencil, 0);
             mark(6, 6, 40, 40, 0x55);
             tested(cmp::equal, 0x55);
             clear(clear_flag::stencil, 0);
             // Only the low four bits are written, so the result depends on the old value: a
             // cleared 0 becomes 0x03, not 0xF3. The pending clear has to reach these pixels
             // first.
             stencil_state(cmp::always, 0xF3, stencil_op::keep, stencil_op::replace, 0x0F);
             dev->set_render_state(rs::color_write_enable, 0);
             quad(0, 0, 48, 20);
             // Incrementing also reads the old value: the cleared 0 must become 1 here, and these
             // are the rows the final draw finds.
             stencil_state(cmp::always, 1, stencil_op::keep, stencil_op::incr);
             quad(0, 30, 48, 48);
             dev->set_render_state(rs::color_write_enable, color_write::all);
             stencil_state(cmp::always, 2, stencil_op::keep, stencil_op::replace);
             quad(0, 22, 48, 28, 0xFF2040C0u);
             dev->set_render_state(rs::color_write_enable, 0);
             // Tests for the cleared value itself, so pixels the earlier quads left alone must
             // already read as 0 here.
             stencil_state(cmp::equal, 0, stencil_op::keep, stencil_op::replace);
             quad(0, 0, 48, 48);
             dev->set_render_state(rs::color_write_enable, color_write::all);
             tested(cmp::equal, 1);
         },
         false},
        {"a mask drawn again after other draws and clears changed part of it",
         [&] {
             dev->set_render_state(rs::z_enable, 0);
             const Rect part{10, 10, 20, 20};
             for (int frame = 0; frame < 2; ++frame) {
                 clear(clear_flag::stencil, 0);
                 mark(4, 4, 40, 40, 1);
                 // Puts 3 into the middle of the mask just drawn, so drawing the same mask again
                 // must really write those pixels back to 1. The incrementing draw that follows
                 // turns the mask to 2, and the next clear and mark must undo that as well.
                 clear(clear_flag::stencil, 3, 1.0f, &part);
                 mark(4, 4, 40, 40, 1);
                 tested(cmp::equal, 1, stencil_op::keep, stencil_op::incr);
                 clear(clear_flag::stencil, 0);
                 mark(4, 4, 40, 40, 1);
                 tested(cmp::equal, 1);
             }
         },
         true},
        {"a culled mask, a fan mask and a depth clear after a pending clear",
         [&] {
             dev->set_render_state(rs::z_enable, 0);
             clear(clear_flag::stencil, 0);
             mark(4, 4, 44, 44, 7);
             clear(clear_flag::stencil, 0);
             dev->set_render_state(rs::cull_mode, cull::cw);
             // With this cull mode the mark draws nothing, so its rows must still be cleared and
             // the bounds must not grow. Had they grown to rows 0..24, the fan's rows 30..48 would
             // stretch them over the whole target, and the last draw would not be limited.
             mark(0, 0, 48, 24, 1);
             dev->set_render_state(rs::cull_mode, cull::ccw);
             stencil_state(cmp::always, 1, stencil_op::keep, stencil_op::replace);
             dev->set_render_state(rs::color_write_enable, 0);
             const EngineVertex fan[4] = {{0, 30, 0}, {48, 30, 0}, {48, 48, 0}, {0, 48, 0}};
             dev->draw_primitive_up(prim::triangle_fan, 2, fan, sizeof(EngineVertex));
             dev->set_render_state(rs::color_write_enable, color_write::all);
             // Writes depth into words whose stencil clear may still be outstanding; the stencil
             // must read as cleared afterwards, except for the fan's 1.
             clear(clear_flag::zbuffer, 0, 0.5f);
             tested(cmp::equal, 1);
         },
         true},
        {"a smaller target clears part of the buffer",
         [&] {
             GpuRef<Surface> small, back;
             ASSERT_EQ(dev->create_render_target(24, 48, fmt::a8r8g8b8, 0, 0, true, small.put()), gpu_ok);
             ASSERT_EQ(dev->get_render_target(0, back.put()), gpu_ok);
             clear(clear_flag::stencil, 0);
             mark(30, 8, 44, 20);
             dev->set_render_target(0, small.get());
             mark(4, 4, 10, 10, 3);
             // The bound target is 24 wide, so this clear covers only the left half of the 48-wide
             // depth-stencil buffer. The mark at 30..44 survives it, and the first draw after the
             // switch back must find both that mark and the new one at 2..12.
             clear(clear_flag::stencil, 0);
             mark(2, 30, 12, 40, 1);
             tested(cmp::equal, 1);
             dev->set_render_target(0, back.get());
             tested(cmp::equal, 1);
             // Clears the left half through a rectangle on the full target, so only the right-hand
             // mark is left for the last draw.
             clear(clear_flag::stencil, 0, 1.0f, &left_half);
             tested(cmp::equal, 1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> result[2];
        int64_t reach[2] = {0, 0};
        for (int fast = 0; fast < 2; ++fast) {
            // A new device for each run keeps states, bounds and pending clears of the previous
            // run out of this one. Index 0 holds the run without the shortcuts, index 1 the run
            // with them.
            make_device(kSize, kSize);
            dev->set_fast_paths(fast != 0);
            for (uint32_t y = 0; y < kSize; ++y)
                for (uint32_t x = 0; x < kSize; ++x) {
                    target()->row32(y)[x] = argb(0xFF, x * 5, y * 5, 0x40);
                    // The low byte gives the stencil varied values, so a first clear that missed
                    // pixels would show. The depth part peaks at 47 * 0x2345 + 47 * 0x111 =
                    // 437194, which fits in the 24 bits above it.
                    depth()->row32(y)[x] = (x * 0x2345 + y * 0x111) << 8 | ((x * 7 + y * 13) & 0xFF);
                }
            c.steps();
            reach[fast] = last_reach();
            result[fast] = contents();
        }
        // Equal contents alone would also pass if the shortcuts never took effect; the reach
        // comparison below is what shows that they did, or that they rightly stayed out.
        EXPECT_EQ(result[0], result[1]);
        if (c.limited)
            EXPECT_LT(reach[1], reach[0]);
        else
            EXPECT_EQ(reach[1], reach[0]);
    }
}

} // namespace
} // namespace plat::test
