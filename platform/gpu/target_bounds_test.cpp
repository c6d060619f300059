// The target remembers the rectangle outside which it still holds its last clear's colour, so a
// later clear with that colour writes only that rectangle (many small passes into one large
// target, each after its own clear, stay cheap). Every sequence runs with that shortcut and again
// without it (fast paths off: every clear written whole); the pixels must come out the same.
#include <functional>
#include <vector>

#include "platform/gpu/gpu_test_support.h"

namespace plat::test {
namespace {

constexpr uint32_t kSize = 48;
constexpr uint32_t kClear = 0x00000000u;

class TargetBounds : public DeviceFixture {
protected:
    void clear(uint32_t a_colour = kClear, const Rect* a_rect = nullptr)
    {
        ASSERT_EQ(dev->clear(a_rect ? 1 : 0, a_rect, clear_flag::target, a_colour, 1.0f, 0), gpu_ok);
    }

    void draw(uint32_t a_type, uint32_t a_count, std::vector<EngineVertex> a_vertices)
    {
        ASSERT_EQ(dev->draw_primitive_up(a_type, a_count, a_vertices.data(), sizeof(EngineVertex)), gpu_ok);
    }

    std::vector<uint32_t> contents()
    {
        const Surface* t = target();
        std::vector<uint32_t> out;
        for (uint32_t y = 0; y < kSize; ++y)
            out.insert(out.end(), t->row32(y), t->row32(y) + kSize);
        return out;
    }
};

TEST_F(TargetBounds, ClearsAfterDrawsGiveTheSameTargetAsFullOnes)
{
    struct Case {
        const char* name;
        std::function<void()> steps;
    };
    const Rect part{10, 10, 20, 20};
    const Case cases[] = {
        {"a triangle list",
         [&] {
             draw(prim::triangle_list, 1, {{2, 30, 0}, {46, 34, 0}, {20, 47, 0}});
         }},
        {"a slanted strip",
         [&] {
             draw(prim::triangle_strip, 2, {{5, 5, 0}, {30, 2, 0}, {8, 40, 0}, {44, 30, 0}});
         }},
        {"a fan",
         [&] {
             draw(prim::triangle_fan, 3, {{24, 24, 0}, {2, 2, 0}, {46, 6, 0}, {40, 46, 0}, {4, 44, 0}});
         }},
        {"lines",
         [&] {
             draw(prim::line_list, 2, {{3, 40, 0}, {44, 30, 0}, {0, 0, 0}, {47, 47, 0}});
         }},
        {"points",
         [&] {
             draw(prim::point_list, 3, {{1, 1, 0}, {46, 2, 0}, {30, 45, 0}});
         }},
        {"a wireframe triangle",
         [&] {
             dev->set_render_state(rs::fill_mode, fill::wireframe);
             draw(prim::triangle_list, 1, {{2, 3, 0}, {45, 20, 0}, {10, 46, 0}});
             dev->set_render_state(rs::fill_mode, fill::solid);
         }},
        {"a rectangle, then a triangle",
         [&] {
             ASSERT_EQ(quad(30, 2, 46, 12, 0xFF00FF00u), gpu_ok);
             draw(prim::triangle_list, 1, {{2, 30, 0}, {20, 34, 0}, {8, 47, 0}});
         }},
        {"a partial clear between",
         [&] {
             draw(prim::triangle_list, 1, {{30, 30, 0}, {46, 34, 0}, {36, 47, 0}});
             clear(0xFF0000FFu, &part);
         }},
        {"a clear with another colour between",
         [&] {
             draw(prim::triangle_list, 1, {{30, 30, 0}, {46, 34, 0}, {36, 47, 0}});
             clear(0xFF808080u);
             draw(prim::triangle_list, 1, {{2, 2, 0}, {16, 4, 0}, {6, 17, 0}});
         }},
        {"a small viewport",
         [&] {
             Viewport vp{8, 8, 16, 16, 0.0f, 1.0f};
             dev->set_viewport(&vp);
             draw(prim::triangle_list, 1, {{0, 0, 0}, {47, 0, 0}, {0, 47, 0}});
             Viewport all{0, 0, kSize, kSize, 0.0f, 1.0f};
             dev->set_viewport(&all);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> result[2];
        for (int fast = 0; fast < 2; ++fast) {
            make_device(kSize, kSize);
            dev->set_fast_paths(fast != 0);
            for (uint32_t y = 0; y < kSize; ++y)
                for (uint32_t x = 0; x < kSize; ++x)
                    target()->row32(y)[x] = argb(0xFF, x * 5, y * 5, 0x40);
            clear();
            c.steps();
            clear();
            // A stamp in the middle, so that the last clear's pixels are read through a draw.
            ASSERT_EQ(quad(20, 20, 28, 28, 0x80FF0000u), gpu_ok);
            result[fast] = contents();
        }
        EXPECT_EQ(result[0], result[1]);
    }
}

} // namespace
} // namespace plat::test
