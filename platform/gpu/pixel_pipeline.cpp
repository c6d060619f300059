#include "platform/gpu/pixel_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "platform/gpu/gpu_types.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace plat {
namespace {

std::atomic<bool> g_simd{true};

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

inline uint32_t scalar_modulate_blend(uint32_t t, uint32_t d, uint32_t mod, uint32_t add, SpanBlend blend)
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
__attribute__((target("avx2"))) inline __m256i mul8v256(__m256i x, __m256i y)
{
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

template <SpanBlend B>
__attribute__((target("avx2"))) inline __m256i blend8(__m256i s, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256();
    if (B == SpanBlend::replace)
        return s;
    if (B == SpanBlend::max)
        return _mm256_max_epu8(s, d);
    __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
    __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
    __m256i olo, ohi;
    const __m256i full = _mm256_set1_epi16(255);
    if (B == SpanBlend::alpha) {
        olo = _mm256_add_epi16(mul8v256(slo, alo), mul8v256(dlo, _mm256_sub_epi16(full, alo)));
        ohi = _mm256_add_epi16(mul8v256(shi, ahi), mul8v256(dhi, _mm256_sub_epi16(full, ahi)));
    } else if (B == SpanBlend::screen) {
        olo = _mm256_add_epi16(dlo, mul8v256(slo, _mm256_sub_epi16(full, dlo)));
        ohi = _mm256_add_epi16(dhi, mul8v256(shi, _mm256_sub_epi16(full, dhi)));
    } else if (B == SpanBlend::rev_subtract) {
        olo = _mm256_subs_epu16(dlo, mul8v256(slo, alo));
        ohi = _mm256_subs_epu16(dhi, mul8v256(shi, ahi));
    } else if (B == SpanBlend::multiply) {
        olo = mul8v256(slo, dlo);
        ohi = mul8v256(shi, dhi);
    } else {
        olo = _mm256_add_epi16(dlo, mul8v256(slo, alo));
        ohi = _mm256_add_epi16(dhi, mul8v256(shi, ahi));
    }
    return _mm256_packus_epi16(olo, ohi);
}

template <SpanBlend B>
__attribute__((target("avx2"))) void avx2_modulate_blend(uint32_t* dst, const uint32_t* src, int count, uint32_t mod,
                                                         uint32_t add)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mod16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(mod)), zero);
    const __m256i add8 = _mm256_set1_epi32(int(add & 0x00FFFFFF));
    const bool identity = mod == 0xFFFFFFFFu;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (!identity) {
            __m256i lo = mul8v256(_mm256_unpacklo_epi8(s, zero), mod16);
            __m256i hi = mul8v256(_mm256_unpackhi_epi8(s, zero), mod16);
            s = _mm256_packus_epi16(lo, hi);
        }
        s = _mm256_adds_epu8(s, add8);
        __m256i d = B == SpanBlend::replace ? zero : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), blend8<B>(s, d));
    }
    if (i < count)
        simd_modulate_blend<B>(dst + i, src + i, count - i, mod, add);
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
    if (i < count)
        simd_fill_blend<B>(dst + i, src, count - i);
}

bool has_avx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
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

// One coordinate of four pixels times the texture size, as texel_coord computes it before limiting.
__attribute__((target("avx2"))) inline __m256d coord4(__m256d b, __m256d gx, __m256d gy, __m256d xd, __m256d size)
{
    const __m256d f = _mm256_add_pd(_mm256_add_pd(b, _mm256_mul_pd(gx, xd)), gy);
    return _mm256_mul_pd(_mm256_cvtps_pd(_mm256_cvtpd_ps(f)), size);
}

// Lanes whose coordinate is finite and within the limited range.
__attribute__((target("avx2"))) inline __m256d in_range4(__m256d f)
{
    const __m256d abs_mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    return _mm256_cmp_pd(_mm256_and_pd(f, abs_mask), _mm256_set1_pd(1.0e9), _CMP_LE_OQ);
}

// The texel index of four in-range coordinates, wrapped (power-of-two sizes) or clamped.
__attribute__((target("avx2"))) inline __m128i index4(__m256d f, bool wrap, __m128i max)
{
    const __m128i i = _mm256_cvttpd_epi32(_mm256_floor_pd(f));
    return wrap ? _mm_and_si128(i, max) : _mm_min_epi32(_mm_max_epi32(i, _mm_setzero_si128()), max);
}

// Point samples of an affine mapping four pixels of a row at a time, for clamped axes and
// wrapped ones of a power-of-two size (the caller checks). Each step is the scalar one on four
// lanes: the plane in double precision in the same order, rounded to float and back, times the
// size, floor; lanes whose coordinate is not finite or beyond the limited range take the scalar
// sampler.
struct PointSampler4 {
    const TextureView& t;
    const SamplerSettings& s;
    const double* up;
    const double* vp;
    __m256d ub, ugx, vb, vgx, wd, hd, lanes, uy, vy;
    __m128i wmax, hmax, stride;
    bool uwrap, vwrap;
    double y = 0;

    __attribute__((target("avx2"))) PointSampler4(const TextureView& a_t, const SamplerSettings& a_s,
                                                  const double* a_up, const double* a_vp)
        : t(a_t), s(a_s), up(a_up), vp(a_vp), ub(_mm256_set1_pd(a_up[0])), ugx(_mm256_set1_pd(a_up[1])),
          vb(_mm256_set1_pd(a_vp[0])), vgx(_mm256_set1_pd(a_vp[1])), wd(_mm256_set1_pd(double(a_t.width))),
          hd(_mm256_set1_pd(double(a_t.height))), lanes(_mm256_setr_pd(0.0, 1.0, 2.0, 3.0)),
          uy(_mm256_setzero_pd()), vy(_mm256_setzero_pd()), wmax(_mm_set1_epi32(int(a_t.width - 1))),
          hmax(_mm_set1_epi32(int(a_t.height - 1))), stride(_mm_set1_epi32(int(a_t.stride))),
          uwrap(a_s.address_u == tex_address::wrap), vwrap(a_s.address_v == tex_address::wrap)
    {
    }

    __attribute__((target("avx2"))) void set_row(double a_y)
    {
        y = a_y;
        uy = _mm256_set1_pd(up[2] * a_y);
        vy = _mm256_set1_pd(vp[2] * a_y);
    }

    // The texels of pixels x .. x + count - 1 (count 1 to 4) of the row in the low lanes.
    __attribute__((target("avx2"))) __m128i at(int64_t x, int count) const
    {
        const int valid = (1 << count) - 1;
        const __m256d xd = _mm256_add_pd(_mm256_set1_pd(double(x)), lanes);
        const __m256d fu = coord4(ub, ugx, uy, xd, wd), fv = coord4(vb, vgx, vy, xd, hd);
        const int ok = _mm256_movemask_pd(_mm256_and_pd(in_range4(fu), in_range4(fv)));
        if ((ok & valid) != valid) {
            alignas(16) uint32_t texel[4] = {};
            for (int k = 0; k < count; ++k)
                texel[k] = sample_plane_point(t, s, up, vp, double(x + k), y);
            return _mm_load_si128(reinterpret_cast<const __m128i*>(texel));
        }
        const __m128i idx = _mm_add_epi32(_mm_mullo_epi32(index4(fv, vwrap, hmax), stride), index4(fu, uwrap, wmax));
        return _mm_i32gather_epi32(reinterpret_cast<const int*>(t.texels), idx, 4);
    }
};

// sample_point_row four pixels at a time (PointSampler4).
__attribute__((target("avx2"))) void avx2_point_row(const TextureView& t, const SamplerSettings& s, const double* up,
                                                    const double* vp, double y, int64_t x0, int n, uint32_t* out)
{
    PointSampler4 sampler(t, s, up, vp);
    sampler.set_row(y);
    for (int i = 0; i < n; i += 4) {
        const int left = std::min(4, n - i);
        const __m128i texels = sampler.at(x0 + i, left);
        if (left == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), texels);
        } else {
            alignas(16) uint32_t lane[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lane), texels);
            for (int k = 0; k < left; ++k)
                out[i + k] = lane[k];
        }
    }
}

// draw_texel_rows in one pass per row: four texels gathered, multiplied, lit and blended on the
// 128-bit lanes of simd_modulate_blend; the rows' constants are set up once.
template <SpanBlend B>
__attribute__((target("avx2"))) void avx2_texel_rows(const TexelRows& job, int64_t row0, const int64_t* xl,
                                                     const int64_t* xr, int count)
{
    PointSampler4 sampler(*job.texture, *job.sampler, job.up, job.vp);
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(job.mod)), zero);
    const __m128i add8 = _mm_set1_epi32(int(job.add_rgb & 0x00FFFFFF));
    const bool identity = job.mod == 0xFFFFFFFFu;
    for (int r = 0; r < count; ++r) {
        if (xl[r] > xr[r])
            continue;
        const int64_t row = row0 + r;
        sampler.set_row(double(row));
        uint32_t* dst = job.color + size_t(row) * job.color_stride;
        for (int64_t x = xl[r]; x <= xr[r]; x += 4) {
            const int left = int(std::min<int64_t>(4, xr[r] - x + 1));
            __m128i s = sampler.at(x, left);
            if (!identity) {
                const __m128i lo = mul8v(_mm_unpacklo_epi8(s, zero), mod16);
                const __m128i hi = mul8v(_mm_unpackhi_epi8(s, zero), mod16);
                s = _mm_packus_epi16(lo, hi);
            }
            s = _mm_adds_epu8(s, add8);
            uint32_t* d = dst + x;
            if (left == 4) {
                const __m128i dv = B == SpanBlend::replace ? zero : _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), blend4(s, dv, B));
            } else {
                alignas(16) uint32_t lane[4] = {};
                for (int k = 0; k < left; ++k)
                    lane[k] = d[k];
                _mm_store_si128(reinterpret_cast<__m128i*>(lane),
                                blend4(s, _mm_load_si128(reinterpret_cast<const __m128i*>(lane)), B));
                for (int k = 0; k < left; ++k)
                    d[k] = lane[k];
            }
        }
    }
}

// The axes avx2_point_row handles, and texel indices that fit 32 bits.
bool vector_addressable(const TextureView& t, const SamplerSettings& s)
{
    auto axis = [](uint32_t mode, uint32_t n) {
        return mode == tex_address::clamp || (mode == tex_address::wrap && (n & (n - 1)) == 0);
    };
    return t.texels && t.width && t.height && axis(s.address_u, t.width) && axis(s.address_v, t.height)
           && uint64_t(t.height) * t.stride < (uint64_t(1) << 31);
}
#endif
#endif

} // namespace

void set_simd_enabled(bool on)
{
    g_simd = on;
}
bool simd_enabled()
{
#if defined(__SSE2__)
    return g_simd;
#else
    return false;
#endif
}

void sample_point_row(const TextureView& t, const SamplerSettings& s, const double* up, const double* vp, double y,
                      int64_t x0, int n, uint32_t* out)
{
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2() && vector_addressable(t, s)) {
        avx2_point_row(t, s, up, vp, y, x0, n, out);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        out[i] = sample_plane_point(t, s, up, vp, double(x0 + i), y);
}

void draw_texel_rows(const TexelRows& job, int64_t row0, const int64_t* xl, const int64_t* xr, int count,
                     std::vector<uint32_t>* scratch)
{
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2() && vector_addressable(*job.texture, *job.sampler)) {
        with_blend_kind(job.blend,
                        [&](auto kind) { avx2_texel_rows<decltype(kind)::value>(job, row0, xl, xr, count); });
        return;
    }
#endif
    for (int r = 0; r < count; ++r) {
        if (xl[r] > xr[r])
            continue;
        const int n = int(xr[r] - xl[r] + 1);
        if (scratch->size() < size_t(n))
            scratch->resize(size_t(n));
        const int64_t row = row0 + r;
        sample_point_row(*job.texture, *job.sampler, job.up, job.vp, double(row), xl[r], n, scratch->data());
        span_modulate_blend(job.color + size_t(row) * job.color_stride + size_t(xl[r]), scratch->data(), n, job.mod,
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

// The kernel for one blend kind, by the widest vector unit the processor has.
template <SpanBlend B>
void modulate_blend_kind(uint32_t* dst, const uint32_t* src, int count, uint32_t mod, uint32_t add_rgb)
{
#if defined(__SSE2__)
#if defined(TSL_GPU_AVX2)
    if (g_simd && has_avx2()) {
        avx2_modulate_blend<B>(dst, src, count, mod, add_rgb);
        return;
    }
#endif
    if (g_simd) {
        simd_modulate_blend<B>(dst, src, count, mod, add_rgb);
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
        dst[i] = scalar_modulate_blend(src[i], dst[i], mod, add_rgb, B);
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

void span_modulate_blend(uint32_t* dst, const uint32_t* src, int count, uint32_t mod, uint32_t add_rgb, SpanBlend blend)
{
    with_blend_kind(blend,
                    [&](auto kind) { modulate_blend_kind<decltype(kind)::value>(dst, src, count, mod, add_rgb); });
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

void span_fill_blend(uint32_t* dst, uint32_t src, int count, SpanBlend blend)
{
    if (blend == SpanBlend::replace) {
        std::fill(dst, dst + count, src);
        return;
    }
    with_blend_kind(blend, [&](auto kind) { fill_blend_kind<decltype(kind)::value>(dst, src, count); });
}

} // namespace plat
