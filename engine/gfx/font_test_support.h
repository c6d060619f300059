// Fonts made for tests by the data kit's writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/font.h"
#include "engine/io/stream.h"
#include "tools/datakit/fm1_writer.h"

namespace gfx_test {

// A font of a_codes whose every glyph is a solid white a_cell-pixel square, so that the cells a
// text draws show as runs of pure white. Its pages have power-of-two sizes, as a device may
// require them.
inline QFont* solid_font(const std::u16string& a_codes, int32_t a_cell)
{
    datakit::Fm1Font f;
    f.cell_width = f.cell_height = a_cell;
    f.page_width = f.page_height = 1;
    while (f.page_width < a_cell * static_cast<int32_t>(a_codes.size()))
        f.page_width *= 2;
    while (f.page_height < a_cell)
        f.page_height *= 2;
    f.codes.assign(a_codes.begin(), a_codes.end());
    f.pages = datakit::fm1_pages(
        std::vector<std::vector<uint8_t>>(a_codes.size(), std::vector<uint8_t>(size_t(a_cell) * a_cell, 255)),
        f.page_width, f.page_height, a_cell, a_cell);
    const std::vector<uint8_t> bytes = datakit::fm1_file(f);
    QMemoryStream* s
        = QMemoryStream::create_from_buffer("solid.font", bytes.data(), static_cast<int32_t>(bytes.size()));
    QFont* font = QFont::create(s);
    s->release();
    return font;
}

} // namespace gfx_test
