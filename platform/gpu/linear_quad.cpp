#include "platform/gpu/linear_quad.h"

#include <algorithm>
#include <cstring>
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

// Eight neighbouring pixels of a row and where their texels come from: all within eight or
// sixteen texels from base (a window), the even and odd texels from base (pairs), or anywhere.
struct Block {
    enum Kind : uint8_t { window, window16, pairs, gather };
    Kind kind = gather;
    uint32_t base = 0;
    // Texel indices of the left and right texel of each pixel, in the lane order
    // 0, 1, 4, 5, 2, 3, 6, 7 (so that unpacking bytes to 16 bits gives pixels 0-3 and 4-7); for
    // a window relative to base, else absolute.
    alignas(32) int32_t i0[8];
    alignas(32) int32_t i1[8];
};

constexpr int kLaneOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};

// A run of a row's pixels whose texels lie in one of the two regular arrangements: halving
// (pixel first + k takes texels base + 2k and base + 2k + 1) or doubling (pixels first + 2m and
// first + 2m + 1 both take texels base + m and base + m + 1).
struct Run {
    enum Kind : uint8_t { none, halving, doubling };
    Kind kind = none;
    size_t first = 0, count = 0; // pixels
    uint32_t base = 0;           // texel
    // Doubling: the texels each row is filtered down at, from base: those of the run's pairs and
    // the next one where the pixel after the run takes it (as the last column of a doubled
    // picture does), so that the pixels at the run's ends can be filtered across from them too.
    size_t texels = 0;
};

// What a quad's columns take, found once for a mapping of x to u and kept for the next quads
// with the same (a blur's passes repeat theirs every frame).
struct Columns {
    double plane[3] = {0, 0, 0}; // u's plane
    int64_t x0 = 0, x1 = 0, y0 = 0;
    uint32_t width = 0, mode = 0;
    bool used = false;
    std::vector<uint32_t> c0, c1;
    std::vector<uint16_t> w; // wu of each pixel, once per channel
    Run run;
    std::vector<Block> blocks;   // the rows' blocks, without a run
    std::vector<int16_t> pair_w; // the run's weight pairs, in its kernel's lane order
};

// Likewise a quad's rows: source rows r0 and r1 and wv of each.
struct Rows {
    double plane[3] = {0, 0, 0}; // v's plane
    int64_t x0 = 0, y0 = 0, y1 = 0;
    uint32_t height = 0, mode = 0;
    bool used = false;
    std::vector<int64_t> rows;
};

constexpr size_t kKept = 8;

struct Work {
    Columns columns[kKept];
    Rows rows[kKept];
    size_t next_columns = 0, next_rows = 0;
    std::vector<uint16_t> h[2];
    std::vector<int16_t> g;     // one row filtered down, texel by texel
    std::vector<uint32_t> out;  // one row of filtered texels on their way to the blend
};

// Where the rows of filtered texels go: straight into the target when they replace its pixels
// unchanged, else through a row of their own that is then combined and blended into it.
struct Target {
    uint32_t* color;
    uint32_t stride;
    int64_t x0;
    const LinearQuadOutput& output;
    std::vector<uint32_t>& scratch;
    bool direct;

    Target(uint32_t* a_color, uint32_t a_stride, int64_t a_x0, size_t a_n, const LinearQuadOutput& a_output,
           std::vector<uint32_t>& a_scratch)
        : color(a_color), stride(a_stride), x0(a_x0), output(a_output), scratch(a_scratch),
          direct(a_output.blend == SpanBlend::replace && a_output.mod == 0xFFFFFFFFu && a_output.add_rgb == 0)
    {
        if (!direct)
            scratch.resize(a_n);
    }
    uint32_t* target_row(int64_t a_y) const { return color + size_t(a_y) * stride + size_t(x0); }
    // The pixels the kernels write row a_y's texels to.
    uint32_t* row(int64_t a_y) const { return direct ? target_row(a_y) : scratch.data(); }
    // Row a_y's texels written: blended into the target unless they are already there.
    void finish(int64_t a_y) const
    {
        if (!direct)
            span_modulate_blend(target_row(a_y), scratch.data(), int(scratch.size()), output.mod, output.add_rgb,
                                output.blend);
    }
};

Work& work()
{
    thread_local Work w;
    return w;
}

// The texels of sixteen in a_v0 (the first eight) and a_v1 at indices a_i: at 8 and above from
// a_v1 (the permutation reads an index's low three bits).
TSL_WIDE inline __m256i pick16(__m256i a_v0, __m256i a_v1, const int32_t* a_i)
{
    const __m256i i = _mm256_load_si256(reinterpret_cast<const __m256i*>(a_i));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a_v0, i), _mm256_permutevar8x32_epi32(a_v1, i),
                              _mm256_cmpgt_epi32(i, _mm256_set1_epi32(7)));
}

// One source row filtered across: h of every pixel (four channels each).
TSL_WIDE void filter_row(const uint32_t* a_row, const Columns& a_work, size_t a_n, uint16_t* a_out)
{
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    for (const Block& b : a_work.blocks) {
        __m256i t0, t1;
        if (b.kind == Block::window) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_row + b.base));
            t0 = _mm256_permutevar8x32_epi32(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(b.i0)));
            t1 = _mm256_permutevar8x32_epi32(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(b.i1)));
        } else if (b.kind == Block::window16) {
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_row + b.base));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_row + b.base + 8));
            t0 = pick16(v0, v1, b.i0);
            t1 = pick16(v0, v1, b.i1);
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
        const __m256i ha = _mm256_add_epi16(_mm256_slli_epi16(a0, 8),
                                            _mm256_mullo_epi16(_mm256_sub_epi16(a1, a0), _mm256_loadu_si256(w)));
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

// The paired kernels filter down first: g = (256 - wv) c_r0 + wv c_r1 per texel and channel, then
// across: ((256 - wu) g0 + wu g1 + 32768) >> 16, the same sum as filtering across first. g is
// kept less 32640 (127.5 x 256) so that it fits signed 16-bit lanes and the multiply-add of a
// g pair gives the sum plus 32768 less 2^23: its bits 16 .. 23 are the result less 128.

// Eight texels of rows r0 (a_x0) and r1 (a_x1) filtered down with down_coef's multipliers, g less
// 32640 in signed 16-bit lanes; a_lo holds texels 0, 1, 4, 5 and a_hi 2, 3, 6, 7 (the order of
// the unpacks that put the two rows' bytes side by side).
template <bool Even>
TSL_WIDE inline void down8(__m256i a_x0, __m256i a_x1, __m256i a_coef, __m256i& a_lo, __m256i& a_hi)
{
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a_x0, a_x1), a_coef);
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a_x0, a_x1), a_coef);
    if (Even) {
        // wv = 128: g = 128 (c0 + c1) = 2 x (64 c0 + 64 c1).
        const __m256i k = _mm256_set1_epi16(-32640);
        a_lo = _mm256_add_epi16(_mm256_add_epi16(lo, lo), k);
        a_hi = _mm256_add_epi16(_mm256_add_epi16(hi, hi), k);
    } else {
        // wv < 128: g = 256 c0 + wv (c1 - c0), with 256 c0 - 32640 = (c0 - 128) << 8 | 128.
        const __m256i x0 = _mm256_xor_si256(a_x0, _mm256_set1_epi8(char(0x80)));
        const __m256i k = _mm256_set1_epi8(char(0x80));
        a_lo = _mm256_add_epi16(_mm256_unpacklo_epi8(k, x0), lo);
        a_hi = _mm256_add_epi16(_mm256_unpackhi_epi8(k, x0), hi);
    }
}

// g less 32640 of one channel, for the scalar ends.
inline int16_t down1(uint32_t a_c0, uint32_t a_c1, uint32_t a_w1)
{
    return int16_t(int32_t((256 - a_w1) * a_c0 + a_w1 * a_c1) - 32640);
}

// Which of the two forms down8 takes for wv, with the rows swapped where wv > 128 (so that the
// multiplier of the row difference, 256 - wv then, fits a signed byte).
struct DownRows {
    const uint32_t* r0;
    const uint32_t* r1;
    uint32_t w1;
    bool even;
};

DownRows down_rows(const uint32_t* a_r0, const uint32_t* a_r1, uint32_t a_w1)
{
    if (a_w1 > 128)
        return {a_r1, a_r0, 256 - a_w1, false};
    return {a_r0, a_r1, a_w1, a_w1 == 128};
}

TSL_WIDE inline __m256i down_coef(const DownRows& a_d)
{
    if (a_d.even)
        return _mm256_set1_epi16(64 << 8 | 64);
    return _mm256_set1_epi16(short(a_d.w1 << 8 | ((256 - a_d.w1) & 0xFF)));
}

// Rows filtered down, texels 0 .. a_count - 1, into a_g (four channels each, in order).
template <bool Even>
TSL_WIDE void down_row(const DownRows& a_d, size_t a_count, int16_t* a_g)
{
    const __m256i coef = down_coef(a_d);
    size_t k = 0;
    for (; k + 8 <= a_count; k += 8) {
        // 64-bit quarters 0, 2, 1, 3: the unpacks then give texels 0-3 and 4-7 in order.
        const __m256i x0
            = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_d.r0 + k)), 0xD8);
        const __m256i x1
            = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_d.r1 + k)), 0xD8);
        __m256i lo, hi;
        down8<Even>(x0, x1, coef, lo, hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_g + 4 * k), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_g + 4 * k + 16), hi);
    }
    const uint32_t w1 = a_d.even ? 128 : a_d.w1;
    for (; k < a_count; ++k) {
        const auto* t0 = reinterpret_cast<const uint8_t*>(a_d.r0 + k);
        const auto* t1 = reinterpret_cast<const uint8_t*>(a_d.r1 + k);
        for (size_t c = 0; c < 4; ++c)
            a_g[4 * k + c] = down1(t0[c], t1[c], w1);
    }
}

// mul8(a, a) of the alpha bytes of eight pixels; the common case of opaque pixels (255 stays
// 255) is left as it is.
TSL_WIDE inline __m256i square_alpha_bytes(__m256i a_v)
{
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    if (_mm256_testc_si256(a_v, alpha))
        return a_v;
    const __m256i a = _mm256_srli_epi32(a_v, 24);
    const __m256i t = _mm256_add_epi32(_mm256_mullo_epi16(a, a), _mm256_set1_epi32(128));
    const __m256i sq = _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
    return _mm256_or_si256(_mm256_andnot_si256(alpha, a_v), _mm256_slli_epi32(sq, 24));
}

// Bits 16 .. 23 of four multiply-add results, each the result less 128 there, as bytes: the
// four channels of lane 0 of a_a .. a_d give pixels 0 .. 3 and those of lane 1 pixels 4 .. 7.
TSL_WIDE inline __m256i pack_results(__m256i a_a, __m256i a_b, __m256i a_c, __m256i a_d)
{
    // Each result less 128 is bits 16 .. 31 as a signed number (-128 .. 127): shifted down, it
    // packs with signed saturation, which leaves it unchanged, to words and then to bytes in the
    // order asked for.
    const __m256i ab = _mm256_packs_epi32(_mm256_srai_epi32(a_a, 16), _mm256_srai_epi32(a_b, 16));
    const __m256i cd = _mm256_packs_epi32(_mm256_srai_epi32(a_c, 16), _mm256_srai_epi32(a_d, 16));
    return _mm256_xor_si256(_mm256_packs_epi16(ab, cd), _mm256_set1_epi8(char(0x80)));
}

// Doubling: pixels 2m and 2m + 1 both filter texels m and m + 1 of a_g across, m below a_pairs.
// a_g holds a whole number of blocks of four pairs plus one texel.
TSL_WIDE void twice_row(const int16_t* a_g, const int16_t* a_w, size_t a_pairs, bool a_square, uint32_t* a_out)
{
    for (size_t m = 0; m < a_pairs; m += 4) {
        const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_g + 4 * m));
        const __m256i g1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_g + 4 * m + 4));
        // Pairs m and m + 2, and m + 1 and m + 3, channel by channel.
        const __m256i p02 = _mm256_unpacklo_epi16(g, g1);
        const __m256i p13 = _mm256_unpackhi_epi16(g, g1);
        const auto* w = reinterpret_cast<const __m256i*>(a_w + 16 * m);
        __m256i v = pack_results(
            _mm256_madd_epi16(p02, _mm256_loadu_si256(w)), _mm256_madd_epi16(p02, _mm256_loadu_si256(w + 1)),
            _mm256_madd_epi16(p13, _mm256_loadu_si256(w + 2)), _mm256_madd_epi16(p13, _mm256_loadu_si256(w + 3)));
        if (a_square)
            v = square_alpha_bytes(v);
        if (m + 4 <= a_pairs) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_out + 2 * m), v);
        } else {
            const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
            const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(int(2 * (a_pairs - m))), lanes);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(a_out + 2 * m), keep, v);
        }
    }
}

// Halving: pixel k filters texels 2k and 2k + 1 of rows r0 and r1, k below a_count (a multiple
// of eight).
template <bool Even>
TSL_WIDE void halve_row(const DownRows& a_d, const int16_t* a_w, size_t a_count, bool a_square, uint32_t* a_out)
{
    const __m256i coef = down_coef(a_d);
    // Words 0, 4, 1, 5, 2, 6, 3, 7 of each lane: the channels of two texels side by side.
    const __m256i pairs = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10,
                                           11, 4, 5, 12, 13, 6, 7, 14, 15);
    for (size_t k = 0; k < a_count; k += 8) {
        __m256i m[4];
        for (size_t half = 0; half < 2; ++half) {
            const size_t t = 2 * k + 8 * half;
            __m256i lo, hi;
            down8<Even>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_d.r0 + t)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_d.r1 + t)), coef, lo, hi);
            const auto* w = reinterpret_cast<const __m256i*>(a_w + 8 * k + 32 * half);
            // lo: pixels k, k + 2 (of this half); hi: k + 1, k + 3.
            m[2 * half] = _mm256_madd_epi16(_mm256_shuffle_epi8(lo, pairs), _mm256_loadu_si256(w));
            m[2 * half + 1] = _mm256_madd_epi16(_mm256_shuffle_epi8(hi, pairs), _mm256_loadu_si256(w + 1));
        }
        // pack_results puts pixels 0, 1, 4, 5 in lane 0 and 2, 3, 6, 7 in lane 1.
        __m256i v = _mm256_permute4x64_epi64(pack_results(m[0], m[1], m[2], m[3]), 0xD8);
        if (a_square)
            v = square_alpha_bytes(v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a_out + k), v);
    }
}

// Sorts the pixels into blocks of eight by where their texels lie in a row of a_width.
void make_blocks(Columns& a_work, size_t a_n, uint32_t a_width)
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
        } else if (hi - lo < 8 && a_width >= 8) {
            // Moved left where the window would reach past the row's end.
            b.kind = Block::window;
            b.base = std::min(lo, a_width - 8);
        } else if (hi - lo < 16 && a_width >= 16) {
            b.kind = Block::window16;
            b.base = std::min(lo, a_width - 16);
        } else {
            b.kind = Block::gather;
        }
        const uint32_t off = b.kind == Block::window || b.kind == Block::window16 ? b.base : 0;
        for (int k = 0; k < 8; ++k) {
            b.i0[k] = int32_t(c0[kLaneOrder[k]] - off);
            b.i1[k] = int32_t(c1[kLaneOrder[k]] - off);
        }
        a_work.blocks.push_back(b);
    }
}

// The longest run of kind a_kind among a_n pixels.
Run find_run(const Columns& a_work, size_t a_n, Run::Kind a_kind)
{
    const uint32_t* c0 = a_work.c0.data();
    const uint32_t* c1 = a_work.c1.data();
    Run best;
    size_t i = 0;
    while (i < a_n) {
        size_t end = i;
        if (a_kind == Run::halving) {
            while (end < a_n && c1[end] == c0[end] + 1 && c0[end] == c0[i] + 2 * (end - i))
                ++end;
        } else {
            while (end + 1 < a_n && c1[end] == c0[end] + 1 && c0[end] == c0[i] + (end - i) / 2 && c0[end + 1] == c0[end]
                   && c1[end + 1] == c1[end])
                end += 2;
        }
        if (end - i > best.count)
            best = {a_kind, i, end - i, c0[i]};
        i = end > i ? end : i + 1;
    }
    return best;
}

// The run that covers the row but for a few pixels at its ends, if there is one.
Run regular_run(const Columns& a_work, size_t a_n)
{
    for (Run::Kind kind : {Run::halving, Run::doubling}) {
        Run r = find_run(a_work, a_n, kind);
        if (r.count < 16 || a_n - r.count > 8)
            continue;
        if (kind == Run::doubling) {
            const size_t pairs = r.count / 2, next = r.first + r.count;
            r.texels = pairs + 1;
            if (next < a_n && a_work.c0[next] == r.base + pairs && a_work.c1[next] == r.base + pairs + 1)
                ++r.texels;
        }
        return r;
    }
    return {};
}

// The weight pairs (256 - wu, wu) of the run's pixels, four of each (one a channel), in the
// order the run's kernel takes them: eight pixels at a time, pixel order[s] in slot s.
void make_pair_weights(Columns& a_work, const Run& a_run)
{
    static constexpr int kTwice[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    static constexpr int kHalve[8] = {0, 2, 1, 3, 4, 6, 5, 7};
    const int* order = a_run.kind == Run::doubling ? kTwice : kHalve;
    const size_t blocks = (a_run.count + 7) / 8;
    a_work.pair_w.assign(blocks * 64, 0);
    for (size_t b = 0; b < blocks; ++b)
        for (size_t s = 0; s < 8; ++s) {
            const size_t px = 8 * b + size_t(order[s]);
            if (px >= a_run.count)
                continue;
            const int16_t w1 = int16_t(a_work.w[4 * (a_run.first + px)]);
            for (size_t c = 0; c < 4; ++c) {
                a_work.pair_w[64 * b + 8 * s + 2 * c] = int16_t(256 - w1);
                a_work.pair_w[64 * b + 8 * s + 2 * c + 1] = w1;
            }
        }
}

TSL_WIDE inline __m128i texel(const uint32_t* a_row, uint32_t a_i)
{
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(a_row[a_i])));
}

// One pixel on its own: the four texels weighted, rounded once (channels in 32-bit lanes).
TSL_WIDE uint32_t linear_pixel(const uint32_t* a_r0, const uint32_t* a_r1, uint32_t a_c0, uint32_t a_c1, uint32_t a_wu,
                               uint32_t a_wv, bool a_square)
{
    const __m128i u0 = _mm_set1_epi32(int(256 - a_wu)), u1 = _mm_set1_epi32(int(a_wu));
    const __m128i h0 = _mm_add_epi32(_mm_mullo_epi32(texel(a_r0, a_c0), u0), _mm_mullo_epi32(texel(a_r0, a_c1), u1));
    const __m128i h1 = _mm_add_epi32(_mm_mullo_epi32(texel(a_r1, a_c0), u0), _mm_mullo_epi32(texel(a_r1, a_c1), u1));
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(h0, _mm_set1_epi32(int(256 - a_wv))),
                                                    _mm_mullo_epi32(h1, _mm_set1_epi32(int(a_wv)))),
                                      _mm_set1_epi32(32768));
    const __m128i c = _mm_srli_epi32(sum, 16);
    uint32_t out = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(c, c), c)));
    if (a_square) {
        const uint32_t a = out >> 24;
        out = (out & 0x00FFFFFFu) | mul8(a, a) << 24;
    }
    return out;
}

// One pixel from two texels of a row filtered down (g less 32640, as the paired kernels keep it).
TSL_WIDE uint32_t across_pixel(const int16_t* a_g, uint32_t a_i0, uint32_t a_i1, uint32_t a_wu, bool a_square)
{
    const __m128i g0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a_g + 4 * a_i0));
    const __m128i g1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a_g + 4 * a_i1));
    const __m128i m = _mm_madd_epi16(_mm_unpacklo_epi16(g0, g1), _mm_set1_epi32(int(a_wu << 16 | (256 - a_wu))));
    const __m128i bytes
        = _mm_shuffle_epi8(m, _mm_setr_epi8(2, 6, 10, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    uint32_t out = uint32_t(_mm_cvtsi128_si32(bytes)) ^ 0x80808080u;
    if (a_square) {
        const uint32_t a = out >> 24;
        out = (out & 0x00FFFFFFu) | mul8(a, a) << 24;
    }
    return out;
}

// The rows of a quad whose pixels form one regular run (but for a few at its ends): each row
// filtered down, then across by the run's kernel; the other pixels (all of a quad too narrow for
// a block of eight) one by one.
TSL_WIDE void draw_run(const TextureView& a_tex, const Columns& a_cols, const Rows& a_rows, Work& a_work, bool a_square,
                       const Target& a_target)
{
    const Run& run = a_cols.run;
    const size_t n = a_cols.c0.size();
    const size_t vec = run.kind == Run::halving ? run.count / 8 * 8 : run.count;
    const size_t pairs = run.count / 2;
    if (run.kind == Run::doubling) {
        // Whole blocks of four pairs plus one texel (what twice_row reads) or the texels filtered
        // down if more; the excess zero.
        a_work.g.assign(4 * std::max((pairs + 3) / 4 * 4 + 1, run.texels), 0);
    }
    for (int64_t y = a_rows.y0; y < a_rows.y1; ++y) {
        const int64_t* r = a_rows.rows.data() + 3 * (y - a_rows.y0);
        const uint32_t* r0 = a_tex.texels + size_t(r[0]) * a_tex.stride;
        const uint32_t* r1 = a_tex.texels + size_t(r[1]) * a_tex.stride;
        const auto wv = uint32_t(r[2]);
        uint32_t* drow = a_target.row(y);
        const DownRows d = down_rows(r0 + run.base, r1 + run.base, wv);
        uint32_t* out = drow + run.first;
        if (run.kind == Run::none) {
            // Too narrow for a block: every pixel on its own below.
        } else if (run.kind == Run::doubling) {
            if (d.even)
                down_row<true>(d, run.texels, a_work.g.data());
            else
                down_row<false>(d, run.texels, a_work.g.data());
            twice_row(a_work.g.data(), a_cols.pair_w.data(), pairs, a_square, out);
        } else if (d.even) {
            halve_row<true>(d, a_cols.pair_w.data(), vec, a_square, out);
        } else {
            halve_row<false>(d, a_cols.pair_w.data(), vec, a_square, out);
        }
        for (size_t i = 0; i < n; ++i) {
            if (i == run.first)
                i += vec;
            if (i >= n)
                break;
            const uint32_t c0 = a_cols.c0[i] - run.base, c1 = a_cols.c1[i] - run.base;
            if (run.kind == Run::doubling && c0 < run.texels && c1 < run.texels)
                drow[i] = across_pixel(a_work.g.data(), c0, c1, a_cols.w[4 * i], a_square);
            else
                drow[i] = linear_pixel(r0, r1, a_cols.c0[i], a_cols.c1[i], a_cols.w[4 * i], wv, a_square);
        }
        a_target.finish(y);
    }
}

template <class T>
bool same_plane(const T& a_kept, const Plane& a_p)
{
    return std::memcmp(a_kept.plane, &a_p.base, sizeof(double)) == 0
           && std::memcmp(a_kept.plane + 1, &a_p.gx, sizeof(double)) == 0
           && std::memcmp(a_kept.plane + 2, &a_p.gy, sizeof(double)) == 0;
}

// The kept slot whose plane and other keys (a_match) are those asked for, *a_found set; else the
// oldest slot, taken over for them: marked used with the plane stored, its contents for the caller
// to fill.
template <class Slot, class Match>
Slot& kept_slot(Slot (&a_slots)[kKept], size_t& a_next, const Plane& a_p, bool* a_found, Match a_match)
{
    for (Slot& s : a_slots)
        if (s.used && a_match(s) && same_plane(s, a_p)) {
            *a_found = true;
            return s;
        }
    Slot& s = a_slots[a_next];
    a_next = (a_next + 1) % kKept;
    s.used = true;
    s.plane[0] = a_p.base, s.plane[1] = a_p.gx, s.plane[2] = a_p.gy;
    *a_found = false;
    return s;
}

// The texel columns, weights and arrangement of pixels x0 .. x1 - 1 of row y0 (u does not
// change down a quad's columns).
const Columns& columns(Work& a_work, const TextureView& a_tex, uint32_t a_mode, const Plane& a_up, int64_t a_x0,
                       int64_t a_x1, int64_t a_y0)
{
    bool found = false;
    Columns& c = kept_slot(a_work.columns, a_work.next_columns, a_up, &found, [&](const Columns& k) {
        return k.x0 == a_x0 && k.x1 == a_x1 && k.y0 == a_y0 && k.width == a_tex.width && k.mode == a_mode;
    });
    if (found)
        return c;
    c.x0 = a_x0, c.x1 = a_x1, c.y0 = a_y0;
    c.width = a_tex.width, c.mode = a_mode;
    const size_t n = size_t(a_x1 - a_x0);
    c.c0.resize(n);
    c.c1.resize(n);
    c.w.resize(4 * n);
    for (size_t i = 0; i < n; ++i) {
        const double fu = texel_coord(float(a_up.at(double(a_x0 + int64_t(i)), double(a_y0))), a_tex.width) - 0.5;
        const int64_t xi = floor_to_int(fu);
        const auto w1 = uint16_t(std::min(255u, uint32_t((fu - double(xi)) * 256.0)));
        std::fill_n(c.w.data() + 4 * i, 4, w1);
        c.c0[i] = uint32_t(address_texel(xi, a_tex.width, a_mode));
        c.c1[i] = uint32_t(address_texel(xi + 1, a_tex.width, a_mode));
    }
    c.run = regular_run(c, n);
    if (c.run.kind != Run::none) {
        c.blocks.clear();
        make_pair_weights(c, c.run);
    } else {
        c.pair_w.clear();
        make_blocks(c, n, a_tex.width);
    }
    return c;
}

// Source rows r0 and r1 and wv of rows y0 .. y1 - 1 at column x0 (v does not change across a
// quad's rows); r1 is r0 where wv is 0.
const Rows& rows(Work& a_work, const TextureView& a_tex, uint32_t a_mode, const Plane& a_vp, int64_t a_x0, int64_t a_y0,
                 int64_t a_y1)
{
    bool found = false;
    Rows& r = kept_slot(a_work.rows, a_work.next_rows, a_vp, &found, [&](const Rows& k) {
        return k.x0 == a_x0 && k.y0 == a_y0 && k.y1 == a_y1 && k.height == a_tex.height && k.mode == a_mode;
    });
    if (found)
        return r;
    r.x0 = a_x0, r.y0 = a_y0, r.y1 = a_y1;
    r.height = a_tex.height, r.mode = a_mode;
    r.rows.resize(3 * size_t(a_y1 - a_y0));
    for (int64_t y = a_y0; y < a_y1; ++y) {
        const double fv = texel_coord(float(a_vp.at(double(a_x0), double(y))), a_tex.height) - 0.5;
        const int64_t yi = floor_to_int(fv);
        const uint32_t w1 = std::min(255u, uint32_t((fv - double(yi)) * 256.0));
        int64_t* e = r.rows.data() + 3 * (y - a_y0);
        e[0] = address_texel(yi, a_tex.height, a_mode);
        e[1] = w1 != 0 ? address_texel(yi + 1, a_tex.height, a_mode) : e[0];
        e[2] = w1;
    }
    return r;
}

bool wide_lanes()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

} // namespace
#endif

namespace {
thread_local LinearQuadKernel t_last_kernel = LinearQuadKernel::none;
}

LinearQuadKernel linear_quad_last_kernel()
{
    return t_last_kernel;
}

bool linear_quad_wide_available()
{
#if TSL_LINEAR_WIDE
    return wide_lanes();
#else
    return false;
#endif
}

bool linear_quad_draw(const TextureView& tex, const SamplerSettings& smp, const Plane& up, const Plane& vpl,
                      int64_t x0, int64_t x1, int64_t y0, int64_t y1, bool square_alpha, const LinearQuadOutput& output,
                      uint32_t* color, uint32_t color_stride)
{
    t_last_kernel = LinearQuadKernel::none;
#if TSL_LINEAR_WIDE
    if (!wide_lanes() || !simd_enabled() || smp.address_u == 4 || smp.address_v == 4 || x0 >= x1 || y0 >= y1)
        return false;
    Work& wk = work();
    const size_t n = size_t(x1 - x0);
    const Columns& cols = columns(wk, tex, smp.address_u, up, x0, x1, y0);
    const Rows& rws = rows(wk, tex, smp.address_v, vpl, x0, y0, y1);
    const Target target(color, color_stride, x0, n, output, wk.out);
    if (cols.run.kind != Run::none || n < 8) {
        draw_run(tex, cols, rws, wk, square_alpha, target);
        t_last_kernel = cols.run.kind == Run::halving    ? LinearQuadKernel::halving
                        : cols.run.kind == Run::doubling ? LinearQuadKernel::doubling
                                                         : LinearQuadKernel::pixels;
        return true;
    }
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
        filter_row(tex.texels + size_t(r) * tex.stride, cols, n, h);
        return h;
    };
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t* r = rws.rows.data() + 3 * (y - y0);
        const auto w1 = uint32_t(r[2]);
        const uint16_t* h0 = filtered(r[0], -1);
        const int keep0 = h0 == wk.h[0].data() ? 0 : 1;
        const uint16_t* h1 = w1 != 0 ? filtered(r[1], keep0) : h0;
        blend_rows(h0, h1, w1, 4 * n, square_alpha, reinterpret_cast<uint8_t*>(target.row(y)));
        target.finish(y);
    }
    t_last_kernel = LinearQuadKernel::rows;
    return true;
#else
    (void)tex, (void)smp, (void)up, (void)vpl, (void)x0, (void)x1, (void)y0, (void)y1, (void)square_alpha, (void)output,
        (void)color, (void)color_stride;
    return false;
#endif
}

} // namespace plat
