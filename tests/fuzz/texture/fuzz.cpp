// Fills a surface of any stored format with arbitrary bytes through its lock and reads it back
// as 32-bit texels (the decoders of every format, DXT1 to DXT5 included), locks and fills a
// sub-rectangle, then uploads part of the bytes as a 32-bit picture into it (scaled, colour
// keyed) and reads it back again.
//
// Input: byte 0 the format, 1 and 2 the width and height (1 to 64), 3 the filter, 4 to 7 the
// colour key, 8 to 15 a lock rectangle, 16 to 23 the source and 24 to 31 the destination
// rectangle of the upload; the rest are pixel bytes, repeated to fill what is asked.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gpu/pixel_format.h"
#include "platform/gpu/surface.h"
#include "platform/gpu/surface_load.h"

namespace {

using namespace plat;

constexpr uint32_t kFormats[] = {
    fmt::a8r8g8b8, fmt::x8r8g8b8,      fmt::r5g6b5,   fmt::x1r5g5b5,
    fmt::a1r5g5b5, fmt::a4r4g4b4,      fmt::x4r4g4b4, fmt::a8,
    fmt::r16f,     fmt::a16b16g16r16f, fmt::dxt1,     fmt::dxt2,
    fmt::dxt3,     fmt::dxt4,          fmt::dxt5,     fmt::r8g8b8 /* not stored: refused */,
};
constexpr size_t kHeader = 32;

// Pixel bytes, repeated over and over.
class Bytes {
public:
    Bytes(const uint8_t* a_data, size_t a_size)
        : m_data(a_data),
          m_size(a_size)
    {
    }
    uint8_t next()
    {
        if (m_size == 0)
            return 0;
        const uint8_t b = m_data[m_at];
        m_at = (m_at + 1) % m_size;
        return b;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A rectangle from four bytes, each a coordinate from -4 to 67.
Rect rect_of(const uint8_t* a_p)
{
    auto c = [](uint8_t v) { return int32_t(v % 72) - 4; };
    return {c(a_p[0]), c(a_p[1]), c(a_p[2]), c(a_p[3])};
}

// Reads every texel, so the sanitizer sees any read outside the decoded pixels.
uint32_t sample_all(Surface* a_surface)
{
    uint32_t stride = 0;
    const uint32_t* texels = a_surface->texels(&stride);
    uint32_t sum = 0;
    for (uint32_t y = 0; y < a_surface->height(); ++y)
        for (uint32_t x = 0; x < a_surface->width(); ++x)
            sum += texels[size_t(y) * stride + x];
    return sum;
}

// Fills the locked rectangle (the whole surface when null) as a caller would: its rows of whole
// pixels, or of whole 4x4 blocks.
void fill_lock(Surface* a_surface, const Rect* a_rect, Bytes& a_bytes)
{
    LockedRect locked;
    if (a_surface->lock_rect(&locked, a_rect, 0) != gpu_ok)
        return;
    const FormatInfo* info = format_info(a_surface->format());
    const uint32_t width = a_rect ? uint32_t(a_rect->right - a_rect->left) : a_surface->width();
    const uint32_t height = a_rect ? uint32_t(a_rect->bottom - a_rect->top) : a_surface->height();
    uint32_t row_bytes = (width * uint32_t(info->bits_per_pixel) + 7) / 8;
    uint32_t rows = height;
    if (info->block_bytes) {
        row_bytes = (width + 3) / 4 * uint32_t(info->block_bytes);
        rows = (height + 3) / 4;
    }
    auto* base = static_cast<uint8_t*>(locked.bits);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t i = 0; i < row_bytes; ++i)
            base[size_t(r) * uint32_t(locked.pitch) + i] = a_bytes.next();
    a_surface->unlock_rect();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader || size > 65536)
        return 0;
    SurfaceDesc desc;
    desc.format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
    desc.pool = pool::system_mem;
    desc.width = 1 + data[1] % 64;
    desc.height = 1 + data[2] % 64;
    Surface* surface = Surface::create(nullptr, desc, true, nullptr);
    if (!surface)
        return 0;
    Bytes bytes(data + kHeader, size - kHeader);
    fill_lock(surface, nullptr, bytes);
    sample_all(surface);
    const Rect lock = rect_of(data + 8);
    fill_lock(surface, &lock, bytes);
    sample_all(surface);

    // The upload's source: a 64 x 64 picture of 32-bit pixels; its rectangle lies inside it.
    constexpr uint32_t kSide = 64;
    std::vector<uint8_t> picture(kSide * kSide * 4);
    for (uint8_t& b : picture)
        b = bytes.next();
    Rect src = rect_of(data + 16);
    auto inside = [](int32_t v) { return std::clamp<int32_t>(v, 0, int32_t(kSide)); };
    src = {inside(src.left), inside(src.top), inside(src.right), inside(src.bottom)};
    const Rect dst = rect_of(data + 24);
    const uint32_t color_key
        = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
    const uint32_t src_format = data[3] & 0x80 ? fmt::x8r8g8b8 : fmt::a8r8g8b8;
    load_surface_from_memory(surface, nullptr, data[3] & 0x40 ? nullptr : &dst, picture.data(), src_format, kSide * 4,
                             nullptr, &src, data[3] & 3, color_key);
    sample_all(surface);
    surface->release();
    return 0;
}
