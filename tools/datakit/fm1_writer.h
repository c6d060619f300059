// Writes bitmap fonts in the engine's "fm1[" format: glyph and page counts, page and cell
// sizes, one UTF-16 code per glyph, the pages as complete IMG1 streams and "]fm1". Glyph i lies
// on page i / (glyphs per page), its cells filling each page row by row from the top-left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/img1_writer.h"

namespace datakit {

struct Fm1Font {
    int32_t page_width = 0;
    int32_t page_height = 0;
    int32_t cell_width = 0;
    int32_t cell_height = 0;
    std::vector<uint16_t> codes;             // the code of glyph 0, 1, ...
    std::vector<std::vector<uint8_t>> pages; // each a whole IMG1 stream
    // Written in place of the header's counts when set (for fixtures of malformed fonts).
    int64_t glyph_count_override = -1;
    int64_t page_count_override = -1;
    bool end_sign = true; // false leaves out "]fm1"
};

std::vector<uint8_t> fm1_file(const Fm1Font& a_font);

// Coverage pages (one byte per pixel, 0-255) for glyph cells: a_cells[i] holds glyph i's
// cell_width x cell_height coverage, rows top first. Gives format-7 IMG1 pages (grey palette,
// zlib-compressed pixels) of page_width x page_height, as many as the glyphs need.
std::vector<std::vector<uint8_t>> fm1_pages(const std::vector<std::vector<uint8_t>>& a_cells, int32_t a_page_width,
                                            int32_t a_page_height, int32_t a_cell_width, int32_t a_cell_height);

struct FontRenderOptions {
    std::string font_path; // a TrueType or OpenType file
    int32_t face_index = 0;
    int32_t pixel_size = 16; // em size in pixels
    int32_t cell_width = 16;
    int32_t cell_height = 16;
    int32_t page_width = 256;
    int32_t page_height = 256;
    std::vector<uint16_t> codes; // the characters to render, in glyph order
};

// Renders every code with FreeType (anti-aliased coverage) into its cell, centred on its
// advance and on the face's line height, and packs the cells into an fm1 font. A code the
// face lacks gets an empty cell. Throws std::runtime_error when the face cannot be used.
Fm1Font fm1_render(const FontRenderOptions& a_options);
// The codes of a_codes that the face of a_options has no glyph for, in their order. Throws
// std::runtime_error when the face cannot be opened.
std::vector<uint16_t> fm1_codes_missing(const FontRenderOptions& a_options, const std::vector<uint16_t>& a_codes);
// The coverage cells fm1_render packs: one cell_width x cell_height cell (0-255, rows top
// first) per code, in code order.
std::vector<std::vector<uint8_t>> fm1_render_cells(const FontRenderOptions& a_options);

// The distinct UTF-16 codes of a UTF-8 text in order of first appearance, without line breaks
// and tabs (characters outside the 16-bit range are skipped). Throws std::runtime_error for
// malformed UTF-8.
std::vector<uint16_t> fm1_codes_from_utf8(const std::string& a_text);

} // namespace datakit
