// Bitmap fonts ("fm1[" streams): a grid of equally sized glyph cells on one or more 8-bit
// coverage pages, and a table mapping each UTF-16 character code to its cell. Pages become
// white textures whose alpha is the coverage, so a glyph takes its colour from g_color.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/app/ref.h"

class QStream;
class QTex;

class QFont : public QRef {
public:
    QFont();
    ~QFont() override;

    // A font loaded from the stream, or null (after a report) when loading fails.
    static QFont* create(QStream* a_strm);
    bool load(QStream* a_strm);
    // Metrics to 0, pages released, page list and code map emptied.
    void clear();

    // Page and cell position of glyph a_index; each output is written only when given. False
    // (nothing written) when the metrics place no glyph on a page (a cell of no size or larger
    // than the page).
    bool locate_glyph(int32_t a_index, int32_t* a_page, int32_t* a_x, int32_t* a_y) const;
    // Draws the glyph of a_code into {x, y, x + w, y + h} with g_color, g_specular and the
    // current blend mode; a size of 0 or less is the cell's. Codes the font lacks draw nothing.
    void draw_glyph(uint16_t a_code, int32_t a_x, int32_t a_y, int32_t a_width, int32_t a_height);

    std::vector<QTex*> m_pages; // one reference each; null for a page that failed to load
    std::map<uint16_t, int32_t> m_codes;
    int32_t m_page_width = 0;
    int32_t m_page_height = 0;
    int32_t m_cell_width = 0;
    int32_t m_cell_height = 0;
};
