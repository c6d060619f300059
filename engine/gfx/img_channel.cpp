// Channel copies between images and the one-byte-per-pixel exports used by bounds scanning.
#include <algorithm>
#include <cstring>

#include "engine/app/log.h"
#include "engine/gfx/img.h"

namespace {

uint8_t grey_of(uint32_t a_color)
{
    // The brightest of the three colour bytes, alpha ignored: 0x80102030 gives 0x30.
    return static_cast<uint8_t>(std::max({(a_color >> 16) & 0xFF, (a_color >> 8) & 0xFF, a_color & 0xFF}));
}

const QPalette& palette_of(const QImg* a_img, const char* a_function)
{
    // Checked here because the reference returned below needs a palette to refer to.
    if (!a_img->m_palette)
        qassert_fail(a_function, "m_palette", __LINE__, "%s", "");
    return *a_img->m_palette;
}

} // namespace

// Channels are byte positions within a 32-bit pixel: 0 blue, 1 green, 2 red, 3 alpha. The
// destination must have four bytes a pixel; its other three channels are left alone. A null source
// sets the whole channel to the fill byte.
void qimg_copychannel(QImg* a_dst, int32_t a_dch, QImg* a_src, int32_t a_sch, uint8_t a_fill)
{
    // A null source passes as ARGB32, which gets it through the format check and past the palette
    // lookup.
    const int32_t sfmt = a_src ? a_src->m_format : QFMT_ARGB32;
    if (sfmt != QFMT_ARGB32 && sfmt != QFMT_XRGB32 && sfmt != QFMT_P8)
        qassert_fail("qimg_copychannel", "0", __LINE__, "%s", "");
    const int32_t w = a_dst->getwidth();
    const int32_t h = a_dst->getheight();
    // Looked up before either image is locked.
    const QPalette* pal = sfmt == QFMT_P8 ? &palette_of(a_src, "qimg_copychannel") : nullptr;
    int32_t dpitch = 0;
    auto* dbits = static_cast<uint8_t*>(a_dst->lock(QIMG_LOCK_WRITE, &dpitch));
    if (!dbits)
        return;
    int32_t spitch = 0;
    const uint8_t* sbits = a_src ? static_cast<const uint8_t*>(a_src->lock(QIMG_LOCK_READ, &spitch)) : nullptr;
    // A source smaller than the destination leaves the rest of the channel at the fill byte.
    const int32_t sw = sbits ? std::min(a_src->getwidth(), w) : 0;
    const int32_t sh = sbits ? std::min(a_src->getheight(), h) : 0;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* drow = dbits + static_cast<int64_t>(y) * dpitch + a_dch;
        // Shared by the copy and fill loops: the fill goes on where the copy stopped, or starts at
        // 0 on rows below the source.
        int32_t x = 0;
        if (y < sh) {
            const uint8_t* srow = sbits + static_cast<int64_t>(y) * spitch;
            if (pal) {
                for (; x < sw; ++x)
                    drow[x * 4] = static_cast<uint8_t>(pal->m_colors[srow[x]] >> (8 * a_sch));
            } else {
                for (; x < sw; ++x)
                    drow[x * 4] = srow[x * 4 + a_sch];
            }
        }
        for (; x < w; ++x)
            drow[x * 4] = a_fill;
    }
    if (sbits)
        a_src->unlock();
    a_dst->unlock();
}

// The first source present, in the order alpha, blue, green, red, sets the size and origin. Other
// sources are cropped to that size or leave the rest at their fill value.
QPic* QPic::create_copy_channels(QImg* a_alpha, QImg* a_blue, QImg* a_green, QImg* a_red, uint8_t a_fill)
{
    QImg* first = a_alpha ? a_alpha : a_blue ? a_blue : a_green ? a_green : a_red;
    const int32_t w = first ? first->getwidth() : 0;
    // Without any source w is 0 too, so this one check also covers the null pointer used below.
    if (!(w != 0))
        qassert_fail("QPic::create_copy_channels", "w != 0", __LINE__, "%s", "");
    auto* pic = new QPic(w, first->getheight(), QFMT_ARGB32);
    pic->m_ox = first->m_ox;
    pic->m_oy = first->m_oy;
    // The new alpha comes from the red byte (2) of a_alpha, not from its alpha. This pass runs
    // without a source too, since alpha must then be a_fill rather than zero.
    qimg_copychannel(pic, 3, a_alpha, 2, a_fill);
    // The new picture is all zeros, so absent colour sources need no pass.
    if (a_blue)
        qimg_copychannel(pic, 0, a_blue, 0, 0);
    if (a_green)
        qimg_copychannel(pic, 1, a_green, 1, 0);
    if (a_red)
        qimg_copychannel(pic, 2, a_red, 2, 0);
    return pic;
}

void qimg_export_grayscale(QImg* a_img, uint8_t* a_buf, int32_t a_bufsize)
{
    const int32_t w = a_img->getwidth();
    const int32_t h = a_img->getheight();
    // The product is formed in 64 bits, as two large int32_t sides could overflow.
    if (!(a_bufsize >= static_cast<int64_t>(w) * h))
        qassert_fail("qimg_export_grayscale", "a_bufsize >= w * h", __LINE__, "%s", "");
    const int32_t fmt = a_img->m_format;
    if (fmt != QFMT_ARGB32 && fmt != QFMT_P8)
        qassert_fail("qimg_export_grayscale", "0", __LINE__, "%s", "");
    const QPalette* pal = fmt == QFMT_P8 ? &palette_of(a_img, "qimg_export_grayscale") : nullptr;
    int32_t pitch = 0;
    auto* bits = static_cast<const uint8_t*>(a_img->lock(QIMG_LOCK_READ, &pitch));
    if (!bits)
        return;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bits + static_cast<int64_t>(y) * pitch;
        // Output rows are packed at w bytes without the image's row padding, so a_buf is exactly w
        // * h bytes of result.
        uint8_t* out = a_buf + static_cast<int64_t>(y) * w;
        if (pal) {
            // A pixel byte can exceed the colour count; such indices come out as 0 instead of
            // whatever the unused entry holds.
            for (int32_t x = 0; x < w; ++x)
                out[x] = row[x] < pal->m_numcolors ? grey_of(pal->m_colors[row[x]]) : 0;
        } else {
            for (int32_t x = 0; x < w; ++x)
                out[x] = std::max({row[x * 4], row[x * 4 + 1], row[x * 4 + 2]});
        }
    }
    a_img->unlock();
}

// ARGB32 pixels give their stored alpha byte. Indexed pixels give just 0 or 255, depending on
// whether they are the transparent index.
void qimg_export_alpha(QImg* a_img, uint8_t* a_buf, int32_t a_bufsize)
{
    const int32_t w = a_img->getwidth();
    const int32_t h = a_img->getheight();
    const int64_t count = static_cast<int64_t>(w) * h;
    if (!(a_bufsize >= count))
        qassert_fail("qimg_export_alpha", "a_bufsize >= w * h", __LINE__, "%s", "");
    const int32_t fmt = a_img->m_format;
    if (fmt != QFMT_ARGB32 && fmt != QFMT_P8)
        qassert_fail("qimg_export_alpha", "0", __LINE__, "%s", "");
    const QPalette* pal = fmt == QFMT_P8 ? &palette_of(a_img, "qimg_export_alpha") : nullptr;
    // A negative index means no colour is transparent, so the result is opaque throughout and the
    // pixels need not be locked.
    if (pal && pal->m_transparent < 0) {
        std::memset(a_buf, 255, static_cast<size_t>(count));
        return;
    }
    int32_t pitch = 0;
    auto* bits = static_cast<const uint8_t*>(a_img->lock(QIMG_LOCK_READ, &pitch));
    if (!bits)
        return;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bits + static_cast<int64_t>(y) * pitch;
        uint8_t* out = a_buf + static_cast<int64_t>(y) * w;
        if (pal) {
            for (int32_t x = 0; x < w; ++x)
                out[x] = row[x] == pal->m_transparent ? 0 : 255;
        } else {
            for (int32_t x = 0; x < w; ++x)
                out[x] = row[x * 4 + 3];
        }
    }
    a_img->unlock();
}
