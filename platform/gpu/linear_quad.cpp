#include "platform/gpu/linear_quad.h"

#include <algorithm>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TSL_LINEAR_WIDE 1
#define TSL_WIDE __attribute__((target("avx2")))
#endif

namespace plat {

// The linear sample of a texel square is c00 (256 - wu)(256 - wv) + c10 wu (256 - wv) + ...,
// rounded once: ((256 - wv) h0 + wv h1 + 32768) >> 16 with h = c0 (256 - wu) + c1 wu for each of
// the two source rows (h at most 65280, so 16 bits hold it). h is also 256 c0 + (c1 - c0) wu,
// which 16-bit lanes give exactly modulo 65536: one multiplication per channel.

#if TSL_LINEAR_WIDE
namespace {

// Eight neighbouring pixels of a row and where their texels come from.
struct Block {
    enum Kind : uint8_t { window, pairs, gather };
    Kind kind = gather;
    uint32_t base = 0;
    // Texel indices of the left and right texel of each pixel, in the lane order
    // 0, 1, 4, 5, 2, 3, 6, 7 (so that unpacking bytes to 16 bits gives pixels 0-3 and 4-7); for
    // a window relative to base, else absolute.
    alignas(32) int32_t i0[8];
    alignas(32) int32_t i1[8];
};

constexpr int kLaneOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};

struct Work {
    std::vector<uint32_t> c0, c1;
    std::vector<uint16_t> w; // wu of each pixel, once per channel
    std::vector<Block> blocks;
    std::vector<uint16_t> h[2];
};

Work& work()
{
    thread_local Work w;
    return w;
}

// One source row filtered across: h of every pixel (four channels each).
TSL_WIDE void filter_row(const uint32_t* a_row, const Work& a_work, size_t a_n, uint16_t* a_out)
{
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    for (const Block& b : a_work.blocks) {
        __m256i t0, t1;
        if (b.kind == Block::window) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_row + b.base));
            t0 = _mm256_permutevar8x32_epi32(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(b.i0)));
            t1 = _mm256_permutevar8x32_epi32(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(b.i1)));
        } else if (b.kind == Block::pairs) {
            // Pixel k takes texels base + 2k and base + 2k + 1: the even and the odd ones.
            const __m256 lo = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_row + b.base)));
            const __m256 hi
                = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_row + b.base + 8)));
            t0 = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, 0x88));
            t1 = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, 0xDD));
        } else {
            const auto* row = reinterpret_cast<const int*>(a_row);
            t0 = _mm256_i32gather_epi32(row, _mm256_load_si256(reinterpret_cast<const __m256i*>(b.i0)), 4);
            t1 = _mm256_i32gather_epi32(row, _mm256_load_si256(reinterpret_cast<const __m256i*>(b.i1)), 4);
        }
        const auto* w = reinterpret_cast<const __m256i*>(a_work.w.data() + 4 * i);
        const __m256i a0 = _mm256_unpacklo_epi8(t0, zero), a1 = _mm256_unpacklo_epi8(t1, zero);
        const __m256i b0 = _mm256_unpackhi_epi8(t0, zero), b1 = _mm256_unpackhi_epi8(t1, zero);
        const __m256i ha
            = _mm256_add_epi16(_mm256_slli_epi16(a0, 8), _mm256_mullo_epi16(_mm256_sub_epi16(a1, a0), _mm256_loadu_si256(w)));
        const __m256i hb = _mm256_add_epi16(_mm256_slli_epi16(b0, 8),
                                            _mm256_mullo_epi16(_mm256_sub_epi16(b1, b0), _mm256_loadu_si256(w + 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_out + 4 * i), ha);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_out + 4 * i + 16), hb);
        i += 8;
    }
    for (; i < a_n; ++i) {
        const auto* t0 = reinterpret_cast<const uint8_t*>(a_row + a_work.c0[i]);
        const auto* t1 = reinterpret_cast<const uint8_t*>(a_row + a_work.c1[i]);
        const uint32_t w1 = a_work.w[4 * i];
        for (size_t k = 0; k < 4; ++k)
            a_out[4 * i + k] = uint16_t(t0[k] * (256 - w1) + t1[k] * w1);
    }
}

// mul8(a, a) on the alpha lanes (every fourth) of 16-bit channel values.
TSL_WIDE inline __m256i square_alpha_lanes(__m256i a_v)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a_v, a_v), _mm256_set1_epi16(128));
    const __m256i sq = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
    return _mm256_blend_epi16(a_v, sq, 0x88);
}

// ((256 - w1) h0 + w1 h1 + 32768) >> 16 for w1 in 1 .. 255: with the weights shifted up by 8
// bits, the high half of each product is floor(h w / 256) and the low half is (h w mod 256)
// << 8. The two low halves carry 1 into the sum exactly when they overflow 16 bits; being
// multiples of 256, their saturated sum is 65535 just then.
TSL_WIDE inline __m256i blend16(const uint16_t* a_h0, const uint16_t* a_h1, __m256i a_sw0, __m256i a_sw1)
{
    const __m256i h0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_h0));
    const __m256i h1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_h1));
    const __m256i q = _mm256_add_epi16(_mm256_mulhi_epu16(h0, a_sw0), _mm256_mulhi_epu16(h1, a_sw1));
    const __m256i low = _mm256_adds_epu16(_mm256_mullo_epi16(h0, a_sw0), _mm256_mullo_epi16(h1, a_sw1));
    const __m256i carry = _mm256_cmpeq_epi16(low, _mm256_set1_epi16(-1)); // -1 where it carries
    return _mm256_srli_epi16(_mm256_sub_epi16(_mm256_add_epi16(q, _mm256_set1_epi16(128)), carry), 8);
}

// Two filtered rows blended down into a_count channels of the target.
TSL_WIDE void blend_rows(const uint16_t* a_h0, const uint16_t* a_h1, uint32_t a_w1, size_t a_count, bool a_square,
                         uint8_t* a_out)
{
    size_t k = 0;
    const __m256i sw0 = _mm256_set1_epi16(short((256 - a_w1) << 8));
    const __m256i sw1 = _mm256_set1_epi16(short(a_w1 << 8));
    const __m256i round = _mm256_set1_epi16(128);
    for (; k + 32 <= a_count; k += 32) {
        __m256i a, b;
        if (a_w1 == 0) {
            a = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_h0 + k)), round), 8);
            b = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_h0 + k + 16)), round), 8);
        } else {
            a = blend16(a_h0 + k, a_h1 + k, sw0, sw1);
            b = blend16(a_h0 + k + 16, a_h1 + k + 16, sw0, sw1);
        }
        if (a_square) {
            a = square_alpha_lanes(a);
            b = square_alpha_lanes(b);
        }
        // The pack works per 128-bit half: put the four 64-bit quarters back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_out + k), packed);
    }
    const uint32_t w0 = 256 - a_w1;
    for (; k < a_count; ++k) {
        const uint32_t c = (w0 * a_h0[k] + a_w1 * a_h1[k] + 32768) >> 16;
        a_out[k] = uint8_t(a_square && k % 4 == 3 ? mul8(c, c) : c);
    }
}

// Sorts the pixels into blocks of eight by where their texels lie in a row of a_width.
void make_blocks(Work& a_work, size_t a_n, uint32_t a_width)
{
    a_work.blocks.clear();
    for (size_t i = 0; i + 8 <= a_n; i += 8) {
        Block b;
        const uint32_t* c0 = a_work.c0.data() + i;
        const uint32_t* c1 = a_work.c1.data() + i;
        uint32_t lo = UINT32_MAX, hi = 0;
        bool pairs = true;
        for (int k = 0; k < 8; ++k) {
            lo = std::min({lo, c0[k], c1[k]});
            hi = std::max({hi, c0[k], c1[k]});
            pairs = pairs && c0[k] == c0[0] + 2 * uint32_t(k) && c1[k] == c0[k] + 1;
        }
        if (pairs && uint64_t(c0[0]) + 16 <= a_width) {
            b.kind = Block::pairs;
            b.base = c0[0];
        } else if (hi - lo < 8 && uint64_t(lo) + 8 <= a_width) {
            b.kind = Block::window;
            b.base = lo;
        } else {
            b.kind = Block::gather;
        }
        const uint32_t off = b.kind == Block::window ? b.base : 0;
        for (int k = 0; k < 8; ++k) {
            b.i0[k] = int32_t(c0[kLaneOrder[k]] - off);
            b.i1[k] = int32_t(c1[kLaneOrder[k]] - off);
        }
        a_work.blocks.push_back(b);
    }
}

bool wide_lanes()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

} // namespace
#endif

bool linear_quad_wide_available()
{
#if TSL_LINEAR_WIDE
    return wide_lanes();
#else
    return false;
#endif
}

bool linear_quad_replace(const TextureView& tex, const SamplerSettings& smp, const Plane& up, const Plane& vpl,
                         int64_t x0, int64_t x1, int64_t y0, int64_t y1, bool square_alpha, uint32_t* color,
                         uint32_t color_stride)
{
#if TSL_LINEAR_WIDE
    if (!wide_lanes() || !simd_enabled() || smp.address_u == 4 || smp.address_v == 4 || x0 >= x1 || y0 >= y1)
        return false;
    Work& wk = work();
    const size_t n = size_t(x1 - x0);
    wk.c0.resize(n);
    wk.c1.resize(n);
    wk.w.resize(4 * n);
    for (size_t i = 0; i < n; ++i) {
        const double fu = texel_coord(float(up.at(double(x0 + int64_t(i)), double(y0))), tex.width) - 0.5;
        const int64_t xi = floor_to_int(fu);
        const auto w1 = uint16_t(std::min(255u, uint32_t((fu - double(xi)) * 256.0)));
        std::fill_n(wk.w.data() + 4 * i, 4, w1);
        wk.c0[i] = uint32_t(address_texel(xi, tex.width, smp.address_u));
        wk.c1[i] = uint32_t(address_texel(xi + 1, tex.width, smp.address_u));
    }
    make_blocks(wk, n, tex.width);
    int64_t cached[2] = {-1, -1};
    wk.h[0].resize(4 * n);
    wk.h[1].resize(4 * n);
    // The filtered source row r in one of the two buffers, reusing the buffer not in use by keep.
    auto filtered = [&](int64_t r, int keep) -> const uint16_t* {
        for (int b = 0; b < 2; ++b)
            if (cached[b] == r)
                return wk.h[b].data();
        const int b = keep == 0 ? 1 : 0;
        cached[b] = r;
        uint16_t* h = wk.h[b].data();
        filter_row(tex.texels + size_t(r) * tex.stride, wk, n, h);
        return h;
    };
    for (int64_t y = y0; y < y1; ++y) {
        const double fv = texel_coord(float(vpl.at(double(x0), double(y))), tex.height) - 0.5;
        const int64_t yi = floor_to_int(fv);
        const uint32_t w1 = std::min(255u, uint32_t((fv - double(yi)) * 256.0));
        const int64_t r0 = address_texel(yi, tex.height, smp.address_v);
        const int64_t r1 = address_texel(yi + 1, tex.height, smp.address_v);
        const uint16_t* h0 = filtered(r0, -1);
        const int keep0 = h0 == wk.h[0].data() ? 0 : 1;
        const uint16_t* h1 = w1 != 0 ? filtered(r1, keep0) : h0;
        uint32_t* drow = color + size_t(y) * color_stride + size_t(x0);
        blend_rows(h0, h1, w1, 4 * n, square_alpha, reinterpret_cast<uint8_t*>(drow));
    }
    return true;
#else
    (void)tex, (void)smp, (void)up, (void)vpl, (void)x0, (void)x1, (void)y0, (void)y1, (void)square_alpha,
        (void)color, (void)color_stride;
    return false;
#endif
}

} // namespace plat
