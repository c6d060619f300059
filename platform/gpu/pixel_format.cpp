/*
 * Answers size questions about surface formats from one constant table and converts whole surfaces
 * to 32-bit words holding alpha, red, green and blue from the top byte down. decode_to_argb splits
 * on the table's answer: compressed surfaces are decoded block by block into a 16-word scratch
 * array and clipped into the destination, while plain ones are converted pixel by pixel. The block
 * decoders share one colour decoder, and those with separate alpha then replace the top byte it
 * wrote. There is no mutable state, so calls may come in any order, but buffers are not
 * bounds-checked and must suit the sizes passed.
 */
#include "platform/gpu/pixel_format.h"

#include <cmath>
#include <cstring>

#include "platform/gpu/gpu_types.h"

namespace plat {
namespace {

// A nonzero block size is what marks a format as compressed. A format without a row here gets
// pitch 0 and counts as uncompressed.
constexpr FormatInfo kFormats[] = {
    {fmt::a8r8g8b8, 32, 0, true},      {fmt::x8r8g8b8, 32, 0, false}, {fmt::r5g6b5, 16, 0, false},
    {fmt::x1r5g5b5, 16, 0, false},     {fmt::a1r5g5b5, 16, 0, true},  {fmt::a4r4g4b4, 16, 0, true},
    {fmt::x4r4g4b4, 16, 0, false},     {fmt::a8, 8, 0, true},         {fmt::r16f, 16, 0, false},
    {fmt::a16b16g16r16f, 64, 0, true}, {fmt::dxt1, 0, 8, true},       {fmt::dxt2, 0, 16, true},
    {fmt::dxt3, 0, 16, true},          {fmt::dxt4, 0, 16, true},      {fmt::dxt5, 0, 16, true},
};

// Nothing is masked, so each argument must be at most 255 or it spills into the channel above.
inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}
// Low byte first; reading single bytes also lets p have any alignment.
inline uint16_t rd16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
// The top bits are repeated at the bottom so that the full range is reached: 31 gives 248 | 7 =
// 255, where a plain shift would stop at 248.
inline uint32_t expand5(uint32_t v)
{
    return (v << 3) | (v >> 2);
}
inline uint32_t expand6(uint32_t v)
{
    return (v << 2) | (v >> 4);
}

void rgb565(uint16_t c, uint32_t* r, uint32_t* g, uint32_t* b)
{
    *r = expand5((c >> 11) & 31);
    *g = expand6((c >> 5) & 63);
    *b = expand5(c & 31);
}

// The colour half of a block; four_colour forces the opaque four-colour mode (DXT2 to DXT5).
void decode_colour_block(const uint8_t* p, bool four_colour, uint32_t out[16])
{
    uint16_t c0 = rd16(p), c1 = rd16(p + 2);
    uint32_t r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
    rgb565(c0, &r[0], &g[0], &b[0]);
    rgb565(c1, &r[1], &g[1], &b[1]);
    // The end points are compared as raw 16-bit numbers, so their stored order selects the mode.
    if (four_colour || c0 > c1) {
        // Adding 1 before dividing by 3 rounds to nearest: 255 and 0 give 511 / 3 = 170 here and
        // 256 / 3 = 85 for entry 3.
        r[2] = (2 * r[0] + r[1] + 1) / 3;
        g[2] = (2 * g[0] + g[1] + 1) / 3;
        b[2] = (2 * b[0] + b[1] + 1) / 3;
        r[3] = (r[0] + 2 * r[1] + 1) / 3;
        g[3] = (g[0] + 2 * g[1] + 1) / 3;
        b[3] = (b[0] + 2 * b[1] + 1) / 3;
    } else {
        r[2] = (r[0] + r[1] + 1) / 2;
        g[2] = (g[0] + g[1] + 1) / 2;
        b[2] = (b[0] + b[1] + 1) / 2;
        r[3] = g[3] = b[3] = 0;
        a[3] = 0;
    }
    // Two bits per pixel, pixel 0 lowest; pixel 5 takes bits 10 and 11.
    uint32_t bits = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    for (int i = 0; i < 16; ++i) {
        uint32_t k = (bits >> (2 * i)) & 3;
        out[i] = argb(a[k], r[k], g[k], b[k]);
    }
}

void decode_block_surface(uint32_t format, const uint8_t* src, uint32_t pitch, uint32_t w, uint32_t h, uint32_t* dst)
{
    // Partial blocks at the right and bottom edges are stored whole, so the counts round up: width
    // 5 needs 2 blocks.
    uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
    int bytes = format == fmt::dxt1 ? 8 : 16;
    uint32_t px[16];
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx) {
            // The pitch here spans one row of blocks, that is four rows of pixels.
            const uint8_t* blk = src + by * pitch + bx * bytes;
            if (format == fmt::dxt1)
                decode_dxt1_block(blk, px);
            else if (format == fmt::dxt2 || format == fmt::dxt3)
                decode_dxt3_block(blk, px);
            else
                decode_dxt5_block(blk, px);
            // Pixels of an edge block beyond the surface are dropped; with w = 5 the second block
            // supplies only column 4.
            for (uint32_t y = 0; y < 4; ++y) {
                uint32_t yy = by * 4 + y;
                if (yy >= h)
                    break;
                for (uint32_t x = 0; x < 4; ++x) {
                    uint32_t xx = bx * 4 + x;
                    if (xx < w)
                        dst[size_t(yy) * w + xx] = px[y * 4 + x];
                }
            }
        }
    }
}

} // namespace

const FormatInfo* format_info(uint32_t format)
{
    // The result points into the constant table, so it stays valid and must not be freed.
    for (const auto& f : kFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

bool format_is_block_compressed(uint32_t format)
{
    const FormatInfo* f = format_info(format);
    return f && f->block_bytes > 0;
}

uint32_t format_pitch(uint32_t format, uint32_t width)
{
    const FormatInfo* f = format_info(format);
    if (!f)
        return 0;
    if (f->block_bytes)
        return ((width + 3) / 4) * uint32_t(f->block_bytes);
    // Bits round up to bytes, then bytes to a multiple of 4: three 16-bit pixels take 6 bytes and
    // give a pitch of 8.
    uint32_t bytes = (width * uint32_t(f->bits_per_pixel) + 7) / 8;
    return (bytes + 3) & ~3u;
}

uint32_t format_rows(uint32_t format, uint32_t height)
{
    return format_is_block_compressed(format) ? (height + 3) / 4 : height;
}

float half_to_float(uint16_t h)
{
    uint32_t sign = (h >> 15) & 1, exp = (h >> 10) & 31, man = h & 1023;
    float v;
    // Zero and the subnormals have no implicit leading bit and count in steps of 2^-24. Normal
    // values add it as 1024: 0x3C00 has exponent 15, giving 1024 x 2^-10 = 1.
    if (exp == 0)
        v = std::ldexp(float(man), -24);
    else if (exp == 31)
        v = man ? NAN : INFINITY;
    else
        v = std::ldexp(float(man | 1024), int(exp) - 25);
    return sign ? -v : v;
}

uint16_t float_to_half(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    uint32_t sign = (bits >> 16) & 0x8000;
    int exp = int((bits >> 23) & 255) - 127 + 15;
    uint32_t man = bits & 0x7FFFFF;
    // Must come before the overflow test, which would turn NaN into infinity. The payload is
    // dropped, but one mantissa bit is set to keep it a NaN.
    if (((bits >> 23) & 255) == 255)
        return uint16_t(sign | 0x7C00 | (man ? 0x200 : 0));
    if (exp >= 31)
        return uint16_t(sign | 0x7C00);
    if (exp <= 0) {
        // Below 2^-25, half the smallest subnormal, everything rounds to a zero that keeps its
        // sign.
        if (exp < -10)
            return uint16_t(sign);
        man |= 0x800000;
        // Ranges from 14 to 24. For 2^-24 exp is -9, so the shift is 23 and 0x800000 becomes 1.
        uint32_t shift = uint32_t(14 - exp);
        uint32_t h = man >> shift;
        uint32_t rem = man & ((1u << shift) - 1), half = 1u << (shift - 1);
        // Ties go to the even result. A carry out of the mantissa gives 0x400, which is correctly
        // the smallest normal half.
        if (rem > half || (rem == half && (h & 1)))
            ++h;
        return uint16_t(sign | h);
    }
    uint32_t h = uint32_t(exp) << 10 | (man >> 13);
    uint32_t rem = man & 0x1FFF;
    // Here too a carry may run into the exponent: 65520 is a tie above the odd 0x7BFF and becomes
    // 0x7C00, infinity.
    if (rem > 0x1000 || (rem == 0x1000 && (h & 1)))
        ++h;
    return uint16_t(sign | h);
}

uint8_t unit_to_byte(float f)
{
    // Written as a negation so that NaN, which fails every ordered comparison, also returns 0.
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 255;
    return uint8_t(std::lround(f * 255.0f));
}

void decode_dxt1_block(const uint8_t* block, uint32_t out[16])
{
    decode_colour_block(block, false, out);
}

void decode_dxt3_block(const uint8_t* block, uint32_t out[16])
{
    decode_colour_block(block + 8, true, out);
    for (int i = 0; i < 16; ++i) {
        // Four bits per pixel, the even pixel in the low half of its byte; times 17 maps 15 to
        // 255.
        uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 15;
        out[i] = (out[i] & 0x00FFFFFF) | (a * 17) << 24;
    }
}

void decode_dxt5_block(const uint8_t* block, uint32_t out[16])
{
    decode_colour_block(block + 8, true, out);
    uint32_t a0 = block[0], a1 = block[1], al[8];
    al[0] = a0;
    al[1] = a1;
    // As with the colours, the order of the end points picks the palette: six blends between them,
    // or four plus fixed 0 and 255. The added 3 or 2 rounds the division to nearest.
    if (a0 > a1) {
        for (uint32_t k = 1; k < 7; ++k)
            al[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
    } else {
        for (uint32_t k = 1; k < 5; ++k)
            al[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
        al[6] = 0;
        al[7] = 255;
    }
    uint64_t bits = 0;
    // Sixteen 3-bit indices fill these 48 bits, so some straddle two bytes; joining them first
    // avoids special cases.
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) {
        uint32_t k = uint32_t(bits >> (3 * i)) & 7;
        out[i] = (out[i] & 0x00FFFFFF) | al[k] << 24;
    }
}

void decode_to_argb(uint32_t format, const uint8_t* src, uint32_t pitch, uint32_t w, uint32_t h, uint32_t* dst)
{
    if (format_is_block_compressed(format)) {
        decode_block_surface(format, src, pitch, w, h, dst);
        return;
    }
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = src + size_t(y) * pitch;
        uint32_t* out = dst + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v = 0;
            switch (format) {
            case fmt::a8r8g8b8: std::memcpy(&v, row + 4 * x, 4); break;
            case fmt::x8r8g8b8:
                std::memcpy(&v, row + 4 * x, 4);
                // The top byte of this format carries no meaning, so whatever was stored there is
                // overwritten with opaque.
                v |= 0xFF000000u;
                break;
            case fmt::r5g6b5: {
                uint32_t r, g, b;
                rgb565(rd16(row + 2 * x), &r, &g, &b);
                v = argb(255, r, g, b);
                break;
            }
            case fmt::x1r5g5b5:
            case fmt::a1r5g5b5: {
                uint16_t c = rd16(row + 2 * x);
                uint32_t a = format == fmt::x1r5g5b5 ? 255 : ((c >> 15) ? 255 : 0);
                v = argb(a, expand5((c >> 10) & 31), expand5((c >> 5) & 31), expand5(c & 31));
                break;
            }
            case fmt::a4r4g4b4:
            case fmt::x4r4g4b4: {
                uint16_t c = rd16(row + 2 * x);
                uint32_t a = format == fmt::x4r4g4b4 ? 255 : ((c >> 12) & 15) * 17;
                v = argb(a, ((c >> 8) & 15) * 17, ((c >> 4) & 15) * 17, (c & 15) * 17);
                break;
            }
            case fmt::a8: v = uint32_t(row[x]) << 24; break;
            case fmt::r16f: v = argb(255, unit_to_byte(half_to_float(rd16(row + 2 * x))), 255, 255); break;
            case fmt::a16b16g16r16f: {
                const uint8_t* p = row + 8 * x;
                // Red is stored first and alpha last, hence the offsets; values above 1 clamp to
                // 255.
                v = argb(unit_to_byte(half_to_float(rd16(p + 6))), unit_to_byte(half_to_float(rd16(p))),
                         unit_to_byte(half_to_float(rd16(p + 2))), unit_to_byte(half_to_float(rd16(p + 4))));
                break;
            }
            default: break;
            }
            out[x] = v;
        }
    }
}

} // namespace plat
