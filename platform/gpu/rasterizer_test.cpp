// Rasterization rules: coverage and the fill rule, lines and points, texel-to-pixel mapping,
// sampling, perspective-correct interpolation, clipping, culling, shading, and the fast path
// agreeing with the general one.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "platform/gpu/gpu_test_support.h"

namespace plat::test {
namespace {

class Raster : public DeviceFixture {
protected:
    void tri(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t c = 0xFFFFFFFFu)
    {
        EngineVertex v[3] = {{x0, y0, 0, 0, 0, -1, c}, {x1, y1, 0, 0, 0, -1, c}, {x2, y2, 0, 0, 0, -1, c}};
        ASSERT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, v, sizeof(EngineVertex)), gpu_ok);
    }
    // The colour and depth-stencil words of every pixel, interleaved.
    std::vector<uint32_t> colour_and_depth(Surface* ds)
    {
        std::vector<uint32_t> words;
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                words.push_back(target()->row32(y)[x]);
                words.push_back(ds->row32(y)[x]);
            }
        return words;
    }
    // Counts how many times each pixel was drawn: additive blending of 1 per draw.
    void counting()
    {
        fill(0);
        set_blend(blend_op::add, blend::one, blend::one);
    }
    // Runs draw three times, each over the target and depth-stencil words background and depth
    // give: pixel by pixel, then by rows with the vector kernels and without them. Expects the
    // same colour and depth-stencil words from all three and returns them.
    using Words = uint32_t (*)(uint32_t x, uint32_t y);
    static uint32_t varied_depth(uint32_t x, uint32_t y) { return (x * 0x1234 + y) << 8 | ((x * 7 + y * 13) & 0xFF); }
    std::vector<uint32_t> same_words_on_every_path(Surface* ds, Words background, const std::function<void()>& draw,
                                                   Words depth = varied_depth)
    {
        std::vector<uint32_t> words[3];
        for (int run = 0; run < 3; ++run) {
            dev->set_fast_paths(run != 0);
            set_simd_enabled(run != 2);
            for (uint32_t y = 0; y < 64; ++y)
                for (uint32_t x = 0; x < 64; ++x) {
                    target()->row32(y)[x] = background(x, y);
                    ds->row32(y)[x] = depth(x, y);
                }
            draw();
            words[run] = colour_and_depth(ds);
        }
        dev->set_fast_paths(true);
        set_simd_enabled(true);
        EXPECT_EQ(words[0], words[1]);
        EXPECT_EQ(words[0], words[2]);
        return words[0];
    }
};

// The blends the span kernels have.
struct SpanBlendCase {
    uint32_t op, src, dst;
};
constexpr SpanBlendCase kSpanBlends[] = {{blend_op::add, blend::one, blend::zero},
                                         {blend_op::add, blend::src_alpha, blend::inv_src_alpha},
                                         {blend_op::add, blend::src_alpha, blend::one},
                                         {blend_op::add, blend::inv_dest_color, blend::one},
                                         {blend_op::rev_subtract, blend::src_alpha, blend::one},
                                         {blend_op::add, blend::zero, blend::src_color},
                                         {blend_op::max, blend::one, blend::one}};

TEST_F(Raster, TriangleCoverageFollowsTheTopLeftRule)
{
    counting();
    // In pixel coordinates (the half-pixel shift applied) this right triangle covers the pixels
    // with x + y <= 2; the hypotenuse runs exactly through the centres with x + y = 3 and is a
    // bottom-right edge, so those are left out.
    tri(0, 0, 4, 0, 0, 4, 0x01010101u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(pixel(x, y), (x + y <= 2) ? 0x01010101u : 0u) << x << "," << y;
}

TEST_F(Raster, SharedEdgesDrawEveryPixelExactlyOnce)
{
    // A jittered grid of triangles over a square from 0.3 to 20.7 (screen coordinates): each pixel
    // centre inside the square must be covered exactly once.
    counting();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-1.3f, 1.3f);
    const int n = 5;
    float gx[n + 1][n + 1], gy[n + 1][n + 1];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            gx[j][i] = 0.8f + i * 4.08f;
            gy[j][i] = 0.8f + j * 4.08f;
            if (i > 0 && i < n && j > 0 && j < n) {
                gx[j][i] += jitter(rng);
                gy[j][i] += jitter(rng);
            }
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            bool flip = (i + j) % 2;
            if (!flip) {
                tri(gx[j][i], gy[j][i], gx[j][i + 1], gy[j][i + 1], gx[j + 1][i], gy[j + 1][i], 0x01010101u);
                tri(gx[j][i + 1], gy[j][i + 1], gx[j + 1][i + 1], gy[j + 1][i + 1], gx[j + 1][i], gy[j + 1][i],
                    0x01010101u);
            } else {
                tri(gx[j][i], gy[j][i], gx[j + 1][i + 1], gy[j + 1][i + 1], gx[j + 1][i], gy[j + 1][i], 0x01010101u);
                tri(gx[j][i], gy[j][i], gx[j][i + 1], gy[j][i + 1], gx[j + 1][i + 1], gy[j + 1][i + 1], 0x01010101u);
            }
        }
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            bool inside = x >= 1 && x <= 20 && y >= 1 && y <= 20;
            ASSERT_EQ(pixel(x, y), inside ? 0x01010101u : 0u) << x << "," << y;
        }
}

TEST_F(Raster, CullModes)
{
    struct Case {
        uint32_t mode;
        bool clockwise_drawn, counter_drawn;
    };
    const Case cases[] = {{cull::none, true, true}, {cull::cw, false, true}, {cull::ccw, true, false}};
    for (const Case& c : cases) {
        dev->set_render_state(rs::cull_mode, c.mode);
        fill(0);
        tri(0, 0, 8, 0, 0, 8); // clockwise on screen
        EXPECT_EQ(pixel(1, 1) != 0, c.clockwise_drawn) << c.mode;
        fill(0);
        tri(0, 0, 0, 8, 8, 0);
        EXPECT_EQ(pixel(1, 1) != 0, c.counter_drawn) << c.mode;
    }
}

TEST_F(Raster, WireframeAndPointFillModes)
{
    dev->set_render_state(rs::fill_mode, fill::wireframe);
    fill(0);
    tri(2, 2, 20, 2, 2, 20, 0xFFFFFFFFu);
    EXPECT_EQ(pixel(10, 2), 0xFFFFFFFFu); // on the top edge
    EXPECT_EQ(pixel(2, 10), 0xFFFFFFFFu); // on the left edge
    EXPECT_EQ(pixel(6, 6), 0u);           // inside stays empty
    dev->set_render_state(rs::cull_mode, cull::cw);
    fill(0);
    tri(2, 2, 20, 2, 2, 20, 0xFFFFFFFFu); // clockwise: culled in every fill mode
    EXPECT_EQ(pixel(10, 2), 0u);
    dev->set_render_state(rs::cull_mode, cull::none);
    dev->set_render_state(rs::fill_mode, fill::point);
    fill(0);
    tri(2, 2, 20, 2, 2, 20, 0xFFFFFFFFu);
    EXPECT_EQ(pixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(20, 2), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(10, 2), 0u);
}

TEST_F(Raster, LinesCoverTheirSpanAndTheLastPixel)
{
    counting();
    EngineVertex v[2] = {{2, 3, 0, 0, 0, -1, 0x01010101u}, {8, 3, 0, 0, 0, -1, 0x01010101u}};
    dev->draw_primitive_up(prim::line_list, 1, v, sizeof(EngineVertex));
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(pixel(x, 3), (x >= 2 && x <= 8) ? 0x01010101u : 0u) << x;
    EXPECT_EQ(pixel(5, 2), 0u);
    EXPECT_EQ(pixel(5, 4), 0u);
    // Without the last pixel the end point is left out.
    counting();
    dev->set_render_state(rs::last_pixel, 0);
    dev->draw_primitive_up(prim::line_list, 1, v, sizeof(EngineVertex));
    EXPECT_EQ(pixel(8, 3), 0u);
    EXPECT_EQ(pixel(7, 3), 0x01010101u);
    // A steep strip: one pixel per row.
    counting();
    dev->set_render_state(rs::last_pixel, 1);
    EngineVertex s[3]
        = {{10, 10, 0, 0, 0, -1, 0x01010101u}, {13, 20, 0, 0, 0, -1, 0x01010101u}, {13, 30, 0, 0, 0, -1, 0x01010101u}};
    dev->draw_primitive_up(prim::line_strip, 2, s, sizeof(EngineVertex));
    for (int y = 10; y < 30; ++y) {
        int count = 0;
        for (int x = 0; x < 20; ++x)
            count += pixel(x, y) != 0;
        EXPECT_EQ(count, 1) << y;
    }
}

TEST_F(Raster, PointsLandOnTheirPixel)
{
    fill(0);
    EngineVertex p[3]
        = {{5, 5, 0, 0, 0, -1, 0xFFFF0000u}, {7.4f, 9.6f, 0, 0, 0, -1, 0xFF00FF00u}, {-3, 2, 0, 0, 0, -1, 0xFF0000FFu}};
    dev->draw_primitive_up(prim::point_list, 3, p, sizeof(EngineVertex));
    EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(7, 9), 0xFF00FF00u); // (7.4, 9.6) lies in pixel (7, 9)
    int drawn = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            drawn += pixel(x, y) != 0;
    EXPECT_EQ(drawn, 2);
}

TEST_F(Raster, FullScreenTextureMapsTexelToPixel)
{
    make_device(640, 480);
    auto tex = make_texture(640, 480, [](uint32_t x, uint32_t y) { return 0xFF000000u | y << 12 | x; });
    dev->set_texture(0, tex.get());
    dev->set_render_state(rs::alpha_blend_enable, 0);
    for (bool fast : {true, false}) {
        dev->set_fast_paths(fast);
        fill(0);
        quad(0, 0, 640, 480);
        bool all = true;
        for (uint32_t y = 0; y < 480 && all; ++y)
            for (uint32_t x = 0; x < 640 && all; ++x)
                all = pixel(int(x), int(y)) == (0xFF000000u | y << 12 | x);
        EXPECT_TRUE(all) << "fast=" << fast;
    }
}

TEST_F(Raster, PointSamplingWithClampAndWrap)
{
    const uint32_t colors[4] = {0xFF000010u, 0xFF000020u, 0xFF000030u, 0xFF000040u};
    auto tex = make_texture(4, 1, [&](uint32_t x, uint32_t) { return colors[x]; });
    dev->set_texture(0, tex.get());
    dev->set_render_state(rs::alpha_blend_enable, 0);
    for (uint32_t mode : {tex_address::clamp, tex_address::wrap, tex_address::mirror}) {
        dev->set_sampler_state(0, samp::address_u, mode);
        for (bool fast : {true, false}) {
            dev->set_fast_paths(fast);
            fill(0);
            quad(0, 0, 12, 1, 0xFFFFFFFFu, 0, -1.0f, 0, 2.0f, 1);
            for (int i = 0; i < 12; ++i) {
                int t = i - 4; // texel under pixel i
                int idx = mode == tex_address::clamp ? std::clamp(t, 0, 3)
                          : mode == tex_address::wrap
                              ? ((t % 4) + 4) % 4
                              : (((t % 8) + 8) % 8 < 4 ? ((t % 8) + 8) % 8 : 7 - ((t % 8) + 8) % 8);
                EXPECT_EQ(pixel(i, 0), colors[idx]) << "mode " << mode << " pixel " << i << " fast " << fast;
            }
        }
    }
}

TEST_F(Raster, LinearSamplingWeightsTheFourNeighbours)
{
    auto tex = make_texture(2, 1, [](uint32_t x, uint32_t) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    dev->set_texture(0, tex.get());
    dev->set_render_state(rs::alpha_blend_enable, 0);
    dev->set_sampler_state(0, samp::mag_filter, tex_filter::linear);
    dev->set_sampler_state(0, samp::min_filter, tex_filter::linear);
    for (uint32_t mode : {tex_address::clamp, tex_address::wrap}) {
        dev->set_sampler_state(0, samp::address_u, mode);
        fill(0);
        quad(0, 0, 8, 1);
        for (int i = 0; i < 8; ++i) {
            // Sample position in texels minus half a texel, then 8-bit weights.
            double fu = (i + 0.5) / 8.0 * 2.0 - 0.5;
            double i0 = std::floor(fu);
            uint32_t w = uint32_t((fu - i0) * 256.0);
            auto texel = [&](int x) {
                int a = mode == tex_address::clamp ? std::clamp(x, 0, 1) : ((x % 2) + 2) % 2;
                return a ? 255u : 0u;
            };
            uint32_t c = (texel(int(i0)) * (256 - w) * 256 + texel(int(i0) + 1) * w * 256 + 32768) >> 16;
            EXPECT_EQ(pixel(i, 0), 0xFF000000u | c * 0x010101u) << "mode " << mode << " pixel " << i;
        }
    }
}

TEST_F(Raster, PerspectiveCorrectTexturing)
{
    // A quad whose left edge is at depth 1 and right edge at depth 3, seen through a 90 degree
    // perspective: u = 0.5 lies where x / z = 0, the centre of the screen, not halfway between
    // the projected edges (which an affine interpolation would give).
    make_device(64, 64);
    auto tex = make_texture(2, 1, [](uint32_t x, uint32_t) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    dev->set_texture(0, tex.get());
    dev->set_render_state(rs::alpha_blend_enable, 0);
    Matrix id = matrix_identity();
    dev->set_transform(ts::world, &id);
    Matrix proj = matrix_perspective_fov_lh(3.14159265f / 2, 1.0f, 0.5f, 10.0f);
    dev->set_transform(ts::projection, &proj);
    fill(0xFF808080u);
    EngineVertex v[4] = {{-1, 1, 1, 0, 0, -1, 0xFFFFFFFFu, 0, 0, 0},
                         {1, 1, 3, 0, 0, -1, 0xFFFFFFFFu, 0, 1, 0},
                         {-1, -1, 1, 0, 0, -1, 0xFFFFFFFFu, 0, 0, 1},
                         {1, -1, 3, 0, 0, -1, 0xFFFFFFFFu, 0, 1, 1}};
    dev->draw_primitive_up(prim::triangle_strip, 2, v, sizeof(EngineVertex));
    EXPECT_EQ(pixel(30, 32), 0xFF000000u);
    EXPECT_EQ(pixel(33, 32), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(22, 32), 0xFF000000u); // an affine mapping would already be white here
    EXPECT_EQ(pixel(50, 32), 0xFF808080u); // beyond the far edge (x / z = 1/3)
}

TEST_F(Raster, NearPlaneClipsButFarDepthDoesNot)
{
    dev->set_render_state(rs::alpha_blend_enable, 0);
    // Far outside the 2D depth range: still drawn.
    fill(0);
    quad(0, 0, 4, 4, 0xFFFF0000u, 0, 0, 0, 1, 1, 1.0e9f);
    EXPECT_EQ(pixel(1, 1), 0xFFFF0000u);
    // With a perspective projection a triangle crossing the eye plane keeps its visible part.
    Matrix id = matrix_identity();
    dev->set_transform(ts::world, &id);
    Matrix proj = matrix_perspective_fov_lh(3.14159265f / 2, 1.0f, 1.0f, 100.0f);
    dev->set_transform(ts::projection, &proj);
    fill(0);
    EngineVertex v[3]
        = {{-1, -1, 2, 0, 0, -1, 0xFF00FF00u}, {1, -1, 2, 0, 0, -1, 0xFF00FF00u}, {0, 1, -5, 0, 0, -1, 0xFF00FF00u}};
    ASSERT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, v, sizeof(EngineVertex)), gpu_ok);
    // What remains lies between the edge at depth 2 (row 48) and the near plane (row 54.9).
    EXPECT_EQ(pixel(32, 52), 0xFF00FF00u);
    EXPECT_EQ(pixel(32, 46), 0u);
    EXPECT_EQ(pixel(32, 56), 0u);
}

TEST_F(Raster, GuardBandHandlesHugeTriangles)
{
    dev->set_render_state(rs::alpha_blend_enable, 0);
    fill(0);
    tri(-1.0e6f, -1.0e6f, 3.0e6f, -1.0e6f, -1.0e6f, 3.0e6f, 0xFF123456u);
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 64; x += 9)
            EXPECT_EQ(pixel(x, y), 0xFF123456u);
}

// Rotated and scaled sprites, point-sampled and linearly filtered, over every address mode, with
// texel coordinates that leave the texture at one end of a row, at both ends, or not at all:
// the row kernels (vector and plain) give the bytes of the pixel-by-pixel path.
TEST_F(Raster, RotatedSpritesGiveTheSameBytesOnEveryPath)
{
    auto tex = make_texture(
        16, 16, [](uint32_t x, uint32_t y) { return (x * 16 + y) << 24 | (x * 15) << 16 | (y * 15) << 8 | 0x33; });
    // Sprites with fully transparent texels around what they show: a disc in the middle, and a
    // patch against the top left edges (where clamping repeats the edge texels outward).
    auto disc = make_texture(16, 16, [](uint32_t x, uint32_t y) {
        const int dx = int(x) - 8, dy = int(y) - 7;
        const uint32_t a = dx * dx + dy * dy <= 30 ? 0x20u + uint32_t(dx * dx + dy * dy) * 7 : 0;
        return a << 24 | (x * 15) << 16 | (y * 15) << 8 | 0x33;
    });
    auto patch = make_texture(16, 16, [](uint32_t x, uint32_t y) {
        return x < 9 && y < 6 ? (0x80u + x * 8 + y) << 24 | (x * 15) << 16 | (y * 15) << 8 | 0x33 : 0u;
    });
    dev->set_render_state(rs::specular_enable, 1);
    Matrix screen;
    dev->get_transform(ts::world, &screen);
    const struct {
        uint32_t op, src, dst, address;
    } blends[] = {{blend_op::add, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp},
                  {blend_op::add, blend::src_alpha, blend::one, tex_address::border},
                  {blend_op::add, blend::inv_dest_color, blend::one, tex_address::wrap},
                  {blend_op::rev_subtract, blend::src_alpha, blend::one, tex_address::mirror},
                  {blend_op::add, blend::one, blend::zero, tex_address::mirror_once}};
    const struct {
        float angle, scale;
    } turns[] = {{0.7f, 1.0f}, {2.1f, 0.45f}, {-0.3f, 2.6f}, {3.14159265f, 1.0f}};
    // Texel ranges: inside the texture, leaving it at one end, at both ends.
    const float ranges[][4] = {{0, 0, 1, 1}, {0.25f, 0, 1.75f, 1}, {-0.5f, -0.25f, 1.5f, 1.75f}};
    for (Texture* picture : {tex.get(), disc.get(), patch.get()})
        for (uint32_t filter : {tex_filter::point, tex_filter::linear})
            for (const auto& b : blends)
                for (const auto& turn : turns)
                    for (const auto& r : ranges) {
                        dev->set_texture(0, picture);
                        set_blend(b.op, b.src, b.dst);
                        dev->set_sampler_state(0, samp::address_u, b.address);
                        dev->set_sampler_state(0, samp::address_v, b.address);
                        dev->set_sampler_state(0, samp::mag_filter, filter);
                        dev->set_sampler_state(0, samp::min_filter, filter);
                        const Matrix world = matrix_multiply(
                            matrix_multiply(matrix_multiply(matrix_rotation_z(turn.angle),
                                                            matrix_scaling(turn.scale, turn.scale, 1)),
                                            matrix_translation(30, 28, 0)),
                            screen);
                        // Runs: the full path, the fast paths, and the fast paths with the plain kernels.
                        std::vector<uint32_t> out[3];
                        for (int run = 0; run < 3; ++run) {
                            dev->set_fast_paths(run > 0);
                            set_simd_enabled(run != 2);
                            fill(0xFF204060u);
                            dev->set_transform(ts::world, &world);
                            quad(-12, -12, 20, 20, 0xC080FF40u, 0x00102030u, r[0], r[1], r[2], r[3]);
                            for (int y = 0; y < 64; ++y)
                                for (int x = 0; x < 64; ++x)
                                    out[run].push_back(pixel(x, y));
                        }
                        set_simd_enabled(true);
                        dev->set_fast_paths(true);
                        SCOPED_TRACE(::testing::Message()
                                     << "filter " << filter << " address " << b.address << " angle " << turn.angle
                                     << " scale " << turn.scale << " u " << r[0]);
                        EXPECT_EQ(out[0], out[1]);
                        EXPECT_EQ(out[0], out[2]);
                        if (picture == tex.get()) {
                            EXPECT_NE(out[0][28 * 64 + 30], 0xFF204060u); // something was drawn
                        }
                    }
    dev->set_sampler_state(0, samp::mag_filter, tex_filter::point);
    dev->set_sampler_state(0, samp::min_filter, tex_filter::point);
}

TEST_F(Raster, NonFiniteAndHugeCoordinatesAreSkippedSafely)
{
    const float inf = INFINITY, nan = NAN;
    fill(0);
    tri(nan, 0, 10, 0, 0, 10);
    tri(0, 0, inf, 0, 0, 10);
    tri(-1e30f, -1e30f, 1e30f, 0, 0, 1e30f, 0xFF00FF00u);
    EngineVertex line[2] = {{-1e30f, 5, 0}, {1e30f, 5, 0}};
    EXPECT_EQ(dev->draw_primitive_up(prim::line_list, 1, line, sizeof(EngineVertex)), gpu_ok);
    EngineVertex nan_line[2] = {{nan, 5, 0}, {3, 5, 0}};
    EXPECT_EQ(dev->draw_primitive_up(prim::line_list, 1, nan_line, sizeof(EngineVertex)), gpu_ok);
    EngineVertex pts[2] = {{1e30f, 1e30f, 0}, {nan, 2, 0}};
    EXPECT_EQ(dev->draw_primitive_up(prim::point_list, 2, pts, sizeof(EngineVertex)), gpu_ok);
    // Pre-transformed vertices far outside are not drawn.
    struct Tl {
        float x, y, z, rhw;
        uint32_t c;
    };
    dev->set_fvf(fvf::xyzrhw | fvf::diffuse);
    Tl t[3] = {{-1e20f, -1e20f, 0, 1, 0xFFFFFFFFu}, {1e20f, 0, 0, 1, 0xFFFFFFFFu}, {0, 1e20f, 0, 1, 0xFFFFFFFFu}};
    EXPECT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, t, sizeof(Tl)), gpu_ok);
    // Ordinary pre-transformed vertices are screen pixels.
    Tl small[3] = {{0, 0, 0, 1, 0xFF0000FFu}, {8, 0, 0, 1, 0xFF0000FFu}, {0, 8, 0, 1, 0xFF0000FFu}};
    EXPECT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, small, sizeof(Tl)), gpu_ok);
    EXPECT_EQ(pixel(1, 1), 0xFF0000FFu);
}

TEST_F(Raster, GouraudAndFlatShading)
{
    dev->set_render_state(rs::alpha_blend_enable, 0);
    EngineVertex v[3]
        = {{0, 0, 0, 0, 0, -1, 0xFF000000u}, {64, 0, 0, 0, 0, -1, 0xFFFF0000u}, {0, 64, 0, 0, 0, -1, 0xFF000000u}};
    fill(0);
    dev->draw_primitive_up(prim::triangle_list, 1, v, sizeof(EngineVertex));
    // Red grows with x: the centre of pixel x lies x + 0.5 from the left edge (at -0.5).
    EXPECT_EQ(pixel(32, 0), 0xFF000000u | uint32_t(std::lround((32.0 + 0.5) * 255 / 64)) << 16);
    dev->set_render_state(rs::shade_mode, shade::flat);
    fill(0);
    dev->draw_primitive_up(prim::triangle_list, 1, v, sizeof(EngineVertex));
    EXPECT_EQ(pixel(32, 0), 0xFF000000u);
}

TEST_F(Raster, FastPathMatchesTheGeneralPath)
{
    auto tex = make_texture(16, 16, [](uint32_t x, uint32_t y) {
        return (x * 16 + y) << 24 | (x * 13) << 16 | (y * 11) << 8 | ((x ^ y) * 7);
    });
    struct Case {
        float l, t, r, b, u0, v0, u1, v1;
        uint32_t diffuse, specular, src, dst, addr;
        uint32_t op = blend_op::add;
        enum Picture { plain, squares, sprite, wide } picture = plain;
    };
    // Wider than a block of gathered columns: drawn a little smaller, some blocks of eight
    // pixels read one texel more than they have lanes.
    auto wide = make_texture(48, 16, [](uint32_t x, uint32_t y) {
        return (x * 5 + y) << 24 | (x * 13) << 16 | (y * 11) << 8 | ((x ^ y) * 7);
    });
    // Opaque squares of 4 x 4 texels between translucent ones: magnified, whole blocks of eight
    // pixels that are opaque, blocks that are partly so, and row ends in both.
    auto squares = make_texture(16, 16, [](uint32_t x, uint32_t y) {
        const uint32_t a = (x / 4 + y / 4) % 2 ? 0xFFu : (x * 16 + y) & 0xFF;
        return a << 24 | (x * 13) << 16 | (y * 11) << 8 | ((x ^ y) * 7);
    });
    // A sprite: a disc of translucent and opaque texels with fully transparent texels around it,
    // rows of none at the top and bottom.
    auto sprite = make_texture(16, 16, [](uint32_t x, uint32_t y) {
        const int dx = int(x) - 8, dy = int(y) - 7;
        const uint32_t a = dx * dx + dy * dy <= 30 ? 0x10u + uint32_t(dx * dx + dy * dy) * 8 : 0;
        return a << 24 | (x * 13) << 16 | (y * 11) << 8 | ((x ^ y) * 7);
    });
    const Case cases[] = {
        {3, 4, 19, 20, 0, 0, 1, 1, 0xFFFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp},
        {0, 0, 64, 64, 0, 0, 1, 1, 0xFFFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp,
         blend_op::add, Case::squares},
        {3, 5, 62, 60, 0, 0, 1, 1, 0xFFFFFFFFu, 0x00102030u, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp,
         blend_op::add, Case::squares},
        {1, 2, 58, 63, 0.05f, 0, 1, 1, 0xFEFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp,
         blend_op::add, Case::squares},
        {2, 2, 45, 61, 0, 0, 1, 1, 0xFFC0FF40u, 0, blend::src_alpha, blend::one, tex_address::clamp, blend_op::add,
         Case::squares},
        // One texel a pixel across (the texels read from their rows), rows of 11 and 13 pixels, the
        // second clipped at the target's left and bottom edges.
        {5, 6, 16, 19, 0, 0, 0.6875f, 0.8125f, 0xFFFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha,
         tex_address::clamp, blend_op::add, Case::squares},
        {-3, 50, 10, 70, 0, 0, 0.8125f, 1.25f, 0xC0FFFFFFu, 0x00102030u, blend::src_alpha, blend::one,
         tex_address::clamp, blend_op::add, Case::squares},
        {3.25f, 4.75f, 35.25f, 36.75f, 0, 0, 1, 1, 0x80C0FF40u, 0x00102030u, blend::src_alpha, blend::one,
         tex_address::clamp},
        {40, 10, 8, 42, 0, 0, 1, 1, 0xFFFFFFFFu, 0, blend::one, blend::zero, tex_address::clamp},
        {-10, -6, 30, 30, 0, 0, 2, 2, 0xFF808080u, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::wrap},
        {5, 5, 61, 12, 1, 0, 0, 1, 0xC0FFFFFFu, 0, blend::inv_dest_color, blend::one, tex_address::mirror},
        {0, 0, 64, 64, 0.1f, 0.2f, 0.7f, 0.9f, 0xFFFFFFFFu, 0, blend::src_alpha, blend::one, tex_address::clamp},
        // Multiplied into the target, and the larger channel kept (the blend factors do not count).
        {1, 2, 63, 61, 0, 0, 1, 1, 0x80C0FF40u, 0x00102030u, blend::zero, blend::src_color, tex_address::clamp},
        {2, 1, 33, 63, 0, 0, 1, 2, 0xC0FFFFFFu, 0x00300000u, blend::src_alpha, blend::zero, tex_address::wrap,
         blend_op::max},
        // Texel coordinates below zero wrapped and clamped, far outside the texture, and one pixel.
        {4, 3, 59, 61, -1.5f, -0.75f, 0.5f, 1.25f, 0xFFFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha,
         tex_address::wrap},
        {7, 9, 50, 47, -3.3f, 5.1f, 4.2f, -2.6f, 0xFFFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha,
         tex_address::clamp},
        {20, 20, 21, 21, 0.3f, 0.6f, 0.4f, 0.7f, 0xFFFFFFFFu, 0, blend::one, blend::zero, tex_address::clamp},
        // A diffuse alpha of 1 leaves the texels of alpha below 128 (the texture's left half)
        // fully transparent: runs of them beside runs that blend.
        {2, 3, 62, 61, 0, 0, 1, 1, 0x01FFFFFFu, 0x00102030u, blend::src_alpha, blend::inv_src_alpha,
         tex_address::clamp},
        {1, 2, 59, 63, 0, 0, 1, 1, 0x01FFFFFFu, 0x00102030u, blend::src_alpha, blend::one, tex_address::clamp},
        {3, 1, 61, 60, 0, 0, 1, 1, 0x01FFFFFFu, 0x00102030u, blend::src_alpha, blend::one, tex_address::clamp,
         blend_op::rev_subtract},
        // A sprite whose transparent texels leave the target: one texel a pixel (also clipped at
        // the target's edges), magnified, minified, flipped on each axis, wrapped (its columns
        // neither rise nor fall), and drawn with a diffuse alpha of 0.
        {5, 6, 21, 22, 0, 0, 1, 1, 0xFFFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp,
         blend_op::add, Case::sprite},
        {-5, -3, 11, 13, 0, 0, 1, 1, 0xFFFFFFFFu, 0x00102030u, blend::src_alpha, blend::one, tex_address::clamp,
         blend_op::add, Case::sprite},
        {56, 55, 72, 71, 0, 0, 1, 1, 0xC0FFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp,
         blend_op::add, Case::sprite},
        {4, 4, 52, 52, 0, 0, 1, 1, 0xFFC0FF40u, 0x00102030u, blend::src_alpha, blend::one, tex_address::clamp,
         blend_op::add, Case::sprite},
        {10, 10, 18, 18, 0, 0, 1, 1, 0xFFFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp,
         blend_op::add, Case::sprite},
        {3, 2, 37, 41, 1, 0, 0, 1, 0xFFFFFFFFu, 0, blend::src_alpha, blend::one, tex_address::clamp,
         blend_op::rev_subtract, Case::sprite},
        {7, 3, 60, 35, 0, 1, 1, 0, 0x80FFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp,
         blend_op::add, Case::sprite},
        {0, 1, 61, 62, -0.5f, 0, 1.5f, 1, 0xFFFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::wrap,
         blend_op::add, Case::sprite},
        {2, 2, 50, 50, 0, 0, 1, 1, 0x00FFFFFFu, 0x00102030u, blend::src_alpha, blend::one, tex_address::clamp,
         blend_op::add, Case::sprite},
        // Magnified four times and cut by the target's left edge where the disc's top row ends:
        // the first rows that show texels show none of them on the target.
        {-44, 2, 20, 66, 0, 0, 1, 1, 0xFFFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp,
         blend_op::add, Case::sprite},
        // A wide picture a little minified, straight and flipped.
        {1, 3, 46, 20, 0, 0, 1, 1, 0xFFFFFFFFu, 0, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp,
         blend_op::add, Case::wide},
        {2, 30, 47.5f, 47, 1, 0, 0, 1, 0xFFC0FF40u, 0, blend::src_alpha, blend::one, tex_address::clamp, blend_op::add,
         Case::wide},
    };
    dev->set_render_state(rs::specular_enable, 1);
    for (const Case& c : cases) {
        dev->set_texture(0, c.picture == Case::squares  ? squares.get()
                            : c.picture == Case::sprite ? sprite.get()
                            : c.picture == Case::wide   ? wide.get()
                                                        : tex.get());
        set_blend(c.op, c.src, c.dst);
        dev->set_sampler_state(0, samp::address_u, c.addr);
        dev->set_sampler_state(0, samp::address_v, c.addr);
        // Runs: the general path, the fast path, and the fast path with the plain (non-vector) kernels.
        std::vector<uint32_t> result[3];
        for (int run = 0; run < 3; ++run) {
            const int fast = run > 0;
            dev->set_fast_paths(fast != 0);
            set_simd_enabled(run < 2);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    target()->row32(uint32_t(y))[x] = argb(uint32_t(x * 4), uint32_t(y * 4), 0x55, 0xAA);
            quad(c.l, c.t, c.r, c.b, c.diffuse, c.specular, c.u0, c.v0, c.u1, c.v1);
            if (fast) {
                EXPECT_EQ(dev->last_draw_stats().fast_quads, 1u);
            }
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    result[run].push_back(pixel(x, y));
        }
        set_simd_enabled(true);
        EXPECT_EQ(result[0], result[1]) << c.l << "," << c.t;
        EXPECT_EQ(result[1], result[2]) << c.l << "," << c.t;
    }
}

// The fast path skips the texels of alpha 0 from what it knows of the texture's rows: what it
// knows must follow the texture when it is written through a lock or drawn into as a target.
TEST_F(Raster, SkippedClearTexelsFollowTheTextureAsItChanges)
{
    // A square of opaque texels amid transparent ones.
    auto picture = make_texture(
        16, 16, [](uint32_t x, uint32_t y) { return x >= 5 && x < 11 && y >= 5 && y < 11 ? 0xFF20C040u : 0u; });
    GpuRef<Texture> target_picture;
    ASSERT_EQ(
        dev->create_texture(16, 16, 1, usage::render_target, fmt::a8r8g8b8, pool::default_pool, target_picture.put()),
        gpu_ok);
    GpuRef<Surface> picture_surface, back;
    target_picture->get_surface_level(0, picture_surface.put());
    dev->get_render_target(0, back.put());
    // Draws the texture magnified 3 times at (4, 4) over black and returns the target; fast says
    // which path.
    auto draw = [&](Texture* t, bool fast) {
        dev->set_fast_paths(fast);
        set_blend(blend_op::add, blend::src_alpha, blend::inv_src_alpha);
        fill(0xFF000000u);
        dev->set_texture(0, t);
        quad(4, 4, 52, 52);
        dev->set_texture(0, nullptr);
        dev->set_fast_paths(true);
        std::vector<uint32_t> got;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                got.push_back(pixel(x, y));
        return got;
    };
    // Each change is checked on the first draw after it and on the next (when the rows are
    // worked out again), after draws that have taught the fast path the texture's rows.
    auto check = [&](Texture* t, size_t changed_pixel, uint32_t colour) {
        const std::vector<uint32_t> first = draw(t, true), second = draw(t, true), full = draw(t, false);
        EXPECT_EQ(first[changed_pixel], colour);
        EXPECT_EQ(first, full);
        EXPECT_EQ(second, full);
    };
    // Written through a lock: the texel in the top left corner shows.
    for (int i = 0; i < 3; ++i)
        draw(picture.get(), true);
    EXPECT_EQ(draw(picture.get(), true), draw(picture.get(), false));
    LockedRect lr;
    ASSERT_EQ(picture->lock_rect(0, &lr, nullptr, 0), gpu_ok);
    static_cast<uint32_t*>(lr.bits)[0] = 0xFFFF0000u;
    picture->unlock_rect(0);
    check(picture.get(), 5 * 64 + 5, 0xFFFF0000u);

    // Drawn into as a target: the bottom right corner shows.
    auto draw_into_picture = [&](float l, float t, float r, float b, uint32_t colour) {
        dev->set_render_target(0, picture_surface.get());
        set_screen(16, 16);
        dev->set_render_state(rs::alpha_blend_enable, 0);
        quad(l, t, r, b, colour);
        dev->set_render_target(0, back.get());
        set_screen(64, 64);
    };
    dev->set_render_target(0, picture_surface.get());
    fill(0);
    dev->set_render_target(0, back.get());
    draw_into_picture(5, 5, 11, 11, 0xFF20C040u);
    for (int i = 0; i < 3; ++i)
        draw(target_picture.get(), true);
    draw_into_picture(14, 14, 16, 16, 0xFF0000FFu);
    check(target_picture.get(), 50 * 64 + 50, 0xFF0000FFu);
}

} // namespace
} // namespace plat::test

namespace plat::test {
namespace {

// Untextured Gouraud-shaded triangles whose combiner passes the diffuse colour through are
// shaded a row at a time: under every blend the span kernels have, with the missing texture's
// white taken alone for the colour or the alpha, and with a specular colour of zero or one that
// changes too, they give the colour and depth-stencil words of the pixel-by-pixel path. The
// triangles have long rows, rows of one pixel, and rows clipped at the target's edges; the last
// ones change colour only across (every row alike), as a left-to-right gradient quad does.
TEST_F(Raster, GouraudRowsMatchThePixelByPixelPath)
{
    struct Stage {
        uint32_t color_op, alpha_arg1;
    };
    const Stage stages[] = {{top::modulate, ta::texture}, {top::select_arg1, ta::texture}};
    const uint32_t speculars[][3] = {{0, 0, 0}, {0x00FF0000u, 0x0000FF80u, 0x00102030u}};
    // Each triangle's corners and colours.
    const EngineVertex shapes[][3] = {{{-6, -4, 0.5f, 0, 0, -1, 0xFF0000FFu},
                                       {70, 10, 0.5f, 0, 0, -1, 0x20FF8000u},
                                       {20, 70, 0.5f, 0, 0, -1, 0x80FFFFFFu}},
                                      {{3.3f, 1, 0.5f, 0, 0, -1, 0x10203040u},
                                       {4.1f, 60, 0.5f, 0, 0, -1, 0xF0E0D0C0u},
                                       {3.9f, 2, 0.5f, 0, 0, -1, 0x7F7F7F7Fu}},
                                      {{50.5f, 3, 0.5f, 0, 0, -1, 0xFFFF0000u},
                                       {63.5f, 4, 0.5f, 0, 0, -1, 0xFF000000u},
                                       {57, 62, 0.5f, 0, 0, -1, 0x00808080u}},
                                      {{-6, 40, 0.5f, 0, 0, -1, 0x20FF8000u},
                                       {70, 40, 0.5f, 0, 0, -1, 0xF0103090u},
                                       {-6, 61, 0.5f, 0, 0, -1, 0x20FF8000u}},
                                      {{70, 40, 0.5f, 0, 0, -1, 0xF0103090u},
                                       {70, 61, 0.5f, 0, 0, -1, 0xF0103090u},
                                       {-6, 61, 0.5f, 0, 0, -1, 0x20FF8000u}},
                                      {{30.5f, 8, 0.5f, 0, 0, -1, 0x10E0F020u},
                                       {31.5f, 8, 0.5f, 0, 0, -1, 0xE0102080u},
                                       {30.5f, 30, 0.5f, 0, 0, -1, 0x10E0F020u}}};
    Surface* ds = nullptr;
    ASSERT_EQ(dev->get_depth_stencil_surface(&ds), gpu_ok);
    for (const SpanBlendCase& b : kSpanBlends)
        for (const Stage& st : stages)
            for (const auto& spec : speculars) {
                SCOPED_TRACE(::testing::Message() << "blend " << b.op << "/" << b.src << "/" << b.dst << " colour op "
                                                  << st.color_op << " specular " << spec[0]);
                set_blend(b.op, b.src, b.dst);
                dev->set_texture(0, nullptr);
                dev->set_texture_stage_state(0, tss::color_op, st.color_op);
                dev->set_texture_stage_state(0, tss::alpha_arg1, st.alpha_arg1);
                dev->set_render_state(rs::specular_enable, spec[0] != 0 ? 1 : 0);
                const std::vector<uint32_t> words = same_words_on_every_path(
                    ds, [](uint32_t x, uint32_t y) { return argb(0x30 + x * 3, y * 4, 0x55, 0xAA); },
                    [&] {
                        for (const auto& shape : shapes) {
                            EngineVertex v[3] = {shape[0], shape[1], shape[2]};
                            for (int i = 0; i < 3; ++i)
                                v[i].specular = spec[i];
                            ASSERT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, v, sizeof(EngineVertex)), gpu_ok);
                        }
                    });
                EXPECT_NE(words[2 * (30 * 64 + 30)], argb(0x30 + 30 * 3, 30 * 4, 0x55, 0xAA)); // drawn
            }
    dev->set_texture_stage_state(0, tss::color_op, top::modulate);
    dev->set_texture_stage_state(0, tss::alpha_arg1, ta::texture);
    dev->set_render_state(rs::specular_enable, 0);
    dev->set_fast_paths(true);
    set_simd_enabled(true);
    ds->release();
}

// Untextured triangles of one colour (the same colours at every corner, or flat shading) fill
// their rows with that colour through the fill kernel; each blend, colour stage and shading gives
// the same bytes as the pixel-by-pixel path. The strips are the screen transition's slanted
// cells: odd widths, corners off the pixel grid, edges clipped by the target, alpha 0, 128, 255.
TEST_F(Raster, OneColourTrianglesMatchThePixelByPixelPath)
{
    const uint32_t colour_ops[] = {top::modulate, top::select_arg1};
    struct Strip {
        float xy[4][2];
        uint32_t diffuse, specular;
    };
    const Strip strips[] = {
        {{{12, 12}, {40, 0}, {0, 40}, {28, 28}}, 0x80000000u, 0},
        {{{41.5f, 3.25f}, {44.7f, 2}, {47.2f, 37.9f}, {50.1f, 36}}, 0x00FF8020u, 0x00102030u},
        {{{-9, 45}, {30.3f, 41}, {-3, 70}, {73, 66.6f}}, 0xFF2040C0u, 0x00400000u},
        {{{52, 10.5f}, {75, -5}, {58.3f, 40}, {80, 30.2f}}, 0x80C0FF10u, 0},
    };
    Surface* ds = nullptr;
    ASSERT_EQ(dev->get_depth_stencil_surface(&ds), gpu_ok);
    dev->set_texture(0, nullptr);
    for (const SpanBlendCase& b : kSpanBlends)
        for (uint32_t colour_op : colour_ops)
            for (uint32_t shading : {shade::gouraud, shade::flat})
                for (int specular = 0; specular < 2; ++specular) {
                    SCOPED_TRACE(::testing::Message()
                                 << "blend " << b.op << "/" << b.src << "/" << b.dst << " colour op " << colour_op
                                 << " shading " << shading << " specular " << specular);
                    set_blend(b.op, b.src, b.dst);
                    dev->set_texture_stage_state(0, tss::color_op, colour_op);
                    dev->set_render_state(rs::shade_mode, shading);
                    dev->set_render_state(rs::specular_enable, specular);
                    auto background = [](uint32_t x, uint32_t y) {
                        return argb((x * 37 + y * 11) & 0xFF, 0x30 + x * 3, y * 4, 0x55);
                    };
                    const std::vector<uint32_t> words = same_words_on_every_path(ds, background, [&] {
                        for (const Strip& st : strips) {
                            EngineVertex v[4];
                            for (int i = 0; i < 4; ++i) {
                                v[i] = {st.xy[i][0], st.xy[i][1], 0.5f, 0, 0, -1, st.diffuse, st.specular};
                                // Flat shading takes each triangle's first corner: the others
                                // differ.
                                if (shading == shade::flat)
                                    v[i].diffuse ^= uint32_t(i) * 0x40204010u;
                            }
                            ASSERT_EQ(dev->draw_primitive_up(prim::triangle_strip, 2, v, sizeof(EngineVertex)), gpu_ok);
                        }
                    });
                    int changed = 0;
                    for (uint32_t y = 0; y < 64; ++y)
                        for (uint32_t x = 0; x < 64; ++x)
                            changed += words[2 * (y * 64 + x)] != background(x, y);
                    EXPECT_GT(changed, 0) << "nothing drawn";
                }
    dev->set_texture_stage_state(0, tss::color_op, top::modulate);
    dev->set_render_state(rs::shade_mode, shade::gouraud);
    dev->set_render_state(rs::specular_enable, 0);
    dev->set_fast_paths(true);
    set_simd_enabled(true);
    ds->release();
}

// Stencil-tested triangles test the stored stencil values of a row first and shade only the
// pixels that pass; each state here gives the same colour, depth and stencil words as the
// pixel-by-pixel path, over a stencil buffer holding many different values.
TEST_F(Raster, StencilTestedRowsMatchThePixelByPixelPath)
{
    auto tex = make_texture(16, 16, [](uint32_t x, uint32_t y) {
        return (x * 16 + y) << 24 | (x * 13) << 16 | (y * 11) << 8 | ((x ^ y) * 7);
    });
    struct Case {
        const char* name;
        uint32_t func, ref, mask, write_mask, fail, pass;
        uint32_t op, src, dst; // blend
        uint32_t colour_mask;
        bool textured, gouraud, z_write;
    };
    const Case cases[] = {
        {"equal, keep, alpha", cmp::equal, 1, 0xFF, 0xFF, stencil_op::keep, stencil_op::keep, blend_op::add,
         blend::src_alpha, blend::inv_src_alpha, 0xF, false, false, false},
        {"less-equal, textured", cmp::less_equal, 0x40, 0xFF, 0xFF, stencil_op::keep, stencil_op::keep, blend_op::add,
         blend::src_alpha, blend::inv_src_alpha, 0xF, true, false, false},
        {"always, decrement, no colour", cmp::always, 1, 0xFF, 0xFF, stencil_op::keep, stencil_op::decr,
         blend_op::add, blend::src_alpha, blend::inv_src_alpha, 0, false, false, false},
        {"always, replace, no colour", cmp::always, 1, 0xFF, 0xFF, stencil_op::keep, stencil_op::replace,
         blend_op::add, blend::src_alpha, blend::one, 0, false, false, false},
        {"always, replace under a write mask, no colour", cmp::always, 0x5A, 0xFF, 0x3C, stencil_op::keep,
         stencil_op::replace, blend_op::add, blend::src_alpha, blend::one, 0, false, false, false},
        {"less, zero on fail and replace under a write mask", cmp::less, 0x60, 0xFF, 0xC3, stencil_op::zero,
         stencil_op::replace, blend_op::add, blend::src_alpha, blend::inv_src_alpha, 0xF, false, true, false},
        {"not equal, masks, invert on fail", cmp::not_equal, 0x35, 0x0F, 0x3C, stencil_op::invert, stencil_op::incr,
         blend_op::add, blend::src_alpha, blend::one, 0xF, true, false, false},
        {"greater, saturating ops", cmp::greater, 0x80, 0xFF, 0xFF, stencil_op::decr_sat, stencil_op::incr_sat,
         blend_op::add, blend::inv_dest_color, blend::one, 0xF, false, true, false},
        {"less, zero on fail, subtractive", cmp::less, 0x20, 0xF0, 0xFF, stencil_op::zero, stencil_op::keep,
         blend_op::rev_subtract, blend::src_alpha, blend::one, 0xF, true, false, false},
        {"never", cmp::never, 0, 0xFF, 0xFF, stencil_op::replace, stencil_op::keep, blend_op::add, blend::one,
         blend::zero, 0xF, false, false, false},
        {"equal, multiply blend, gouraud", cmp::equal, 0, 0x01, 0xFF, stencil_op::keep, stencil_op::keep,
         blend_op::add, blend::zero, blend::src_color, 0xF, true, true, false},
        {"greater-equal, partial colour mask", cmp::greater_equal, 0x10, 0xFF, 0xFF, stencil_op::keep,
         stencil_op::keep, blend_op::add, blend::src_alpha, blend::inv_src_alpha, 0x5, true, false, false},
        {"always, depth written", cmp::always, 7, 0xFF, 0xFF, stencil_op::keep, stencil_op::replace, blend_op::add,
         blend::one, blend::zero, 0xF, true, true, true},
        // One colour and nothing but colour written: the test and the blend run together.
        {"less, one colour replaced", cmp::less, 0x60, 0xFF, 0xFF, stencil_op::keep, stencil_op::keep, blend_op::add,
         blend::one, blend::zero, 0xF, false, false, false},
        {"less-equal, one colour added", cmp::less_equal, 0x60, 0xFF, 0xFF, stencil_op::keep, stencil_op::keep,
         blend_op::add, blend::src_alpha, blend::one, 0xF, false, false, false},
        {"greater, one colour screened", cmp::greater, 0x60, 0xFF, 0xFF, stencil_op::keep, stencil_op::keep,
         blend_op::add, blend::inv_dest_color, blend::one, 0xF, false, false, false},
        {"not equal, masked, one colour subtracted", cmp::not_equal, 0x03, 0x07, 0xFF, stencil_op::keep,
         stencil_op::keep, blend_op::rev_subtract, blend::src_alpha, blend::one, 0xF, false, false, false},
        {"greater-equal, one colour over", cmp::greater_equal, 0x60, 0xFF, 0xFF, stencil_op::keep, stencil_op::keep,
         blend_op::add, blend::src_alpha, blend::inv_src_alpha, 0xF, false, false, false},
        {"always, one colour over", cmp::always, 0, 0xFF, 0xFF, stencil_op::keep, stencil_op::keep, blend_op::add,
         blend::src_alpha, blend::inv_src_alpha, 0xF, false, false, false},
    };
    Surface* ds = nullptr;
    ASSERT_EQ(dev->get_depth_stencil_surface(&ds), gpu_ok);
    Matrix screen;
    dev->get_transform(ts::world, &screen);
    const Matrix world
        = matrix_multiply(matrix_multiply(matrix_rotation_z(0.45f), matrix_translation(30, 26, 0)), screen);
    dev->set_render_state(rs::specular_enable, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dev->set_texture(0, c.textured ? tex.get() : nullptr);
        set_blend(c.op, c.src, c.dst);
        dev->set_render_state(rs::stencil_enable, 1);
        dev->set_render_state(rs::stencil_func, c.func);
        dev->set_render_state(rs::stencil_ref, c.ref);
        dev->set_render_state(rs::stencil_mask, c.mask);
        dev->set_render_state(rs::stencil_write_mask, c.write_mask);
        dev->set_render_state(rs::stencil_fail, c.fail);
        dev->set_render_state(rs::stencil_pass, c.pass);
        dev->set_render_state(rs::color_write_enable, c.colour_mask);
        dev->set_render_state(rs::z_enable, c.z_write ? 1 : 0);
        dev->set_render_state(rs::z_func, cmp::always);
        dev->set_render_state(rs::z_write_enable, c.z_write ? 1 : 0);
        // Pixel by pixel, then by rows with the vector kernels and without them.
        std::vector<uint32_t> colour[3], depth[3], before;
        for (int fast = 0; fast < 3; ++fast) {
            dev->set_fast_paths(fast != 0);
            set_simd_enabled(fast != 2);
            for (uint32_t y = 0; y < 64; ++y)
                for (uint32_t x = 0; x < 64; ++x) {
                    target()->row32(y)[x] = argb(x * 4, y * 4, 0x55, 0xAA);
                    ds->row32(y)[x] = (x * 0x1234 + y) << 8 | ((x * 7 + y * 13) & 0xFF);
                }
            if (before.empty())
                for (uint32_t y = 0; y < 64; ++y)
                    for (uint32_t x = 0; x < 64; ++x)
                        before.push_back(target()->row32(y)[x] ^ ds->row32(y)[x]);
            dev->set_transform(ts::world, &world);
            EngineVertex v[4] = {{-20, -14, 0.25f, 0, 0, -1, 0xC080FF40u, 0x00102030u, 0, 0},
                                 {22, -14, 0.5f, 0, 0, -1, c.gouraud ? 0x40FF2080u : 0xC080FF40u, 0x00102030u, 1, 0},
                                 {-20, 16, 0.75f, 0, 0, -1, 0xC080FF40u, 0x00102030u, 0, 1},
                                 {22, 16, 1.0f, 0, 0, -1, 0xC080FF40u, 0x00102030u, 1, 1}};
            ASSERT_EQ(dev->draw_primitive_up(prim::triangle_strip, 2, v, sizeof(EngineVertex)), gpu_ok);
            for (uint32_t y = 0; y < 64; ++y)
                for (uint32_t x = 0; x < 64; ++x) {
                    colour[fast].push_back(target()->row32(y)[x]);
                    depth[fast].push_back(ds->row32(y)[x]);
                }
        }
        EXPECT_EQ(colour[0], colour[1]);
        EXPECT_EQ(depth[0], depth[1]);
        EXPECT_EQ(colour[0], colour[2]);
        EXPECT_EQ(depth[0], depth[2]);
        size_t changed = 0;
        for (size_t i = 0; i < before.size(); ++i)
            changed += (colour[1][i] ^ depth[1][i]) != before[i];
        EXPECT_GT(changed, 0u); // the draw did something

    }
    dev->set_render_state(rs::stencil_enable, 0);
    dev->set_render_state(rs::color_write_enable, color_write::all);
    dev->set_fast_paths(true);
    set_simd_enabled(true);
    ds->release();
}

} // namespace
} // namespace plat::test

namespace plat::test {
namespace {

// The per-draw shortcuts (triangles inside the clip volume skip the clipper, lines of one colour
// shade every pixel alike) give the same pixels as the full path, on both sides of each
// shortcut's condition, also under the screen projection with its subnormal depth scale.
TEST_F(Raster, DrawShortcutsMatchTheFullPath)
{
    auto tex = make_texture(8, 8, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 31) << 16 | (y * 29) << 8; });
    enum class View { clip, perspective, screen };
    struct Case {
        const char* name;
        View view;
        uint32_t type, count;
        std::vector<EngineVertex> v;
        bool flat = false, textured = false;
    };
    const uint32_t r = 0xFFFF4020u, g = 0xC020FF40u, b = 0x802040FFu;
    // Identity transforms put vertices in clip space: x and y of +-1 are the viewport's edges and
    // the guard band ends at x, y = +-257 for this 64-pixel viewport.
    const Case cases[] = {
        {"inside", View::clip, prim::triangle_list, 1, {{-0.8f, -0.7f, 0.5f, 0, 0, -1, r}, {0.9f, -0.2f, 0.5f, 0, 0, -1, g},
                                                         {0.1f, 0.95f, 0.5f, 0, 0, -1, b}}},
        {"past the guard band", View::clip, prim::triangle_list, 1,
         {{-0.5f, -0.5f, 0.5f, 0, 0, -1, r}, {2.0e5f, 0.3f, 0.5f, 0, 0, -1, g}, {0.2f, 0.9f, 0.5f, 0, 0, -1, b}}},
        {"on the guard band's edge", View::clip, prim::triangle_strip, 2,
         {{-0.5f, -0.5f, 0.5f, 0, 0, -1, r}, {257, 0.3f, 0.5f, 0, 0, -1, g}, {0.2f, -257, 0.5f, 0, 0, -1, b},
          {-257, 0.6f, 0.5f, 0, 0, -1, g}}},
        {"through the near plane", View::clip, prim::triangle_fan, 2,
         {{-0.6f, -0.6f, 0.5f, 0, 0, -1, r}, {0.8f, -0.4f, -0.5f, 0, 0, -1, g}, {0.5f, 0.9f, 0.2f, 0, 0, -1, b},
          {-0.7f, 0.7f, 0.0f, 0, 0, -1, r}}},
        {"behind the eye", View::perspective, prim::triangle_list, 1,
         {{-1, -1, 2, 0, 0, -1, r}, {1, -1, 2, 0, 0, -1, g}, {0, 1, -5, 0, 0, -1, b}}},
        {"lines of one colour", View::clip, prim::line_list, 3,
         {{-0.9f, -0.8f, 0.5f, 0, 0, -1, g}, {0.9f, 0.3f, 0.5f, 0, 0, -1, g}, {-2, 0.1f, 0.5f, 0, 0, -1, r},
          {3, -0.5f, 0.5f, 0, 0, -1, r}, {0.3f, -0.95f, 0.5f, 0, 0, -1, b}, {0.2f, 0.95f, 0.2f, 0, 0, -1, b}}},
        {"lines shaded across", View::clip, prim::line_strip, 2,
         {{-0.9f, 0.8f, 0.5f, 0, 0, -1, r}, {0.7f, -0.6f, 0.5f, 0, 0, -1, g}, {0.1f, 0.9f, 0.5f, 0, 0, -1, b}}},
        {"flat lines", View::clip, prim::line_strip, 2,
         {{-0.9f, 0.8f, 0.5f, 0, 0, -1, r}, {0.7f, -0.6f, 0.5f, 0, 0, -1, g}, {0.1f, 0.9f, 0.5f, 0, 0, -1, b}},
         true},
        {"a line of one colour in depth", View::perspective, prim::line_list, 1,
         {{-1, -1, 2, 0, 0, -1, g}, {1, 0.5f, 9, 0, 0, -1, g}}},
        {"a textured line", View::clip, prim::line_list, 1,
         {{-0.9f, -0.8f, 0.5f, 0, 0, -1, g, 0, 0, 0}, {0.9f, 0.3f, 0.5f, 0, 0, -1, g, 0, 1, 1}}, false, true},
        {"zero coordinates on the screen", View::screen, prim::triangle_list, 2,
         {{0, 0, 0, 0, 0, -1, r}, {50, -0.0f, -0.0f, 0, 0, -1, g}, {-0.0f, 40, 0, 0, 0, -1, b},
          {10, 10, 0.25f, 0, 0, -1, r}, {60, 20, -3, 0, 0, -1, g}, {20, 60, 0, 0, 0, -1, b}}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> result[2];
        for (int fast = 0; fast < 2; ++fast) {
            dev->set_fast_paths(fast != 0);
            fill(0xFF000000u);
            Matrix id = matrix_identity();
            if (c.view == View::screen) {
                set_screen(64, 64);
                // The engine's screen projection: its far plane at the largest float makes the
                // depth scale subnormal.
                Matrix proj = matrix_ortho_lh(64, 64, 1.17549435e-38f, 3.40282347e38f);
                dev->set_transform(ts::projection, &proj);
            } else {
                dev->set_transform(ts::world, &id);
                dev->set_transform(ts::view, &id);
                Matrix proj = c.view == View::perspective ? matrix_perspective_fov_lh(3.14159265f / 2, 1.0f, 1.0f, 100.0f)
                                                          : id;
                dev->set_transform(ts::projection, &proj);
            }
            dev->set_render_state(rs::shade_mode, c.flat ? shade::flat : shade::gouraud);
            dev->set_texture(0, c.textured ? tex.get() : nullptr);
            ASSERT_EQ(dev->draw_primitive_up(c.type, c.count, c.v.data(), sizeof(EngineVertex)), gpu_ok) << c.name;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    result[fast].push_back(pixel(x, y));
        }
        EXPECT_EQ(result[0], result[1]) << c.name;
        EXPECT_GT(std::count_if(result[0].begin(), result[0].end(), [](uint32_t p) { return p != 0xFF000000u; }), 0)
            << c.name << " drew nothing";
    }
}

// The engine's screen projection puts its far plane at the largest float, which makes the depth
// scale subnormal. The vertex unit reads it as zero: every vertex lands at depth 0, so what lies
// in front of the plane z = 0 is drawn, not clipped, whatever its depth, with the fast paths on
// or off.
TEST_F(Raster, ScreenProjectionDrawsEveryDepth)
{
    const uint32_t red = 0xFFFF0000u;
    for (const float z : {-1.0e6f, -3.0f, -1.0e-30f, 0.0f, 2.5f, 1.0e30f})
        for (int fast = 0; fast < 2; ++fast) {
            dev->set_fast_paths(fast != 0);
            fill(0xFF000000u);
            set_screen(64, 64);
            Matrix proj = matrix_ortho_lh(64, 64, 1.17549435e-38f, 3.40282347e38f);
            dev->set_transform(ts::projection, &proj);
            const EngineVertex v[3] = {{4, 4, z, 0, 0, -1, red}, {60, 4, z, 0, 0, -1, red}, {4, 60, z, 0, 0, -1, red}};
            ASSERT_EQ(dev->draw_primitive_up(prim::triangle_list, 1, v, sizeof(EngineVertex)), gpu_ok);
            EXPECT_EQ(pixel(10, 10), red) << "z " << z << " fast " << fast;
        }
}

} // namespace
} // namespace plat::test

namespace plat::test {
namespace {

// Lines of one colour whose pixels meet nothing but the blend are blended a row's run at a time;
// under each blend, forwards and backwards, shallow and steep, and clipped, they give the same
// colour and depth words as the pixel-by-pixel path, which the tests and masks still take.
TEST_F(Raster, LinesOfOneColourMatchThePixelByPixelPath)
{
    struct Blend {
        uint32_t op, src, dst;
    };
    const Blend blends[] = {
        {blend_op::add, blend::one, blend::zero},           {blend_op::add, blend::src_alpha, blend::inv_src_alpha},
        {blend_op::add, blend::src_alpha, blend::one},      {blend_op::add, blend::inv_dest_color, blend::one},
        {blend_op::rev_subtract, blend::src_alpha, blend::one}, {blend_op::add, blend::zero, blend::src_color},
        {blend_op::max, blend::one, blend::one},            {blend_op::subtract, blend::src_alpha, blend::one},
    };
    enum class Extra { none, alpha_test, colour_mask, depth_test };
    std::vector<EngineVertex> lines = {
        {2, 10, 0.5f, 0, 0, -1, 0xA0FF8040u, 0x00102030u},
        {60, 10, 0.5f, 0, 0, -1, 0xA0FF8040u, 0x00102030u},
        {61, 20, 0.5f, 0, 0, -1, 0x60FF8040u},
        {3, 20, 0.5f, 0, 0, -1, 0x60FF8040u},
        {-9, 30.4f, 0.5f, 0, 0, -1, 0xC040A0FFu},
        {75, 41.7f, 0.5f, 0, 0, -1, 0xC040A0FFu},
        {50, 62, 0.5f, 0, 0, -1, 0xFF20FF20u},
        {5, 47, 0.5f, 0, 0, -1, 0xFF20FF20u},
        {20, -5, 0.5f, 0, 0, -1, 0x80FFFFFFu},
        {31, 70, 0.5f, 0, 0, -1, 0x80FFFFFFu},
        // Wholly left or right of the target along their major axis, both ways: nothing drawn.
        {-30, 10, 0.5f, 0, 0, -1, 0xFFFF0000u},
        {-5, 12, 0.5f, 0, 0, -1, 0xFFFF0000u},
        {100, 25, 0.5f, 0, 0, -1, 0xFFFF0000u},
        {70, 20, 0.5f, 0, 0, -1, 0xFFFF0000u},
        {-5, 40, 0.5f, 0, 0, -1, 0xFFFF0000u},
        {-30, 42, 0.5f, 0, 0, -1, 0xFFFF0000u},
        {70, 50, 0.5f, 0, 0, -1, 0xFFFF0000u},
        {100, 55, 0.5f, 0, 0, -1, 0xFFFF0000u},
        // Steep lines (a pixel a row): clipped at the top and bottom, going up, crossing the left
        // and right edges, wholly above the target; then a line of one pixel and a diagonal.
        {10, -10, 0.5f, 0, 0, -1, 0xB0FF8040u},
        {14, 80, 0.5f, 0, 0, -1, 0xB0FF8040u},
        {40, 70, 0.5f, 0, 0, -1, 0x70C0FFFFu},
        {37, 1, 0.5f, 0, 0, -1, 0x70C0FFFFu},
        {-3, 5, 0.5f, 0, 0, -1, 0xFF20FF20u},
        {2, 60, 0.5f, 0, 0, -1, 0xFF20FF20u},
        {62, 5, 0.5f, 0, 0, -1, 0xFF2020FFu},
        {66, 60, 0.5f, 0, 0, -1, 0xFF2020FFu},
        {20, -30, 0.5f, 0, 0, -1, 0xFFFF0000u},
        {22, -5, 0.5f, 0, 0, -1, 0xFFFF0000u},
        {8, 8, 0.5f, 0, 0, -1, 0xC0FFFFFFu},
        {8.4f, 8.6f, 0.5f, 0, 0, -1, 0xC0FFFFFFu},
        {5, 5, 0.5f, 0, 0, -1, 0x90FF80FFu},
        {25, 25, 0.5f, 0, 0, -1, 0x90FF80FFu},
    };
    // Slopes whose rows change where the line passes exactly through a pixel's edge, and
    // others at random.
    for (int k = 0; k < 8; ++k) {
        const float y = 2.0f + 7.0f * float(k);
        lines.push_back({0, y, 0.5f, 0, 0, -1, 0x90FFFFFFu});
        lines.push_back({64, y + float(k + 1) * 2.0f, 0.5f, 0, 0, -1, 0x90FFFFFFu});
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-8.0f, 72.0f);
    for (int k = 0; k < 24; ++k)
        for (int end = 0; end < 2; ++end)
            lines.push_back({coord(rng), coord(rng), 0.5f, 0, 0, -1, 0x70C0FFFFu});
    Surface* ds = nullptr;
    ASSERT_EQ(dev->get_depth_stencil_surface(&ds), gpu_ok);
    dev->set_render_state(rs::specular_enable, 1);
    for (const Blend& b : blends)
        for (Extra extra : {Extra::none, Extra::alpha_test, Extra::colour_mask, Extra::depth_test}) {
            SCOPED_TRACE(::testing::Message() << "blend " << b.op << "/" << b.src << "/" << b.dst << " extra "
                                              << int(extra));
            set_blend(b.op, b.src, b.dst);
            dev->set_render_state(rs::alpha_test_enable, extra == Extra::alpha_test);
            dev->set_render_state(rs::alpha_ref, 0x80);
            dev->set_render_state(rs::alpha_func, cmp::greater);
            dev->set_render_state(rs::color_write_enable, extra == Extra::colour_mask ? 0x9u : color_write::all);
            dev->set_render_state(rs::z_enable, extra == Extra::depth_test);
            dev->set_render_state(rs::z_func, cmp::less);
            same_words_on_every_path(
                ds, [](uint32_t x, uint32_t y) { return argb(x * 4, y * 4, 0x55, 0xAA); },
                [&] {
                    ASSERT_EQ(dev->draw_primitive_up(prim::line_list, uint32_t(lines.size() / 2), lines.data(),
                                                     sizeof(EngineVertex)),
                              gpu_ok);
                },
                [](uint32_t x, uint32_t y) { return ((x + y) & 1 ? 0x400000u : 0xC00000u) << 8; });
        }
    dev->set_render_state(rs::z_enable, 0);
    dev->set_render_state(rs::alpha_test_enable, 0);
    dev->set_render_state(rs::color_write_enable, color_write::all);
    ds->release();
}

// Depth-tested triangles of one colour with point-sampled texels go through the depth test, the
// samples and the blend eight pixels at a time; for each state here, random triangles (affine
// and perspective, partly off the target, with depths on both sides of 0 and 1, coordinates
// leaving the texture) give the same colour and depth-stencil words as the pixel-by-pixel path,
// with the vector kernels and without them.
TEST_F(Raster, DepthTestedTexelRowsMatchThePixelByPixelPath)
{
    struct Case {
        const char* name;
        uint32_t z_func;
        bool z_write;
        uint32_t op, src, dst; // blend
        uint32_t address_u, address_v;
        uint32_t tex_w, tex_h; // 0: no texture
        uint32_t colour_op;
        bool specular;
    };
    const Case cases[] = {
        {"less-equal, written, over, clamped", cmp::less_equal, true, blend_op::add, blend::src_alpha,
         blend::inv_src_alpha, tex_address::clamp, tex_address::clamp, 32, 16, top::modulate, true},
        {"less, kept, additive, wrapped", cmp::less, false, blend_op::add, blend::src_alpha, blend::one,
         tex_address::wrap, tex_address::wrap, 16, 16, top::modulate, false},
        {"greater-equal, replaced, mirrored", cmp::greater_equal, true, blend_op::add, blend::one, blend::zero,
         tex_address::mirror, tex_address::clamp, 16, 8, top::modulate, true},
        {"equal, screen, border", cmp::equal, true, blend_op::add, blend::inv_dest_color, blend::one,
         tex_address::border, tex_address::border, 8, 8, top::modulate, false},
        {"not equal, multiply, wrapped odd sizes", cmp::not_equal, true, blend_op::add, blend::zero, blend::src_color,
         tex_address::wrap, tex_address::wrap, 12, 10, top::modulate, true},
        {"always, max, texel alone", cmp::always, true, blend_op::max, blend::one, blend::one, tex_address::clamp,
         tex_address::wrap, 16, 32, top::select_arg1, false},
        {"greater, reverse subtract, untextured", cmp::greater, true, blend_op::rev_subtract, blend::src_alpha,
         blend::one, tex_address::clamp, tex_address::clamp, 0, 0, top::modulate, true},
        {"less-equal, replaced, mirrored once", cmp::less_equal, true, blend_op::add, blend::one, blend::zero,
         tex_address::mirror_once, tex_address::wrap, 16, 16, top::modulate, true},
        {"never", cmp::never, true, blend_op::add, blend::src_alpha, blend::inv_src_alpha, tex_address::clamp,
         tex_address::clamp, 16, 16, top::modulate, false},
    };
    struct Tl {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float u, v;
    };
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> coord(-24.0f, 88.0f), depth(-0.2f, 1.2f), rhw(0.05f, 4.0f), tc(-1.5f, 2.5f);
    std::vector<Tl> tris;
    for (int i = 0; i < 80; ++i) {
        const uint32_t diffuse = uint32_t(rng()), specular = uint32_t(rng()) & 0x00FFFFFFu;
        const bool affine = i % 2 == 0;
        const float q = rhw(rng);
        // Every fourth triangle is small, so that its rows end inside a block of eight; every
        // third lies at a depth many stored words hold (0.5 or the farthest), so that ties are tested.
        const float cx = coord(rng), cy = coord(rng), reach = i % 4 == 3 ? 0.15f : 1.0f;
        for (int k = 0; k < 3; ++k) {
            const float z = depth(rng);
            tris.push_back({cx + (coord(rng) - 32.0f) * reach, cy + (coord(rng) - 32.0f) * reach,
                            i % 3 == 0 ? (i % 2 ? 1.0f : 0.5f) : z, affine ? q : rhw(rng), diffuse, specular, tc(rng),
                            tc(rng)});
        }
    }
    Surface* ds = nullptr;
    ASSERT_EQ(dev->get_depth_stencil_surface(&ds), gpu_ok);
    dev->set_fvf(fvf::xyzrhw | fvf::diffuse | fvf::specular | fvf::tex1);
    dev->set_render_state(rs::z_enable, 1);
    dev->set_sampler_state(0, samp::border_color, 0x80FF4020u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tex = make_texture(std::max(c.tex_w, 1u), std::max(c.tex_h, 1u), [](uint32_t x, uint32_t y) {
            return (x * 16 + y * 3) << 24 | (x * 13) << 16 | (y * 11) << 8 | ((x ^ y) * 7);
        });
        dev->set_texture(0, c.tex_w ? tex.get() : nullptr);
        dev->set_sampler_state(0, samp::address_u, c.address_u);
        dev->set_sampler_state(0, samp::address_v, c.address_v);
        dev->set_texture_stage_state(0, tss::color_op, c.colour_op);
        dev->set_render_state(rs::specular_enable, c.specular ? 1 : 0);
        set_blend(c.op, c.src, c.dst);
        dev->set_render_state(rs::z_func, c.z_func);
        dev->set_render_state(rs::z_write_enable, c.z_write ? 1 : 0);
        const std::vector<uint32_t> words = same_words_on_every_path(
            ds, [](uint32_t x, uint32_t y) { return argb(0x30 + x * 3, y * 4, 0x55, 0xAA); },
            [&] {
                ASSERT_EQ(
                    dev->draw_primitive_up(prim::triangle_list, uint32_t(tris.size() / 3), tris.data(), sizeof(Tl)),
                    gpu_ok);
            },
            // Depths that tie with the triangles' 0.5 beside far and scattered ones.
            [](uint32_t x, uint32_t y) {
                const uint32_t tie = x % 4 < 2 ? depth_to_24(0.5f) : 0xFFFFFFu;
                const uint32_t z = (x + y) % 2 ? tie : (x * 0x3F1A7 + y * 0x2B3) & 0xFFFFFF;
                return z << 8 | ((x * 7 + y * 13) & 0xFF);
            });
        if (c.z_func != cmp::never) {
            size_t changed = 0;
            for (uint32_t y = 0; y < 64; ++y)
                for (uint32_t x = 0; x < 64; ++x)
                    changed += words[2 * (y * 64 + x)] != argb(0x30 + x * 3, y * 4, 0x55, 0xAA);
            EXPECT_GT(changed, 200u); // the triangles were drawn
        }
    }
    dev->set_fvf(fvf::engine_vertex);
    dev->set_texture(0, nullptr);
    dev->set_sampler_state(0, samp::address_u, tex_address::clamp);
    dev->set_sampler_state(0, samp::address_v, tex_address::clamp);
    dev->set_texture_stage_state(0, tss::color_op, top::modulate);
    dev->set_render_state(rs::specular_enable, 0);
    dev->set_render_state(rs::z_enable, 0);
    dev->set_render_state(rs::z_write_enable, 1);
    dev->set_fast_paths(true);
    set_simd_enabled(true);
    ds->release();
}

} // namespace
} // namespace plat::test
