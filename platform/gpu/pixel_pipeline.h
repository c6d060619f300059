// The per-pixel half of the fixed-function pipeline: texture sampling, the texture-stage combiner,
// the specular add, alpha test, stencil and depth tests, blending and the colour-write mask.
//
// All colour arithmetic is done on 8-bit channels. A product of two channels is rounded to the
// nearest value, mul8(a, b) = round(a * b / 255) (never a tie, since 255 is odd); sums are
// saturated to 0..255. Interpolated colours are rounded to the nearest channel value before they
// enter the combiner.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace plat {

inline uint32_t mul8(uint32_t a, uint32_t b)
{
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Room for at least n elements in a scratch buffer, which never shrinks: a smaller use after a
// larger one neither frees nor clears anything.
template <class T>
T* scratch(std::vector<T>& buffer, size_t n)
{
    if (buffer.size() < n)
        buffer.resize(n);
    return buffer.data();
}

struct TextureView {
    const uint32_t* texels = nullptr; // A8R8G8B8 words; null when no texture is bound
    uint32_t stride = 0;              // in words
    uint32_t width = 0, height = 0;
    // Where each row's texels that are not fully transparent lie (height entries), or null; with
    // them, the rectangle holding all those texels.
    const TexelRowSpan* row_spans = nullptr;
    TexelRect shown{};
};

struct SamplerSettings {
    uint32_t address_u = 3, address_v = 3;   // clamp
    uint32_t mag_filter = 1, min_filter = 1; // point
    uint32_t border_color = 0;
};

struct StageSettings {
    uint32_t color_op = 4, color_arg1 = 2, color_arg2 = 1;
    uint32_t alpha_op = 2, alpha_arg1 = 2, alpha_arg2 = 1;
    uint32_t texture_factor = 0xFFFFFFFFu;
};

// Everything the pixel stage needs for one draw call, decoded from the device states.
struct PixelState {
    uint32_t* color = nullptr; // render target, A8R8G8B8 or X8R8G8B8 words
    uint32_t color_stride = 0; // in words
    bool target_has_alpha = true;
    uint32_t* depth = nullptr; // depth-stencil words (depth << 8 | stencil), or null
    uint32_t depth_stride = 0;

    bool z_enable = false, z_write = true;
    uint32_t z_func = 4;
    bool stencil_enable = false;
    uint32_t stencil_func = 8, stencil_ref = 0, stencil_mask = 0xFF, stencil_write_mask = 0xFF;
    uint32_t stencil_fail = 1, stencil_z_fail = 1, stencil_pass = 1;
    bool alpha_test = false;
    uint32_t alpha_func = 8, alpha_ref = 0;
    bool blend_enable = false;
    uint32_t blend_op = 1, src_blend = 2, dest_blend = 1;
    uint32_t write_mask = 0xF;
    bool specular_enable = false;

    StageSettings stage;
    TextureView texture;
    SamplerSettings sampler;
    bool stage_reads_texture = false; // the combiner uses the texture argument
};

// Texel fetch at texture coordinates (u, v) with the sampler's address mode and the minification
// or magnification filter. Point: texel floor(u * W). Linear: the four texels around
// (u * W - 0.5, v * H - 0.5) weighted by the fractions quantised to 1/256, rounded once at the end.
// Without a texture the result is opaque white.
uint32_t sample_texture(const TextureView& t, const SamplerSettings& s, float u, float v, bool minify);

// Integer texel coordinate i on an axis of n texels after the address mode (1 wrap, 2 mirror,
// 3 clamp, 4 border, 5 mirror once); -1 means "outside, use the border colour".
inline int64_t address_texel(int64_t i, int64_t n, uint32_t mode)
{
    switch (mode) {
    case 1: return ((i % n) + n) % n;
    case 2: {
        int64_t m = ((i % (2 * n)) + 2 * n) % (2 * n);
        return m < n ? m : 2 * n - 1 - m;
    }
    case 4: return (i < 0 || i >= n) ? -1 : i;
    case 5: return std::min(i < 0 ? -i - 1 : i, n - 1);
    default: return std::clamp<int64_t>(i, 0, n - 1);
    }
}

// u x n as a double, with non-finite values taken as 0 and huge ones limited.
inline double texel_coord(float u, uint32_t n)
{
    double v = double(u) * n;
    if (!std::isfinite(v))
        return 0.0;
    return std::clamp(v, -1.0e9, 1.0e9);
}

// floor() for the limited range texel_coord returns, without a library call.
inline int64_t floor_to_int(double v)
{
    int64_t i = int64_t(v);
    return double(i) > v ? i - 1 : i;
}

// The texel index a point sample of coordinate u takes on an axis of n texels with the address
// mode, or -1 for a border texel.
inline int64_t point_texel_index(float u, uint32_t n, uint32_t mode)
{
    return address_texel(floor_to_int(texel_coord(u, n)), n, mode);
}

// Point sample (the texture must be bound).
inline uint32_t sample_point(const TextureView& t, const SamplerSettings& s, float u, float v)
{
    int64_t x = point_texel_index(u, t.width, s.address_u);
    int64_t y = point_texel_index(v, t.height, s.address_v);
    if (x < 0 || y < 0)
        return s.border_color;
    return t.texels[size_t(y) * t.stride + size_t(x)];
}

// The point-sample texel indices of count pixels of an affine mapping, starting at pixel (x0, y0)
// and going along its row (or down its column): pixel (x, y) takes
// point_texel_index(float(plane[0] + plane[1] x + plane[2] y), n, mode). False when one of them
// is a border texel (out is then incomplete).
bool point_texel_index_run(const double* plane, int64_t x0, int64_t y0, bool down, int count, uint32_t n,
                           uint32_t mode, uint32_t* out);

// point_texel_index_run for a clamped axis, narrowed to the pixels [*first, *end) of the run whose
// indices lie in [lo, hi): only their indices are worked out (into out[*first .. *end)). The
// indices of a clamped axis never fall, or never rise, along a run, so those pixels are one range.
void clamped_texel_index_run(const double* plane, int64_t x0, int64_t y0, bool down, int count, uint32_t n,
                             uint32_t lo, uint32_t hi, uint32_t* out, int* first, int* end);

// Point samples (the texture must be bound) of the pixels x0 .. x0 + n - 1 of row y of an affine
// mapping: pixel x takes u = float(up[0] + up[1] x + up[2] y) and v likewise from vp.
void sample_point_row(const TextureView& t, const SamplerSettings& s, const double* up, const double* vp, double y,
                      int64_t x0, int n, uint32_t* out);

// The texture-stage combiner (stage 0) and the specular add.
uint32_t combine_stage(const PixelState& ps, uint32_t texel, uint32_t diffuse, uint32_t specular);

inline bool compare_value(uint32_t func, uint32_t value, uint32_t reference)
{
    switch (func) {
    case 1: return false;              // never
    case 2: return value < reference;  // less
    case 3: return value == reference; // equal
    case 4: return value <= reference; // less or equal
    case 5: return value > reference;  // greater
    case 6: return value != reference; // not equal
    case 7: return value >= reference; // greater or equal
    default: return true;              // always
    }
}

// Blends a source colour over a destination colour with the blend state (no write mask).
uint32_t blend_colors(const PixelState& ps, uint32_t src, uint32_t dst);

// Alpha test, stencil and depth tests, blend and write mask for one pixel of the target.
// z is the depth in [0, 1] (clamped here).
void write_fragment(const PixelState& ps, int x, int y, uint32_t src, float z);

// The colour half of write_fragment: blend and write mask into the target word at cp.
void write_color(const PixelState& ps, uint32_t* cp, uint32_t src);

// A stencil value s (0..255) after the stencil operation op with the reference ref.
inline uint32_t stencil_apply(uint32_t op, uint32_t s, uint32_t ref)
{
    switch (op) {
    case stencil_op::zero: return 0;
    case stencil_op::replace: return ref & 0xFF;
    case stencil_op::incr_sat: return std::min(255u, s + 1);
    case stencil_op::decr_sat: return s ? s - 1 : 0;
    case stencil_op::invert: return ~s & 0xFF;
    case stencil_op::incr: return (s + 1) & 0xFF;
    case stencil_op::decr: return (s - 1) & 0xFF;
    default: return s;
    }
}

// Depth value as stored in the 24 depth bits.
inline uint32_t depth_to_24(float z)
{
    if (!(z > 0.0f))
        return 0;
    if (z >= 1.0f)
        return 0xFFFFFF;
    return uint32_t(z * 16777215.0f + 0.5f);
}

// An interpolated colour channel rounded to the nearest value 0..255 (NaN as 0).
inline uint32_t to_byte(float f)
{
    if (!(f > 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    return uint32_t(f + 0.5f);
}
inline uint32_t color_word(const float* c)
{
    return to_byte(c[0]) | to_byte(c[1]) << 8 | to_byte(c[2]) << 16 | to_byte(c[3]) << 24;
}

// Fast span kernels. They assume: no depth or stencil test, a target row pointer.
// Textured span: src[i] is the texel for pixel i; the combiner is "texel x constant" per channel
// (mod, 255 for identity), then the specular rgb is added, then the blend kind applies:
// replace; alpha (source alpha, inverse source alpha); additive (source alpha, one); screen
// (inverse destination colour, one); rev_subtract (destination minus source x source alpha);
// multiply (zero, source colour); max (the larger of source and destination).
// Every channel, alpha included, blends with the destination's own bytes.
enum class SpanBlend { replace, alpha, additive, screen, rev_subtract, multiply, max };
// Whether the blend gives the destination back for a source of alpha 0: the source's share is
// weighted by its alpha, the destination's by one or one minus it.
constexpr bool blend_weighted_by_alpha(SpanBlend b)
{
    return b == SpanBlend::alpha || b == SpanBlend::additive || b == SpanBlend::rev_subtract;
}
void span_modulate_blend(uint32_t* dst, const uint32_t* src, int count, uint32_t mod, uint32_t add_rgb,
                         SpanBlend blend);
// The kernel span_modulate_blend runs for the blend kind, for a caller that blends many spans
// with one kind (it stays right until set_simd_enabled is called).
using ModulateBlendKernel = void (*)(uint32_t* dst, const uint32_t* src, int count, uint32_t mod, uint32_t add_rgb);
ModulateBlendKernel modulate_blend_kernel(SpanBlend blend);
// span_modulate_blend over the rows of a rectangle: row r of rows blends the count texels from
// src + src_rows[r] * src_stride over dst + r * dst_stride. With spans (indexed by src_rows[r],
// their columns counted from src's, which is column first_column of the texture), a row blends
// only the texels of its span (for a blend that keeps the target under alpha 0).
void rect_modulate_blend(uint32_t* dst, size_t dst_stride, const uint32_t* src, size_t src_stride,
                         const uint32_t* src_rows, int rows, int count, uint32_t mod, uint32_t add_rgb, SpanBlend blend,
                         const TexelRowSpan* spans = nullptr, uint32_t first_column = 0);
// Same with one constant source colour (already combined).
void span_fill_blend(uint32_t* dst, uint32_t src, int count, SpanBlend blend);

// The plan for gathering texels cols[0 .. n - 1] of a row of stride texels by vectors, in blocks
// of eight columns (the last one cut at n): base[b] is the lowest column of block b when all its
// columns lie within eight texels from it (a magnified row, either way round) and the eight
// texels from it lie within the row, else kFarColumns; offsets[i] is column i's distance from
// its block's base (0 past n). The buffers only grow. monotone: the columns never turn back (a
// block's ends are its lowest and highest).
constexpr uint32_t kFarColumns = ~0u;
void plan_columns(const uint32_t* cols, int n, uint32_t stride, bool monotone, std::vector<uint32_t>* offsets,
                  std::vector<uint32_t>* base);

// Pixel rows y .. y + rows - 1 of a rectangle, which all show texel row texel_row, drawn over
// their pixels first .. end - 1.
struct TexelRowGroup {
    uint32_t texel_row;
    int y, rows, first, end;
};
// The rows of a sprite rectangle drawn at another size than its texels' (no tests): pixel i of
// a group's rows takes texel cols[i] of the group's texel row, then span_modulate_blend's
// combiner and blend. A texel row is gathered and multiplied once for all the rows of its group.
struct ScaledQuadRows {
    uint32_t* color = nullptr; // pixel 0 of row 0 of the rectangle
    size_t color_stride = 0;
    const uint32_t* texels = nullptr;
    size_t texel_stride = 0;
    const uint32_t* cols = nullptr;
    int n = 0;
    // plan_columns's plan of cols, made when scaled_rows_take_plan() says so.
    bool planned = false;
    const uint32_t* offsets = nullptr;
    const uint32_t* base = nullptr;
    uint32_t* scratch = nullptr; // room for n texels, for rows gathered one by one
    const TexelRowGroup* groups = nullptr;
    int group_count = 0;
    uint32_t mod = 0xFFFFFFFFu, add_rgb = 0;
    SpanBlend blend = SpanBlend::replace;
};
void draw_scaled_quad_rows(const ScaledQuadRows& job);
// Whether draw_scaled_quad_rows takes plan_columns's plan (the processor has the vectors it is
// for).
bool scaled_rows_take_plan();

// Pixels x .. x + n - 1 of row y.
struct FillRun {
    int32_t y, x, n;
};
// One constant source colour blended, as span_fill_blend does, over runs of the target whose
// row 0 is color (no tests).
void fill_runs_blend(uint32_t* color, uint32_t color_stride, uint32_t src, SpanBlend blend, const FillRun* runs,
                     int count);

// The pixel on the minor axis of a line at major coordinates m0 .. m0 + count - 1:
// out[i] = floor(limited(c0 + d ((m0 + i - major0) / len)) + 1/2) in double arithmetic, where
// limited() takes non-finite values as 0 and clamps the others to +-1e9.
void line_minor_coords(double c0, double d, double major0, double len, int64_t m0, int count, int32_t* out);

// The source colours of an untextured Gouraud-shaded draw whose combiner passes the diffuse
// colour through (or white where it takes the missing texture alone). Channel k of pixel (x, y)
// is to_byte(float(base[k] + gx[k] x + gy[k] y)), diffuse b, g, r, a in k = 0..3 and specular in
// 4..7; the channels set in or_mask are then 255, and with specular the specular rgb is added,
// saturated.
struct GouraudPlanes {
    double base[8] = {}, gx[8] = {}, gy[8] = {};
    uint32_t or_mask = 0;
    bool specular = false;
};
// The source colours of pixels x0 .. x0 + n - 1 of row y.
void gouraud_row(const GouraudPlanes& p, int64_t y, int64_t x0, int n, uint32_t* out);
// Those colours for pixels x0 .. x0 + n - 1 of row y, blended over dst[0 .. n - 1] as
// span_modulate_blend does (no tests).
void draw_gouraud_span(uint32_t* dst, const GouraudPlanes& p, int64_t y, int64_t x0, int n, SpanBlend blend);

// The rows of one triangle of one constant colour with point-sampled or linearly filtered texels
// and no tests: row row0 + i covers pixels xl[i] .. xr[i] (none when xl[i] > xr[i]); each pixel
// takes the texel sample_point_row gives it (or the linear sample of the same coordinates), then
// span_modulate_blend's combiner and blend.
struct TexelRows {
    const TextureView* texture = nullptr;
    const SamplerSettings* sampler = nullptr;
    double up[3] = {}, vp[3] = {}; // u and v planes: base, x gradient, y gradient
    uint32_t mod = 0xFFFFFFFFu, add_rgb = 0;
    SpanBlend blend = SpanBlend::replace;
    bool linear = false;
    uint32_t* color = nullptr; // row 0 of the target
    uint32_t color_stride = 0;
};
void draw_texel_rows(const TexelRows& job, int64_t row0, const int64_t* xl, const int64_t* xr, int count,
                     std::vector<uint32_t>* row_buf);
// For point-sampled rows with both axes clamped: narrows each row xl[i] .. xr[i] to the pixels
// that may take a texel of the rectangle shown (a row of none gets xl > xr). Every pixel left out
// takes a texel outside it.
void narrow_texel_rows(const TexelRows& job, const TexelRect& shown, int64_t row0, int64_t* xl, int64_t* xr, int count);
// The rows *row0 .. *row1 of pixels in columns col0 .. col1 narrowed (for the same rows as
// narrow_texel_rows) to those it may leave a pixel in: every row left out, it would leave empty.
// False when it would leave every row empty.
bool shown_texel_rows(const TexelRows& job, const TexelRect& shown, int64_t col0, int64_t col1, int64_t* row0,
                      int64_t* row1);

// The rows of one depth-tested triangle of one constant colour with point-sampled texels (or
// none: white), with no stencil or alpha test and the full write mask: row row0 + i covers pixels
// xl[i] .. xr[i] (none when xl[i] > xr[i]). Pixel (x, y) takes the depth
// depth_to_24(float(zp[0] + zp[1] x + zp[2] y)); where it passes the test z_func against the
// stored depth, the depth is written (with z_write; the stencil bits are kept) and the colour of
// its texel goes through span_modulate_blend's combiner and blend. The texel is sample_point's at
// u = float(up[0] + up[1] x + up[2] y) (times 1 / (qp[0] + qp[1] x + qp[2] y) with persp, before
// the narrowing), and v likewise.
struct DepthTexelRows {
    const TextureView* texture = nullptr; // null: untextured
    const SamplerSettings* sampler = nullptr;
    double zp[3] = {}, qp[3] = {}, up[3] = {}, vp[3] = {};
    bool persp = false;
    uint32_t z_func = cmp::less_equal;
    bool z_write = true;
    uint32_t mod = 0xFFFFFFFFu, add_rgb = 0;
    SpanBlend blend = SpanBlend::replace;
    uint32_t* color = nullptr; // row 0 of the target
    uint32_t color_stride = 0;
    uint32_t* depth = nullptr; // row 0 of the depth-stencil words
    uint32_t depth_stride = 0;
};
void draw_depth_texel_rows(const DepthTexelRows& job, int64_t row0, const int64_t* xl, const int64_t* xr, int count);

// The rows of one triangle of one constant colour (already combined) blended, as
// span_fill_blend does, over the pixels whose depth-stencil word passes the stencil test with
// the device's func, ref and mask: row row0 + i covers pixels xl[i] .. xr[i] (none when
// xl[i] > xr[i]). The other pixels, depth and stencil are left as they are. False, having done
// nothing, when the vector kernels are off or the processor lacks the lanes this needs.
struct StencilFillRows {
    uint32_t src = 0;
    SpanBlend blend = SpanBlend::replace;
    uint32_t func = 8, ref = 0, mask = 0xFF;
    uint32_t* color = nullptr; // row 0 of the target
    uint32_t color_stride = 0;
    const uint32_t* depth = nullptr; // row 0 of the depth-stencil words
    uint32_t depth_stride = 0;
};
bool draw_stencil_fill_rows(const StencilFillRows& job, int64_t row0, const int64_t* xl, const int64_t* xr, int count);

// Disables the vector kernels (tests compare both).
void set_simd_enabled(bool on);
bool simd_enabled();
// Keeps the vector kernels to eight lanes where the processor has sixteen (tests compare both).
void set_wide_vectors_enabled(bool on);

} // namespace plat
