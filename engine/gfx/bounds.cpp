/*
 * Finds which parts of an image hold something to draw and describes them as rectangles. One path
 * tightens a single box around the values of a byte buffer. The other marks occupied grid cells,
 * joins them along each cell row and merges the runs downward; build_bounds keeps that list in the
 * image's m_bounds. Such a list can also be written to a stream, read back, or outlined on screen.
 * The cell size comes from two globals read at build time, so they have to be set before a list is
 * built.
 */
#include "engine/gfx/bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"
#include "platform/gpu/gpu_types.h"

// Both values are read afresh by each qbound_build_list call, so a change affects only lists built
// later. The base unit must be above zero, because sizes are divided by it and doubling zero never
// grows.
int32_t qbound_base_unit = 16;
int32_t qbound_max_cells = 8;

namespace {

// Stores the low byte first whatever the machine's byte order, so 0x01020304 becomes 04 03 02 01;
// qio_le32 is the reading side.
void put32(uint8_t* a_out, uint32_t a_value)
{
    for (int i = 0; i < 4; ++i)
        a_out[i] = static_cast<uint8_t>(a_value >> (8 * i));
}

// Whether any pixel of row a_row in [a_begin, a_end) is not transparent: indexed pixels other
// than the transparent index (a_key; none when outside 0..255), or 32-bit pixels with alpha.
bool segment_used(const uint8_t* a_row, int32_t a_begin, int32_t a_end, bool a_indexed, int32_t a_key)
{
    // A key outside a byte's range can match no pixel, so the segment counts as used without
    // reading it.
    if (a_indexed) {
        if (a_key < 0 || a_key > 255)
            return true;
        const auto key = static_cast<uint8_t>(a_key);
        // XOR gives zero only for the key itself, so OR-ing the results stays zero only if every
        // pixel is transparent. With key 5, pixels 5, 5, 7 give 0, 0, 2 and the segment is used.
        uint8_t diff = 0;
        for (int32_t x = a_begin; x < a_end; ++x)
            diff |= static_cast<uint8_t>(a_row[x] ^ key);
        return diff != 0;
    }
    // All pixels are OR-ed together and only the top byte is tested at the end: one pixel with
    // alpha 1 is enough, and colour bits under zero alpha do not count.
    uint32_t alpha = 0;
    for (int32_t x = a_begin; x < a_end; ++x) {
        uint32_t px;
        std::memcpy(&px, a_row + static_cast<int64_t>(x) * 4, 4);
        alpha |= px;
    }
    return (alpha & 0xFF000000u) != 0;
}

// Cell occupancy of a w x h image in a_unit cells (columns across, then rows): 1 where some
// pixel of the cell has an alpha of at least 1 (the alpha export's values). 32-bit and indexed
// images are read in place; other formats go through the export.
std::vector<uint8_t> used_cells(QImg* a_img, int32_t a_width, int32_t a_height, int32_t a_unit)
{
    // Rounds up so that a partial cell at the edge is counted: 100 pixels in cells of 8 give 107 /
    // 8 = 13 columns.
    const int32_t columns = (a_width + a_unit - 1) / a_unit;
    const int32_t rows = (a_height + a_unit - 1) / a_unit;
    std::vector<uint8_t> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    const int32_t fmt = a_img->m_format;
    const bool in_place = fmt == QFMT_ARGB32 || (fmt == QFMT_P8 && a_img->m_palette);
    auto mark = [&](const uint8_t* a_bits, int64_t a_pitch, bool a_indexed, int32_t a_key) {
        for (int32_t y = 0; y < a_height; ++y) {
            const uint8_t* row = a_bits + static_cast<int64_t>(y) * a_pitch;
            uint8_t* band = &cells[static_cast<size_t>(y / a_unit) * columns];
            // A cell already marked by an earlier pixel row is not scanned again. The last segment
            // is cut at the image width, so the reads stay inside the row even when the cell
            // reaches past it.
            for (int32_t c = 0; c < columns; ++c)
                if (!band[c])
                    band[c] = segment_used(row, c * a_unit, std::min((c + 1) * a_unit, a_width), a_indexed, a_key);
        }
    };
    if (!in_place) {
        // The exported alpha has one byte per pixel and no padding, so it is scanned like an
        // indexed image with transparent index 0 and the width as its pitch.
        std::vector<uint8_t> alpha(static_cast<size_t>(a_width) * static_cast<size_t>(a_height));
        qimg_export_alpha(a_img, alpha.data(), static_cast<int32_t>(alpha.size()));
        mark(alpha.data(), a_width, true, 0);
        return cells;
    }
    const bool indexed = fmt == QFMT_P8;
    const int32_t key = indexed ? a_img->m_palette->m_transparent : 0;
    if (indexed && key < 0) {
        // No transparent index: every pixel is opaque.
        std::fill(cells.begin(), cells.end(), uint8_t{1});
        return cells;
    }
    int32_t pitch = 0;
    const auto* bits = static_cast<const uint8_t*>(a_img->lock(QIMG_LOCK_READ, &pitch));
    // An image that cannot be locked yields all-empty cells, which ends up as an empty list rather
    // than an error.
    if (!bits)
        return cells;
    mark(bits, pitch, indexed, key);
    a_img->unlock();
    return cells;
}

} // namespace

bool qbound_rawscan(const uint8_t* a_buf, int32_t a_width, int32_t a_height, const QRect* a_start, QRect* a_out,
                    int32_t a_threshold)
{
    // The limits are clipped to the buffer first, so a start rectangle may reach outside it. If
    // nothing is left after clipping, the scan below finds no row and the result is false.
    int32_t l = 0;
    int32_t t = 0;
    int32_t r = a_width;
    int32_t b = a_height;
    if (a_start) {
        l = std::max(a_start->left, 0);
        t = std::max(a_start->top, 0);
        r = std::min(a_start->right, a_width);
        b = std::min(a_start->bottom, a_height);
    }
    auto at = [&](int32_t a_x, int32_t a_y) { return a_buf[static_cast<int64_t>(a_y) * a_width + a_x] >= a_threshold; };
    auto row_has = [&](int32_t a_y) {
        for (int32_t x = l; x < r; ++x)
            if (at(x, a_y))
                return true;
        return false;
    };
    // This first search decides the answer. On false, a_out is left unwritten.
    int32_t first = t;
    while (first < b && !row_has(first))
        ++first;
    if (first >= b || l >= r)
        return false;
    // Without an output box one hit is enough, so the other three searches are skipped.
    if (!a_out)
        return true;
    const int32_t top = first > t ? first - 1 : t;
    int32_t last = b - 1;
    // No lower limit is tested here: the row found above has a hit, so the loop stops there at the
    // latest. The two column searches end for the same reason.
    while (!row_has(last))
        --last;
    const int32_t bottom = last + 1;
    auto column_has = [&](int32_t a_x) {
        for (int32_t y = top; y < bottom; ++y)
            if (at(a_x, y))
                return true;
        return false;
    };
    int32_t fx = l;
    while (!column_has(fx))
        ++fx;
    int32_t lx = r - 1;
    while (!column_has(lx))
        --lx;
    *a_out = QRect{fx > l ? fx - 1 : l, top, lx + 1, bottom};
    return true;
}

bool qbound_rawscan2(const uint8_t* a_buf, int32_t a_width, int32_t a_height, const QRect* a_start, QRect* a_out,
                     int32_t a_unit, int32_t a_threshold)
{
    if (a_unit >= 2) {
        // Only the caller's rectangle is checked, before clipping. A 16 x 16 start is therefore
        // valid with unit 8 on a 10 x 10 buffer, although clipping then cuts it to 10.
        if (a_start) {
            if (a_start->left % a_unit != 0)
                qassert_fail("qbound_rawscan2", "a_start->left % a_unit == 0", __LINE__, "%s", "");
            if (a_start->top % a_unit != 0)
                qassert_fail("qbound_rawscan2", "a_start->top % a_unit == 0", __LINE__, "%s", "");
            if (a_start->right % a_unit != 0)
                qassert_fail("qbound_rawscan2", "a_start->right % a_unit == 0", __LINE__, "%s", "");
            if (a_start->bottom % a_unit != 0)
                qassert_fail("qbound_rawscan2", "a_start->bottom % a_unit == 0", __LINE__, "%s", "");
        }
    } else if (a_unit != 1) {
        qassert_fail("qbound_rawscan2", "a_unit == 1", __LINE__, "%s", "");
    }
    QRect box;
    // Passing null on when no box is wanted keeps the early exit of qbound_rawscan.
    if (!qbound_rawscan(a_buf, a_width, a_height, a_start, a_out ? &box : nullptr, a_threshold))
        return false;
    if (a_out) {
        if (a_unit > 1) {
            // Left and top round down, right and bottom round up. With unit 8, left 4 gives
            // floor(0.5) = 0 and right 6 gives ceil(0.75) = 1, so 8. The widened box can pass the
            // buffer's edge: right 10 becomes 16.
            const auto u = static_cast<float>(a_unit);
            box.left = static_cast<int32_t>(std::floor(static_cast<float>(box.left) / u)) * a_unit;
            box.top = static_cast<int32_t>(std::floor(static_cast<float>(box.top) / u)) * a_unit;
            box.right = static_cast<int32_t>(std::ceil(static_cast<float>(box.right) / u)) * a_unit;
            box.bottom = static_cast<int32_t>(std::ceil(static_cast<float>(box.bottom) / u)) * a_unit;
        }
        *a_out = box;
    }
    return true;
}

bool qimg_calc_bounds(QImg* a_img, QRect* a_out)
{
    const int32_t w = a_img->getwidth();
    const int32_t h = a_img->getheight();
    std::vector<uint8_t> values(static_cast<size_t>(w) * static_cast<size_t>(h));
    qimg_export_grayscale(a_img, values.data(), static_cast<int32_t>(values.size()));
    // Unit 1 skips the widening, so the box keeps the empty column and row that qbound_rawscan
    // leaves in front of the content.
    return qbound_rawscan2(values.data(), w, h, nullptr, a_out, 1, 8);
}

void qbound_build_list(QImg* a_img, QBoundList* a_list)
{
    const int32_t u0 = qbound_base_unit;
    const int32_t m = qbound_max_cells;
    const int32_t w = a_img->getwidth();
    const int32_t h = a_img->getheight();
    // An image smaller than one cell in either direction is covered whole without looking at its
    // pixels, so even a fully transparent one gets a rectangle.
    if (w < u0 || h < u0) {
        *a_list = {QRect{0, 0, w, h}};
        return;
    }
    int32_t u = u0;
    // Zero or less means no limit on the count, and the test also keeps the divisions from
    // dividing by zero.
    if (m > 0) {
        while (u < w / m)
            u *= 2;
        // Continues from the size the width needed, so cells stay square and the more demanding
        // direction decides.
        while (u < h / m)
            u *= 2;
    }
    const std::vector<uint8_t> cells = used_cells(a_img, w, h, u);
    const int32_t columns = (w + u - 1) / u;

    QBoundList list;
    for (int32_t y0 = 0, cy = 0; y0 < h; y0 += u, ++cy) {
        // Index of the run being extended, or -1 after a gap and at the start of each row. It is
        // an index because push_back may move the elements and leave a pointer dangling.
        int64_t open = -1;
        for (int32_t x0 = 0, cx = 0; x0 < w; x0 += u, ++cx) {
            // The cell keeps its full size at the right and bottom edges, so a rectangle may reach
            // past the image: 100 pixels with unit 8 end at 104.
            const QRect cell{x0, y0, x0 + u, y0 + u};
            if (!cells[static_cast<size_t>(cy) * columns + cx]) {
                open = -1;
            } else if (open < 0) {
                list.push_back(cell);
                open = static_cast<int64_t>(list.size()) - 1;
            } else {
                list[static_cast<size_t>(open)].right += u;
            }
        }
    }

    // Merge runs downward while their columns agree within a quarter cell.
    const int32_t tolerance = u / 4;
    // Passes repeat until one merges nothing; each merge removes a rectangle, so this ends. All
    // edges are multiples of u and the tolerance is below u, so in effect only runs with equal
    // columns join.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                QRect& a = list[i];
                const QRect b = list[j];
                if (std::abs(a.left - b.left) > tolerance || std::abs(a.right - b.right) > tolerance)
                    continue;
                // The rectangles must touch exactly; a gap of one cell row keeps them apart. {16,
                // 16, 32, 24} and {16, 24, 32, 32} meet at 24 and become {16, 16, 32, 32}.
                if (a.bottom == b.top)
                    a = QRect{std::min(a.left, b.left), a.top, std::max(a.right, b.right), b.bottom};
                else if (a.top == b.bottom)
                    a = QRect{std::min(a.left, b.left), b.top, std::max(a.right, b.right), a.bottom};
                else
                    continue;
                // The rectangle that moves into j's place is left for a later pass.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                // Asks for another pass. With three equal runs stacked, the first pass joins the
                // first two and steps over the third, which the next pass picks up.
                merged = true;
            }
        }
    }
    *a_list = std::move(list);
}

void QImg::build_bounds()
{
    // Replaces any earlier list. A fully transparent image gets an empty list, not a null one, and
    // then draws nothing.
    m_bounds = std::make_unique<QBoundList>();
    qbound_build_list(this, m_bounds.get());
}

std::unique_ptr<QBoundList> qbound_read_list(QStream* a_strm)
{
    uint8_t lead = 0;
    // The byte is consumed even when it is not 'B', and that case is not reported as an error.
    if (a_strm->read(&lead, 1) != 1 || lead != 'B')
        return nullptr;
    uint8_t head[5];
    if (a_strm->read(head, sizeof head) != sizeof head || head[0] != 'R') {
        qerr_handle(QERR_DATA_FORMAT);
        return nullptr;
    }
    const uint32_t count = qio_le32(head + 1);
    // The claimed count is checked against the bytes left before anything is allocated, in 64 bits
    // so that the product cannot wrap. Two rectangles need 2 * 16 + 1 = 33 bytes, the last being
    // the closing 'R'.
    if (static_cast<int64_t>(count) * 16 + 1 > static_cast<int64_t>(a_strm->getsize()) - a_strm->tell()) {
        qerr_handle(QERR_DATA_FORMAT);
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 16 + 1);
    if (a_strm->read(bytes.data(), static_cast<int32_t>(bytes.size())) != static_cast<int32_t>(bytes.size())
        || bytes.back() != 'R') {
        qerr_handle(QERR_DATA_FORMAT);
        return nullptr;
    }
    // A count of zero gives an empty list, distinct from the null that stands for no list.
    auto list = std::make_unique<QBoundList>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = &bytes[static_cast<size_t>(i) * 16];
        (*list)[i] = QRect{static_cast<int32_t>(qio_le32(p)), static_cast<int32_t>(qio_le32(p + 4)),
                           static_cast<int32_t>(qio_le32(p + 8)), static_cast<int32_t>(qio_le32(p + 12))};
    }
    return list;
}

void qbound_write_list(QStream* a_strm, const QBoundList* a_list)
{
    if (!a_list) {
        const uint8_t none = 'b';
        a_strm->write(&none, 1);
        return;
    }
    // Two marker bytes, a four-byte count, 16 bytes per rectangle and the closing marker: 39 bytes
    // for two rectangles, 7 for an empty list.
    std::vector<uint8_t> bytes(2 + 4 + a_list->size() * 16 + 1);
    bytes[0] = 'B';
    bytes[1] = 'R';
    put32(&bytes[2], static_cast<uint32_t>(a_list->size()));
    for (size_t i = 0; i < a_list->size(); ++i) {
        const QRect& r = (*a_list)[i];
        uint8_t* p = &bytes[6 + i * 16];
        put32(p, static_cast<uint32_t>(r.left));
        put32(p + 4, static_cast<uint32_t>(r.top));
        put32(p + 8, static_cast<uint32_t>(r.right));
        put32(p + 12, static_cast<uint32_t>(r.bottom));
    }
    bytes.back() = 'R';
    a_strm->write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void qbound_free_list(std::unique_ptr<QBoundList>& a_list)
{
    // Leaves the caller's pointer null, so an image whose list is freed goes back to being drawn
    // as one quad.
    a_list.reset();
}

void qbound_draw_rects(const QBoundList* a_list)
{
    if (!a_list)
        return;
    for (const QRect& r : *a_list) {
        const auto l = static_cast<float>(r.left);
        const auto t = static_cast<float>(r.top);
        const auto rr = static_cast<float>(r.right);
        const auto b = static_cast<float>(r.bottom);
        QVertex v[5];
        // Colours are copied from g_color into the vertices at this moment, so a caller can change
        // it around this call to pick the outline colour.
        qvideo_init_vertices(v, 5, g_color, 0);
        const float corners[5][2] = {{l, t}, {rr, t}, {rr, b}, {l, b}, {l, t}};
        for (int i = 0; i < 5; ++i) {
            v[i].x = corners[i][0];
            v[i].y = corners[i][1];
        }
        // Four joined segments need five points; the fifth repeats the first corner to close the
        // outline.
        qvideo_draw_untextured(plat::prim::line_strip, 4, v);
    }
}
