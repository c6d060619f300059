// The wide linear-filter rows give the same pixels as the rasterizer's own rows and as the
// triangle path, for the blur's halving and doubling and for stretches whose texels are spread
// out, under every address mode, across widths that leave partial blocks of eight.
#include <random>

#include "platform/gpu/gpu_test_support.h"
#include "platform/gpu/linear_quad.h"

namespace plat::test {
namespace {

struct Quad {
    float l, t, r, b, u0, v0, u1, v1;
};

class LinearQuad : public DeviceFixture {
protected:
    void SetUp() override { make_device(96, 64); }

    void set_states(uint32_t a_mode, uint32_t a_alpha_arg2)
    {
        dev->set_sampler_state(0, samp::mag_filter, tex_filter::linear);
        dev->set_sampler_state(0, samp::min_filter, tex_filter::linear);
        dev->set_render_state(rs::alpha_blend_enable, 0);
        dev->set_sampler_state(0, samp::address_u, a_mode);
        dev->set_sampler_state(0, samp::address_v, a_mode);
        dev->set_texture_stage_state(0, tss::alpha_arg1, ta::texture);
        dev->set_texture_stage_state(0, tss::alpha_arg2, a_alpha_arg2);
    }

    // The whole target after drawing q over a fill: run 0 with the wide rows, 1 with the
    // rasterizer's own rows, 2 through the triangle path.
    std::vector<uint32_t> draw(const Quad& a_q, int a_run, uint32_t a_diffuse = 0xFFFFFFFFu, uint32_t a_specular = 0)
    {
        set_simd_enabled(a_run == 0);
        dev->set_fast_paths(a_run < 2);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                target()->row32(uint32_t(y))[x] = argb(uint32_t(x * 2), uint32_t(y * 4), 0x60, uint32_t(0xFF - x));
        quad(a_q.l, a_q.t, a_q.r, a_q.b, a_diffuse, a_specular, a_q.u0, a_q.v0, a_q.u1, a_q.v1);
        last_kernel = linear_quad_last_kernel();
        set_simd_enabled(true);
        dev->set_fast_paths(true);
        std::vector<uint32_t> out;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                out.push_back(pixel(x, y));
        return out;
    }

    LinearQuadKernel last_kernel = LinearQuadKernel::none;
};

TEST_F(LinearQuad, WideRowsMatchTheOtherPaths)
{
    if (!linear_quad_wide_available())
        GTEST_SKIP() << "no wide lanes on this processor";
    auto tex = make_texture(70, 50, [](uint32_t x, uint32_t y) {
        return ((x * 37 + y * 11) & 0xFF) << 24 | ((x * 53 + y) & 0xFF) << 16 | ((y * 29) & 0xFF) << 8
               | ((x ^ y) * 17 & 0xFF);
    });
    dev->set_texture(0, tex.get());
    const Quad quads[] = {
        {0, 0, 35, 25, 0, 0, 1, 1},               // halved
        {0, 0, 70, 50, 0, 0, 0.5f, 0.5f},         // a quarter doubled
        {35, 0, 37, 25, 0, 0, 2 / 70.0f, 1},      // two columns squeezed
        {0, 25, 35, 27, 0, 0, 1, 2 / 50.0f},      // two rows squeezed
        {3, 2, 90, 61, 0.1f, 0.05f, 0.9f, 0.8f},  // odd stretch
        {1, 1, 95, 63, -0.3f, -0.2f, 1.6f, 1.4f}, // beyond the edges
        {2, 3, 19, 60, 0.9f, 0.1f, 0.05f, 0.95f}, // mirrored in x, squeezed
        {0, 0, 96, 64, 0.2f, 0.2f, 0.21f, 0.22f}, // magnified many times
        {0, 0, 40, 30, 0, 0, 1, 1},               // squeezed by 1.75
        {5, 7, 60, 40, 0.3f, 0.1f, 1, 0.9f},      // squeezed by 1.25, up to the last column
    };
    const uint32_t modes[] = {tex_address::clamp, tex_address::wrap, tex_address::mirror, 5};
    for (const Quad& q : quads)
        for (uint32_t mode : modes)
            for (uint32_t alpha2 : {ta::diffuse, ta::texture}) {
                set_states(mode, alpha2);
                const std::vector<uint32_t> wide = draw(q, 0);
                SCOPED_TRACE(::testing::Message()
                             << q.l << "," << q.t << "," << q.r << " mode " << mode << " alpha " << alpha2);
                EXPECT_EQ(wide, draw(q, 1));
                EXPECT_EQ(wide, draw(q, 2));
            }
}

// Rectangles whose rows halve or double the texture, and those narrower than a block, take
// kernels of their own; with random texels (half of them opaque, the others of any alpha,
// squared or not), texture offsets that put the weights anywhere, and edges the address modes
// reach past, they give the rasterizer's own pixels.
TEST_F(LinearQuad, HalvingAndDoublingKernelsMatchTheRows)
{
    if (!linear_quad_wide_available())
        GTEST_SKIP() << "no wide lanes on this processor";
    std::mt19937 rng(17);
    auto tex = make_texture(72, 52, [&rng](uint32_t, uint32_t y) {
        const uint32_t c = uint32_t(rng());
        return y < 26 ? c | 0xFF000000u : c;
    });
    dev->set_texture(0, tex.get());
    const float tw = 72, th = 52;
    struct Case {
        Quad q;
        LinearQuadKernel kernel;
    };
    const Case cases[] = {
        {{0, 0, 36, 26, 0, 0, 1, 1}, LinearQuadKernel::halving},
        // Odd texel and pixel offsets, a width leaving a partial block.
        {{5, 3, 38, 23, 3 / tw, 1 / th, 69 / tw, 41 / th}, LinearQuadKernel::halving},
        // Shifted by a fraction of a texel: weights away from the middle, rows swapped.
        {{0, 1, 36, 22, 0.3f / tw, 0.7f / th, 72.3f / tw, 42.7f / th}, LinearQuadKernel::halving},
        {{1, 2, 35, 23, -0.3f / tw, -0.6f / th, 67.7f / tw, 41.4f / th}, LinearQuadKernel::halving},
        // Two rows taken as they are (wv = 0), as below the blur's halved picture.
        {{0, 40, 36, 42, 0, 0, 1, 2 / th}, LinearQuadKernel::halving},
        // Doubled from the corner: pixel 0 reads texel -1, which the address mode places.
        {{0, 0, 96, 64, 0, 0, 48 / tw, 32 / th}, LinearQuadKernel::doubling},
        // Doubled from inside, an odd width, and reaching the last column.
        {{3, 2, 64, 47, 10 / tw, 5 / th, 40.5f / tw, 27.5f / th}, LinearQuadKernel::doubling},
        {{0, 0, 80, 60, 32 / tw, 22 / th, 1, 52 / th}, LinearQuadKernel::doubling},
        {{7, 1, 90, 63, 20.3f / tw, 3.1f / th, 61.8f / tw, 34.1f / th}, LinearQuadKernel::doubling},
        // Stretched by neither: the rows; too narrow for a block: pixel by pixel.
        {{0, 0, 90, 60, 0.1f, 0.05f, 0.9f, 0.8f}, LinearQuadKernel::rows},
        {{36, 0, 38, 26, 0, 0, 2 / tw, 1}, LinearQuadKernel::pixels},
        {{10, 5, 17, 50, 0.61f, 0.13f, 0.18f, 0.97f}, LinearQuadKernel::pixels},
    };
    const uint32_t modes[] = {tex_address::clamp, tex_address::wrap, tex_address::mirror};
    for (const Case& c : cases)
        for (uint32_t mode : modes)
            for (uint32_t alpha2 : {ta::diffuse, ta::texture}) {
                const Quad& q = c.q;
                SCOPED_TRACE(::testing::Message() << q.l << "," << q.t << "," << q.r << "," << q.b << " mode " << mode
                                                  << " alpha " << alpha2);
                set_states(mode, alpha2);
                const std::vector<uint32_t> wide = draw(q, 0);
                EXPECT_EQ(last_kernel, c.kernel);
                EXPECT_EQ(wide, draw(q, 1));
            }
}

// Rows that are combined with a diffuse and a specular colour and blended into the target, not
// copied, take the same wide kernels and give the same pixels as the other paths.
TEST_F(LinearQuad, BlendedWideRowsMatchTheOtherPaths)
{
    if (!linear_quad_wide_available())
        GTEST_SKIP() << "no wide lanes on this processor";
    std::mt19937 rng(5);
    auto tex = make_texture(72, 52, [&rng](uint32_t, uint32_t) { return uint32_t(rng()); });
    dev->set_texture(0, tex.get());
    dev->set_render_state(rs::specular_enable, 1);
    struct Blend {
        uint32_t op, src, dst;
    };
    const Blend blends[] = {
        {blend_op::add, blend::one, blend::zero},                {blend_op::add, blend::src_alpha, blend::inv_src_alpha}, {blend_op::add, blend::src_alpha, blend::one},
        {blend_op::add, blend::inv_dest_color, blend::one},      {blend_op::rev_subtract, blend::src_alpha, blend::one},
        {blend_op::add, blend::zero, blend::src_color},          {blend_op::max, blend::one, blend::one},
    };
    const struct {
        Quad q;
        LinearQuadKernel kernel;
    } quads[] = {
        {{0, 0, 36, 26, 0, 0, 1, 1}, LinearQuadKernel::halving},
        {{3, 2, 64, 47, 10 / 72.0f, 5 / 52.0f, 40.5f / 72.0f, 27.5f / 52.0f}, LinearQuadKernel::doubling},
        {{1, 1, 95, 63, 0.1f, 0.05f, 0.7f, 0.8f}, LinearQuadKernel::rows},
        {{10, 5, 17, 50, 0.61f, 0.13f, 0.18f, 0.97f}, LinearQuadKernel::pixels},
    };
    // The texel's alpha alone and squared; a specular colour added to the texel, and a diffuse
    // colour it is multiplied by.
    const uint32_t colours[][2] = {{0xFFFFFFFFu, 0x00302010u}, {0xB0C0FF40u, 0}};
    for (const auto& c : quads)
        for (const Blend& b : blends)
            for (uint32_t alpha2 : {ta::diffuse, ta::texture})
                for (const auto& colour : colours) {
                    set_states(tex_address::clamp, alpha2);
                    set_blend(b.op, b.src, b.dst);
                    SCOPED_TRACE(::testing::Message() << c.q.l << "," << c.q.r << " blend " << b.op << "/" << b.src
                                                      << "/" << b.dst << " alpha " << alpha2 << " " << std::hex
                                                      << colour[0]);
                    const std::vector<uint32_t> wide = draw(c.q, 0, colour[0], colour[1]);
                    EXPECT_EQ(last_kernel, c.kernel);
                    EXPECT_EQ(wide, draw(c.q, 1, colour[0], colour[1]));
                    EXPECT_EQ(wide, draw(c.q, 2, colour[0], colour[1]));
                }
}

} // namespace
} // namespace plat::test
