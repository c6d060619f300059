/*
 * Carries a font from text to file bytes in steps that share no state. fm1_codes_from_utf8 picks
 * the characters, fm1_pages lays their rendered cells out on compressed pages, and fm1_file joins
 * header, codes and pages into one stream. Codes and cells are matched by position alone, so the
 * caller must keep both in the same order.
 */
#include "tools/datakit/fm1_writer.h"

#include <stdexcept>
#include <unordered_set>

#include "tools/datakit/le_bytes.h"

namespace datakit {

std::vector<uint8_t> fm1_file(const Fm1Font& a_font)
{
    std::vector<uint8_t> out = {'f', 'm', '1', '['};
    // Any override from 0 up replaces the count in the header only; the codes and pages below are
    // still written in full.
    const int64_t glyphs
        = a_font.glyph_count_override >= 0 ? a_font.glyph_count_override : static_cast<int64_t>(a_font.codes.size());
    const int64_t pages
        = a_font.page_count_override >= 0 ? a_font.page_count_override : static_cast<int64_t>(a_font.pages.size());
    put32(out, static_cast<uint32_t>(glyphs));
    put32(out, static_cast<uint32_t>(pages));
    put32(out, static_cast<uint32_t>(a_font.page_width));
    put32(out, static_cast<uint32_t>(a_font.page_height));
    put32(out, static_cast<uint32_t>(a_font.cell_width));
    put32(out, static_cast<uint32_t>(a_font.cell_height));
    for (uint16_t code : a_font.codes)
        put16(out, code);
    for (const std::vector<uint8_t>& page : a_font.pages)
        out.insert(out.end(), page.begin(), page.end());
    if (a_font.end_sign)
        out.insert(out.end(), {']', 'f', 'm', '1'});
    return out;
}

std::vector<std::vector<uint8_t>> fm1_pages(const std::vector<std::vector<uint8_t>>& a_cells, int32_t a_page_width,
                                            int32_t a_page_height, int32_t a_cell_width, int32_t a_cell_height)
{
    // Also guards the arithmetic below: the divisors are above 0 and per_page is at least 1,
    // without which the page loop would not advance.
    if (a_cell_width <= 0 || a_cell_height <= 0 || a_page_width < a_cell_width || a_page_height < a_cell_height)
        throw std::runtime_error("the page must hold at least one cell");
    // Only whole cells count: a 128 x 128 page with 22 x 22 cells has 5 columns and 5 rows, so 25
    // cells, and 60 glyphs take 3 pages.
    const size_t columns = static_cast<size_t>(a_page_width / a_cell_width);
    const size_t per_page = columns * static_cast<size_t>(a_page_height / a_cell_height);
    const size_t cell_bytes = static_cast<size_t>(a_cell_width) * static_cast<size_t>(a_cell_height);
    std::vector<std::vector<uint8_t>> pages;
    Img1WriteOptions write;
    write.compressed = true;
    for (size_t first = 0; first < a_cells.size(); first += per_page) {
        Img1Image page = img1_blank(static_cast<uint32_t>(a_page_width), static_cast<uint32_t>(a_page_height), 7);
        // Rows are addressed by the image's own pitch, not by assuming that it equals the page
        // width.
        const uint32_t pitch = img1_pitch(7, page.width);
        for (size_t i = first; i < a_cells.size() && i < first + per_page; ++i) {
            const std::vector<uint8_t>& cell = a_cells[i];
            // The copy below reads exactly cell_bytes bytes, so a shorter cell would be read past
            // its end.
            if (cell.size() != cell_bytes)
                throw std::runtime_error("glyph cell of the wrong size");
            // Place within this page: with 5 columns of 22 x 22 cells, r = 7 is column 2 of row 1,
            // so left is 44 and top is 22.
            const size_t r = i - first;
            const size_t left = (r % columns) * static_cast<size_t>(a_cell_width);
            const size_t top = (r / columns) * static_cast<size_t>(a_cell_height);
            for (int32_t y = 0; y < a_cell_height; ++y)
                for (int32_t x = 0; x < a_cell_width; ++x)
                    page.rows[(top + y) * pitch + left + x] = cell[static_cast<size_t>(y) * a_cell_width + x];
        }
        pages.push_back(img1_file(page, write));
    }
    return pages;
}

std::vector<uint16_t> fm1_codes_from_utf8(const std::string& a_text)
{
    std::vector<uint16_t> codes;
    std::unordered_set<uint32_t> seen;
    const auto* p = reinterpret_cast<const uint8_t*>(a_text.data());
    const uint8_t* end = p + a_text.size();
    while (p < end) {
        uint32_t c = *p++;
        int extra = 0;
        // The lead byte tells how many bytes follow, tested from the highest range down; the masks
        // keep its payload bits. Bytes 0x80 to 0xBF can only continue a character, so one in this
        // place is an error.
        if (c >= 0xF8) {
            throw std::runtime_error("malformed UTF-8");
        } else if (c >= 0xF0) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            extra = 1;
        } else if (c >= 0x80) {
            throw std::runtime_error("malformed UTF-8");
        }
        for (int i = 0; i < extra; ++i) {
            if (p >= end || (*p & 0xC0) != 0x80)
                throw std::runtime_error("malformed UTF-8");
            // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
            c = (c << 6) | (*p++ & 0x3F);
        }
        // Checked after the whole sequence is consumed, so skipping resumes at the next character,
        // and before the cast, which would wrap larger values.
        if (c > 0xFFFF || c == '\n' || c == '\r' || c == '\t')
            continue;
        // insert reports true only for a new value, so "ABA" gives A, B.
        if (seen.insert(c).second)
            codes.push_back(static_cast<uint16_t>(c));
    }
    return codes;
}

} // namespace datakit
