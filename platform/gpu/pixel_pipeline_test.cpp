// Conformance of the pixel stage: each case draws into a small target over a known background
// and compares the exact bytes with the formula computed here.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

#include "platform/gpu/gpu_test_support.h"

namespace plat::test {
namespace {

// With TSL_GPU_EIGHT_LANES set (CTest runs the program a second time so), every test takes the
// eight-lane kernels where the processor has sixteen-lane ones, so both are compared with the
// scalar paths.
class EightLanes : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv("TSL_GPU_EIGHT_LANES"))
            set_wide_vectors_enabled(false);
    }
};
[[maybe_unused]] ::testing::Environment* const g_eight_lanes = ::testing::AddGlobalTestEnvironment(new EightLanes);

uint32_t m(uint32_t a, uint32_t b)
{
    return uint32_t(std::lround(double(a) * b / 255.0));
}

uint32_t factor(uint32_t f, int i, uint32_t s, uint32_t d)
{
    uint32_t sc = ch(s, i), dc = ch(d, i), sa = s >> 24, da = d >> 24;
    switch (f) {
    case blend::zero: return 0;
    case blend::one: return 255;
    case blend::src_color: return sc;
    case blend::inv_src_color: return 255 - sc;
    case blend::src_alpha: return sa;
    case blend::inv_src_alpha: return 255 - sa;
    case blend::dest_alpha: return da;
    case blend::inv_dest_alpha: return 255 - da;
    case blend::dest_color: return dc;
    case blend::inv_dest_color: return 255 - dc;
    case blend::src_alpha_sat: return i == 3 ? 255 : std::min(sa, 255 - da);
    }
    return 0;
}

uint32_t expected_blend(uint32_t op, uint32_t sf, uint32_t df, uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        int S = int(m(ch(s, i), factor(sf, i, s, d))), D = int(m(ch(d, i), factor(df, i, s, d)));
        int r;
        switch (op) {
        case blend_op::add: r = std::min(255, S + D); break;
        case blend_op::subtract: r = std::max(0, S - D); break;
        case blend_op::rev_subtract: r = std::max(0, D - S); break;
        case blend_op::min: r = int(std::min(ch(s, i), ch(d, i))); break;
        default: r = int(std::max(ch(s, i), ch(d, i))); break;
        }
        out |= uint32_t(r) << (8 * i);
    }
    return out;
}

struct BlendCase {
    const char* name;
    uint32_t op, src, dst;
};

// The engine's eleven modes, then further combinations the game's screens use.
const BlendCase kBlendCases[] = {
    {"0 replace", blend_op::add, blend::one, blend::zero},
    {"1 alpha", blend_op::add, blend::src_alpha, blend::inv_src_alpha},
    {"2 screen", blend_op::add, blend::inv_dest_color, blend::one},
    {"3 additive", blend_op::add, blend::src_alpha, blend::one},
    {"4 subtractive", blend_op::rev_subtract, blend::src_alpha, blend::one},
    {"5 darken by source", blend_op::add, blend::zero, blend::inv_src_color},
    {"6 multiply", blend_op::add, blend::zero, blend::src_color},
    {"7 inverse", blend_op::add, blend::inv_dest_color, blend::zero},
    {"8 exclusion", blend_op::add, blend::inv_dest_color, blend::inv_src_color},
    {"9 min", blend_op::min, blend::one, blend::one},
    {"10 max", blend_op::max, blend::one, blend::one},
    {"multiply by destination", blend_op::add, blend::dest_color, blend::zero},
    {"screen by source", blend_op::add, blend::one, blend::inv_src_color},
    {"reverse subtract one", blend_op::rev_subtract, blend::one, blend::one},
    {"subtract", blend_op::subtract, blend::src_alpha, blend::one},
    {"destination alpha", blend_op::add, blend::dest_alpha, blend::inv_dest_alpha},
    {"source alpha saturate", blend_op::add, blend::src_alpha_sat, blend::one},
    {"min ignores factors", blend_op::min, blend::zero, blend::src_alpha},
    {"max ignores factors", blend_op::max, blend::src_alpha, blend::zero},
};

const uint32_t kSources[] = {0x80FF4020u, 0x00123456u, 0xFF00FF80u, 0x4080C0FFu, 0xFFFFFFFFu};
const uint32_t kDests[] = {0xFF102030u, 0x80F0E0D0u, 0x00000000u, 0xFFFFFFFFu};

class PixelPipeline : public DeviceFixture {};

TEST_F(PixelPipeline, BlendOpsAndFactorsMatchTheFormulaOnEveryPath)
{
    for (bool fast : {true, false}) {
        for (bool simd : {true, false}) {
            dev->set_fast_paths(fast);
            set_simd_enabled(simd);
            for (const BlendCase& c : kBlendCases) {
                set_blend(c.op, c.src, c.dst);
                for (uint32_t s : kSources)
                    for (uint32_t d : kDests) {
                        fill(d);
                        quad(2, 2, 14, 6, s);
                        SCOPED_TRACE(::testing::Message() << c.name << " src=" << std::hex << s << " dst=" << d
                                                          << " fast=" << fast << " simd=" << simd);
                        EXPECT_EQ(pixel(5, 3), expected_blend(c.op, c.src, c.dst, s, d));
                        EXPECT_EQ(pixel(1, 3), d); // outside untouched
                    }
            }
        }
    }
    set_simd_enabled(true);
}

TEST_F(PixelPipeline, TextureTimesDiffusePlusSpecular)
{
    const uint32_t texel = 0xC0804020u;
    auto tex = make_texture(4, 4, [&](uint32_t, uint32_t) { return texel; });
    dev->set_texture(0, tex.get());
    set_blend(blend_op::add, blend::one, blend::zero);
    struct Case {
        uint32_t diffuse, specular;
        bool spec_on;
    };
    const Case cases[] = {{0xFFFFFFFFu, 0, true},
                          {0x80FF8000u, 0, false},
                          {0x80FF8000u, 0x00102030u, true},
                          {0x80FF8000u, 0x00102030u, false},
                          {0xFF808080u, 0xFFF0F0F0u, true}};
    for (bool fast : {true, false}) {
        dev->set_fast_paths(fast);
        for (const Case& c : cases) {
            dev->set_render_state(rs::specular_enable, c.spec_on);
            fill(0);
            quad(0, 0, 8, 8, c.diffuse, c.specular, 0, 0, 1, 1);
            uint32_t want = 0;
            for (int i = 0; i < 3; ++i) {
                uint32_t v = m(ch(texel, i), ch(c.diffuse, i));
                if (c.spec_on)
                    v = std::min(255u, v + ch(c.specular, i));
                want |= v << (8 * i);
            }
            want |= m(texel >> 24, c.diffuse >> 24) << 24;
            SCOPED_TRACE(::testing::Message() << std::hex << c.diffuse << " " << c.specular << " " << fast);
            EXPECT_EQ(pixel(3, 3), want);
        }
    }
}

TEST_F(PixelPipeline, StageOperationsAndArguments)
{
    const uint32_t texel = 0x60A05010u, diffuse = 0x90204080u;
    auto tex = make_texture(2, 2, [&](uint32_t, uint32_t) { return texel; });
    dev->set_texture(0, tex.get());
    dev->set_render_state(rs::alpha_blend_enable, 0);
    struct Case {
        uint32_t op, a1, a2;
        std::function<uint32_t(uint32_t, uint32_t)> f;
    };
    const Case cases[] = {
        {top::select_arg1, ta::texture, ta::diffuse, [](uint32_t t, uint32_t) { return t; }},
        {top::select_arg2, ta::texture, ta::diffuse, [](uint32_t, uint32_t d) { return d; }},
        {top::select_arg1, ta::diffuse, ta::texture, [](uint32_t, uint32_t d) { return d; }},
        {top::modulate, ta::texture, ta::current, [](uint32_t t, uint32_t d) { return m(t, d); }},
        {top::add, ta::texture, ta::diffuse, [](uint32_t t, uint32_t d) { return std::min(255u, t + d); }},
        {top::select_arg1, ta::texture | ta::complement, ta::diffuse, [](uint32_t t, uint32_t) { return 255 - t; }},
    };
    for (const Case& c : cases) {
        dev->set_texture_stage_state(0, tss::color_op, c.op);
        dev->set_texture_stage_state(0, tss::color_arg1, c.a1);
        dev->set_texture_stage_state(0, tss::color_arg2, c.a2);
        dev->set_texture_stage_state(0, tss::alpha_op, c.op);
        dev->set_texture_stage_state(0, tss::alpha_arg1, c.a1);
        dev->set_texture_stage_state(0, tss::alpha_arg2, c.a2);
        fill(0);
        quad(0, 0, 4, 4, diffuse);
        uint32_t want = 0;
        for (int i = 0; i < 4; ++i)
            want |= c.f(ch(texel, i), ch(diffuse, i)) << (8 * i);
        SCOPED_TRACE(::testing::Message() << "op " << c.op << " args " << c.a1 << "," << c.a2);
        EXPECT_EQ(pixel(1, 1), want);
    }
}

TEST_F(PixelPipeline, AlphaTestComparesWithTheReference)
{
    dev->set_render_state(rs::alpha_blend_enable, 0);
    dev->set_render_state(rs::alpha_test_enable, 1);
    dev->set_render_state(rs::alpha_ref, 0x80);
    struct Case {
        uint32_t func;
        uint32_t alpha;
        bool drawn;
    };
    const Case cases[]
        = {{cmp::greater_equal, 0x80, true}, {cmp::greater_equal, 0x7F, false}, {cmp::greater, 0x80, false},
           {cmp::less, 0x7F, true},          {cmp::equal, 0x80, true},          {cmp::not_equal, 0x80, false},
           {cmp::never, 0xFF, false},        {cmp::always, 0x00, true},         {cmp::less_equal, 0x81, false}};
    for (bool fast : {true, false}) {
        dev->set_fast_paths(fast);
        for (const Case& c : cases) {
            dev->set_render_state(rs::alpha_func, c.func);
            fill(0xFF000000u);
            uint32_t src = c.alpha << 24 | 0x00ABCDEFu;
            quad(0, 0, 4, 4, src);
            EXPECT_EQ(pixel(1, 1), c.drawn ? src : 0xFF000000u) << c.func << " " << c.alpha;
        }
    }
}

TEST_F(PixelPipeline, ColourWriteMasksKeepTheOtherChannels)
{
    set_blend(blend_op::add, blend::one, blend::zero);
    struct Case {
        uint32_t mask, want;
    };
    const Case cases[] = {{color_write::alpha, 0x44102030u},
                          {color_write::red | color_write::green | color_write::blue, 0x88556677u},
                          {color_write::red, 0x88552030u},
                          {0, 0x88102030u}};
    for (const Case& c : cases) {
        dev->set_render_state(rs::color_write_enable, c.mask);
        fill(0x88102030u);
        quad(0, 0, 4, 4, 0x44556677u);
        EXPECT_EQ(pixel(2, 2), c.want) << c.mask;
    }
}

TEST_F(PixelPipeline, StencilMaskedDrawingAndOperations)
{
    set_blend(blend_op::add, blend::one, blend::zero);
    // Write a stencil band (rows 4..7) without touching colour, then draw only where it is 1.
    dev->clear(0, nullptr, clear_flag::target | clear_flag::stencil, 0xFF000000u, 1.0f, 0);
    dev->set_render_state(rs::stencil_enable, 1);
    dev->set_render_state(rs::color_write_enable, 0);
    dev->set_render_state(rs::stencil_func, cmp::always);
    dev->set_render_state(rs::stencil_ref, 1);
    dev->set_render_state(rs::stencil_pass, stencil_op::replace);
    quad(0, 4, 16, 8, 0xFFFFFFFFu);
    EXPECT_EQ(pixel(2, 5), 0xFF000000u);
    dev->set_render_state(rs::color_write_enable, color_write::all);
    dev->set_render_state(rs::stencil_func, cmp::less_equal); // ref <= stencil
    dev->set_render_state(rs::stencil_pass, stencil_op::keep);
    quad(0, 0, 16, 16, 0xFF00FF00u);
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(pixel(3, y), (y >= 4 && y < 8) ? 0xFF00FF00u : 0xFF000000u) << y;
    // Decrement where the test passes: the band returns to 0, so a second pass draws nothing.
    dev->set_render_state(rs::stencil_pass, stencil_op::decr);
    quad(0, 0, 16, 16, 0xFF0000FFu);
    EXPECT_EQ(pixel(3, 5), 0xFF0000FFu);
    quad(0, 0, 16, 16, 0xFFFF0000u);
    EXPECT_EQ(pixel(3, 5), 0xFF0000FFu);
}

// The HUD's arcs: drawing into a render-target texture smaller than the back buffer still masks
// through the device's depth-stencil buffer; a sector decremented from a cleared 0 wraps to 255,
// which passes "reference 1 less-or-equal stencil", and a cleared area does not.
TEST_F(PixelPipeline, StencilMasksInsideASmallerRenderTarget)
{
    GpuRef<Texture> rt;
    ASSERT_EQ(dev->create_texture(32, 16, 1, usage::render_target, fmt::a8r8g8b8, pool::default_pool, rt.put()),
              gpu_ok);
    GpuRef<Surface> surf, old;
    ASSERT_EQ(rt->get_surface_level(0, surf.put()), gpu_ok);
    ASSERT_EQ(dev->get_render_target(0, old.put()), gpu_ok);
    ASSERT_EQ(dev->set_render_target(0, surf.get()), gpu_ok);
    set_screen(32, 16);
    set_blend(blend_op::add, blend::one, blend::zero);
    dev->clear(0, nullptr, clear_flag::target, 0x00000000u, 1.0f, 0);
    dev->set_render_state(rs::stencil_enable, 1);
    dev->set_render_state(rs::color_write_enable, 0);
    dev->clear(0, nullptr, clear_flag::stencil, 0, 1.0f, 0);
    dev->set_render_state(rs::stencil_func, cmp::always);
    dev->set_render_state(rs::stencil_ref, 1);
    dev->set_render_state(rs::stencil_pass, stencil_op::decr);
    quad(8, 0, 16, 16, 0xFFFFFFFFu);
    dev->set_render_state(rs::stencil_func, cmp::less_equal);
    dev->set_render_state(rs::stencil_pass, stencil_op::keep);
    dev->set_render_state(rs::color_write_enable, color_write::all);
    quad(0, 0, 32, 16, 0xFF00FF00u);
    dev->set_render_state(rs::stencil_enable, 0);
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(surf->row32(5)[x], (x >= 8 && x < 16) ? 0xFF00FF00u : 0u) << x;
    ASSERT_EQ(dev->set_render_target(0, old.get()), gpu_ok);
}

TEST_F(PixelPipeline, StencilOperationTable)
{
    struct Case {
        uint32_t op;
        uint32_t before, after;
    };
    const Case cases[]
        = {{stencil_op::keep, 5, 5},         {stencil_op::zero, 5, 0},     {stencil_op::replace, 5, 9},
           {stencil_op::incr_sat, 255, 255}, {stencil_op::decr_sat, 0, 0}, {stencil_op::invert, 0x0F, 0xF0},
           {stencil_op::incr, 255, 0},       {stencil_op::decr, 0, 255}};
    dev->set_render_state(rs::stencil_enable, 1);
    dev->set_render_state(rs::stencil_func, cmp::always);
    dev->set_render_state(rs::stencil_ref, 9);
    Surface* ds = nullptr;
    dev->get_depth_stencil_surface(&ds);
    for (const Case& c : cases) {
        dev->clear(0, nullptr, clear_flag::stencil, 0, 1.0f, c.before);
        dev->set_render_state(rs::stencil_pass, c.op);
        quad(0, 0, 2, 2);
        EXPECT_EQ(ds->row32(0)[0] & 0xFF, c.after) << c.op;
    }
    ds->release();
}

TEST_F(PixelPipeline, DepthTestLessEqualAndWrite)
{
    set_blend(blend_op::add, blend::one, blend::zero);
    dev->set_render_state(rs::z_enable, 1);
    dev->set_render_state(rs::z_func, cmp::less_equal);
    dev->set_render_state(rs::z_write_enable, 1);
    // A plain orthographic depth range of 0..100 for this test.
    Matrix proj = matrix_multiply(matrix_ortho_lh(64, 64, 0, 100), matrix_identity());
    dev->set_transform(ts::projection, &proj);
    dev->clear(0, nullptr, clear_flag::target | clear_flag::zbuffer, 0xFF000000u, 1.0f, 0);
    quad(0, 0, 8, 8, 0xFFFF0000u, 0, 0, 0, 1, 1, 50); // z 0.5
    quad(0, 0, 8, 8, 0xFF00FF00u, 0, 0, 0, 1, 1, 60); // behind: rejected
    EXPECT_EQ(pixel(2, 2), 0xFFFF0000u);
    quad(0, 0, 8, 8, 0xFF0000FFu, 0, 0, 0, 1, 1, 50); // equal: passes LESSEQUAL
    EXPECT_EQ(pixel(2, 2), 0xFF0000FFu);
    dev->set_render_state(rs::z_write_enable, 0);
    quad(0, 0, 8, 8, 0xFFFFFF00u, 0, 0, 0, 1, 1, 10); // in front, no write
    quad(0, 0, 8, 8, 0xFFFFFFFFu, 0, 0, 0, 1, 1, 40); // still in front of the stored 0.5
    EXPECT_EQ(pixel(2, 2), 0xFFFFFFFFu);
    Surface* ds = nullptr;
    dev->get_depth_stencil_surface(&ds);
    EXPECT_EQ(ds->row32(2)[2] >> 8, depth_to_24(0.5f));
    ds->release();
}

// Linear filtering of axis-aligned quads (halved, doubled, stretched by odd amounts, the alpha
// taken from the texel alone or squared, with a specular colour added, under each blend the
// span kernels have) gives the same pixels on the fast path as on the triangle path.
TEST_F(PixelPipeline, LinearFilteredQuadsMatchOnBothPaths)
{
    auto tex = make_texture(16, 12, [](uint32_t x, uint32_t y) {
        return ((x * 37 + y * 11) & 0xFF) << 24 | ((x * 53) & 0xFF) << 16 | ((y * 29) & 0xFF) << 8
               | ((x ^ y) * 17 & 0xFF);
    });
    dev->set_texture(0, tex.get());
    dev->set_sampler_state(0, samp::mag_filter, tex_filter::linear);
    dev->set_sampler_state(0, samp::min_filter, tex_filter::linear);
    struct Rect {
        float l, t, r, b, u0, v0, u1, v1;
    };
    const Rect rects[] = {{0, 0, 8, 6, 0, 0, 1, 1},         // halved
                          {0, 0, 32, 24, 0, 0, 0.5f, 0.5f}, // a quarter doubled
                          {3, 2, 40, 17, 0.1f, 0.05f, 0.9f, 0.8f}};
    const uint32_t alpha_args[][2] = {{ta::texture, ta::diffuse}, {ta::texture, ta::texture}};
    const uint32_t diffuses[] = {0xFFFFFFFFu, 0xC080FF40u};
    const BlendCase blends[] = {kBlendCases[0], kBlendCases[1], kBlendCases[6], kBlendCases[10]};
    dev->set_render_state(rs::specular_enable, 1);
    for (const Rect& r : rects)
        for (const auto& args : alpha_args)
            for (uint32_t diffuse : diffuses)
                for (const BlendCase& b : blends) {
                    dev->set_texture_stage_state(0, tss::alpha_arg1, args[0]);
                    dev->set_texture_stage_state(0, tss::alpha_arg2, args[1]);
                    set_blend(b.op, b.src, b.dst);
                    std::vector<uint32_t> got[2];
                    for (bool fast : {true, false}) {
                        dev->set_fast_paths(fast);
                        fill(0xFF204060u);
                        quad(r.l, r.t, r.r, r.b, diffuse, diffuse == 0xFFFFFFFFu ? 0 : 0x00201008u, r.u0, r.v0,
                             r.u1, r.v1);
                        if (fast) {
                            EXPECT_EQ(dev->last_draw_stats().fast_quads, 1u);
                        }
                        for (int y = 0; y < 32; ++y)
                            for (int x = 0; x < 48; ++x)
                                got[fast].push_back(pixel(x, y));
                    }
                    SCOPED_TRACE(::testing::Message()
                                 << r.r << " " << args[1] << " " << std::hex << diffuse << " " << b.name);
                    EXPECT_EQ(got[0], got[1]);
                }
    dev->set_fast_paths(true);
}


// Point-sampled and linearly filtered rows of affine mappings. The vector kernels step texel
// coordinates in fixed point and must still give, at every pixel, the texel (or the texels and
// weights) of the full path's double-and-float arithmetic:
// random planes over every address mode and texture sizes from one texel to 256, many of them
// putting texel edges exactly on pixel centres (where the rounding decides), rotated, minified,
// and far outside the texture.
TEST(TexelRows, VectorKernelsGiveTheFullPathsTexelAtEveryPixel)
{
    std::mt19937 rng(66);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    std::vector<uint32_t> texels(256 * 256);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint32_t(i) * 2654435761u;
    // An axis of n texels: base, x gradient, y gradient.
    auto plane = [&](uint32_t n, double* p) {
        const double nd = double(n);
        switch (pick(4)) {
        case 0: { // texel edges on pixel centres
            const double d = double(1 << pick(4));
            p[0] = (pick(64) - 16) / (2 * nd * d);
            p[1] = (pick(9) - 4) / (nd * d);
            p[2] = (pick(9) - 4) / (nd * d);
            break;
        }
        case 1: { // rotated and scaled
            const double a = uniform(0, 6.3), scale = uniform(0.2, 3.0) / nd;
            p[0] = uniform(-1, 1);
            p[1] = scale * std::cos(a);
            p[2] = scale * std::sin(a);
            break;
        }
        case 2: // far from the texture
            p[0] = uniform(-1, 1) * std::pow(10.0, pick(10));
            p[1] = uniform(-1, 1) / nd;
            p[2] = uniform(-1, 1) / nd;
            break;
        default: // minified
            p[0] = uniform(-3, 3);
            p[1] = uniform(-40, 40) / nd;
            p[2] = uniform(-40, 40) / nd;
            break;
        }
    };
    const uint32_t sizes[] = {1, 3, 16, 37, 256};
    const SpanBlend blends[]
        = {SpanBlend::replace, SpanBlend::alpha, SpanBlend::additive, SpanBlend::screen, SpanBlend::rev_subtract};
    constexpr int kW = 160, kRows = 6;
    std::vector<uint32_t> scratch;
    int mismatches = 0;
    for (int trial = 0; trial < 3000 && mismatches < 5; ++trial) {
        const TextureView t{texels.data(), 256, sizes[pick(5)], sizes[pick(5)]};
        // A quarter of the trials clamp both axes, as sprites do (the kernels have a loop of
        // their own for it).
        const bool clamped = pick(4) == 0;
        const SamplerSettings s{clamped ? tex_address::clamp : uint32_t(1 + pick(5)),
                                clamped ? tex_address::clamp : uint32_t(1 + pick(5)), 1, 1, 0x5A5A5A5Au};
        TexelRows job;
        job.texture = &t;
        job.sampler = &s;
        plane(t.width, job.up);
        plane(t.height, job.vp);
        job.mod = pick(2) ? 0xFFFFFFFFu : 0x80C0FF40u;
        job.add_rgb = pick(2) ? 0 : 0x00102030u;
        job.blend = blends[pick(5)];
        job.linear = pick(2) == 1;
        job.color_stride = kW;
        const int64_t row0 = pick(40);
        int64_t xl[kRows], xr[kRows];
        for (int r = 0; r < kRows; ++r) {
            xl[r] = pick(kW);
            xr[r] = std::min<int64_t>(kW - 1, xl[r] + pick(kW / (1 + pick(8))) - 2);
        }
        const int64_t x0 = pick(400) - 200;
        const int n = 1 + pick(100);
        std::vector<uint32_t> row[2], target[2];
        for (int simd = 0; simd < 2; ++simd) {
            set_simd_enabled(simd == 1);
            row[simd].assign(size_t(n), 0);
            sample_point_row(t, s, job.up, job.vp, double(row0), x0, n, row[simd].data());
            target[simd].assign(size_t(kW) * size_t(row0 + kRows), 0x80604020u);
            job.color = target[simd].data();
            draw_texel_rows(job, row0, xl, xr, kRows, &scratch);
        }
        set_simd_enabled(true);
        if (row[0] != row[1] || target[0] != target[1]) {
            ++mismatches;
            ADD_FAILURE() << "trial " << trial << (job.linear ? " linear" : " point") << " size " << t.width << "x"
                          << t.height << " address " << s.address_u << "," << s.address_v << " u " << job.up[0] << " "
                          << job.up[1] << " " << job.up[2] << " v " << job.vp[0] << " " << job.vp[1] << " "
                          << job.vp[2];
        }
    }
}

// Before a sprite's spans are worked out, its rows are cut to those that may show a texel of the
// rectangle its picture shows: every row the narrowing would leave a pixel in must stay, and of
// a turned picture few others (those above and below it are what the cut saves; a picture not
// turned keeps its rows, which the narrowing tells apart by their one texel row). Pictures
// turned and scaled about the middle of a 128-pixel square, shown rectangles inside the texture,
// against its edges (where clamping repeats them outward) and off the square's columns.
TEST(TexelRows, RowsCutBeforeTheSpansAreRowsTheNarrowingEmpties)
{
    const TexelRect rects[] = {{0, 0, 32, 32}, {5, 3, 20, 9}, {0, 0, 9, 6}, {31, 31, 32, 32}, {12, 12, 13, 13}};
    const double angles[] = {0.0, 0.3, -0.7, 1.3, 2.1, 3.0};
    const double scales[] = {0.45, 1.0, 2.6, 7.0}; // pixels per texel
    const double centres[][2] = {{16, 16}, {-20, 40}};
    const TextureView t{nullptr, 32, 32, 32};
    const SamplerSettings s{};
    constexpr int64_t kSize = 128;
    for (const TexelRect& shown : rects)
        for (double angle : angles)
            for (double scale : scales)
                for (const auto& centre : centres) {
                    // The texel coordinates of pixel (x, y): the centre, plus the offset from
                    // the square's middle turned and scaled.
                    const double c = std::cos(angle) / scale, sn = std::sin(angle) / scale;
                    TexelRows job;
                    job.texture = &t;
                    job.sampler = &s;
                    job.up[0] = (centre[0] - 64 * c - 64 * sn) / 32;
                    job.up[1] = c / 32;
                    job.up[2] = sn / 32;
                    job.vp[0] = (centre[1] + 64 * sn - 64 * c) / 32;
                    job.vp[1] = -sn / 32;
                    job.vp[2] = c / 32;
                    std::vector<int64_t> xl(kSize, 0), xr(kSize, kSize - 1);
                    narrow_texel_rows(job, shown, 0, xl.data(), xr.data(), int(kSize));
                    int64_t first = kSize, last = -1;
                    for (int64_t r = 0; r < kSize; ++r)
                        if (xl[size_t(r)] <= xr[size_t(r)]) {
                            first = std::min(first, r);
                            last = r;
                        }
                    int64_t row0 = 0, row1 = kSize - 1;
                    const bool any = shown_texel_rows(job, shown, 0, kSize - 1, &row0, &row1);
                    SCOPED_TRACE(::testing::Message() << "shown " << shown.left << "," << shown.top << " - "
                                                      << shown.right << "," << shown.bottom << " angle " << angle
                                                      << " scale " << scale << " centre " << centre[0]);
                    if (last < 0) {
                        if (any && angle != 0)
                            EXPECT_LE(row1 - row0, 8) << "rows " << row0 << " - " << row1;
                        continue;
                    }
                    ASSERT_TRUE(any);
                    EXPECT_LE(row0, first);
                    EXPECT_GE(row1, last);
                    if (angle != 0)
                        EXPECT_LE(first - row0 + row1 - last, 8) << "rows " << row0 << " - " << row1;
                }
}

// The same rule over random pictures: any texture size, any rectangle shown, turns close to
// none and to a quarter, magnified and minified, far from the target, over rows and columns
// anywhere: no row the narrowing leaves a pixel in may be cut.
TEST(TexelRows, RowsCutKeepEveryRowTheNarrowingKeepsForRandomPictures)
{
    std::mt19937 rng(52);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const uint32_t sizes[] = {1, 3, 16, 37, 256};
    const double turns[] = {0.0, 1e-6, 1.5707963, 3.1415926};
    const SamplerSettings s{};
    int failures = 0;
    for (int trial = 0; trial < 4000 && failures < 5; ++trial) {
        const TextureView t{nullptr, 256, sizes[pick(5)], sizes[pick(5)]};
        TexelRect shown;
        shown.left = uint32_t(pick(int(t.width)));
        shown.right = shown.left + 1 + uint32_t(pick(int(t.width - shown.left)));
        shown.top = uint32_t(pick(int(t.height)));
        shown.bottom = shown.top + 1 + uint32_t(pick(int(t.height - shown.top)));
        const double angle = pick(3) == 0 ? turns[pick(4)] + uniform(-1e-4, 1e-4) : uniform(0, 6.3);
        const double scale = std::pow(10.0, uniform(-1, 1.3)); // pixels per texel
        const double far = pick(4) == 0 ? 1e4 : 100;
        const double cu = uniform(-far, far), cv = uniform(-far, far);
        const double c = std::cos(angle) / scale, sn = std::sin(angle) / scale;
        const int64_t row0 = pick(600) - 50, col0 = pick(600) - 50;
        const int n = 1 + pick(200), w = 1 + pick(300);
        TexelRows job;
        job.texture = &t;
        job.sampler = &s;
        // Texel (cu, cv) at pixel (col0, row0), turned and scaled about it.
        job.up[0] = (cu - double(col0) * c - double(row0) * sn) / t.width;
        job.up[1] = c / t.width;
        job.up[2] = sn / t.width;
        job.vp[0] = (cv + double(col0) * sn - double(row0) * c) / t.height;
        job.vp[1] = -sn / t.height;
        job.vp[2] = c / t.height;
        std::vector<int64_t> xl(size_t(n), col0), xr(size_t(n), col0 + w - 1);
        narrow_texel_rows(job, shown, row0, xl.data(), xr.data(), n);
        int64_t first = row0 + n, last = row0 - 1;
        for (int r = 0; r < n; ++r)
            if (xl[size_t(r)] <= xr[size_t(r)]) {
                first = std::min(first, row0 + r);
                last = row0 + r;
            }
        if (last < first)
            continue;
        int64_t lo = row0, hi = row0 + n - 1;
        if (!shown_texel_rows(job, shown, col0, col0 + w - 1, &lo, &hi) || lo > first || hi < last) {
            ++failures;
            ADD_FAILURE() << "trial " << trial << ": rows " << first << " - " << last << " shown, cut to " << lo
                          << " - " << hi;
        }
    }
}

// Gouraud rows: the vector kernel evaluates the colour planes four pixels at a time and must
// round every channel as the scalar expression does: planes whose values land exactly on a
// rounding edge (a half) at pixel centres, values below 0 and above 255, huge and non-finite
// planes, and row lengths that leave a remainder of every size.
// The fast paths skip texels of alpha 0 under the blends that weight the source by its alpha:
// on every kernel such a texel must leave the target's word exactly as it was, whatever the
// texel's colour, the modulation and the added colour.
TEST(SpanBlends, ClearTexelsLeaveTheTargetAsItIs)
{
    std::mt19937 rnd(7);
    auto word = [&] { return uint32_t(rnd()); };
    std::vector<uint32_t> dst(4099), src(dst.size());
    for (size_t i = 0; i < dst.size(); ++i) {
        dst[i] = i < 256 ? uint32_t(i) * 0x01010101u : word();
        src[i] = word() & 0x00FFFFFFu;
    }
    for (SpanBlend blend : {SpanBlend::alpha, SpanBlend::additive, SpanBlend::rev_subtract})
        for (bool simd : {true, false})
            for (uint32_t mod : {0xFFFFFFFFu, 0x80FF4020u, 0x01FFFFFFu, word()}) {
                set_simd_enabled(simd);
                std::vector<uint32_t> out = dst;
                span_modulate_blend(out.data(), src.data(), int(out.size()), mod, 0x00FF7F01u, blend);
                EXPECT_EQ(out, dst) << int(blend) << " " << simd << " " << std::hex << mod;
            }
    set_simd_enabled(true);
}

TEST(GouraudRows, VectorKernelRoundsAsTheScalarPath)
{
    std::mt19937 rng(48);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const double specials[] = {NAN, INFINITY, -INFINITY, 1.0e300, -1.0e300, 254.9999, 255.0, 0.5, -0.0};
    auto plane = [&](double* base, double* gx, double* gy) {
        switch (pick(4)) {
        case 0: // halves at pixel centres
            *base = pick(512) * 0.5 - 1.0;
            *gx = (pick(9) - 4) * 0.5;
            *gy = (pick(5) - 2) * 0.25;
            break;
        case 1: // a gradient across the row
            *base = uniform(-40, 300);
            *gx = uniform(-9, 9);
            *gy = uniform(-2, 2);
            break;
        case 2: // special values
            *base = specials[pick(9)];
            *gx = pick(2) ? 0.0 : specials[pick(9)];
            *gy = pick(2) ? 0.0 : uniform(-1, 1);
            break;
        default: // constant
            *base = uniform(0, 255);
            *gx = *gy = 0.0;
            break;
        }
    };
    const SpanBlend blends[] = {SpanBlend::replace,      SpanBlend::alpha,    SpanBlend::additive, SpanBlend::screen,
                                SpanBlend::rev_subtract, SpanBlend::multiply, SpanBlend::max};
    int mismatches = 0;
    for (int trial = 0; trial < 2000 && mismatches < 5; ++trial) {
        GouraudPlanes p;
        for (int k = 0; k < 8; ++k)
            plane(&p.base[k], &p.gx[k], &p.gy[k]);
        p.or_mask = pick(3) == 0 ? 0xFF000000u : pick(2) ? 0 : 0x00FFFFFFu;
        p.specular = pick(2) == 1;
        const SpanBlend blend = blends[pick(7)];
        const int64_t y = pick(100) - 20, x0 = pick(200) - 100;
        const int n = 1 + pick(70);
        std::vector<uint32_t> row[2];
        for (int simd = 0; simd < 2; ++simd) {
            set_simd_enabled(simd == 1);
            row[simd].assign(size_t(n) + 1, 0);
            for (int i = 0; i < n; ++i)
                row[simd][size_t(i)] = uint32_t(i) * 0x9E3779B9u;
            row[simd][size_t(n)] = 0x12345678u;
            draw_gouraud_span(row[simd].data(), p, y, x0, n, blend);
        }
        set_simd_enabled(true);
        EXPECT_EQ(row[0][size_t(n)], 0x12345678u); // nothing past the span
        if (row[0] != row[1]) {
            ++mismatches;
            ADD_FAILURE() << "trial " << trial << " y " << y << " x0 " << x0 << " n " << n << " blend " << int(blend)
                          << " specular " << p.specular;
        }
    }
}

// The pixels of a line along its minor axis: the vector kernel divides, scales and rounds four
// pixels at a time and must give the scalar arithmetic's pixel everywhere, for lines whose minor
// coordinate crosses a pixel's edge exactly at some centres, leaves the +-1e9 range, or is not
// finite, over batches that leave a remainder of every size.
TEST(LineMinorCoords, VectorKernelMatchesTheScalarArithmetic)
{
    std::mt19937 rng(42);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    int mismatches = 0;
    for (int trial = 0; trial < 2000 && mismatches < 5; ++trial) {
        double c0, d, major0, len;
        switch (pick(3)) {
        case 0: // edges on centres: whole and half pixels, slopes of small fractions
            c0 = pick(200) * 0.5 - 50;
            major0 = pick(100) * 0.5 - 10;
            len = double(1 + pick(64)) * (pick(2) ? 1 : -1);
            d = double(pick(129) - 64) * 0.5;
            break;
        case 1: // at random
            c0 = uniform(-100, 100);
            major0 = uniform(-100, 100);
            len = uniform(0.01, 300) * (pick(2) ? 1 : -1);
            d = uniform(-300, 300);
            break;
        default: // beyond the limits
            c0 = pick(2) ? uniform(-2e9, 2e9) : (pick(2) ? INFINITY : NAN);
            major0 = uniform(-10, 10);
            len = pick(2) ? 1.0e-300 : uniform(0.5, 3);
            d = pick(2) ? 1.0e300 : uniform(-3e9, 3e9);
            break;
        }
        const int64_t m0 = pick(400) - 200;
        const int count = 1 + pick(40);
        std::vector<int32_t> out[2];
        for (int simd = 0; simd < 2; ++simd) {
            set_simd_enabled(simd == 1);
            out[simd].assign(size_t(count) + 1, 7);
            line_minor_coords(c0, d, major0, len, m0, count, out[simd].data());
        }
        set_simd_enabled(true);
        EXPECT_EQ(out[1][size_t(count)], 7); // nothing past the batch
        if (out[0] != out[1]) {
            ++mismatches;
            ADD_FAILURE() << "trial " << trial << " c0 " << c0 << " d " << d << " major0 " << major0 << " len " << len
                          << " m0 " << m0 << " count " << count;
        }
    }
}

// A run of texel indices along a row or down a column of a random affine mapping: magnified,
// minified, flipped, far off, flat, not a number or beyond the float range, with texel edges on
// pixel centres in a quarter of them.
struct RandomIndexRun {
    double plane[3];
    uint32_t n;
    bool down;
    int64_t x0, y0;
    int count;
};

RandomIndexRun random_index_run(std::mt19937& rng)
{
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    RandomIndexRun run{};
    run.n = uint32_t(1 + pick(pick(2) ? 16 : 300));
    const double nd = double(run.n);
    double* p = run.plane;
    switch (pick(4)) {
    case 0: { // texel edges on pixel centres, magnified or flipped
        const double d = double(1 << pick(4)) * (pick(2) ? 1 : -1);
        p[0] = (pick(128) - 32) / (2 * nd * d);
        p[1] = (pick(9) - 4) / (nd * d);
        p[2] = (pick(9) - 4) / (nd * d);
        break;
    }
    case 1: // scaled either way
        p[0] = uniform(-2, 2);
        p[1] = uniform(-4, 4) / nd;
        p[2] = uniform(-4, 4) / nd;
        break;
    case 2: // far from the texture, or flat
        p[0] = uniform(-1, 1) * std::pow(10.0, pick(12));
        p[1] = pick(3) ? uniform(-1, 1) * std::pow(10.0, pick(8) - 6) : 0.0;
        p[2] = uniform(-1, 1) / nd;
        break;
    default: // not a number, or beyond the float range
        p[0] = pick(2) ? NAN : 1e39;
        p[1] = uniform(-1, 1);
        p[2] = uniform(-1, 1);
    }
    run.down = pick(2) == 1;
    run.x0 = pick(600) - 100;
    run.y0 = pick(600) - 100;
    run.count = 1 + pick(200);
    return run;
}

// The indices of a run, clamped and (on an axis of a power of two) wrapped, are those each
// pixel takes alone, with the vector units at every width and without them; other address modes
// are left to the pixel-by-pixel path.
TEST(PointTexelIndexRun, GivesEachPixelTheIndexItTakesAlone)
{
    std::mt19937 rng(11);
    int mismatches = 0;
    for (int trial = 0; trial < 3000 && mismatches < 5; ++trial) {
        const RandomIndexRun run = random_index_run(rng);
        const bool power_of_two = (run.n & (run.n - 1)) == 0;
        for (const uint32_t mode : {tex_address::clamp, tex_address::wrap}) {
            std::vector<uint32_t> expected(size_t(run.count));
            bool whole = true;
            for (int i = 0; i < run.count; ++i) {
                const double x = double(run.down ? run.x0 : run.x0 + i), y = double(run.down ? run.y0 + i : run.y0);
                const int64_t c
                    = point_texel_index(float(run.plane[0] + run.plane[1] * x + run.plane[2] * y), run.n, mode);
                whole = whole && c >= 0;
                expected[size_t(i)] = uint32_t(c);
            }
            for (const int lanes : {16, 8, 1}) {
                set_simd_enabled(lanes > 1);
                set_wide_vectors_enabled(lanes > 8);
                std::vector<uint32_t> got(size_t(run.count), 0xDEADu);
                const bool made
                    = point_texel_index_run(run.plane, run.x0, run.y0, run.down, run.count, run.n, mode, got.data());
                // Wrapping an axis of another size takes the pixel-by-pixel path, which may
                // still make the run.
                if (made != whole || (made && got != expected)) {
                    ++mismatches;
                    ADD_FAILURE() << "trial " << trial << " mode " << mode << " lanes " << lanes << " n " << run.n
                                  << (power_of_two ? " (a power of two)" : "") << " count " << run.count << " made "
                                  << made;
                }
            }
            set_simd_enabled(true);
            set_wide_vectors_enabled(true);
        }
    }
}

// A clamped axis narrowed to a range of texels: the pixels it gives, and their indices, are
// those of the whole run whose indices lie in the range, for magnified, minified, flipped and
// far-off mappings, edges on pixel centres, ranges at either end of the texture and empty ones.
TEST(ClampedTexelIndexRun, GivesThePixelsOfTheWholeRunInTheRange)
{
    std::mt19937 rng(5);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int mismatches = 0;
    for (int trial = 0; trial < 4000 && mismatches < 5; ++trial) {
        const RandomIndexRun run = random_index_run(rng);
        const double* p = run.plane;
        const uint32_t n = run.n;
        const bool down = run.down;
        const int64_t x0 = run.x0, y0 = run.y0;
        const int count = run.count;
        uint32_t lo = uint32_t(pick(int(n) + 1)), hi = uint32_t(pick(int(n) + 2));
        if (pick(4) == 0)
            lo = 0;
        if (pick(4) == 0)
            hi = n;
        std::vector<uint32_t> whole(static_cast<size_t>(count)), narrow(static_cast<size_t>(count), 0xDEADu);
        ASSERT_TRUE(point_texel_index_run(p, x0, y0, down, count, n, tex_address::clamp, whole.data()));
        std::vector<int> expected;
        for (int i = 0; i < count; ++i)
            if (whole[size_t(i)] >= lo && whole[size_t(i)] < hi)
                expected.push_back(i);
        int first = -1, end = -1;
        clamped_texel_index_run(p, x0, y0, down, count, n, lo, hi, narrow.data(), &first, &end);
        std::vector<int> got;
        bool same = first >= 0 && end <= count;
        for (int i = first; same && i < end; ++i) {
            got.push_back(i);
            same = narrow[size_t(i)] == whole[size_t(i)];
        }
        if (!same || got != expected) {
            ++mismatches;
            ADD_FAILURE() << "trial " << trial << " n " << n << " plane " << p[0] << " " << p[1] << " " << p[2]
                          << " down " << down << " count " << count << " range [" << lo << ", " << hi << ") gave ["
                          << first << ", " << end << "), expected " << expected.size() << " pixels";
        }
    }
}

} // namespace
} // namespace plat::test
