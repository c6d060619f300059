/*
 * Writes a rectangle of 32-bit colours from memory into a surface of an uncompressed format.
 * Arguments are checked before the surface is touched; then the destination is walked row by row,
 * one colour being fetched per pixel and packed into the surface's layout. When the rectangles
 * differ in size, the source is first gathered into a small texture and the colours are sampled
 * from that.
 */
#include "platform/gpu/surface_load.h"

#include <cstring>
#include <vector>

#include "platform/gpu/pixel_format.h"
#include "platform/gpu/pixel_pipeline.h"
#include "platform/gpu/surface.h"

namespace plat {
namespace {

// Adding 127 makes the division round to nearest: 0x80 scaled to 15 gives (1920 + 127) / 255 = 8.
// For c up to 255 the result never exceeds max, so it fits its bit field.
inline uint32_t scale_to(uint32_t c, uint32_t max)
{
    return (c * max + 127) / 255;
}

void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

void encode_pixel(uint32_t format, uint32_t c, uint8_t* out)
{
    uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (format) {
    case fmt::a8r8g8b8: std::memcpy(out, &c, 4); break;
    case fmt::x8r8g8b8: {
        uint32_t x = c | 0xFF000000u;
        std::memcpy(out, &x, 4);
        break;
    }
    case fmt::r5g6b5: put16(out, scale_to(r, 31) << 11 | scale_to(g, 63) << 5 | scale_to(b, 31)); break;
    case fmt::x1r5g5b5:
    case fmt::a1r5g5b5:
        // The x format's spare bit is written as 1; the single alpha bit is set from 128 upwards.
        put16(out, (format == fmt::x1r5g5b5 || a >= 128 ? 0x8000u : 0u) | scale_to(r, 31) << 10 | scale_to(g, 31) << 5
                       | scale_to(b, 31));
        break;
    case fmt::a4r4g4b4:
    case fmt::x4r4g4b4:
        put16(out, (format == fmt::x4r4g4b4 ? 15u : scale_to(a, 15)) << 12 | scale_to(r, 15) << 8 | scale_to(g, 15) << 4
                       | scale_to(b, 15));
        break;
    case fmt::a8: out[0] = uint8_t(a); break;
    case fmt::r16f: put16(out, float_to_half(float(r) / 255.0f)); break;
    case fmt::a16b16g16r16f:
        put16(out, float_to_half(float(r) / 255.0f));
        put16(out + 2, float_to_half(float(g) / 255.0f));
        put16(out + 4, float_to_half(float(b) / 255.0f));
        put16(out + 6, float_to_half(float(a) / 255.0f));
        break;
    default: break;
    }
}

GpuResult load_surface_from_memory(Surface* dst, const void* dst_palette, const Rect* dst_rect, const void* src,
                                   uint32_t src_format, uint32_t src_pitch, const void* src_palette,
                                   const Rect* src_rect, uint32_t filter, uint32_t color_key)
{
    if (!dst || !src || !src_rect || dst_palette || src_palette)
        return gpu_err_invalid_call;
    if (src_format != fmt::a8r8g8b8 && src_format != fmt::x8r8g8b8)
        return gpu_err_invalid_call;
    const FormatInfo* info = format_info(dst->format());
    if (!info || info->block_bytes)
        return gpu_err_invalid_call;
    Rect d = dst_rect ? *dst_rect : Rect{0, 0, int32_t(dst->width()), int32_t(dst->height())};
    const Rect& s = *src_rect;
    // Rectangles that are empty or reach outside the surface are refused, not clipped. The pitch
    // must cover s.right rather than the rectangle's width, because offsets count from the start
    // of a row. The source's height is not passed in, so the caller must supply rows up to
    // s.bottom.
    if (d.left < 0 || d.top < 0 || d.right > int32_t(dst->width()) || d.bottom > int32_t(dst->height())
        || d.left >= d.right || d.top >= d.bottom || s.left < 0 || s.top < 0 || s.left >= s.right || s.top >= s.bottom
        || src_pitch < uint64_t(s.right) * 4)
        return gpu_err_invalid_call;
    const int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    auto src_px = [&](int x, int y) {
        uint32_t c;
        std::memcpy(&c, static_cast<const uint8_t*>(src) + size_t(s.top + y) * src_pitch + size_t(s.left + x) * 4, 4);
        if (src_format == fmt::x8r8g8b8)
            c |= 0xFF000000u;
        // Alpha has already been forced on for x8r8g8b8, so only a key with alpha 0xFF can match
        // there. Keying comes before scaling, so linear filtering blends with the transparent
        // black.
        if (color_key && c == color_key)
            c = 0;
        return c;
    };
    // The source rectangle as a small texture for scaled copies.
    std::vector<uint32_t> pic;
    TextureView tv;
    SamplerSettings smp;
    if (sw != dw || sh != dh) {
        pic.resize(size_t(sw) * sh);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                pic[size_t(y) * sw + x] = src_px(x, y);
        tv = {pic.data(), uint32_t(sw), uint32_t(sw), uint32_t(sh)};
        smp.mag_filter = smp.min_filter = filter == tex_filter::point ? tex_filter::point : tex_filter::linear;
    }
    const int bytes = info->bits_per_pixel / 8;
    for (int y = 0; y < dh; ++y) {
        uint8_t* row = dst->bits() + size_t(d.top + y) * dst->pitch() + size_t(d.left) * bytes;
        for (int x = 0; x < dw; ++x) {
            // An empty pic means equal sizes, since empty rectangles were refused above. Otherwise
            // pixel centres are sampled: from 2 columns to 4, x = 1 reads at 1.5 / 4 = 0.375,
            // inside the first source column.
            uint32_t c = pic.empty() ? src_px(x, y)
                                     : sample_texture(tv, smp, (x + 0.5f) / float(dw), (y + 0.5f) / float(dh), sw > dw);
            encode_pixel(dst->format(), c, row + size_t(x) * bytes);
        }
    }
    dst->mark_dirty();
    return gpu_ok;
}

} // namespace plat
