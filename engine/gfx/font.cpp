/*
 * Loads a bitmap font from a stream and draws single glyphs from it. Loading fills a map from
 * 16-bit character codes to glyph indices and a list of alpha textures, the pages, which the font
 * owns. Drawing looks up the code, turns the index into a page and a cell by arithmetic on the
 * page and cell sizes, and passes that cell to the image drawing code. Until a load has succeeded
 * the map is empty or incomplete, and glyphs that cannot be found are skipped silently.
 */
#include "engine/gfx/font.h"

#include <cstring>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/img1_io.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"

namespace {

// Compared as four raw bytes; the arrays have no terminating zero.
constexpr char kSign[4] = {'f', 'm', '1', '['};
constexpr char kEndSign[4] = {']', 'f', 'm', '1'};
// The smallest complete IMG1 stream: sign, header, origin, bounds marker, pixel marker, footer.
constexpr int64_t kMinPageBytes = 4 + 12 + 8 + 1 + 1 + 4;

// Returns false so that load can report and leave in one statement.
bool data_error()
{
    qerr_handle(QERR_DATA_FORMAT);
    return false;
}

} // namespace

QFont::QFont()
{
    clear();
}

QFont::~QFont()
{
    clear();
}

// Returns null if load fails, so a half-read font does not reach the caller. A returned font can
// still have null pages, for pictures that could not be used.
QFont* QFont::create(QStream* a_strm)
{
    auto* font = new QFont;
    if (!font->load(a_strm)) {
        font->release();
        return nullptr;
    }
    return font;
}

// Null entries are pages that failed to load and have nothing to release.
void QFont::clear()
{
    m_page_width = m_page_height = m_cell_width = m_cell_height = 0;
    for (QTex* page : m_pages)
        if (page)
            page->release();
    m_pages.clear();
    m_codes.clear();
}

// A null stream fails without a report. A bad sign or short header leaves the earlier contents
// alone; later failures leave the font partly replaced.
bool QFont::load(QStream* a_strm)
{
    if (!a_strm)
        return false;
    if (qstream_compare(a_strm, 4, kSign) != 0)
        return data_error();
    // Six little-endian 32-bit values: glyph count, page count, page width and height, cell width
    // and height. The sizes are taken as they come, and locate_glyph rejects unusable ones.
    uint8_t head[24];
    if (a_strm->read(head, sizeof head) != sizeof head)
        return data_error();
    const uint32_t glyphs = qio_le32(head);
    const uint32_t pages = qio_le32(head + 4);
    m_page_width = static_cast<int32_t>(qio_le32(head + 8));
    m_page_height = static_cast<int32_t>(qio_le32(head + 12));
    m_cell_width = static_cast<int32_t>(qio_le32(head + 16));
    m_cell_height = static_cast<int32_t>(qio_le32(head + 20));

    // Drops the pages of an earlier load. Calling clear() here would also zero the sizes just
    // read.
    for (QTex* page : m_pages)
        if (page)
            page->release();
    m_pages.clear();
    m_codes.clear();

    // The counts come from the file: the codes, the smallest page each and the end sign must
    // fit in what is left before anything is sized after them.
    const int64_t left = static_cast<int64_t>(a_strm->getsize()) - a_strm->tell();
    // Done in 64 bits, so counts near the 32-bit limit cannot wrap. For 100 glyphs and 2 pages at
    // least 200 + 60 + 4 = 264 bytes must remain.
    if (2 * static_cast<int64_t>(glyphs) + kMinPageBytes * pages + 4 > left)
        return data_error();

    std::vector<uint8_t> codes(2 * static_cast<size_t>(glyphs));
    if (glyphs > 0
        && a_strm->read(codes.data(), static_cast<int32_t>(codes.size())) != static_cast<int32_t>(codes.size()))
        return data_error();
    for (uint32_t i = 0; i < glyphs; ++i)
        m_codes[qio_le16(codes.data() + 2 * i)] = static_cast<int32_t>(i); // a repeated code keeps the later glyph

    m_pages.reserve(pages);
    for (uint32_t i = 0; i < pages; ++i) {
        QPic* pic = qimg_load(a_strm);
        if (!pic) {
            qlog_printf("画像をロードできません: %s\n", a_strm->getname());
            // The null keeps later pages at their own index, which locate_glyph computes from the
            // glyph number. Loading goes on, and the end sign still has to match afterwards.
            m_pages.push_back(nullptr);
            continue;
        }
        // Only 8-bit coverage (format 7) and 32-bit pictures (coverage in blue) make alpha
        // pages; any other format in the file is malformed data, not a broken program.
        const int32_t format = pic->getfmt();
        if (format != QFMT_P8 && format != QFMT_ARGB32) {
            qerr_handle(QERR_DATA_FORMAT);
            m_pages.push_back(nullptr);
        } else {
            m_pages.push_back(QTex::create_alpha(pic));
        }
        pic->release();
    }

    if (qstream_compare(a_strm, 4, kEndSign) != 0)
        return data_error();
    return true;
}

// Cells run left to right, then down, then on to the next page. With 256 x 256 pages and 16 x 32
// cells there are 16 columns and 8 rows, 128 per page; index 150 is on page 1 with remainder 22,
// at x = 96, y = 32. Output pointers may be null.
bool QFont::locate_glyph(int32_t a_index, int32_t* a_page, int32_t* a_x, int32_t* a_y) const
{
    if (m_cell_width <= 0 || m_cell_height <= 0)
        return false;
    const int32_t columns = m_page_width / m_cell_width;
    const int32_t rows = m_page_height / m_cell_height;
    // Rejects pages smaller than one cell, which would divide by zero below, and products that
    // overflow 32 bits.
    if (columns <= 0 || rows <= 0 || columns > INT32_MAX / rows)
        return false;
    const int32_t per_page = columns * rows;
    const int32_t r = a_index % per_page;
    if (a_page)
        *a_page = a_index / per_page;
    if (a_x)
        *a_x = (r % columns) * m_cell_width;
    if (a_y)
        *a_y = (r / columns) * m_cell_height;
    return true;
}

void QFont::draw_glyph(uint16_t a_code, int32_t a_x, int32_t a_y, int32_t a_width, int32_t a_height)
{
    const auto it = m_codes.find(a_code);
    if (it == m_codes.end())
        return;
    int32_t page = 0, gx = 0, gy = 0;
    if (!locate_glyph(it->second, &page, &gx, &gy))
        return;
    // The file's glyph count is not tied to its page count, so an index can point past the last
    // page.
    if (page < 0 || page >= static_cast<int32_t>(m_pages.size()) || !m_pages[page])
        return;
    // A width or height of zero or less selects the cell's own size; other values stretch the
    // cell.
    if (a_width <= 0)
        a_width = m_cell_width;
    if (a_height <= 0)
        a_height = m_cell_height;
    qvideo_drawimage_ex(g_qvideo, m_pages[page], a_x, a_y, a_x + a_width, a_y + a_height, gx, gy, gx + m_cell_width,
                        gy + m_cell_height);
}
