#include "platform/gpu/pixel_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/gpu/gpu_types.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace plat {
namespace {

std::atomic<bool> g_simd{true};
std::atomic<bool> g_wide{true};

// The pixels [*first, *end) of a row of count pixels showing texels first_column onwards that
// show the texels of span.
inline void span_in_row(TexelRowSpan span, uint32_t first_column, int count, int* first, int* end)
{
    const int64_t b = int64_t(span.begin) - first_column, e = int64_t(span.end) - first_column;
    *first = int(std::clamp<int64_t>(b, 0, count));
    *end = int(std::clamp<int64_t>(e, *first, count));
}

inline uint32_t ch(uint32_t c, int i)
{
    return (c >> (8 * i)) & 0xFF;
}
inline uint32_t pack(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
{
    return b | g << 8 | r << 16 | a << 24;
}
inline uint32_t sat(int v)
{
    return uint32_t(std::clamp(v, 0, 255));
}

inline uint32_t fetch(const TextureView& t, const SamplerSettings& s, int64_t x, int64_t y)
{
    int64_t ax = address_texel(x, t.width, s.address_u), ay = address_texel(y, t.height, s.address_v);
    if (ax < 0 || ay < 0)
        return s.border_color;
    return t.texels[size_t(ay) * t.stride + size_t(ax)];
}

inline uint32_t arg_value(uint32_t arg, uint32_t texel, uint32_t diffuse, uint32_t current, uint32_t specular,
                          uint32_t tfactor)
{
    uint32_t v;
    switch (arg & ta::select_mask) {
    case ta::diffuse: v = diffuse; break;
    case ta::current: v = current; break;
    case ta::texture: v = texel; break;
    case ta::tfactor: v = tfactor; break;
    case ta::specular: v = specular; break;
    default: v = current; break;
    }
    if (arg & ta::complement)
        v = ~v;
    if (arg & ta::alpha_replicate)
        v = (v >> 24) * 0x01010101u;
    return v;
}

inline uint32_t apply_op(uint32_t op, uint32_t a1, uint32_t a2, uint32_t diffuse_a, uint32_t texture_a,
                         uint32_t factor_a, uint32_t current_a)
{
    switch (op) {
    case top::select_arg1: return a1;
    case top::select_arg2: return a2;
    case top::modulate: return mul8(a1, a2);
    case top::modulate_2x: return std::min(255u, mul8(a1, a2) * 2);
    case top::modulate_4x: return std::min(255u, mul8(a1, a2) * 4);
    case top::add: return std::min(255u, a1 + a2);
    case top::add_signed: return sat(int(a1) + int(a2) - 128);
    case top::add_signed_2x: return sat(2 * (int(a1) + int(a2) - 128));
    case top::subtract: return a1 > a2 ? a1 - a2 : 0;
    case top::add_smooth: return std::min(255u, a1 + a2 - mul8(a1, a2));
    case top::blend_diffuse_alpha: return mul8(a1, diffuse_a) + mul8(a2, 255 - diffuse_a);
    case top::blend_texture_alpha: return mul8(a1, texture_a) + mul8(a2, 255 - texture_a);
    case top::blend_factor_alpha: return mul8(a1, factor_a) + mul8(a2, 255 - factor_a);
    case top::blend_current_alpha: return mul8(a1, current_a) + mul8(a2, 255 - current_a);
    default: return a1;
    }
}

inline uint32_t blend_factor(uint32_t f, bool alpha_channel, uint32_t s, uint32_t d, uint32_t sa, uint32_t da)
{
    switch (f) {
    case blend::zero: return 0;
    case blend::one: return 255;
    case blend::src_color: return s;
    case blend::inv_src_color: return 255 - s;
    case blend::src_alpha: return sa;
    case blend::inv_src_alpha: return 255 - sa;
    case blend::dest_alpha: return da;
    case blend::inv_dest_alpha: return 255 - da;
    case blend::dest_color: return d;
    case blend::inv_dest_color: return 255 - d;
    case blend::src_alpha_sat: return alpha_channel ? 255 : std::min(sa, 255 - da);
    case blend::both_src_alpha: return sa;
    case blend::both_inv_src_alpha: return 255 - sa;
    default: return 0;
    }
}

// The point sample at pixel (x, y) of an affine mapping: u = float(up[0] + up[1] x + up[2] y),
// v likewise from vp.
inline uint32_t sample_plane_point(const TextureView& t, const SamplerSettings& s, const double* up, const double* vp,
                                   double x, double y)
{
    return sample_point(t, s, float(up[0] + up[1] * x + up[2] * y), float(vp[0] + vp[1] * x + vp[2] * y));
}

// The linear sample at (u, v) (the texture must be bound).
uint32_t sample_linear(const TextureView& t, const SamplerSettings& s, float u, float v)
{
    double fu = texel_coord(u, t.width) - 0.5, fv = texel_coord(v, t.height) - 0.5;
    int64_t x0 = floor_to_int(fu), y0 = floor_to_int(fv);
    uint32_t wu = std::min(255u, uint32_t((fu - double(x0)) * 256.0));
    uint32_t wv = std::min(255u, uint32_t((fv - double(y0)) * 256.0));
    uint32_t c00 = fetch(t, s, x0, y0), c10 = fetch(t, s, x0 + 1, y0);
    uint32_t c01 = fetch(t, s, x0, y0 + 1), c11 = fetch(t, s, x0 + 1, y0 + 1);
    uint32_t w00 = (256 - wu) * (256 - wv), w10 = wu * (256 - wv), w01 = (256 - wu) * wv, w11 = wu * wv;
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t c = (ch(c00, i) * w00 + ch(c10, i) * w10 + ch(c01, i) * w01 + ch(c11, i) * w11 + 32768) >> 16;
        out |= c << (8 * i);
    }
    return out;
}

// The linear sample at pixel (x, y) of an affine mapping, as sample_plane_point's.
inline uint32_t sample_plane_linear(const TextureView& t, const SamplerSettings& s, const double* up, const double* vp,
                                    double x, double y)
{
    return sample_linear(t, s, float(up[0] + up[1] * x + up[2] * y), float(vp[0] + vp[1] * x + vp[2] * y));
}

// Calls f with the blend kind as a compile-time constant (std::integral_constant), so that one
// switch picks the kernel instance of every kind.
template <class F>
void with_blend_kind(SpanBlend blend, F&& f)
{
    switch (blend) {
    case SpanBlend::replace: f(std::integral_constant<SpanBlend, SpanBlend::replace>{}); return;
    case SpanBlend::alpha: f(std::integral_constant<SpanBlend, SpanBlend::alpha>{}); return;
    case SpanBlend::additive: f(std::integral_constant<SpanBlend, SpanBlend::additive>{}); return;
    case SpanBlend::screen: f(std::integral_constant<SpanBlend, SpanBlend::screen>{}); return;
    case SpanBlend::rev_subtract: f(std::integral_constant<SpanBlend, SpanBlend::rev_subtract>{}); return;
    case SpanBlend::multiply: f(std::integral_constant<SpanBlend, SpanBlend::multiply>{}); return;
    case SpanBlend::max: f(std::integral_constant<SpanBlend, SpanBlend::max>{}); return;
    }
}

// Always inlined: the plain kernels' loops rely on the blend being a constant in them.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline uint32_t
scalar_modulate_blend(uint32_t t, uint32_t d, uint32_t mod, uint32_t add, SpanBlend blend)
{
    uint32_t v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = mul8(ch(t, i), ch(mod, i));
        if (i < 3)
            v[i] = std::min(255u, v[i] + ch(add, i));
    }
    if (blend == SpanBlend::replace)
        return pack(v[0], v[1], v[2], v[3]);
    uint32_t a = v[3], o[4];
    for (int i = 0; i < 4; ++i) {
        const uint32_t dc = ch(d, i);
        switch (blend) {
        case SpanBlend::alpha: o[i] = std::min(255u, mul8(v[i], a) + mul8(dc, 255 - a)); break;
        case SpanBlend::screen: o[i] = std::min(255u, dc + mul8(v[i], 255 - dc)); break;
        case SpanBlend::rev_subtract: o[i] = dc - std::min(dc, mul8(v[i], a)); break;
        case SpanBlend::multiply: o[i] = mul8(v[i], dc); break;
        case SpanBlend::max: o[i] = std::max(v[i], dc); break;
        default: o[i] = std::min(255u, dc + mul8(v[i], a)); break;
        }
    }
    return pack(o[0], o[1], o[2], o[3]);
}

// The rounded diffuse channels of a Gouraud pixel in the low word, the specular ones (when
// they are added) in the high word.
inline uint64_t gouraud_channels(const GouraudPlanes& p, double xd, double yd)
{
    float c[8];
    const int n = p.specular ? 8 : 4;
    for (int k = 0; k < n; ++k)
        c[k] = float(p.base[k] + p.gx[k] * xd + p.gy[k] * yd);
    return color_word(c) | (p.specular ? uint64_t(color_word(c + 4)) << 32 : 0);
}

// The source colour of those channels: the forced channels, then the specular rgb added.
inline uint32_t gouraud_word(const GouraudPlanes& p, uint64_t c)
{
    const uint32_t w = uint32_t(c) | p.or_mask, s = uint32_t(c >> 32);
    return pack(std::min(255u, ch(w, 0) + ch(s, 0)), std::min(255u, ch(w, 1) + ch(s, 1)),
                std::min(255u, ch(w, 2) + ch(s, 2)), w >> 24);
}

// The texel of pixel (x, y) of a depth-tested row job (white when it has no texture).
inline uint32_t depth_job_texel(const DepthTexelRows& job, double x, double y)
{
    if (!job.texture)
        return 0xFFFFFFFFu;
    const double pu = job.up[0] + job.up[1] * x + job.up[2] * y, pv = job.vp[0] + job.vp[1] * x + job.vp[2] * y;
    if (!job.persp)
        return sample_point(*job.texture, *job.sampler, float(pu), float(pv));
    const double inv_q = 1.0 / (job.qp[0] + job.qp[1] * x + job.qp[2] * y);
    return sample_point(*job.texture, *job.sampler, float(pu * inv_q), float(pv * inv_q));
}

void scalar_depth_texel_rows(const DepthTexelRows& job, int64_t row0, const int64_t* xl, const int64_t* xr, int count)
{
    for (int r = 0; r < count; ++r) {
        const int64_t row = row0 + r;
        const double yd = double(row);
        uint32_t* drow = job.depth + size_t(row) * job.depth_stride;
        uint32_t* crow = job.color + size_t(row) * job.color_stride;
        for (int64_t x = xl[r]; x <= xr[r]; ++x) {
            const double xd = double(x);
            const uint32_t z24 = depth_to_24(float(job.zp[0] + job.zp[1] * xd + job.zp[2] * yd));
            if (!compare_value(job.z_func, z24, drow[x] >> 8))
                continue;
            if (job.z_write)
                drow[x] = z24 << 8 | (drow[x] & 0xFF);
            const uint32_t texel = depth_job_texel(job, xd, yd);
            span_modulate_blend(crow + x, &texel, 1, job.mod, job.add_rgb, job.blend);
        }
    }
}

void scalar_line_minor_coords(double c0, double d, double major0, double len, int64_t m0, int count, int32_t* out)
{
    for (int i = 0; i < count; ++i) {
        const double v = c0 + d * ((double(m0 + i) - major0) / len);
        out[i] = int32_t(std::floor((std::isfinite(v) ? std::clamp(v, -1.0e9, 1.0e9) : 0.0) + 0.5));
    }
}

#if defined(__SSE2__)
// round(x * y / 255) per 16-bit lane: t = x y + 128, then (t * 257) >> 16, which equals
// (t + (t >> 8)) >> 8 for every t these products reach.
inline __m128i mul8v(__m128i x, __m128i y)
{
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

inline __m128i blend4(__m128i s, __m128i d, SpanBlend blend)
{
    const __m128i zero = _mm_setzero_si128();
    if (blend == SpanBlend::replace)
        return s;
    if (blend == SpanBlend::max)
        return _mm_max_epu8(s, d);
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
    __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
    __m128i olo, ohi;
    const __m128i full = _mm_set1_epi16(255);
    if (blend == SpanBlend::alpha) {
        olo = _mm_add_epi16(mul8v(slo, alo), mul8v(dlo, _mm_sub_epi16(full, alo)));
        ohi = _mm_add_epi16(mul8v(shi, ahi), mul8v(dhi, _mm_sub_epi16(full, ahi)));
    } else if (blend == SpanBlend::screen) {
        olo = _mm_add_epi16(dlo, mul8v(slo, _mm_sub_epi16(full, dlo)));
        ohi = _mm_add_epi16(dhi, mul8v(shi, _mm_sub_epi16(full, dhi)));
    } else if (blend == SpanBlend::rev_subtract) {
        olo = _mm_subs_epu16(dlo, mul8v(slo, alo));
        ohi = _mm_subs_epu16(dhi, mul8v(shi, ahi));
    } else if (blend == SpanBlend::multiply) {
        olo = mul8v(slo, dlo);
        ohi = mul8v(shi, dhi);
    } else {
        olo = _mm_add_epi16(dlo, mul8v(slo, alo));
        ohi = _mm_add_epi16(dhi, mul8v(shi, ahi));
    }
    return _mm_packus_epi16(olo, ohi);
}

template <SpanBlend B>
void simd_modulate_blend(uint32_t* dst, const uint32_t* src, int count, uint32_t mod, uint32_t add)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(mod)), zero);
    const __m128i add8 = _mm_set1_epi32(int(add & 0x00FFFFFF));
    const bool identity = mod == 0xFFFFFFFFu;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (!identity) {
            __m128i lo = mul8v(_mm_unpacklo_epi8(s, zero), mod16);
            __m128i hi = mul8v(_mm_unpackhi_epi8(s, zero), mod16);
            s = _mm_packus_epi16(lo, hi);
        }
        s = _mm_adds_epu8(s, add8);
        __m128i d = B == SpanBlend::replace ? zero : _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend4(s, d, B));
    }
    // The last pixels one at a time in the low lane.
    for (; i < count; ++i) {
        __m128i s = _mm_cvtsi32_si128(int(src[i]));
        if (!identity)
            s = _mm_packus_epi16(mul8v(_mm_unpacklo_epi8(s, zero), mod16), zero);
        s = _mm_adds_epu8(s, add8);
        dst[i] = uint32_t(_mm_cvtsi128_si32(blend4(s, _mm_cvtsi32_si128(int(dst[i])), B)));
    }
}

template <SpanBlend B>
void simd_fill_blend(uint32_t* dst, uint32_t src, int count)
{
    const __m128i s = _mm_set1_epi32(int(src));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend4(s, d, B));
    }
    for (; i < count; ++i)
        dst[i] = uint32_t(_mm_cvtsi128_si32(blend4(s, _mm_cvtsi32_si128(int(dst[i])), B)));
}

#if defined(__GNUC__) && defined(__x86_64__)
#define TSL_GPU_AVX2 1
// The same kernels eight pixels at a time, chosen at run time on processors that have AVX2.
#define TSL_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

TSL_AVX2_INLINE __m256i mul8v256(__m256i x, __m256i y)
{
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// Forced inline: as a call of its own it costs the pixel loops that use it a sixth of their time.
template <SpanBlend B>
TSL_AVX2_INLINE __m256i blend8(__m256i s, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256();
    if (B == SpanBlend::replace)
        return s;
    if (B == SpanBlend::max)
        return _mm256_max_epu8(s, d);
    __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    // Each pixel's alpha byte put in the 16-bit lanes of its four channels, as unpacked above.
    const __m256i alpha_lo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3,
                                              -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i alpha_hi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1,
                                              11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    __m256i alo = _mm256_shuffle_epi8(s, alpha_lo), ahi = _mm256_shuffle_epi8(s, alpha_hi);
    // The weighted source alone, at most 255 a channel: added to or taken from the target's bytes
    // with saturation, as the 16-bit sums saturate when packed.
    if (B == SpanBlend::additive || B == SpanBlend::rev_subtract) {
        const __m256i m = _mm256_packus_epi16(mul8v256(slo, alo), mul8v256(shi, ahi));
        return B == SpanBlend::additive ? _mm256_adds_epu8(d, m) : _mm256_subs_epu8(d, m);
    }
    __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    __m256i olo, ohi;
    const __m256i full = _mm256_set1_epi16(255);
    if (B == SpanBlend::alpha) {
        olo = _mm256_add_epi16(mul8v256(slo, alo), mul8v256(dlo, _mm256_sub_epi16(full, alo)));
        ohi = _mm256_add_epi16(mul8v256(shi, ahi), mul8v256(dhi, _mm256_sub_epi16(full, ahi)));
    } else if (B == SpanBlend::screen) {
        olo = _mm256_add_epi16(dlo, mul8v256(slo, _mm256_sub_epi16(full, dlo)));
        ohi = _mm256_add_epi16(dhi, mul8v256(shi, _mm256_sub_epi16(full, dhi)));
    } else {
        olo = mul8v256(slo, dlo);
        ohi = mul8v256(shi, dhi);
    }
    return _mm256_packus_epi16(olo, ohi);
}

// One step of the eight-lane kernels over the eight pixels at dst, or over the lanes of in_row
// alone (masked loads and stores leave the others untouched, read or not): the source s, as
// loaded (the lanes outside in_row 0), is blended over the same pixels of each of the rows
// target rows, dst_stride apart, its colour arithmetic done once for them all.
template <SpanBlend B, bool Masked>
__attribute__((target("avx2"), always_inline)) inline void avx2_blend_step(uint32_t* dst, size_t dst_stride, int rows,
                                                                           __m256i s, __m256i in_row, bool identity,
                                                                           __m256i mod16, __m256i add8)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha_bytes = _mm256_set1_epi32(int(0xFF000000u));
    if (!identity) {
        __m256i lo = mul8v256(_mm256_unpacklo_epi8(s, zero), mod16);
        __m256i hi = mul8v256(_mm256_unpackhi_epi8(s, zero), mod16);
        s = _mm256_packus_epi16(lo, hi);
    }
    s = _mm256_adds_epu8(s, add8);
    // Sources of alpha 0 leave the target as it is under the blends weighted by it (the lanes
    // past the row read as 0).
    if (blend_weighted_by_alpha(B) && _mm256_testz_si256(s, alpha_bytes))
        return;
    __m256i out = s;
    // Under the alpha blend an opaque source is the result itself: its rounded share x 255 / 255
    // is x again and the target's weight is 0.
    const bool opaque
        = B == SpanBlend::alpha
          && _mm256_testc_si256(Masked ? _mm256_or_si256(s, _mm256_andnot_si256(in_row, alpha_bytes)) : s, alpha_bytes);
    for (int r = 0; r < rows; ++r) {
        int* d_at = reinterpret_cast<int*>(dst + size_t(r) * dst_stride);
        if (B != SpanBlend::replace && !opaque) {
            const __m256i d = Masked ? _mm256_maskload_epi32(d_at, in_row)
                                     : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d_at));
            out = blend8<B>(s, d);
        }
        if (Masked)
            _mm256_maskstore_epi32(d_at, in_row, out);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d_at), out);
    }
}

// avx2_blend_step of the eight pixels at src over those at dst.
template <SpanBlend B, bool Masked>
__attribute__((target("avx2"), always_inline)) inline void
avx2_modulate_step(uint32_t* dst, const uint32_t* src, __m256i in_row, bool identity, __m256i mod16, __m256i add8)
{
    const __m256i s = Masked ? _mm256_maskload_epi32(reinterpret_cast<const int*>(src), in_row)
                             : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    avx2_blend_step<B, Masked>(dst, 0, 1, s, in_row, identity, mod16, add8);
}

// avx2_modulate_step over count pixels, the last one to seven in one masked step.
template <SpanBlend B>
__attribute__((target("avx2"), always_inline)) inline void
avx2_modulate_span(uint32_t* dst, const uint32_t* src, int count, bool identity, __m256i mod16, __m256i add8)
{
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8)
        avx2_modulate_step<B, false>(dst + i, src + i, zero, identity, mod16, add8);
    if (i < count) {
        const __m256i in_row
            = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        avx2_modulate_step<B, true>(dst + i, src + i, in_row, identity, mod16, add8);
    }
}

template <SpanBlend B>
__attribute__((target("avx2"))) void avx2_modulate_blend(uint32_t* dst, const uint32_t* src, int count, uint32_t mod,
                                                         uint32_t add)
{
    const __m256i mod16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(mod)), _mm256_setzero_si256());
    avx2_modulate_span<B>(dst, src, count, mod == 0xFFFFFFFFu, mod16, _mm256_set1_epi32(int(add & 0x00FFFFFF)));
}

// avx2_modulate_blend over the rows of a rectangle, the constants set up once: row r blends
// src + src_rows[r] * src_stride over dst + r * dst_stride.
template <SpanBlend B>
__attribute__((target("avx2"))) void avx2_modulate_blend_rows(uint32_t* dst, size_t dst_stride, const uint32_t* src,
                                                              size_t src_stride, const uint32_t* src_rows, int rows,
                                                              int count, uint32_t mod, uint32_t add,
                                                              const TexelRowSpan* spans, uint32_t first_column)
{
    const __m256i mod16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(mod)), _mm256_setzero_si256());
    const __m256i add8 = _mm256_set1_epi32(int(add & 0x00FFFFFF));
    const bool identity = mod == 0xFFFFFFFFu;
    int first = 0, end = count;
    for (int r = 0; r < rows; ++r) {
        if (spans)
            span_in_row(spans[src_rows[r]], first_column, count, &first, &end);
        if (first < end)
            avx2_modulate_span<B>(dst + size_t(r) * dst_stride + first, src + size_t(src_rows[r]) * src_stride + first,
                                  end - first, identity, mod16, add8);
    }
}

// The modulate-and-blend kernels sixteen pixels at a time, on processors with 512-bit vectors
// and byte and word lanes: the same operations as the eight-lane ones, lane for lane.
#define TSL_AVX512_TARGET __attribute__((target("avx512f,avx512bw")))
#define TSL_AVX512_INLINE __attribute__((target("avx512f,avx512bw"), always_inline)) inline

TSL_AVX512_INLINE __m512i mul8v512(__m512i x, __m512i y)
{
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(x, y), _mm512_set1_epi16(128));
    return _mm512_mulhi_epu16(t, _mm512_set1_epi16(257));
}

template <SpanBlend B>
TSL_AVX512_INLINE __m512i blend16(__m512i s, __m512i d)
{
    const __m512i zero = _mm512_setzero_si512();
    if (B == SpanBlend::replace)
        return s;
    if (B == SpanBlend::max)
        return _mm512_max_epu8(s, d);
    const __m512i slo = _mm512_unpacklo_epi8(s, zero), shi = _mm512_unpackhi_epi8(s, zero);
    // Each pixel's alpha byte put in the 16-bit lanes of its four channels, as unpacked above.
    // (Bytes 3, -1, 3, -1, ... 7, -1, ... in each 128-bit lane, as the eight-lane kernel's.)
    const __m512i alpha_lo = _mm512_setr4_epi32(int(0xFF03FF03u), int(0xFF03FF03u), int(0xFF07FF07u), int(0xFF07FF07u));
    const __m512i alpha_hi = _mm512_setr4_epi32(int(0xFF0BFF0Bu), int(0xFF0BFF0Bu), int(0xFF0FFF0Fu), int(0xFF0FFF0Fu));
    const __m512i alo = _mm512_shuffle_epi8(s, alpha_lo), ahi = _mm512_shuffle_epi8(s, alpha_hi);
    if (B == SpanBlend::additive || B == SpanBlend::rev_subtract) {
        const __m512i m = _mm512_packus_epi16(mul8v512(slo, alo), mul8v512(shi, ahi));
        return B == SpanBlend::additive ? _mm512_adds_epu8(d, m) : _mm512_subs_epu8(d, m);
    }
    const __m512i dlo = _mm512_unpacklo_epi8(d, zero), dhi = _mm512_unpackhi_epi8(d, zero);
    __m512i olo, ohi;
    const __m512i full = _mm512_set1_epi16(255);
    if (B == SpanBlend::alpha) {
        olo = _mm512_add_epi16(mul8v512(slo, alo), mul8v512(dlo, _mm512_sub_epi16(full, alo)));
        ohi = _mm512_add_epi16(mul8v512(shi, ahi), mul8v512(dhi, _mm512_sub_epi16(full, ahi)));
    } else if (B == SpanBlend::screen) {
        olo = _mm512_add_epi16(dlo, mul8v512(slo, _mm512_sub_epi16(full, dlo)));
        ohi = _mm512_add_epi16(dhi, mul8v512(shi, _mm512_sub_epi16(full, dhi)));
    } else {
        olo = mul8v512(slo, dlo);
        ohi = mul8v512(shi, dhi);
    }
    return _mm512_packus_epi16(olo, ohi);
}

// One step over the pixels of in_row among the sixteen at dst and src (masked loads and stores
// neither read nor write the others), over the same pixels of each of the rows target rows.
// The source s is taken as loaded (its lanes outside in_row are not used).
template <SpanBlend B>
TSL_AVX512_INLINE void avx512_blend_step(uint32_t* dst, size_t dst_stride, int rows, __m512i s, __mmask16 in_row,
                                         bool identity, __m512i mod16, __m512i add8)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i alpha_bytes = _mm512_set1_epi32(int(0xFF000000u));
    if (!identity) {
        const __m512i lo = mul8v512(_mm512_unpacklo_epi8(s, zero), mod16);
        const __m512i hi = mul8v512(_mm512_unpackhi_epi8(s, zero), mod16);
        s = _mm512_packus_epi16(lo, hi);
    }
    s = _mm512_adds_epu8(s, add8);
    // Sources of alpha 0 leave the target as it is under the blends weighted by it.
    if (blend_weighted_by_alpha(B) && !_mm512_mask_test_epi32_mask(in_row, s, alpha_bytes))
        return;
    __m512i out = s;
    // Under the alpha blend an opaque source is the result itself.
    const bool opaque
        = B == SpanBlend::alpha
          && _mm512_mask_cmpeq_epi32_mask(in_row, _mm512_and_si512(s, alpha_bytes), alpha_bytes) == in_row;
    for (int r = 0; r < rows; ++r) {
        uint32_t* d_at = dst + size_t(r) * dst_stride;
        if (B != SpanBlend::replace && !opaque)
            out = blend16<B>(s, _mm512_maskz_loadu_epi32(in_row, d_at));
        _mm512_mask_storeu_epi32(d_at, in_row, out);
    }
}

template <SpanBlend B>
TSL_AVX512_INLINE void avx512_modulate_step(uint32_t* dst, const uint32_t* src, __mmask16 in_row, bool identity,
                                            __m512i mod16, __m512i add8)
{
    avx512_blend_step<B>(dst, 0, 1, _mm512_maskz_loadu_epi32(in_row, src), in_row, identity, mod16, add8);
}

template <SpanBlend B>
TSL_AVX512_INLINE void avx512_modulate_span(uint32_t* dst, const uint32_t* src, int count, bool identity, __m512i mod16,
                                            __m512i add8)
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
        avx512_modulate_step<B>(dst + i, src + i, 0xFFFF, identity, mod16, add8);
    if (i < count)
        avx512_modulate_step<B>(dst + i, src + i, __mmask16((1u << (count - i)) - 1), identity, mod16, add8);
}

template <SpanBlend B>
TSL_AVX512_TARGET void avx512_modulate_blend(uint32_t* dst, const uint32_t* src, int count, uint32_t mod, uint32_t add)
{
    const __m512i mod16 = _mm512_unpacklo_epi8(_mm512_set1_epi32(int(mod)), _mm512_setzero_si512());
    avx512_modulate_span<B>(dst, src, count, mod == 0xFFFFFFFFu, mod16, _mm512_set1_epi32(int(add & 0x00FFFFFF)));
}

// The eight texels of the job's pixels 8 b .. 8 b + 7 in texel row trow, by the plan where it
// has the block, else one by one (the lanes past the row's last pixel are not used).
TSL_AVX2_INLINE __m256i scaled_block(const ScaledQuadRows& job, const uint32_t* trow, int b)
{
    const int at = 8 * b;
    if (job.base[b] != kFarColumns)
        return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(trow + job.base[b])),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.offsets + at)));
    // Put together in registers: lanes stored one by one and read back as a vector wait for the
    // stores.
    const int last = job.n - 1 - at;
    auto texel = [&](int k) { return int(trow[job.cols[at + std::min(k, last)]]); };
    return _mm256_setr_epi32(texel(0), texel(1), texel(2), texel(3), texel(4), texel(5), texel(6), texel(7));
}

// draw_scaled_quad_rows eight pixels a step, from the block holding a group's first pixel.
template <SpanBlend B>
__attribute__((target("avx2"))) void avx2_scaled_quad_rows(const ScaledQuadRows& job)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mod16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(job.mod)), zero);
    const __m256i add8 = _mm256_set1_epi32(int(job.add_rgb & 0x00FFFFFF));
    const bool identity = job.mod == 0xFFFFFFFFu;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int g = 0; g < job.group_count; ++g) {
        const TexelRowGroup& group = job.groups[g];
        const uint32_t* trow = job.texels + size_t(group.texel_row) * job.texel_stride;
        uint32_t* dst = job.color + size_t(group.y) * job.color_stride;
        for (int i = group.first & ~7; i < group.end; i += 8) {
            const __m256i s = scaled_block(job, trow, i / 8);
            const int lo = std::max(group.first - i, 0), hi = std::min(group.end - i, 8);
            if (lo == 0 && hi == 8) {
                avx2_blend_step<B, false>(dst + i, job.color_stride, group.rows, s, zero, identity, mod16, add8);
            } else {
                const __m256i in_row = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(lo), lane),
                                                           _mm256_cmpgt_epi32(_mm256_set1_epi32(hi), lane));
                avx2_blend_step<B, true>(dst + i, job.color_stride, group.rows, _mm256_and_si256(s, in_row), in_row,
                                         identity, mod16, add8);
            }
        }
    }
}

// draw_scaled_quad_rows sixteen pixels a step: two blocks of the plan.
template <SpanBlend B>
TSL_AVX512_TARGET void avx512_scaled_quad_rows(const ScaledQuadRows& job)
{
    const __m512i mod16 = _mm512_unpacklo_epi8(_mm512_set1_epi32(int(job.mod)), _mm512_setzero_si512());
    const __m512i add8 = _mm512_set1_epi32(int(job.add_rgb & 0x00FFFFFF));
    const bool identity = job.mod == 0xFFFFFFFFu;
    for (int g = 0; g < job.group_count; ++g) {
        const TexelRowGroup& group = job.groups[g];
        const uint32_t* trow = job.texels + size_t(group.texel_row) * job.texel_stride;
        uint32_t* dst = job.color + size_t(group.y) * job.color_stride;
        for (int i = group.first & ~7; i < group.end; i += 16) {
            const __m256i low = scaled_block(job, trow, i / 8);
            const __m256i high = i + 8 < group.end ? scaled_block(job, trow, i / 8 + 1) : _mm256_setzero_si256();
            // (Put together by masked broadcasts: GCC warns of the undefined lanes of the plain insert.)
            const __m512i s = _mm512_mask_broadcast_i64x4(_mm512_maskz_broadcast_i64x4(0x0F, low), 0xF0, high);
            const int lo = std::max(group.first - i, 0), hi = std::min(group.end - i, 16);
            const __mmask16 in_row = __mmask16(((1u << hi) - 1) & ~((1u << lo) - 1));
            avx512_blend_step<B>(dst + i, job.color_stride, group.rows, s, in_row, identity, mod16, add8);
        }
    }
}

// avx512_modulate_blend over the rows of a rectangle, as avx2_modulate_blend_rows.
template <SpanBlend B>
TSL_AVX512_TARGET void avx512_modulate_blend_rows(uint32_t* dst, size_t dst_stride, const uint32_t* src,
                                                  size_t src_stride, const uint32_t* src_rows, int rows, int count,
                                                  uint32_t mod, uint32_t add, const TexelRowSpan* spans,
                                                  uint32_t first_column)
{
    const __m512i mod16 = _mm512_unpacklo_epi8(_mm512_set1_epi32(int(mod)), _mm512_setzero_si512());
    const __m512i add8 = _mm512_set1_epi32(int(add & 0x00FFFFFF));
    const bool identity = mod == 0xFFFFFFFFu;
    int first = 0, end = count;
    for (int r = 0; r < rows; ++r) {
        if (spans)
            span_in_row(spans[src_rows[r]], first_column, count, &first, &end);
        if (first < end)
            avx512_modulate_span<B>(dst + size_t(r) * dst_stride + first,
                                    src + size_t(src_rows[r]) * src_stride + first, end - first, identity, mod16, add8);
    }
}

// Whether the sixteen-lane kernels run: the processor has them and the tests have not turned
// them off.
bool use_wide_vectors()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return yes && g_wide;
}

template <SpanBlend B>
__attribute__((target("avx2"))) void avx2_fill_blend(uint32_t* dst, uint32_t src, int count)
{
    const __m256i s = _mm256_set1_epi32(int(src));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), blend8<B>(s, d));
    }
    // The last one to seven pixels in one masked step.
    if (i < count) {
        const __m256i in_row
            = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        int* p = reinterpret_cast<int*>(dst + i);
        _mm256_maskstore_epi32(p, in_row, blend8<B>(s, _mm256_maskload_epi32(p, in_row)));
    }
}

bool has_avx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// fill_runs_blend eight pixels at a time; the lanes past the end of a run are neither read nor
// written (masked loads and stores).
template <SpanBlend B>
__attribute__((target("avx2"))) void avx2_fill_runs(uint32_t* color, uint32_t color_stride, uint32_t src,
                                                    const FillRun* runs, int count)
{
    const __m256i s = _mm256_set1_epi32(int(src));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < count; ++k) {
        uint32_t* dst = color + size_t(runs[k].y) * color_stride + size_t(runs[k].x);
        const int n = runs[k].n;
        for (int i = 0; i < n; i += 8) {
            const __m256i in_run = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane);
            int* p = reinterpret_cast<int*>(dst + i);
            if (B == SpanBlend::replace)
                _mm256_maskstore_epi32(p, in_run, s);
            else
                _mm256_maskstore_epi32(p, in_run, blend8<B>(s, _mm256_maskload_epi32(p, in_run)));
        }
    }
}

// line_minor_coords four at a time, with the scalar arithmetic's operations in its order: max
// and min take their second operand for NaN, and the finite mask zeroes NaN and the infinities.
__attribute__((target("avx2"))) void avx2_line_minor_coords(double c0, double d, double major0, double len, int64_t m0,
                                                            int count, int32_t* out)
{
    const __m256d vc0 = _mm256_set1_pd(c0), vd = _mm256_set1_pd(d), vmajor = _mm256_set1_pd(major0);
    const __m256d vlen = _mm256_set1_pd(len), lo = _mm256_set1_pd(-1.0e9), hi = _mm256_set1_pd(1.0e9);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    const __m256d step = _mm256_setr_pd(0, 1, 2, 3), half = _mm256_set1_pd(0.5);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d m = _mm256_add_pd(_mm256_set1_pd(double(m0 + i)), step);
        const __m256d v = _mm256_add_pd(vc0, _mm256_mul_pd(vd, _mm256_div_pd(_mm256_sub_pd(m, vmajor), vlen)));
        const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(v, magnitude), largest, _CMP_LE_OQ);
        const __m256d limited = _mm256_and_pd(_mm256_min_pd(_mm256_max_pd(v, lo), hi), finite);
        const __m128i n = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(limited, half)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), n);
    }
    if (i < count)
        scalar_line_minor_coords(c0, d, major0, len, m0 + i, count - i, out + i);
}

// Four pixels' channels as rounded bytes// Four pixels' channels as rounded bytes, one pixel a 32-bit word: the planes
// (channels in the lanes of v0 .. v3, one vector a pixel) narrowed to float and rounded as to_byte does (max and min
// take their second operand for NaN, which gives 0).
__attribute__((target("avx2"))) inline __m256i round_channels(__m256 f)
{
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(f, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(_mm256_add_ps(clamped, _mm256_set1_ps(0.5f)));
}

__attribute__((target("avx2"))) inline __m128i channel_words(__m256d v0, __m256d v1, __m256d v2, __m256d v3)
{
    const __m256i a = round_channels(_mm256_set_m128(_mm256_cvtpd_ps(v1), _mm256_cvtpd_ps(v0)));
    const __m256i b = round_channels(_mm256_set_m128(_mm256_cvtpd_ps(v3), _mm256_cvtpd_ps(v2)));
    // Lane halves: packs gives (p0, p2 | p1, p3) as 16-bit channels, packus their bytes twice.
    const __m256i w = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_setzero_si256());
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0)));
}

// Four channels of one pixel: base + gx x, then + gy y (gyy).
struct GouraudChannels {
    __m256d base, gx, gyy;
};
__attribute__((target("avx2"))) inline __m256d channels_at(const GouraudChannels& c, __m256d x)
{
    return _mm256_add_pd(_mm256_add_pd(c.base, _mm256_mul_pd(c.gx, x)), c.gyy);
}

// gouraud_row four pixels at a time; the planes are evaluated in double as the scalar expression
// is, (base + gx x) + gy y, with the four channels of a pixel in the lanes of one vector.
__attribute__((target("avx2"))) void avx2_gouraud_row(const GouraudPlanes& p, int64_t y, int64_t x0, int n,
                                                      uint32_t* out)
{
    const __m256d yv = _mm256_set1_pd(double(y));
    const GouraudChannels d{_mm256_loadu_pd(p.base), _mm256_loadu_pd(p.gx), _mm256_mul_pd(_mm256_loadu_pd(p.gy), yv)};
    const GouraudChannels s{_mm256_loadu_pd(p.base + 4), _mm256_loadu_pd(p.gx + 4),
                            _mm256_mul_pd(_mm256_loadu_pd(p.gy + 4), yv)};
    const __m128i or_mask = _mm_set1_epi32(int(p.or_mask)), rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m256d one = _mm256_set1_pd(1.0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_set1_pd(double(x0 + i));
        const __m256d xs[4]
            = {x, _mm256_add_pd(x, one), _mm256_add_pd(x, _mm256_set1_pd(2.0)), _mm256_add_pd(x, _mm256_set1_pd(3.0))};
        __m128i w = _mm_or_si128(
            channel_words(channels_at(d, xs[0]), channels_at(d, xs[1]), channels_at(d, xs[2]), channels_at(d, xs[3])),
            or_mask);
        if (p.specular)
            w = _mm_adds_epu8(w, _mm_and_si128(channel_words(channels_at(s, xs[0]), channels_at(s, xs[1]),
                                                             channels_at(s, xs[2]), channels_at(s, xs[3])),
                                               rgb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), w);
    }
    for (; i < n; ++i)
        out[i] = gouraud_word(p, gouraud_channels(p, double(x0 + i), double(y)));
}

// draw_stencil_fill_rows eight pixels at a time; the lanes past the end of a row's span are
// neither read nor written (masked loads and stores).
template <SpanBlend B>
__attribute__((target("avx2"))) void avx2_stencil_fill_rows(const StencilFillRows& job, int64_t row0,
                                                            const int64_t* xl, const int64_t* xr, int count)
{
    const __m256i s = _mm256_set1_epi32(int(job.src));
    const __m256i m = _mm256_set1_epi32(int(job.mask & 0xFF));
    const __m256i r = _mm256_set1_epi32(int(job.ref & job.mask & 0xFF));
    const __m256i ones = _mm256_set1_epi32(-1), zero = _mm256_setzero_si256();
    // The test (reference against stored value) as the stored value's order to the reference:
    // which of greater, less and equal pass.
    bool gt = false, lt = false, eq = false;
    switch (job.func) {
    case cmp::never: break;
    case cmp::less: gt = true; break;
    case cmp::equal: eq = true; break;
    case cmp::less_equal: gt = eq = true; break;
    case cmp::greater: lt = true; break;
    case cmp::not_equal: gt = lt = true; break;
    case cmp::greater_equal: lt = eq = true; break;
    default: gt = lt = eq = true; break;
    }
    const __m256i sel_gt = gt ? ones : zero, sel_lt = lt ? ones : zero, sel_eq = eq ? ones : zero;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < count; ++k) {
        if (xl[k] > xr[k])
            continue;
        uint32_t* dst = job.color + size_t(row0 + k) * job.color_stride + size_t(xl[k]);
        const uint32_t* words = job.depth + size_t(row0 + k) * job.depth_stride + size_t(xl[k]);
        const int n = int(xr[k] - xl[k] + 1);
        for (int i = 0; i < n; i += 8) {
            const __m256i in_span = n - i >= 8 ? ones : _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane);
            const __m256i v
                = _mm256_and_si256(_mm256_maskload_epi32(reinterpret_cast<const int*>(words + i), in_span), m);
            __m256i pass = _mm256_or_si256(_mm256_and_si256(_mm256_cmpgt_epi32(v, r), sel_gt),
                                           _mm256_and_si256(_mm256_cmpgt_epi32(r, v), sel_lt));
            pass = _mm256_and_si256(_mm256_or_si256(pass, _mm256_and_si256(_mm256_cmpeq_epi32(v, r), sel_eq)),
                                    in_span);
            if (_mm256_testz_si256(pass, pass))
                continue;
            const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), pass);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), pass, blend8<B>(s, d));
        }
    }
}

// Point samples of an affine mapping along rows, eight pixels at a time, in fixed point.
//
// The full path takes texel floor(n float(p(x, y))) on an axis of n texels, p = b + gx x + gy y
// evaluated in double. Here each axis is stepped as q = n p 2^F in 32-bit lanes, F =
// 30 - ceil(log2 n), from a 64-bit position in 2^-32 texels that steps from pixel to pixel and
// row to row. The error of q against n float(p) is bounded over the rows' box (the steps, the
// double plane, and float's rounding, which dominates); a lane whose fraction lies within that
// bound of a texel edge could round either way, so it takes the full path, and every other lane
// has exactly the full path's texel. Lanes outside the texture take the full path too, except on
// clamped axes (clamped here) and wrapped power-of-two axes (q modulo n 2^F, which 32-bit lanes
// keep). A row is clipped to the pixels whose q fits its lane; the pixels beyond, if any, take
// the full path one by one.
//
// Linear filtering is the same with q = (n p - 1/2) 2^F, whose top bits above F - 8 are the
// full path's texel and weight, floor(256 (n float(p) - 1/2)); the margin applies to the bits
// below those.
struct Box {
    int64_t x0, x1, y0, y1; // pixels x0 .. x1 of rows y0 .. y1
};

// The box of rows row0 .. row0 + count - 1 covering pixels xl[i] .. xr[i] (x0 > x1 when no row
// has any).
Box rows_box(int64_t row0, const int64_t* xl, const int64_t* xr, int count)
{
    // Without a branch, in locals: the rows' emptiness follows no pattern, and the box would
    // otherwise live in memory inside the kernels it is inlined into.
    constexpr int64_t none_l = std::numeric_limits<int64_t>::max(), none_r = std::numeric_limits<int64_t>::min();
    int64_t x0 = none_l, x1 = none_r;
    for (int r = 0; r < count; ++r) {
        const bool empty = xl[r] > xr[r];
        x0 = std::min(x0, empty ? none_l : xl[r]);
        x1 = std::max(x1, empty ? none_r : xr[r]);
    }
    return Box{x0, x1, row0, row0 + count - 1};
}

// An axis's address mode as far as the vector kernels tell them apart: clamped, wrapped (a power
// of two texels) or any (read from the axis, other modes' lanes outside the texture going the
// full path).
enum class AxisMode { any, clamp, wrap };

struct FixedAxis {
    const double* plane = nullptr;
    uint32_t n = 0;
    int frac = 0;        // F
    int index_shift = 0; // F for points, F - 8 for linear texels and weights
    bool clamp = false, wrap = false;
    double limit = 0;             // |n p| below which q fits its lane, in texels
    int64_t qlimit = 0;           // the same in 2^-32 texels
    int64_t step = 0, step_y = 0; // n gx and n gy in 2^-32 texels per pixel
    int64_t anchor = 0;           // n p 2^32 at (ax, ay)
    int64_t ax = 0, ay = 0;
    __m256i offsets{}; // floor(k step 2^(F - 32)) for lanes k = 0..7
    __m256i margin{};  // in 2^-F texels
    __m256i margin2{}, frac_mask{}, top{};
    int64_t q = 0; // n p 2^32 at the next block's first pixel
    bool box_fits = false; // q fits its lane over the whole box

    static int64_t round64(double v) { return int64_t(v < 0 ? v - 0.5 : v + 0.5); }

    double at(int64_t x, int64_t y) const { return plane[0] + plane[1] * double(x) + plane[2] * double(y); }

    __attribute__((target("avx2"))) bool init(const double* a_plane, uint32_t a_n, uint32_t mode, const Box& box,
                                              bool linear)
    {
        plane = a_plane;
        n = a_n;
        int bits = 0;
        while ((uint64_t(1) << bits) < n)
            ++bits;
        const double nd = double(n);
        const double gx = std::fabs(plane[1]), gy = std::fabs(plane[2]);
        const double ends[4] = {at(box.x0, box.y0), at(box.x1, box.y0), at(box.x0, box.y1), at(box.x1, box.y1)};
        double p = 0;
        for (double e : ends)
            p = std::max(p, std::fabs(e));
        const double xm = double(std::max(std::abs(box.x0), std::abs(box.x1)));
        const double ym = double(std::max(std::abs(box.y0), std::abs(box.y1)));
        const double terms = std::fabs(plane[0]) + gx * xm + gy * ym;
        if (bits > 16 || !(nd * terms < 0x1p28) || gx * nd >= 0x1p26 || gy * nd >= 0x1p26)
            return false;
        frac = 30 - bits;
        clamp = mode == tex_address::clamp;
        wrap = mode == tex_address::wrap && (n & (n - 1)) == 0;
        limit = wrap ? double(1 << 29) : 0.75 * double(int64_t(1) << (31 - frac));
        qlimit = int64_t(limit) << 32;
        step = round64(nd * plane[1] * 0x1p32);
        step_y = round64(nd * plane[2] * 0x1p32);
        ax = box.x0;
        ay = box.y0;
        anchor = round64(nd * at(ax, ay) * 0x1p32) - (linear ? int64_t(1) << 31 : 0);
        index_shift = linear ? frac - 8 : frac;
        // The bound on |q 2^-F - n float(p)|: the lanes' floors, the double plane and its
        // rounding to 2^-32, the steps' rounding over the box, and float's rounding of p.
        const double reach = double(box.x1 - box.x0 + 8) + double(box.y1 - box.y0 + 1);
        // 2^F as a double (F is 14 .. 30): the scalings by it are exact, without the library
        // calls of ldexp.
        const double scale = double(int64_t(1) << frac);
        const double m = 3.0 / scale + nd * terms * 0x1p-49 + reach * (0x1p-31 + nd * std::max(gx, gy) * 0x1p-51)
                         + nd * p * 0x1p-24 + 0x1p-30;
        const double units = std::ceil(m * scale) + 1;
        if (!(units < double(1 << (index_shift - 3))))
            return false;
        alignas(32) int32_t off[8];
        for (int k = 0; k < 8; ++k)
            off[k] = int32_t((k * step) >> (32 - frac));
        offsets = _mm256_load_si256(reinterpret_cast<const __m256i*>(off));
        margin = _mm256_set1_epi32(int32_t(units));
        margin2 = _mm256_set1_epi32(2 * int32_t(units));
        frac_mask = _mm256_set1_epi32((1 << index_shift) - 1);
        top = _mm256_set1_epi32(int32_t(n - 1));
        // q is linear: it fits over the box when it does at the corners.
        box_fits = fits(box.x0, box.y0) && fits(box.x1, box.y0) && fits(box.x0, box.y1) && fits(box.x1, box.y1);
        return true;
    }

    int64_t position(int64_t x, int64_t y) const { return anchor + (x - ax) * step + (y - ay) * step_y; }
    bool fits(int64_t x, int64_t y) const
    {
        const int64_t v = position(x, y);
        return v > -qlimit && v < qlimit;
    }

    // Narrows [*lo, *hi] to the pixels of row y whose q fits its lane; false when none do.
    // Inline for the common case of a box that fits, the rest out of line.
    bool clip(int64_t y, int64_t* lo, int64_t* hi) const { return box_fits || clip_row(y, lo, hi); }

    __attribute__((noinline)) bool clip_row(int64_t y, int64_t* lo, int64_t* hi) const
    {
        if (fits(*lo, y) && fits(*hi, y))
            return true;
        const double nd = double(n);
        const double c = nd * (plane[0] + plane[2] * double(y)), g = nd * plane[1];
        double a = (-limit - c) / g, b = (limit - c) / g;
        if (a > b)
            std::swap(a, b);
        if (!(a <= b))
            return false;
        const double l = std::max(double(*lo), std::ceil(a) + 2), h = std::min(double(*hi), std::floor(b) - 2);
        if (!(l <= h))
            return false;
        *lo = int64_t(l);
        *hi = int64_t(h);
        return fits(*lo, y) && fits(*hi, y);
    }

    void start(int64_t x, int64_t y) { q = position(x, y); }

    // The next eight pixels' q >> index_shift; lanes that must take the full path are set in
    // *unsafe. Advances to the next block.
    TSL_AVX2_INLINE __m256i next_fixed(__m256i* unsafe)
    {
        __m256i v = _mm256_add_epi32(_mm256_set1_epi32(int32_t(q >> (32 - frac))), offsets);
        q += 8 * step;
        if (wrap)
            v = _mm256_and_si256(v, _mm256_set1_epi32((1 << 30) - 1));
        const __m256i f = _mm256_and_si256(_mm256_add_epi32(v, margin), frac_mask);
        *unsafe = _mm256_or_si256(*unsafe, _mm256_cmpgt_epi32(margin2, f));
        return _mm256_srai_epi32(v, index_shift);
    }

    // Texel i after the address mode, for lanes the full path does not take. M names the mode
    // when the caller knows it, so that the block loop keeps no flags.
    template <AxisMode M = AxisMode::any>
    TSL_AVX2_INLINE __m256i address(__m256i i, __m256i* unsafe) const
    {
        if (M == AxisMode::wrap || (M == AxisMode::any && wrap))
            return _mm256_and_si256(i, top);
        const __m256i zero = _mm256_setzero_si256();
        if (M == AxisMode::any && !clamp)
            *unsafe
                = _mm256_or_si256(*unsafe, _mm256_or_si256(_mm256_cmpgt_epi32(zero, i), _mm256_cmpgt_epi32(i, top)));
        return _mm256_min_epi32(_mm256_max_epi32(i, zero), top);
    }

    // The texel indices of the eight pixels from the one at position at (next_fixed and
    // address without the stepping). A clamped axis takes the position times 2^F (it fits: a
    // clamped q stays under 2^(63 - F)), whose top half is the lanes' base.
    template <AxisMode M>
    TSL_AVX2_INLINE __m256i point_block(int64_t at, __m256i* unsafe) const
    {
        const int32_t base = M == AxisMode::clamp ? int32_t(at >> 32) : int32_t(at >> (32 - frac));
        __m256i v = _mm256_add_epi32(_mm256_set1_epi32(base), offsets);
        if (M == AxisMode::wrap || (M == AxisMode::any && wrap))
            v = _mm256_and_si256(v, _mm256_set1_epi32((1 << 30) - 1));
        const __m256i f = _mm256_and_si256(_mm256_add_epi32(v, margin), frac_mask);
        *unsafe = _mm256_or_si256(*unsafe, _mm256_cmpgt_epi32(margin2, f));
        return address<M>(_mm256_srai_epi32(v, index_shift), unsafe);
    }

    // Texel indices of the next eight pixels.
    TSL_AVX2_INLINE __m256i next(__m256i* unsafe) { return address(next_fixed(unsafe), unsafe); }

    // The two texels and the weight of the second of the next eight pixels.
    TSL_AVX2_INLINE void next_linear(__m256i* unsafe, __m256i* i0, __m256i* i1, __m256i* w)
    {
        const __m256i i = next_fixed(unsafe);
        const __m256i first = _mm256_srai_epi32(i, 8);
        *w = _mm256_and_si256(i, _mm256_set1_epi32(255));
        *i0 = address(first, unsafe);
        *i1 = address(_mm256_add_epi32(first, _mm256_set1_epi32(1)), unsafe);
    }
};

// Eight texels at indices idx. Loaded one by one: the processors this runs on take longer over
// the vector gather instruction than over eight plain loads.
TSL_AVX2_INLINE __m256i load8(const int* base, __m256i idx)
{
    const __m128i lo = _mm256_castsi256_si128(idx), hi = _mm256_extracti128_si256(idx, 1);
    const uint64_t a = uint64_t(_mm_cvtsi128_si64(lo)), b = uint64_t(_mm_extract_epi64(lo, 1));
    const uint64_t c = uint64_t(_mm_cvtsi128_si64(hi)), d = uint64_t(_mm_extract_epi64(hi, 1));
    const __m128i l = _mm_setr_epi32(base[uint32_t(a)], base[a >> 32], base[uint32_t(b)], base[b >> 32]);
    const __m128i h = _mm_setr_epi32(base[uint32_t(c)], base[c >> 32], base[uint32_t(d)], base[d >> 32]);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(l), h, 1);
}

struct FixedRowSampler {
    const TextureView& t;
    const SamplerSettings& s;
    const double* up;
    const double* vp;
    FixedAxis u, v;
    __m256i stride{};
    bool linear = false;
    bool ok = false;
    int64_t y = 0;

    __attribute__((target("avx2")))
    FixedRowSampler(const TextureView& a_t, const SamplerSettings& a_s, const double* a_up, const double* a_vp,
                    const Box& box, bool a_linear = false)
        : t(a_t),
          s(a_s),
          up(a_up),
          vp(a_vp),
          linear(a_linear)
    {
        ok = t.texels && t.width && t.height && uint64_t(t.height) * t.stride < (uint64_t(1) << 31)
             && u.init(up, t.width, s.address_u, box, linear) && v.init(vp, t.height, s.address_v, box, linear);
        stride = _mm256_set1_epi32(int32_t(t.stride));
    }

    // The part [*lo, *hi] of row a_y's pixels lo .. hi that goes eight at a time; false when
    // none does.
    TSL_AVX2_INLINE bool start_row(int64_t a_y, int64_t* lo, int64_t* hi)
    {
        y = a_y;
        if (!ok || !u.clip(y, lo, hi) || !v.clip(y, lo, hi))
            return false;
        u.start(*lo, y);
        v.start(*lo, y);
        return true;
    }

    uint32_t one(int64_t x) const
    {
        return linear ? sample_plane_linear(t, s, up, vp, double(x), double(y))
                      : sample_plane_point(t, s, up, vp, double(x), double(y));
    }

    // The texels of pixels x .. x + 7 of the row (the first count of them are used).
    TSL_AVX2_INLINE __m256i next(int64_t x, int count)
    {
        __m256i unsafe = _mm256_setzero_si256();
        const __m256i iu = u.next(&unsafe), iv = v.next(&unsafe);
        const __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(iv, stride), iu);
        __m256i texels = load8(reinterpret_cast<const int*>(t.texels), idx);
        const int bad = _mm256_movemask_ps(_mm256_castsi256_ps(unsafe)) & ((1 << count) - 1);
        if (__builtin_expect(bad != 0, 0))
            texels = patch(texels, x, bad);
        return texels;
    }

    // The linear samples of pixels x .. x + 7 of the row (the first count of them are used):
    // each channel of the four texels times its weight, (256 - wu)(256 - wv) and so on, summed
    // and rounded once.
    TSL_AVX2_INLINE __m256i next_linear(int64_t x, int count)
    {
        __m256i unsafe = _mm256_setzero_si256(), u0, u1, wu, v0, v1, wv;
        u.next_linear(&unsafe, &u0, &u1, &wu);
        v.next_linear(&unsafe, &v0, &v1, &wv);
        const int* texels = reinterpret_cast<const int*>(t.texels);
        const __m256i r0 = _mm256_mullo_epi32(v0, stride), r1 = _mm256_mullo_epi32(v1, stride);
        const __m256i c[4] = {_mm256_i32gather_epi32(texels, _mm256_add_epi32(r0, u0), 4),
                              _mm256_i32gather_epi32(texels, _mm256_add_epi32(r0, u1), 4),
                              _mm256_i32gather_epi32(texels, _mm256_add_epi32(r1, u0), 4),
                              _mm256_i32gather_epi32(texels, _mm256_add_epi32(r1, u1), 4)};
        const __m256i k256 = _mm256_set1_epi32(256), low = _mm256_set1_epi32(255);
        const __m256i iu = _mm256_sub_epi32(k256, wu), iv = _mm256_sub_epi32(k256, wv);
        const __m256i w[4] = {_mm256_mullo_epi32(iu, iv), _mm256_mullo_epi32(wu, iv), _mm256_mullo_epi32(iu, wv),
                              _mm256_mullo_epi32(wu, wv)};
        __m256i out = _mm256_setzero_si256();
        for (int i = 0; i < 4; ++i) {
            const __m128i shift = _mm_cvtsi32_si128(8 * i);
            __m256i sum = _mm256_set1_epi32(32768);
            for (int k = 0; k < 4; ++k)
                sum = _mm256_add_epi32(sum,
                                       _mm256_mullo_epi32(_mm256_and_si256(_mm256_srl_epi32(c[k], shift), low), w[k]));
            out = _mm256_or_si256(out, _mm256_sll_epi32(_mm256_srli_epi32(sum, 16), shift));
        }
        const int bad = _mm256_movemask_ps(_mm256_castsi256_ps(unsafe)) & ((1 << count) - 1);
        if (__builtin_expect(bad != 0, 0))
            out = patch(out, x, bad);
        return out;
    }

    __attribute__((target("avx2"), noinline)) __m256i patch(__m256i texels, int64_t x, int bad) const
    {
        alignas(32) uint32_t lane[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lane), texels);
        for (int k = 0; k < 8; ++k)
            if (bad & (1 << k))
                lane[k] = one(x + k);
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(lane));
    }
};

// Lanes 0 .. count - 1 set.
__attribute__((target("avx2"))) inline __m256i first_lanes(int count)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// sample_point_row eight pixels at a time (FixedRowSampler).
__attribute__((target("avx2"))) void avx2_point_row(const TextureView& t, const SamplerSettings& s, const double* up,
                                                    const double* vp, double y, int64_t x0, int n, uint32_t* out)
{
    const int64_t row = int64_t(y);
    FixedRowSampler sampler(t, s, up, vp, Box{x0, x0 + n - 1, row, row});
    int64_t lo = x0, hi = x0 + n - 1;
    if (double(row) != y || !sampler.start_row(row, &lo, &hi))
        lo = hi + 1;
    for (int64_t x = x0; x < lo; ++x)
        out[x - x0] = sampler.one(x);
    for (int64_t x = lo; x <= hi; x += 8) {
        const int left = int(std::min<int64_t>(8, hi - x + 1));
        const __m256i texels = sampler.next(x, left);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + (x - x0)), first_lanes(left), texels);
    }
    for (int64_t x = std::max(lo, hi + 1); x < x0 + n; ++x)
        out[x - x0] = sampler.one(x);
}

// blend8 with the source as words, its low and high halves unpacked: the texel rows hand over
// their products without packing them first. The additive blend adds the product, which fits a
// byte, with a saturating byte add: the same clamp as the packing of the words' sum.
template <SpanBlend B>
TSL_AVX2_INLINE __m256i blend_words(__m256i slo, __m256i shi, __m256i d)
{
    if constexpr (B == SpanBlend::additive || B == SpanBlend::alpha) {
        // Each pixel's alpha word into its four words.
        const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                                                7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
        const __m256i alo = _mm256_shuffle_epi8(slo, spread), ahi = _mm256_shuffle_epi8(shi, spread);
        if constexpr (B == SpanBlend::additive)
            return _mm256_adds_epu8(d, _mm256_packus_epi16(mul8v256(slo, alo), mul8v256(shi, ahi)));
        const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
        const __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
        return _mm256_packus_epi16(_mm256_add_epi16(mul8v256(slo, alo), mul8v256(dlo, _mm256_sub_epi16(full, alo))),
                                   _mm256_add_epi16(mul8v256(shi, ahi), mul8v256(dhi, _mm256_sub_epi16(full, ahi))));
    } else {
        return blend8<B>(_mm256_packus_epi16(slo, shi), d);
    }
}

// The texels of pixels x .. x + 7 of the sampler's row (the first left of them are used), the
// axes at positions qu and qv.
template <AxisMode MU, AxisMode MV>
TSL_AVX2_INLINE __m256i texel_gather(const FixedRowSampler& sampler, const FixedAxis& u, const FixedAxis& v, int64_t qu,
                                     int64_t qv, int64_t x, int left)
{
    __m256i unsafe = _mm256_setzero_si256();
    const __m256i iu = u.point_block<MU>(qu, &unsafe), iv = v.point_block<MV>(qv, &unsafe);
    const __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(iv, sampler.stride), iu);
    const int* texels = reinterpret_cast<const int*>(sampler.t.texels);
    __m256i s;
    if (left <= 4) { // the short ends of rows: the lanes past them are not used
        const __m128i i = _mm256_castsi256_si128(idx);
        const uint64_t a = uint64_t(_mm_cvtsi128_si64(i)), b = uint64_t(_mm_extract_epi64(i, 1));
        s = _mm256_castsi128_si256(
            _mm_setr_epi32(texels[uint32_t(a)], texels[a >> 32], texels[uint32_t(b)], texels[b >> 32]));
    } else {
        s = load8(texels, idx);
    }
    const int bad = _mm256_movemask_ps(_mm256_castsi256_ps(unsafe)) & ((1 << left) - 1);
    if (__builtin_expect(bad != 0, 0))
        s = sampler.patch(s, x, bad);
    return s;
}

// The sources of those pixels as words in *lo and *hi: their texels multiplied by mod16 unless
// identity, then add8 added when lit.
template <AxisMode MU, AxisMode MV>
TSL_AVX2_INLINE void texel_block(const FixedRowSampler& sampler, const FixedAxis& u, const FixedAxis& v, int64_t qu,
                                 int64_t qv, int64_t x, int left, bool identity, __m256i mod16, bool lit, __m256i add8,
                                 __m256i* lo, __m256i* hi)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i s = texel_gather<MU, MV>(sampler, u, v, qu, qv, x, left);
    __m256i a = _mm256_unpacklo_epi8(s, zero), b = _mm256_unpackhi_epi8(s, zero);
    if (!identity) {
        a = mul8v256(a, mod16);
        b = mul8v256(b, mod16);
    }
    if (lit) {
        s = _mm256_adds_epu8(_mm256_packus_epi16(a, b), add8);
        a = _mm256_unpacklo_epi8(s, zero);
        b = _mm256_unpackhi_epi8(s, zero);
    }
    *lo = a;
    *hi = b;
}

// draw_texel_rows in one pass per row: eight texels gathered, multiplied, lit and blended
// together; the pixels a row's stepping leaves out go one by one through the same arithmetic.
// The block loop works on copies of the axes kept in registers, compiled for the address modes
// MU and MV, and for the texels' colour arithmetic S when it is known.
enum class TexelSource { any, plain, modulated }; // plain: as they are; modulated: times job.mod

template <SpanBlend B, AxisMode MU, AxisMode MV, TexelSource S>
__attribute__((target("avx2"))) void avx2_texel_rows_in(const TexelRows& job, FixedRowSampler& sampler, int64_t row0,
                                                        const int64_t* xl, const int64_t* xr, int count)
{
    const FixedAxis u = sampler.u, v = sampler.v;
    // The positions as point_block takes them, stepped in unsigned arithmetic: the step past a
    // row's last block may leave the range and is not used.
    auto scaled = [](AxisMode m, const FixedAxis& a, int64_t q) {
        return m == AxisMode::clamp ? uint64_t(q) << a.frac : uint64_t(q);
    };
    const uint64_t step_u = scaled(MU, u, 8 * u.step), step_v = scaled(MV, v, 8 * v.step);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mod16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(job.mod)), zero);
    const __m256i add8 = _mm256_set1_epi32(int(job.add_rgb & 0x00FFFFFF));
    const bool identity = S == TexelSource::any ? job.mod == 0xFFFFFFFFu : S == TexelSource::plain;
    const bool lit = S == TexelSource::any && (job.add_rgb & 0x00FFFFFF) != 0;
    for (int r = 0; r < count; ++r) {
        if (xl[r] > xr[r])
            continue;
        const int64_t row = row0 + r;
        uint32_t* dst = job.color + size_t(row) * job.color_stride;
        int64_t lo = xl[r], hi = xr[r];
        if (!sampler.start_row(row, &lo, &hi))
            lo = hi + 1;
        auto one_by_one = [&](int64_t a, int64_t b) {
            for (int64_t x = a; x <= b; ++x) {
                const uint32_t texel = sampler.one(x);
                simd_modulate_blend<B>(dst + x, &texel, 1, job.mod, job.add_rgb);
            }
        };
        one_by_one(xl[r], lo - 1);
        uint64_t qu = scaled(MU, u, sampler.u.q), qv = scaled(MV, v, sampler.v.q);
        int64_t x = lo;
        __m256i slo, shi;
        for (; x + 7 <= hi; x += 8) {
            __m256i* d = reinterpret_cast<__m256i*>(dst + x);
            // Texels taken as they are are the sources themselves: they are widened to words
            // only for a block that needs the blend's arithmetic.
            constexpr bool widen_late = blend_weighted_by_alpha(B) && S == TexelSource::plain;
            __m256i s = zero;
            if constexpr (widen_late)
                s = texel_gather<MU, MV>(sampler, u, v, qu, qv, x, 8);
            else
                texel_block<MU, MV>(sampler, u, v, qu, qv, x, 8, identity, mod16, lit, add8, &slo, &shi);
            qu += step_u;
            qv += step_v;
            if constexpr (blend_weighted_by_alpha(B)) {
                // Sources of alpha 0 leave the target as it is; under the alpha blend an opaque
                // source is the result itself (as in avx2_modulate_step).
                if constexpr (!widen_late)
                    s = _mm256_packus_epi16(slo, shi);
                const __m256i alpha_bytes = _mm256_set1_epi32(int(0xFF000000u));
                if (_mm256_testz_si256(s, alpha_bytes))
                    continue;
                if (B == SpanBlend::alpha && _mm256_testc_si256(s, alpha_bytes)) {
                    _mm256_storeu_si256(d, s);
                    continue;
                }
                if constexpr (widen_late) {
                    slo = _mm256_unpacklo_epi8(s, zero);
                    shi = _mm256_unpackhi_epi8(s, zero);
                }
            }
            _mm256_storeu_si256(d, blend_words<B>(slo, shi, B == SpanBlend::replace ? zero : _mm256_loadu_si256(d)));
        }
        if (x <= hi) {
            const int left = int(hi - x + 1);
            texel_block<MU, MV>(sampler, u, v, qu, qv, x, left, identity, mod16, lit, add8, &slo, &shi);
            int* d = reinterpret_cast<int*>(dst + x);
            if (x + 8 <= int64_t(job.color_stride)) {
                // The row's next words are read and written back as they were: masked loads and
                // stores are slow and defeat store forwarding.
                const __m256i dv = _mm256_loadu_si256(reinterpret_cast<__m256i*>(d));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                                    _mm256_blendv_epi8(dv, blend_words<B>(slo, shi, dv), first_lanes(left)));
            } else {
                alignas(32) uint32_t lane[8] = {};
                for (int k = 0; k < left; ++k)
                    lane[k] = uint32_t(d[k]);
                _mm256_store_si256(reinterpret_cast<__m256i*>(lane),
                                   blend_words<B>(slo, shi, _mm256_load_si256(reinterpret_cast<const __m256i*>(lane))));
                for (int k = 0; k < left; ++k)
                    d[k] = int(lane[k]);
            }
        }
        one_by_one(std::max(lo, hi + 1), xr[r]);
    }
}

template <SpanBlend B>
__attribute__((target("avx2"))) void avx2_texel_rows(const TexelRows& job, int64_t row0, const int64_t* xl,
                                                     const int64_t* xr, int count)
{
    const Box box = rows_box(row0, xl, xr, count);
    if (box.x0 > box.x1)
        return;
    FixedRowSampler sampler(*job.texture, *job.sampler, job.up, job.vp, box);
    constexpr AxisMode clamp = AxisMode::clamp, any = AxisMode::any;
    if (sampler.ok && sampler.u.clamp && sampler.v.clamp && (job.add_rgb & 0x00FFFFFF) == 0) {
        if (job.mod == 0xFFFFFFFFu)
            avx2_texel_rows_in<B, clamp, clamp, TexelSource::plain>(job, sampler, row0, xl, xr, count);
        else
            avx2_texel_rows_in<B, clamp, clamp, TexelSource::modulated>(job, sampler, row0, xl, xr, count);
    } else {
        avx2_texel_rows_in<B, any, any, TexelSource::any>(job, sampler, row0, xl, xr, count);
    }
}

// draw_depth_texel_rows eight pixels at a time, with the scalar arithmetic's operations in its
// order: each plane in double as (base + gx x) + gy y, the division by q, the narrowing to float,
// the depth's scaling in float, texel_coord's limits (max and min take their second operand for
// NaN, and the finite mask zeroes NaN and the infinities) and the floor. Blocks where no pixel
// passes the depth test sample nothing. Clamped axes and wrapped power-of-two axes find their
// texels in the lanes; other address modes sample the passing pixels one by one.
struct DepthRowAxis {
    __m256d base, gx, gyy;
    TSL_AVX2_INLINE __m256d at(__m256d x) const
    {
        return _mm256_add_pd(_mm256_add_pd(base, _mm256_mul_pd(gx, x)), gyy);
    }
};

TSL_AVX2_INLINE DepthRowAxis depth_row_axis(const double* plane, double y)
{
    return {_mm256_set1_pd(plane[0]), _mm256_set1_pd(plane[1]), _mm256_set1_pd(plane[2] * y)};
}

// The texel indices on an axis of n texels of four pixels whose coordinate (before the
// narrowing) is p.
TSL_AVX2_INLINE __m128i depth_row_index(__m256d p, uint32_t n, bool wrap)
{
    const __m256d lo = _mm256_set1_pd(-1.0e9), hi = _mm256_set1_pd(1.0e9);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    const __m256d v = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_cvtpd_ps(p)), _mm256_set1_pd(double(n)));
    const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(v, magnitude), largest, _CMP_LE_OQ);
    const __m256d limited = _mm256_and_pd(_mm256_min_pd(_mm256_max_pd(v, lo), hi), finite);
    const __m128i idx = _mm256_cvttpd_epi32(_mm256_floor_pd(limited));
    const __m128i top = _mm_set1_epi32(int(n - 1));
    return wrap ? _mm_and_si128(idx, top) : _mm_min_epi32(_mm_max_epi32(idx, _mm_setzero_si128()), top);
}

template <SpanBlend B, bool Persp>
__attribute__((target("avx2"))) void avx2_depth_texel_rows(const DepthTexelRows& job, int64_t row0, const int64_t* xl,
                                                           const int64_t* xr, int count)
{
    const TextureView* tex = job.texture;
    auto lane_mode = [](uint32_t mode, uint32_t n) {
        return mode == tex_address::clamp || (mode == tex_address::wrap && (n & (n - 1)) == 0);
    };
    const bool lane_texels = tex && lane_mode(job.sampler->address_u, tex->width)
                             && lane_mode(job.sampler->address_v, tex->height)
                             && uint64_t(tex->height) * tex->stride < (uint64_t(1) << 31);
    const bool wrap_u = tex && job.sampler->address_u == tex_address::wrap;
    const bool wrap_v = tex && job.sampler->address_v == tex_address::wrap;
    const __m256i stride = _mm256_set1_epi32(tex ? int32_t(tex->stride) : 0);
    const __m256i ones = _mm256_set1_epi32(-1), zero = _mm256_setzero_si256();
    const __m256i mod16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(job.mod)), zero);
    const __m256i add8 = _mm256_set1_epi32(int(job.add_rgb & 0x00FFFFFF));
    const bool identity = job.mod == 0xFFFFFFFFu;
    // The test of the pixel's depth against the stored one: which of greater, less and equal pass.
    bool gt = false, lt = false, eq = false;
    switch (job.z_func) {
    case cmp::never: break;
    case cmp::less: lt = true; break;
    case cmp::equal: eq = true; break;
    case cmp::less_equal: lt = eq = true; break;
    case cmp::greater: gt = true; break;
    case cmp::not_equal: gt = lt = true; break;
    case cmp::greater_equal: gt = eq = true; break;
    default: gt = lt = eq = true; break;
    }
    const __m256i sel_gt = gt ? ones : zero, sel_lt = lt ? ones : zero, sel_eq = eq ? ones : zero;
    const __m256 zscale = _mm256_set1_ps(16777215.0f), half = _mm256_set1_ps(0.5f), fzero = _mm256_setzero_ps();
    const __m256 fone = _mm256_set1_ps(1.0f);
    const __m256i zmax = _mm256_set1_epi32(0xFFFFFF), low_byte = _mm256_set1_epi32(0xFF);
    const __m256d step = _mm256_setr_pd(0, 1, 2, 3), four = _mm256_set1_pd(4.0);
    for (int r = 0; r < count; ++r) {
        if (xl[r] > xr[r])
            continue;
        const int64_t row = row0 + r;
        const double yd = double(row);
        uint32_t* drow = job.depth + size_t(row) * job.depth_stride;
        uint32_t* crow = job.color + size_t(row) * job.color_stride;
        const DepthRowAxis za = depth_row_axis(job.zp, yd), ua = depth_row_axis(job.up, yd),
                           va = depth_row_axis(job.vp, yd), qa = depth_row_axis(job.qp, yd);
        for (int64_t x = xl[r]; x <= xr[r]; x += 8) {
            const int left = int(std::min<int64_t>(8, xr[r] - x + 1));
            const __m256i in_span = left == 8 ? ones : first_lanes(left);
            const __m256d x0 = _mm256_add_pd(_mm256_set1_pd(double(x)), step), x1 = _mm256_add_pd(x0, four);
            // depth_to_24 of the narrowed depth: 0 unless above 0 (NaN too), the largest from 1.
            const __m256 z = _mm256_set_m128(_mm256_cvtpd_ps(za.at(x1)), _mm256_cvtpd_ps(za.at(x0)));
            __m256i z24 = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(z, zscale), half));
            z24 = _mm256_and_si256(z24, _mm256_castps_si256(_mm256_cmp_ps(z, fzero, _CMP_GT_OQ)));
            z24 = _mm256_blendv_epi8(z24, zmax, _mm256_castps_si256(_mm256_cmp_ps(z, fone, _CMP_GE_OQ)));
            // Lanes past the span are read and written back as they were where the row has them:
            // masked loads and stores are slow.
            int* dp = reinterpret_cast<int*>(drow + x);
            const bool whole_d = x + 8 <= int64_t(job.depth_stride);
            const __m256i dw = whole_d ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp))
                                       : _mm256_maskload_epi32(dp, in_span);
            const __m256i stored = _mm256_srli_epi32(dw, 8);
            __m256i pass = _mm256_or_si256(_mm256_and_si256(_mm256_cmpgt_epi32(z24, stored), sel_gt),
                                           _mm256_and_si256(_mm256_cmpgt_epi32(stored, z24), sel_lt));
            pass = _mm256_and_si256(_mm256_or_si256(pass, _mm256_and_si256(_mm256_cmpeq_epi32(z24, stored), sel_eq)),
                                    in_span);
            if (_mm256_testz_si256(pass, pass))
                continue;
            if (job.z_write) {
                const __m256i nw = _mm256_blendv_epi8(
                    dw, _mm256_or_si256(_mm256_slli_epi32(z24, 8), _mm256_and_si256(dw, low_byte)), pass);
                if (whole_d)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), nw);
                else
                    _mm256_maskstore_epi32(dp, in_span, nw);
            }
            __m256i s = ones;
            if (lane_texels) {
                __m256d pu0 = ua.at(x0), pu1 = ua.at(x1), pv0 = va.at(x0), pv1 = va.at(x1);
                if (Persp) {
                    const __m256d one = _mm256_set1_pd(1.0);
                    const __m256d inv0 = _mm256_div_pd(one, qa.at(x0)), inv1 = _mm256_div_pd(one, qa.at(x1));
                    pu0 = _mm256_mul_pd(pu0, inv0);
                    pv0 = _mm256_mul_pd(pv0, inv0);
                    pu1 = _mm256_mul_pd(pu1, inv1);
                    pv1 = _mm256_mul_pd(pv1, inv1);
                }
                const __m256i iu = _mm256_set_m128i(depth_row_index(pu1, tex->width, wrap_u),
                                                    depth_row_index(pu0, tex->width, wrap_u));
                const __m256i iv = _mm256_set_m128i(depth_row_index(pv1, tex->height, wrap_v),
                                                    depth_row_index(pv0, tex->height, wrap_v));
                s = load8(reinterpret_cast<const int*>(tex->texels),
                          _mm256_add_epi32(_mm256_mullo_epi32(iv, stride), iu));
            } else if (tex) {
                alignas(32) uint32_t lane[8] = {};
                const int bits = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
                for (int k = 0; k < 8; ++k)
                    if (bits & (1 << k))
                        lane[k] = depth_job_texel(job, double(x + k), yd);
                s = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane));
            }
            if (!identity) {
                const __m256i a = mul8v256(_mm256_unpacklo_epi8(s, zero), mod16);
                const __m256i b = mul8v256(_mm256_unpackhi_epi8(s, zero), mod16);
                s = _mm256_packus_epi16(a, b);
            }
            s = _mm256_adds_epu8(s, add8);
            int* cp = reinterpret_cast<int*>(crow + x);
            const bool whole_c = x + 8 <= int64_t(job.color_stride);
            const __m256i d = whole_c ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cp))
                                      : _mm256_maskload_epi32(cp, in_span);
            const __m256i out = _mm256_blendv_epi8(d, blend8<B>(s, d), pass);
            if (whole_c)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(cp), out);
            else
                _mm256_maskstore_epi32(cp, in_span, out);
        }
    }
}

// draw_texel_rows with linear filtering: each row's samples into the scratch row (eight at a
// time), then span_modulate_blend.
__attribute__((target("avx2"))) void avx2_linear_rows(const TexelRows& job, int64_t row0, const int64_t* xl,
                                                      const int64_t* xr, int count, std::vector<uint32_t>* row_buf)
{
    const Box box = rows_box(row0, xl, xr, count);
    if (box.x0 > box.x1)
        return;
    scratch(*row_buf, size_t(box.x1 - box.x0 + 8));
    FixedRowSampler sampler(*job.texture, *job.sampler, job.up, job.vp, box, true);
    for (int r = 0; r < count; ++r) {
        if (xl[r] > xr[r])
            continue;
        const int64_t row = row0 + r;
        uint32_t* out = row_buf->data();
        int64_t lo = xl[r], hi = xr[r];
        if (!sampler.start_row(row, &lo, &hi))
            lo = hi + 1;
        for (int64_t x = xl[r]; x < lo; ++x)
            out[x - xl[r]] = sampler.one(x);
        for (int64_t x = lo; x <= hi; x += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (x - xl[r])),
                                sampler.next_linear(x, int(std::min<int64_t>(8, hi - x + 1))));
        for (int64_t x = std::max(lo, hi + 1); x <= xr[r]; ++x)
            out[x - xl[r]] = sampler.one(x);
        span_modulate_blend(job.color + size_t(row) * job.color_stride + size_t(xl[r]), row_buf->data(),
                            int(xr[r] - xl[r] + 1), job.mod, job.add_rgb, job.blend);
    }
}

// A run of point_texel_index_run as the vector kernels step it: pixel i's plane sum is
// (first + grad (s0 + i)) + last along a row, that is (base + gx x) + gy y0, and first + grad (s0 + i)
// down a column, (base + gx x0) + gy y.
struct IndexRunLine {
    double first = 0, grad = 0, last = 0;
    int64_t s0 = 0;
    bool wrap = false;
};

// The line of a run the vector kernels can step: a clamped axis, or a wrapped axis of a power of
// two (the low bits of the index); false for the other modes.
bool index_run_line(const double* plane, int64_t x0, int64_t y0, bool down, uint32_t n, uint32_t mode,
                    IndexRunLine* line)
{
    line->wrap = mode == tex_address::wrap && (n & (n - 1)) == 0;
    if (!(line->wrap || mode == tex_address::clamp))
        return false;
    line->first = down ? plane[0] + plane[1] * double(x0) : plane[0];
    line->grad = down ? plane[2] : plane[1];
    line->last = down ? 0.0 : plane[2] * double(y0);
    line->s0 = down ? y0 : x0;
    return true;
}

// point_texel_index_run four indices at a time, with the scalar arithmetic's operations in its
// order: the plane's sum, its rounding to float, the product with n, the limits (max and min take
// their second operand for NaN, and the finite mask zeroes NaN and the infinities) and the floor.
__attribute__((target("avx2"))) void avx2_texel_index_run(const IndexRunLine& line, bool down, int count, uint32_t n,
                                                          uint32_t mode, uint32_t* out)
{
    const auto [first, grad, last, s0, wrap] = line;
    const __m256d vfirst = _mm256_set1_pd(first), vgrad = _mm256_set1_pd(grad), vlast = _mm256_set1_pd(last);
    const __m256d vn = _mm256_set1_pd(double(n)), lo = _mm256_set1_pd(-1.0e9), hi = _mm256_set1_pd(1.0e9);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    const __m256d step = _mm256_setr_pd(0, 1, 2, 3);
    const __m128i top = _mm_set1_epi32(int(n - 1)), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d sv = _mm256_add_pd(_mm256_set1_pd(double(s0 + i)), step);
        __m256d p = _mm256_add_pd(vfirst, _mm256_mul_pd(vgrad, sv));
        if (!down)
            p = _mm256_add_pd(p, vlast);
        const __m256d v = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_cvtpd_ps(p)), vn);
        const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(v, magnitude), largest, _CMP_LE_OQ);
        const __m256d limited = _mm256_and_pd(_mm256_min_pd(_mm256_max_pd(v, lo), hi), finite);
        const __m128i idx = _mm256_cvttpd_epi32(_mm256_floor_pd(limited));
        const __m128i t = wrap ? _mm_and_si128(idx, top) : _mm_min_epi32(_mm_max_epi32(idx, zero), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), t);
    }
    for (; i < count; ++i) {
        const int64_t s_i = s0 + i;
        const double p = down ? first + grad * double(s_i) : first + grad * double(s_i) + last;
        out[i] = uint32_t(point_texel_index(float(p), n, mode));
    }
}

// avx2_texel_index_run eight indices at a time, the last 1-7 in one masked step, with the same
// operations lane for lane.
TSL_AVX512_TARGET void avx512_texel_index_run(const IndexRunLine& line, bool down, int count, uint32_t n, uint32_t* out)
{
    const auto [first, grad, last, s0, wrap] = line;
    const __m512d vfirst = _mm512_set1_pd(first), vgrad = _mm512_set1_pd(grad), vlast = _mm512_set1_pd(last);
    const __m512d vn = _mm512_set1_pd(double(n)), lo = _mm512_set1_pd(-1.0e9), hi = _mm512_set1_pd(1.0e9);
    const __m512d largest = _mm512_set1_pd(std::numeric_limits<double>::max());
    const __m512d step = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i top = _mm256_set1_epi32(int(n - 1)), zero = _mm256_setzero_si256();
    const __mmask8 all = 0xFF;
    for (int i = 0; i < count; i += 8) {
        const __m512d sv = _mm512_add_pd(_mm512_set1_pd(double(s0 + i)), step);
        __m512d p = _mm512_add_pd(vfirst, _mm512_mul_pd(vgrad, sv));
        if (!down)
            p = _mm512_add_pd(p, vlast);
        // (The zero-masked forms with every lane set: GCC 12 warns of the plain forms' undefined
        // pass-through operand.)
        const __m512d v = _mm512_mul_pd(_mm512_maskz_cvtps_pd(all, _mm512_maskz_cvtpd_ps(all, p)), vn);
        const __mmask8 finite = _mm512_cmp_pd_mask(_mm512_abs_pd(v), largest, _CMP_LE_OQ);
        const __m512d limited = _mm512_maskz_min_pd(finite, _mm512_maskz_max_pd(all, v, lo), hi);
        const __m256i idx = _mm512_maskz_cvttpd_epi32(
            all, _mm512_maskz_roundscale_pd(all, limited, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
        const __m256i t = wrap ? _mm256_and_si256(idx, top) : _mm256_min_epi32(_mm256_max_epi32(idx, zero), top);
        const __mmask16 in_run = count - i >= 8 ? __mmask16(0xFF) : __mmask16((1u << (count - i)) - 1);
        _mm512_mask_storeu_epi32(out + i, in_run, _mm512_castsi256_si512(t));
    }
}
#endif
#endif

} // namespace

void set_simd_enabled(bool on)
{
    g_simd = on;
}
void set_wide_vectors_enabled(bool on)
{
    g_wide = on;
}

bool simd_enabled()
{
#if defined(__SSE2__)
    return g_simd;
#else
    return false;
#endif
}

bool point_texel_index_run(const double* plane, int64_t x0, int64_t y0, bool down, int count, uint32_t n,
                           uint32_t mode, uint32_t* out)
{
#if defined(TSL_GPU_AVX2)
    IndexRunLine line;
    if (g_simd && has_avx2() && index_run_line(plane, x0, y0, down, n, mode, &line)) {
        if (use_wide_vectors())
            avx512_texel_index_run(line, down, count, n, out);
        else
            avx2_texel_index_run(line, down, count, n, mode, out);
        return true;
    }
#endif
    for (int i = 0; i < count; ++i) {
        const double x = double(down ? x0 : x0 + i), y = double(down ? y0 + i : y0);
        const int64_t c = point_texel_index(float(plane[0] + plane[1] * x + plane[2] * y), n, mode);
        if (c < 0)
            return false;
        out[i] = uint32_t(c);
    }
    return true;
}

namespace {

// The indices of pixels [a, b) of a clamped run, and the pixels among them whose indices lie in
// [lo, hi): as those lie together, they are found from the window's ends.
inline void clamped_window(const double* plane, int64_t x0, int64_t y0, bool down, int a, int b, uint32_t n,
                           uint32_t lo, uint32_t hi, uint32_t* out, int* first, int* end)
{
    point_texel_index_run(plane, down ? x0 : x0 + a, down ? y0 + a : y0, down, b - a, n, tex_address::clamp, out + a);
    int i = a, j = b;
    while (i < b && !(out[i] >= lo && out[i] < hi))
        ++i;
    while (j > i && !(out[j - 1] >= lo && out[j - 1] < hi))
        --j;
    *first = i;
    *end = j;
}

} // namespace

void clamped_texel_index_run(const double* plane, int64_t x0, int64_t y0, bool down, int count, uint32_t n, uint32_t lo,
                             uint32_t hi, uint32_t* out, int* first, int* end)
{
    *first = *end = 0;
    hi = std::min(hi, n);
    if (count <= 0 || lo >= hi)
        return;
    // The texel coordinate at the run's first pixel and its step from pixel to pixel.
    const double x = double(x0), y = double(y0);
    const double t0 = (plane[0] + plane[1] * x + plane[2] * y) * n;
    const double step = (down ? plane[2] : plane[1]) * n;
    // Coordinates beyond the float range (or not numbers) may not keep the order: the whole run.
    const bool ordered = std::fabs(t0) < 1e30 && std::fabs(step) < 1e20 && step != 0.0;
    if (!ordered || (lo == 0 && hi == n)) {
        clamped_window(plane, x0, y0, down, 0, count, n, lo, hi, out, first, end);
        return;
    }
    // The pixels where the coordinate crosses lo and hi, by the mapping, moved out by a few
    // pixels to cover the rounding to float; the indices at the window's ends confirm that the
    // pixels outside it lie outside the range, else the whole run is worked out.
    const double per_texel = 1.0 / step, far = step > 0 ? 1e9 : -1e9;
    const double cross_lo = lo == 0 ? -far : (double(lo) - t0) * per_texel;
    const double cross_hi = hi == n ? far : (double(hi) - t0) * per_texel;
    const double limit = double(count) + 8.0;
    // Both within [-1, limit]: truncating from + 1 floors from, and to + 1 covers its ceiling.
    const double from = std::clamp(std::min(cross_lo, cross_hi) - 3.0, -1.0, limit);
    const double to = std::clamp(std::max(cross_lo, cross_hi) + 4.0, -1.0, limit);
    const int a = std::clamp(int(from + 1.0) - 1, 0, count - 1);
    const int b = std::clamp(int(to) + 1, a + 1, count);
    clamped_window(plane, x0, y0, down, a, b, n, lo, hi, out, first, end);
    // Before the range on the side where the run starts, beyond it where it ends.
    const bool rising = step > 0;
    const bool before_a = a == 0 || (rising ? out[a] < lo : out[a] >= hi);
    const bool beyond_b = b == count || (rising ? out[b - 1] >= hi : out[b - 1] < lo);
    if (!before_a || !beyond_b)
        clamped_window(plane, x0, y0, down, 0, count, n, lo, hi, out, first, end);
}

void sample_point_row(const TextureView& t, const SamplerSettings& s, const double* up, const double* vp, double y,
                      int64_t x0, int n, uint32_t* out)
{
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2()) {
        avx2_point_row(t, s, up, vp, y, x0, n, out);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        out[i] = sample_plane_point(t, s, up, vp, double(x0 + i), y);
}

void gouraud_row(const GouraudPlanes& p, int64_t y, int64_t x0, int n, uint32_t* out)
{
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2()) {
        avx2_gouraud_row(p, y, x0, n, out);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        out[i] = gouraud_word(p, gouraud_channels(p, double(x0 + i), double(y)));
}

void draw_gouraud_span(uint32_t* dst, const GouraudPlanes& p, int64_t y, int64_t x0, int n, SpanBlend blend)
{
    if (n <= 0)
        return;
    constexpr int kChunk = 64;
    uint32_t buf[kChunk];
    for (int i = 0; i < n; i += kChunk) {
        const int c = std::min(kChunk, n - i);
        gouraud_row(p, y, x0 + i, c, buf);
        span_modulate_blend(dst + i, buf, c, 0xFFFFFFFFu, 0, blend);
    }
}

void draw_depth_texel_rows(const DepthTexelRows& job, int64_t row0, const int64_t* xl, const int64_t* xr, int count)
{
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2()) {
        with_blend_kind(job.blend, [&](auto kind) {
            if (job.persp)
                avx2_depth_texel_rows<decltype(kind)::value, true>(job, row0, xl, xr, count);
            else
                avx2_depth_texel_rows<decltype(kind)::value, false>(job, row0, xl, xr, count);
        });
        return;
    }
#endif
    scalar_depth_texel_rows(job, row0, xl, xr, count);
}

namespace {

// One axis of a clamped point-sampled mapping, for the rows of a triangle: where along a row the
// pixels whose texel index lies in [first, end) are. A pixel's index is the floor of its texel
// coordinate rounded to a float: within err texels of the exact one. Each bound found exactly
// is moved out by a margin of pixels that covers err, so no pixel left out can read a texel inside.
struct ClampedAxis {
    const double* plane = nullptr;
    uint32_t size = 0, first = 0, end = 0;
    bool bounded = false;  // the index changes along a row
    bool constant = false; // the same texel coordinate for every pixel of a row
    int64_t margin = 0;

    ClampedAxis(const double* p, uint32_t n, uint32_t first_index, uint32_t end_index, double x0, double x1, double y0,
                double y1)
        : plane(p),
          size(n),
          first(first_index),
          end(end_index)
    {
        if (p[1] == 0) {
            constant = true;
            return;
        }
        double largest = 0;
        for (double x : {x0, x1})
            for (double y : {y0, y1})
                largest = std::max(largest, std::fabs(p[0] + p[1] * x + p[2] * y) * n);
        const double err = largest * 0x1p-22 + 1e-6;
        const double pixels = err / (std::fabs(p[1]) * n);
        if (pixels > 8)
            return; // too flat along the row to bound it tightly: left whole
        bounded = true;
        margin = int64_t(std::ceil(pixels)) + 1;
        // Along row y the index reaches bound b at x = (b / n - p0 - p2 y) / g: each end of the
        // pixels inside is c + slope y. Clamping reads the edge texels for coordinates beyond
        // them: no bound on that side.
        const double g = p[1];
        slope = -p[2] / g;
        const bool rising = g > 0;
        low_open = rising ? first == 0 : end == n;
        high_open = rising ? end == n : first == 0;
        low_c = ((rising ? first : end) / double(n) - p[0]) / g;
        high_c = ((rising ? end : first) / double(n) - p[0]) / g;
    }
    // The index of pixel (x, y), as the texel rows read it.
    int64_t index(int64_t x, double y) const
    {
        return point_texel_index(float(plane[0] + plane[1] * double(x) + plane[2] * y), size, tex_address::clamp);
    }
    // Narrows the pixels [*lo, *hi] of row y to those that may read an index inside; false when
    // none may.
    bool narrow(double y, int64_t xl, int64_t* lo, int64_t* hi) const
    {
        if (constant) {
            const int64_t i = index(xl, y);
            return i >= int64_t(first) && i < int64_t(end);
        }
        if (!bounded)
            return true;
        if (!low_open)
            *lo = std::max(*lo, floor_to_int(std::clamp(low_c + slope * y, -1e15, 1e15)) - margin);
        if (!high_open)
            *hi = std::min(*hi, floor_to_int(std::clamp(high_c + slope * y, -1e15, 1e15)) + 1 + margin);
        return true;
    }

    bool low_open = true, high_open = true;
    double low_c = 0, high_c = 0, slope = 0;
};

// Far beyond any target, a coordinate may no longer narrow to a finite one: such rows are left
// as they are.
bool narrowable(const TexelRows& job)
{
    for (const double* p : {job.up, job.vp})
        for (int k = 0; k < 3; ++k)
            if (!(std::fabs(p[k]) < 1e30))
                return false;
    return true;
}

#if defined(TSL_GPU_AVX2)
// One bound of a ClampedAxis over four rows y: floor(c + slope y), clamped to +-2^30 (within
// that range of any pixel a row holds, the bound narrows it alike), as 64-bit lanes.
TSL_AVX2_INLINE __m256i bound_at(double c, double slope, __m256d y)
{
    const __m256d at = _mm256_add_pd(_mm256_set1_pd(c), _mm256_mul_pd(_mm256_set1_pd(slope), y));
    const __m256d limited = _mm256_min_pd(_mm256_max_pd(at, _mm256_set1_pd(-0x1p30)), _mm256_set1_pd(0x1p30));
    return _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(_mm256_floor_pd(limited)));
}

TSL_AVX2_INLINE __m256i max64(__m256i a, __m256i b)
{
    return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi64(b, a));
}

TSL_AVX2_INLINE __m256i min64(__m256i a, __m256i b)
{
    return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi64(a, b));
}

// narrow_texel_rows four rows at a time for axes that both bound the rows along them; returns
// the rows done (a multiple of four).
__attribute__((target("avx2"))) int avx2_narrow_rows(const ClampedAxis& u, const ClampedAxis& v, int64_t row0,
                                                     int64_t* xl, int64_t* xr, int count)
{
    const __m256i one = _mm256_set1_epi64x(1);
    int r = 0;
    for (; r + 4 <= count; r += 4) {
        const __m256d y = _mm256_add_pd(_mm256_set1_pd(double(row0 + r)), _mm256_setr_pd(0, 1, 2, 3));
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xl + r));
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xr + r));
        __m256i lo = left, hi = right;
        for (const ClampedAxis* a : {&u, &v}) {
            const __m256i margin = _mm256_set1_epi64x(a->margin);
            if (!a->low_open)
                lo = max64(lo, _mm256_sub_epi64(bound_at(a->low_c, a->slope, y), margin));
            if (!a->high_open)
                hi = min64(hi, _mm256_add_epi64(_mm256_add_epi64(bound_at(a->high_c, a->slope, y), one), margin));
        }
        // Rows left empty (those empty from the start among them) end before they start.
        const __m256i empty = _mm256_cmpgt_epi64(lo, hi);
        lo = _mm256_blendv_epi8(lo, left, empty);
        hi = _mm256_blendv_epi8(hi, _mm256_sub_epi64(left, one), empty);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(xl + r), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(xr + r), hi);
    }
    return r;
}
#endif

} // namespace

void narrow_texel_rows(const TexelRows& job, const TexelRect& shown, int64_t row0, int64_t* xl, int64_t* xr, int count)
{
    if (!narrowable(job))
        return;
    if (shown.left >= shown.right || shown.top >= shown.bottom) {
        for (int r = 0; r < count; ++r)
            xr[r] = xl[r] - 1;
        return;
    }
    int64_t left = INT64_MAX, right = INT64_MIN;
    for (int r = 0; r < count; ++r)
        if (xl[r] <= xr[r]) {
            left = std::min(left, xl[r]);
            right = std::max(right, xr[r]);
        }
    if (left > right)
        return;
    const double y0 = double(row0), y1 = double(row0 + count - 1);
    const ClampedAxis u(job.up, job.texture->width, shown.left, shown.right, double(left), double(right), y0, y1);
    const ClampedAxis v(job.vp, job.texture->height, shown.top, shown.bottom, double(left), double(right), y0, y1);
    int r = 0;
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2() && u.bounded && v.bounded && !u.constant && !v.constant)
        r = avx2_narrow_rows(u, v, row0, xl, xr, count);
#endif
    for (; r < count; ++r) {
        if (xl[r] > xr[r])
            continue;
        const double y = double(row0 + r);
        int64_t lo = xl[r], hi = xr[r];
        if (!u.narrow(y, xl[r], &lo, &hi) || !v.narrow(y, xl[r], &lo, &hi) || lo > hi) {
            xr[r] = xl[r] - 1;
            continue;
        }
        xl[r] = lo;
        xr[r] = hi;
    }
}

bool shown_texel_rows(const TexelRows& job, const TexelRect& shown, int64_t col0, int64_t col1, int64_t* row0,
                      int64_t* row1)
{
    if (!narrowable(job))
        return true;
    if (shown.left >= shown.right || shown.top >= shown.bottom)
        return false;
    // The axes over the whole box: narrow_texel_rows builds them over the rows' spans, which lie
    // within it, so its margins are at most these and its bounds lie within these.
    const double y0 = double(*row0), y1 = double(*row1);
    const ClampedAxis u(job.up, job.texture->width, shown.left, shown.right, double(col0), double(col1), y0, y1);
    const ClampedAxis v(job.vp, job.texture->height, shown.top, shown.bottom, double(col0), double(col1), y0, y1);
    // Each end of a row's pixels as a line in y, c + s y: the row holds none when a first pixel
    // lies past a last one. narrow_texel_rows takes floor(c + s y) - margin for a first pixel
    // and floor(c + s y) + 1 + margin for a last one: those lie above c + s y - margin - 1 and
    // at or below c + s y + 1 + margin.
    struct End {
        double c, s;
    };
    End firsts[3] = {{double(col0), 0}}, lasts[3] = {{double(col1), 0}};
    int nf = 1, nl = 1;
    for (const ClampedAxis* a : {&u, &v}) {
        if (!a->bounded)
            continue;
        if (!a->low_open)
            firsts[nf++] = {a->low_c - double(a->margin) - 1, a->slope};
        if (!a->high_open)
            lasts[nl++] = {a->high_c + 1 + double(a->margin), a->slope};
    }
    // A row may hold a pixel only where every first lies at or before every last; one more
    // pixel and one more row on each side cover the rounding of the doubles.
    int64_t lo = *row0, hi = *row1;
    for (int i = 0; i < nf; ++i)
        for (int j = 0; j < nl; ++j) {
            const double d = firsts[i].c - lasts[j].c - 1, e = firsts[i].s - lasts[j].s;
            // d + e y <= 0 for the rows that may hold a pixel.
            if (e == 0) {
                if (d > 0)
                    return false;
                continue;
            }
            const double at = std::clamp(-d / e, -1e15, 1e15);
            if (std::isnan(at))
                continue;
            if (e > 0)
                hi = std::min(hi, floor_to_int(at) + 1);
            else
                lo = std::max(lo, floor_to_int(at) - 1);
        }
    if (lo > hi)
        return false;
    *row0 = lo;
    *row1 = hi;
    return true;
}

void draw_texel_rows(const TexelRows& job, int64_t row0, const int64_t* xl, const int64_t* xr, int count,
                     std::vector<uint32_t>* row_buf)
{
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2()) {
        if (job.linear) {
            avx2_linear_rows(job, row0, xl, xr, count, row_buf);
            return;
        }
        with_blend_kind(job.blend,
                        [&](auto kind) { avx2_texel_rows<decltype(kind)::value>(job, row0, xl, xr, count); });
        return;
    }
#endif
    for (int r = 0; r < count; ++r) {
        if (xl[r] > xr[r])
            continue;
        const int n = int(xr[r] - xl[r] + 1);
        scratch(*row_buf, size_t(n));
        const int64_t row = row0 + r;
        if (job.linear)
            for (int i = 0; i < n; ++i)
                (*row_buf)[size_t(i)]
                    = sample_plane_linear(*job.texture, *job.sampler, job.up, job.vp, double(xl[r] + i), double(row));
        else
            sample_point_row(*job.texture, *job.sampler, job.up, job.vp, double(row), xl[r], n, row_buf->data());
        span_modulate_blend(job.color + size_t(row) * job.color_stride + size_t(xl[r]), row_buf->data(), n, job.mod,
                            job.add_rgb, job.blend);
    }
}

uint32_t sample_texture(const TextureView& t, const SamplerSettings& s, float u, float v, bool minify)
{
    if (!t.texels || !t.width || !t.height)
        return 0xFFFFFFFFu;
    uint32_t filter = minify ? s.min_filter : s.mag_filter;
    if (filter != tex_filter::linear)
        return sample_point(t, s, u, v);
    return sample_linear(t, s, u, v);
}

uint32_t combine_stage(const PixelState& ps, uint32_t texel, uint32_t diffuse, uint32_t specular)
{
    const StageSettings& st = ps.stage;
    uint32_t out;
    if (st.color_op == top::disable) {
        out = diffuse;
    } else {
        uint32_t a1 = arg_value(st.color_arg1, texel, diffuse, diffuse, specular, st.texture_factor);
        uint32_t a2 = arg_value(st.color_arg2, texel, diffuse, diffuse, specular, st.texture_factor);
        uint32_t r[3];
        for (int i = 0; i < 3; ++i)
            r[i] = apply_op(st.color_op, ch(a1, i), ch(a2, i), diffuse >> 24, texel >> 24, st.texture_factor >> 24,
                            diffuse >> 24);
        uint32_t alpha;
        if (st.alpha_op == top::disable) {
            alpha = diffuse >> 24;
        } else {
            uint32_t b1 = arg_value(st.alpha_arg1, texel, diffuse, diffuse, specular, st.texture_factor);
            uint32_t b2 = arg_value(st.alpha_arg2, texel, diffuse, diffuse, specular, st.texture_factor);
            alpha = apply_op(st.alpha_op, b1 >> 24, b2 >> 24, diffuse >> 24, texel >> 24, st.texture_factor >> 24,
                             diffuse >> 24);
        }
        out = pack(r[0], r[1], r[2], alpha);
    }
    if (ps.specular_enable) {
        out = pack(std::min(255u, ch(out, 0) + ch(specular, 0)), std::min(255u, ch(out, 1) + ch(specular, 1)),
                   std::min(255u, ch(out, 2) + ch(specular, 2)), out >> 24);
    }
    return out;
}

uint32_t blend_colors(const PixelState& ps, uint32_t src, uint32_t dst)
{
    uint32_t sa = src >> 24;
    uint32_t da = ps.target_has_alpha ? dst >> 24 : 255;
    uint32_t sf_kind = ps.src_blend, df_kind = ps.dest_blend;
    if (sf_kind == blend::both_src_alpha)
        df_kind = blend::inv_src_alpha;
    if (sf_kind == blend::both_inv_src_alpha)
        df_kind = blend::src_alpha;
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t s = ch(src, i), d = i == 3 ? da : ch(dst, i);
        uint32_t r;
        switch (ps.blend_op) {
        case blend_op::min: r = std::min(s, d); break;
        case blend_op::max: r = std::max(s, d); break;
        default: {
            bool ac = i == 3;
            uint32_t S = mul8(s, blend_factor(sf_kind, ac, s, d, sa, da));
            uint32_t D = mul8(d, blend_factor(df_kind, ac, s, d, sa, da));
            if (ps.blend_op == blend_op::subtract)
                r = S > D ? S - D : 0;
            else if (ps.blend_op == blend_op::rev_subtract)
                r = D > S ? D - S : 0;
            else
                r = std::min(255u, S + D);
        }
        }
        out |= r << (8 * i);
    }
    return out;
}

void write_fragment(const PixelState& ps, int x, int y, uint32_t src, float z)
{
    if (ps.alpha_test && !compare_value(ps.alpha_func, src >> 24, ps.alpha_ref & 0xFF))
        return;
    if (ps.depth && (ps.stencil_enable || ps.z_enable)) {
        uint32_t* dp = ps.depth + size_t(y) * ps.depth_stride + size_t(x);
        uint32_t word = *dp, st = word & 0xFF, zv = word >> 8;
        uint32_t new_st = st, new_z = zv;
        bool keep_going = true;
        if (ps.stencil_enable
            && !compare_value(ps.stencil_func, ps.stencil_ref & ps.stencil_mask & 0xFF, st & ps.stencil_mask)) {
            new_st = stencil_apply(ps.stencil_fail, st, ps.stencil_ref);
            keep_going = false;
        } else {
            uint32_t z24 = depth_to_24(z);
            if (ps.z_enable && !compare_value(ps.z_func, z24, zv)) {
                if (ps.stencil_enable)
                    new_st = stencil_apply(ps.stencil_z_fail, st, ps.stencil_ref);
                keep_going = false;
            } else {
                if (ps.stencil_enable)
                    new_st = stencil_apply(ps.stencil_pass, st, ps.stencil_ref);
                if (ps.z_enable && ps.z_write)
                    new_z = z24;
            }
        }
        uint32_t wm = ps.stencil_write_mask & 0xFF;
        new_st = (st & ~wm) | (new_st & wm);
        *dp = new_z << 8 | new_st;
        if (!keep_going)
            return;
    }
    write_color(ps, ps.color + size_t(y) * ps.color_stride + size_t(x), src);
}

void write_color(const PixelState& ps, uint32_t* cp, uint32_t src)
{
    uint32_t dst = *cp;
    uint32_t out = ps.blend_enable ? blend_colors(ps, src, dst) : src;
    if (ps.write_mask != 0xF) {
        uint32_t m = ((ps.write_mask & color_write::red) ? 0x00FF0000u : 0)
                     | ((ps.write_mask & color_write::green) ? 0x0000FF00u : 0)
                     | ((ps.write_mask & color_write::blue) ? 0x000000FFu : 0)
                     | ((ps.write_mask & color_write::alpha) ? 0xFF000000u : 0);
        out = (out & m) | (dst & ~m);
    }
    *cp = out;
}

namespace {

// The kernel for one blend kind where modulate_blend_kernel hands out no wider one: four lanes
// while the vector paths are on, else pixel by pixel.
template <SpanBlend B>
void modulate_blend_kind(uint32_t* dst, const uint32_t* src, int count, uint32_t mod, uint32_t add_rgb)
{
#if defined(__SSE2__)
    if (g_simd) {
        simd_modulate_blend<B>(dst, src, count, mod, add_rgb);
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
        dst[i] = scalar_modulate_blend(src[i], dst[i], mod, add_rgb, B);
}

// draw_scaled_quad_rows with each group's texels gathered into the job's scratch row first.
template <SpanBlend B>
void scaled_quad_rows_kind(const ScaledQuadRows& job)
{
    for (int g = 0; g < job.group_count; ++g) {
        const TexelRowGroup& group = job.groups[g];
        const uint32_t* trow = job.texels + size_t(group.texel_row) * job.texel_stride;
        for (int i = group.first; i < group.end; ++i)
            job.scratch[i] = trow[job.cols[i]];
        for (int r = 0; r < group.rows; ++r)
            modulate_blend_kind<B>(job.color + size_t(group.y + r) * job.color_stride + group.first,
                                   job.scratch + group.first, group.end - group.first, job.mod, job.add_rgb);
    }
}

template <SpanBlend B>
void fill_blend_kind(uint32_t* dst, uint32_t src, int count)
{
#if defined(__SSE2__)
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2()) {
        avx2_fill_blend<B>(dst, src, count);
        return;
    }
#endif
    if (g_simd) {
        simd_fill_blend<B>(dst, src, count);
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
        dst[i] = scalar_modulate_blend(src, dst[i], 0xFFFFFFFFu, 0, B);
}

} // namespace

ModulateBlendKernel modulate_blend_kernel(SpanBlend blend)
{
    ModulateBlendKernel k = nullptr;
    with_blend_kind(blend, [&](auto kind) {
        constexpr SpanBlend B = decltype(kind)::value;
        k = &modulate_blend_kind<B>;
#if defined(TSL_GPU_AVX2)
        if (g_simd && has_avx2())
            k = &avx2_modulate_blend<B>;
        if (g_simd && use_wide_vectors())
            k = &avx512_modulate_blend<B>;
#endif
    });
    return k;
}

bool scaled_rows_take_plan()
{
#if defined(TSL_GPU_AVX2)
    return g_simd && has_avx2();
#else
    return false;
#endif
}

void plan_columns(const uint32_t* cols, int n, uint32_t stride, bool monotone, std::vector<uint32_t>* offsets,
                  std::vector<uint32_t>* base)
{
    const int blocks = (n + 7) / 8;
    uint32_t* const off = scratch(*offsets, size_t(blocks) * 8);
    uint32_t* const from = scratch(*base, size_t(blocks));
    for (int b = 0; b < blocks; ++b) {
        const uint32_t* block = cols + 8 * b;
        const int m = std::min(8, n - 8 * b); // the last block's lanes past n take the first texel
        uint32_t lo = std::min(block[0], block[m - 1]), hi = std::max(block[0], block[m - 1]);
        if (!monotone) {
            const auto [low, high] = std::minmax_element(block, block + m);
            lo = *low;
            hi = *high;
        }
        const bool near = hi - lo < 8 && uint64_t(lo) + 8 <= stride;
        from[b] = near ? lo : kFarColumns;
        for (int k = 0; near && k < 8; ++k)
            off[8 * b + k] = k < m ? block[k] - lo : 0;
    }
}

void draw_scaled_quad_rows(const ScaledQuadRows& job)
{
    with_blend_kind(job.blend, [&](auto kind) {
        constexpr SpanBlend B = decltype(kind)::value;
#if defined(TSL_GPU_AVX2)
        if (job.planned && g_simd && use_wide_vectors()) {
            avx512_scaled_quad_rows<B>(job);
            return;
        }
        if (job.planned && g_simd && has_avx2()) {
            avx2_scaled_quad_rows<B>(job);
            return;
        }
#endif
        scaled_quad_rows_kind<B>(job);
    });
}

void rect_modulate_blend(uint32_t* dst, size_t dst_stride, const uint32_t* src, size_t src_stride,
                         const uint32_t* src_rows, int rows, int count, uint32_t mod, uint32_t add_rgb, SpanBlend blend,
                         const TexelRowSpan* spans, uint32_t first_column)
{
#if defined(TSL_GPU_AVX2)
    if (g_simd && use_wide_vectors()) {
        with_blend_kind(blend, [&](auto kind) {
            avx512_modulate_blend_rows<decltype(kind)::value>(dst, dst_stride, src, src_stride, src_rows, rows, count,
                                                              mod, add_rgb, spans, first_column);
        });
        return;
    }
    if (g_simd && has_avx2()) {
        with_blend_kind(blend, [&](auto kind) {
            avx2_modulate_blend_rows<decltype(kind)::value>(dst, dst_stride, src, src_stride, src_rows, rows, count,
                                                            mod, add_rgb, spans, first_column);
        });
        return;
    }
#endif
    const ModulateBlendKernel kernel = modulate_blend_kernel(blend);
    int first = 0, end = count;
    for (int r = 0; r < rows; ++r) {
        if (spans)
            span_in_row(spans[src_rows[r]], first_column, count, &first, &end);
        if (first < end)
            kernel(dst + size_t(r) * dst_stride + first, src + size_t(src_rows[r]) * src_stride + first, end - first,
                   mod, add_rgb);
    }
}

void span_modulate_blend(uint32_t* dst, const uint32_t* src, int count, uint32_t mod, uint32_t add_rgb, SpanBlend blend)
{
    modulate_blend_kernel(blend)(dst, src, count, mod, add_rgb);
}

bool draw_stencil_fill_rows(const StencilFillRows& job, int64_t row0, const int64_t* xl, const int64_t* xr, int count)
{
#if defined(TSL_GPU_AVX2)
    if (!g_simd || !has_avx2())
        return false;
    with_blend_kind(job.blend,
                    [&](auto kind) { avx2_stencil_fill_rows<decltype(kind)::value>(job, row0, xl, xr, count); });
    return true;
#else
    (void)job, (void)row0, (void)xl, (void)xr, (void)count;
    return false;
#endif
}

void fill_runs_blend(uint32_t* color, uint32_t color_stride, uint32_t src, SpanBlend blend, const FillRun* runs,
                     int count)
{
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2()) {
        with_blend_kind(
            blend, [&](auto kind) { avx2_fill_runs<decltype(kind)::value>(color, color_stride, src, runs, count); });
        return;
    }
#endif
    for (int k = 0; k < count; ++k)
        span_fill_blend(color + size_t(runs[k].y) * color_stride + size_t(runs[k].x), src, runs[k].n, blend);
}

void line_minor_coords(double c0, double d, double major0, double len, int64_t m0, int count, int32_t* out)
{
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2()) {
        avx2_line_minor_coords(c0, d, major0, len, m0, count, out);
        return;
    }
#endif
    scalar_line_minor_coords(c0, d, major0, len, m0, count, out);
}

void span_fill_blend(uint32_t* dst, uint32_t src, int count, SpanBlend blend)
{
    // An opaque colour under the alpha blend is its own result (see avx2_modulate_step).
    if (blend == SpanBlend::replace || (blend == SpanBlend::alpha && src >> 24 == 0xFF)) {
        std::fill(dst, dst + count, src);
        return;
    }
    with_blend_kind(blend, [&](auto kind) { fill_blend_kind<decltype(kind)::value>(dst, src, count); });
}

} // namespace plat
