// The wide linear-filter rows give the same pixels as the rasterizer's own rows and as the
// triangle path, for the blur's halving and doubling and for stretches whose texels are spread
// out, under every address mode, across widths that leave partial blocks of eight.
#include "platform/gpu/gpu_test_support.h"
#include "platform/gpu/linear_quad.h"

namespace plat::test {
namespace {

class LinearQuad : public DeviceFixture {
protected:
    void SetUp() override { make_device(96, 64); }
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
    dev->set_sampler_state(0, samp::mag_filter, tex_filter::linear);
    dev->set_sampler_state(0, samp::min_filter, tex_filter::linear);
    dev->set_render_state(rs::alpha_blend_enable, 0);
    struct Quad {
        float l, t, r, b, u0, v0, u1, v1;
    };
    const Quad quads[] = {
        {0, 0, 35, 25, 0, 0, 1, 1},               // halved
        {0, 0, 70, 50, 0, 0, 0.5f, 0.5f},         // a quarter doubled
        {35, 0, 37, 25, 0, 0, 2 / 70.0f, 1},      // two columns squeezed
        {0, 25, 35, 27, 0, 0, 1, 2 / 50.0f},      // two rows squeezed
        {3, 2, 90, 61, 0.1f, 0.05f, 0.9f, 0.8f},  // odd stretch
        {1, 1, 95, 63, -0.3f, -0.2f, 1.6f, 1.4f}, // beyond the edges
        {2, 3, 19, 60, 0.9f, 0.1f, 0.05f, 0.95f}, // mirrored in x, squeezed
        {0, 0, 96, 64, 0.2f, 0.2f, 0.21f, 0.22f}, // magnified many times
    };
    const uint32_t modes[] = {tex_address::clamp, tex_address::wrap, tex_address::mirror, 5};
    const uint32_t alpha_args[][2] = {{ta::texture, ta::diffuse}, {ta::texture, ta::texture}};
    for (const Quad& q : quads)
        for (uint32_t mode : modes)
            for (const auto& args : alpha_args) {
                dev->set_sampler_state(0, samp::address_u, mode);
                dev->set_sampler_state(0, samp::address_v, mode);
                dev->set_texture_stage_state(0, tss::alpha_arg1, args[0]);
                dev->set_texture_stage_state(0, tss::alpha_arg2, args[1]);
                // Runs: wide rows, the rasterizer's own rows, the triangle path.
                std::vector<uint32_t> got[3];
                for (int run = 0; run < 3; ++run) {
                    set_simd_enabled(run == 0);
                    dev->set_fast_paths(run < 2);
                    fill(0xFF204060u);
                    quad(q.l, q.t, q.r, q.b, 0xFFFFFFFFu, 0, q.u0, q.v0, q.u1, q.v1);
                    for (int y = 0; y < 64; ++y)
                        for (int x = 0; x < 96; ++x)
                            got[run].push_back(pixel(x, y));
                }
                SCOPED_TRACE(::testing::Message() << q.l << "," << q.t << "," << q.r << " mode " << mode << " alpha "
                                                  << args[1]);
                EXPECT_EQ(got[0], got[1]);
                EXPECT_EQ(got[0], got[2]);
            }
    set_simd_enabled(true);
    dev->set_fast_paths(true);
}

} // namespace
} // namespace plat::test
