// Rectangle helpers of images: clipping, fills, copies between images and colour replacement.
// Rectangles here are inclusive.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/img.h"

namespace {

// Length in bytes of a row in row format, rounded so that packing an indexed row rewrites
// exactly the row's own bytes; -1 for formats without a row format.
int64_t row_length(int32_t a_format, int64_t a_width)
{
    // Indexed rows take one byte a pixel here, rounded up to the pixels that share a stored byte.
    // A width of 11 gives 16 for P1 (8 to a byte) and 12 for both P2 (4) and P4 (2).
    switch (a_format) {
    case QFMT_ARGB32:
    case QFMT_XRGB32: return a_width * 4;
    case QFMT_ARGB16: return a_width * 2;
    case QFMT_P1: return (a_width + 7) / 8 * 8;
    case QFMT_P2: return (a_width + 3) / 4 * 4;
    case QFMT_P4: return (a_width + 1) / 2 * 2;
    case QFMT_P8: return a_width;
    default: return -1;
    }
}

// Moves the edges of a_rect that lie outside a_bounds onto them, moving the matching edges of
// a_other by the same amounts.
void clip_with(QRect* a_rect, QRect* a_other, const QRect& a_bounds)
{
    // With a left edge of -3 against a bound of 0, both left edges move right by 3, so the
    // remaining pixels still pair up with the same partners. Edges only ever move inwards, which
    // may leave either rectangle inverted; the caller has to test for that.
    if (a_rect->left < a_bounds.left) {
        a_other->left += a_bounds.left - a_rect->left;
        a_rect->left = a_bounds.left;
    }
    if (a_rect->top < a_bounds.top) {
        a_other->top += a_bounds.top - a_rect->top;
        a_rect->top = a_bounds.top;
    }
    if (a_rect->right > a_bounds.right) {
        a_other->right -= a_rect->right - a_bounds.right;
        a_rect->right = a_bounds.right;
    }
    if (a_rect->bottom > a_bounds.bottom) {
        a_other->bottom -= a_rect->bottom - a_bounds.bottom;
        a_rect->bottom = a_bounds.bottom;
    }
}

bool inverted(const QRect& a_rect)
{
    // Both edges belong to the rectangle, so right == left is one pixel wide and not inverted.
    return a_rect.right < a_rect.left || a_rect.bottom < a_rect.top;
}

const QPalette& palette_of(const QImg* a_img, const char* a_function)
{
    if (!a_img->m_palette)
        qassert_fail(a_function, "a_src->m_palette", __LINE__, "%s", "");
    return *a_img->m_palette;
}

} // namespace

// A rectangle wholly outside the image comes out inverted, not empty in any other way, so callers
// have to check the result or loop over it in a form that tolerates this.
void qimg_clip_rect(QRect* a_rect, const QImg* a_img)
{
    a_rect->left = std::max(a_rect->left, 0);
    a_rect->top = std::max(a_rect->top, 0);
    a_rect->right = std::min(a_rect->right, a_img->getwidth() - 1);
    a_rect->bottom = std::min(a_rect->bottom, a_img->getheight() - 1);
}

// The value is raw pixel data in the image's own format: 32 bits, the low 16 bits for ARGB16, or a
// palette index in the low byte. No colour conversion takes place.
void qimg_fill_rect(QImg* a_img, const QRect& a_rect, uint32_t a_value)
{
    const int32_t fmt = a_img->m_format;
    const int64_t len = row_length(fmt, a_img->getwidth());
    if (len < 0)
        return;
    QRect r = a_rect;
    qimg_clip_rect(&r, a_img);
    // An inverted width has to stop here, because it would turn into a huge unsigned count below.
    // An inverted height needs no test: the row loops then simply do not run.
    if (r.right < r.left)
        return;
    if (fmt == QFMT_ARGB32 || fmt == QFMT_XRGB32 || fmt == QFMT_ARGB16 || fmt == QFMT_P8) {
        // One byte or more per pixel: the rows are filled in place.
        int32_t pitch = 0;
        auto* bits = static_cast<uint8_t*>(a_img->lock(QIMG_LOCK_WRITE, &pitch));
        if (!bits)
            return;
        // Plus one because the right edge is included: 2 to 5 covers four pixels.
        const size_t count = static_cast<size_t>(r.right - r.left) + 1;
        for (int32_t y = r.top; y <= r.bottom; ++y) {
            uint8_t* row = bits + static_cast<int64_t>(y) * pitch;
            // The cast comes before r.left is added, so the offset counts whole pixels of that
            // size, not bytes.
            if (fmt == QFMT_ARGB32 || fmt == QFMT_XRGB32)
                std::fill_n(reinterpret_cast<uint32_t*>(row) + r.left, count, a_value);
            else if (fmt == QFMT_ARGB16)
                std::fill_n(reinterpret_cast<uint16_t*>(row) + r.left, count, static_cast<uint16_t>(a_value));
            else
                std::memset(row + r.left, static_cast<uint8_t>(a_value), count);
        }
        a_img->unlock();
        return;
    }
    // Packed pixels share bytes with their neighbours, so each row is expanded to row format,
    // changed there and packed again. Pixels outside the rectangle go back with the values they
    // were read with.
    std::vector<uint8_t> row(static_cast<size_t>(len));
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        QImg::getline(a_img, y, row.data(), static_cast<int32_t>(len));
        for (int32_t x = r.left; x <= r.right; ++x) {
            if (fmt == QFMT_ARGB32 || fmt == QFMT_XRGB32)
                std::memcpy(&row[static_cast<size_t>(x) * 4], &a_value, 4);
            else if (fmt == QFMT_ARGB16)
                for (int b = 0; b < 2; ++b)
                    row[static_cast<size_t>(x) * 2 + b] = static_cast<uint8_t>(a_value >> (8 * b));
            else
                row[static_cast<size_t>(x)] = static_cast<uint8_t>(a_value);
        }
        QImg::setline(a_img, y, row.data(), static_cast<int32_t>(len));
    }
}

bool qimg_clip_rect_pair(QRect* a_drect, QRect* a_srect, const QRect& a_dbounds, const QRect& a_sbounds)
{
    // Rejected before clipping, since moving the edges of an already inverted rectangle has no
    // meaning.
    if (inverted(*a_drect) || inverted(*a_srect))
        return false;
    // The second call can only shrink the destination further, so the first result stays within
    // its bounds. For columns -2..7 from 0..9, with a source 5 wide, the first call gives 0..7
    // from 2..9 and the second 0..2 from 2..4.
    clip_with(a_drect, a_srect, a_dbounds);
    clip_with(a_srect, a_drect, a_sbounds);
    return !inverted(*a_drect) && !inverted(*a_srect);
}

bool qimg_clip_copy_rects(QRect* a_drect, QRect* a_srect, const QImg* a_dst, const QImg* a_src)
{
    // Minus one turns a size into the last valid coordinate, as the edges are inclusive.
    const QRect dbounds{0, 0, a_dst->getwidth() - 1, a_dst->getheight() - 1};
    const QRect sbounds{0, 0, a_src->getwidth() - 1, a_src->getheight() - 1};
    return qimg_clip_rect_pair(a_drect, a_srect, dbounds, sbounds);
}

void QImg::copyrect(QImg* a_dst, const QRect& a_drect, QImg* a_src, const QRect& a_srect)
{
    // Clipping works on copies, so the caller's rectangles stay as they were. A pair without
    // common pixels is dropped before the formats are even looked at.
    QRect d = a_drect;
    QRect s = a_srect;
    if (!qimg_clip_copy_rects(&d, &s, a_dst, a_src))
        return;
    const int32_t sfmt = a_src->m_format;
    if (a_dst->m_format != QFMT_ARGB32
        || !(sfmt == QFMT_ARGB32 || sfmt == QFMT_P1 || sfmt == QFMT_P2 || sfmt == QFMT_P4 || sfmt == QFMT_P8)) {
        qlog_printf("qimgf: DST=%d SRC=%d\n", a_dst->m_format, sfmt);
        qassert_fail("QImg::copyrect", "0", __LINE__, "%s", "");
    }
    // Nothing is scaled: when the sizes differ, the smaller one is copied with the top left
    // corners aligned.
    const int32_t w = std::min(d.right - d.left, s.right - s.left) + 1;
    const int32_t h = std::min(d.bottom - d.top, s.bottom - s.top) + 1;
    // Fetched before locking. It stays null for ARGB32 sources, and the code below uses that to
    // tell the two kinds apart.
    const QPalette* pal = sfmt == QFMT_ARGB32 ? nullptr : &palette_of(a_src, "QImg::copyrect");
    int32_t dpitch = 0;
    auto* dbits = static_cast<uint8_t*>(a_dst->lock(QIMG_LOCK_WRITE, &dpitch));
    if (!dbits)
        return;
    if (sfmt == QFMT_ARGB32 || sfmt == QFMT_P8) {
        int32_t spitch = 0;
        auto* sbits = static_cast<const uint8_t*>(a_src->lock(QIMG_LOCK_READ, &spitch));
        if (sbits) {
            // Indexed pixels go through one table of the 256 colours with the transparent
            // index already made transparent black.
            uint32_t colors[256];
            if (pal) {
                std::memcpy(colors, pal->m_colors, sizeof colors);
                // A negative index means no transparent colour. The upper test keeps the write
                // inside the table.
                if (pal->m_transparent >= 0 && pal->m_transparent < 256)
                    colors[pal->m_transparent] = 0;
            }
            for (int32_t y = 0; y < h; ++y) {
                auto* drow = reinterpret_cast<uint32_t*>(dbits + static_cast<int64_t>(d.top + y) * dpitch) + d.left;
                const uint8_t* srow = sbits + static_cast<int64_t>(s.top + y) * spitch;
                if (sfmt == QFMT_ARGB32) {
                    // Source and destination share the pixel layout here, so a row is copied
                    // whole, alpha included, without blending.
                    std::memcpy(drow, srow + static_cast<int64_t>(s.left) * 4, static_cast<size_t>(w) * 4);
                    continue;
                }
                const uint8_t* indices = srow + s.left;
                for (int32_t x = 0; x < w; ++x)
                    drow[x] = colors[indices[x]];
            }
            a_src->unlock();
        }
    } else {
        // Packed sources are expanded a full row at a time, whatever the rectangle's width, so
        // s.left + x indexes the row directly.
        const int32_t sw = a_src->getwidth();
        std::vector<uint8_t> line(static_cast<size_t>(row_length(sfmt, sw)));
        for (int32_t y = 0; y < h; ++y) {
            QImg::getline(a_src, s.top + y, line.data(), static_cast<int32_t>(line.size()));
            auto* drow = reinterpret_cast<uint32_t*>(dbits + static_cast<int64_t>(d.top + y) * dpitch) + d.left;
            for (int32_t x = 0; x < w; ++x)
                drow[x] = pal->m_colors[line[static_cast<size_t>(s.left + x)]];
        }
    }
    a_dst->unlock();
}

// Key and value are raw pixels in the image's format, and only exact matches change. In 32-bit
// images the top byte takes part in the comparison as well, so the same colour with another alpha
// stays.
void qimg_replace_color(QImg* a_img, uint32_t a_key, uint32_t a_value)
{
    const int32_t fmt = a_img->m_format;
    const int32_t w = a_img->getwidth();
    const int32_t h = a_img->getheight();
    if (fmt == QFMT_ARGB32 || fmt == QFMT_XRGB32 || fmt == QFMT_ARGB16) {
        int32_t pitch = 0;
        auto* bits = static_cast<uint8_t*>(a_img->lock(QIMG_LOCK_READWRITE, &pitch));
        if (!bits)
            return;
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* row = bits + static_cast<int64_t>(y) * pitch;
            if (fmt == QFMT_ARGB16) {
                auto* px = reinterpret_cast<uint16_t*>(row);
                for (int32_t x = 0; x < w; ++x)
                    if (px[x] == static_cast<uint16_t>(a_key))
                        px[x] = static_cast<uint16_t>(a_value);
            } else {
                auto* px = reinterpret_cast<uint32_t*>(row);
                for (int32_t x = 0; x < w; ++x)
                    if (px[x] == a_key)
                        px[x] = a_value;
            }
        }
        a_img->unlock();
        return;
    }
    // Images of the remaining formats are left unchanged without a report.
    if (fmt != QFMT_P1 && fmt != QFMT_P2 && fmt != QFMT_P4 && fmt != QFMT_P8)
        return;
    // One byte per pixel; the max keeps a negative width from turning into a huge unsigned size.
    std::vector<uint8_t> row(static_cast<size_t>(std::max(w, 0)));
    for (int32_t y = 0; y < h; ++y) {
        QImg::getline(a_img, y, row.data(), w);
        // Pixels are given another index; the palette itself is not touched.
        for (uint8_t& index : row)
            if (index == static_cast<uint8_t>(a_key))
                index = static_cast<uint8_t>(a_value);
        QImg::setline(a_img, y, row.data(), w);
    }
}

void qimg_clear_color(uint32_t a_color, QImg* a_img)
{
    uint32_t key = 0;
    switch (a_img->m_format) {
    case QFMT_ARGB32:
    case QFMT_XRGB32:
    case QFMT_P1:
    case QFMT_P2:
    case QFMT_P4:
    case QFMT_P8: key = a_color; break;
    case QFMT_ARGB16: {
        const uint32_t a = a_color >> 24;
        const uint32_t r = (a_color >> 16) & 0xFF;
        const uint32_t g = (a_color >> 8) & 0xFF;
        const uint32_t b = a_color & 0xFF;
        // Keeps the upper four bits of each channel, in the order alpha, red, green, blue:
        // 0x80FF4020 becomes 0x8F42. Colours that differ only in the lower bits share one key.
        key = ((a & 0xF0) << 8) | ((r & 0xF0) << 4) | (g & 0xF0) | (b >> 4);
        break;
    }
    // The key stays 0, which has no effect as qimg_replace_color ignores these formats.
    default: break;
    }
    // Zero is transparent black in the formats with alpha, but palette index 0 in indexed images,
    // where a_color is itself taken as an index.
    qimg_replace_color(a_img, key, 0);
}
