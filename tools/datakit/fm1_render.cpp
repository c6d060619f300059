// The FreeType side of the font tool: rasterises characters of a TrueType/OpenType face into
// fixed glyph cells.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <stdexcept>

#include "tools/datakit/fm1_writer.h"

namespace datakit {

namespace {

// unique_ptr calls its deleter only for a pointer that is not null, so neither closer needs a null
// check.
struct LibraryCloser {
    void operator()(FT_Library a_lib) const { FT_Done_FreeType(a_lib); }
};
struct FaceCloser {
    void operator()(FT_Face a_face) const { FT_Done_Face(a_face); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceCloser>;

// 26.6 fixed point to whole pixels, rounded.
int32_t pixels(FT_Pos a_value)
{
    // There are 64 units to a pixel, and adding 32 before the shift rounds to the nearest: 95
    // gives 1, 96 gives 2, and -300 gives -5.
    return static_cast<int32_t>((a_value + 32) >> 6);
}

// Members are destroyed in reverse order, so the face is closed before its library.
// FT_Done_FreeType also destroys the faces still open, so with the members swapped the face would
// be released twice.
struct OpenFace {
    LibraryPtr lib;
    FacePtr face;
};

OpenFace open_face(const FontRenderOptions& a_options)
{
    FT_Library raw_lib = nullptr;
    if (FT_Init_FreeType(&raw_lib) != 0)
        throw std::runtime_error("FreeType cannot start");
    OpenFace open;
    // Owned before the font is opened, so that the throw below still closes the library.
    open.lib.reset(raw_lib);
    FT_Face raw_face = nullptr;
    if (FT_New_Face(raw_lib, a_options.font_path.c_str(), a_options.face_index, &raw_face) != 0)
        throw std::runtime_error("cannot open the font " + a_options.font_path);
    open.face.reset(raw_face);
    return open;
}

} // namespace

// Needs no pixel size, as only the face's character map is asked: index 0 stands for a missing
// glyph. A code listed twice in a_codes is also reported twice.
std::vector<uint16_t> fm1_codes_missing(const FontRenderOptions& a_options, const std::vector<uint16_t>& a_codes)
{
    const OpenFace open = open_face(a_options);
    std::vector<uint16_t> missing;
    for (uint16_t code : a_codes)
        if (FT_Get_Char_Index(open.face.get(), code) == 0)
            missing.push_back(code);
    return missing;
}

std::vector<std::vector<uint8_t>> fm1_render_cells(const FontRenderOptions& a_options)
{
    if (a_options.pixel_size <= 0)
        throw std::runtime_error("the pixel size must be above 0");
    const OpenFace open = open_face(a_options);
    const FacePtr& face = open.face;
    // A width of 0 tells FreeType to use the height for both directions.
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(a_options.pixel_size)) != 0)
        throw std::runtime_error("the font has no size " + std::to_string(a_options.pixel_size));

    const int32_t cw = a_options.cell_width;
    const int32_t ch = a_options.cell_height;
    const int32_t ascender = pixels(face->size->metrics.ascender);
    const int32_t descender = pixels(face->size->metrics.descender); // negative
    // Centres the line height in the cell and then goes down by the ascender. With a cell height
    // of 32, an ascender of 19 and a descender of -5, the line is 24 high, starts at row 4 and has
    // its baseline at row 23. A line taller than the cell starts above row 0.
    const int32_t baseline = (ch - (ascender - descender)) / 2 + ascender;

    std::vector<std::vector<uint8_t>> cells;
    for (uint16_t code : a_options.codes) {
        std::vector<uint8_t> cell(static_cast<size_t>(cw) * static_cast<size_t>(ch), 0);
        const FT_UInt index = FT_Get_Char_Index(face.get(), code);
        // A code without a glyph, or one whose glyph fails to load, keeps its zeroed cell. The
        // cell is still added below, so cells[i] belongs to codes[i].
        if (index != 0 && FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            const int32_t advance = pixels(slot->advance.x);
            // The advance is centred, not the ink: a cell width of 16, an advance of 10 and a
            // bitmap_left of 1 put the bitmap at column 4.
            const int32_t left = (cw - advance) / 2 + slot->bitmap_left;
            // bitmap_top counts upwards from the baseline while cell rows count downwards, hence
            // the subtraction.
            const int32_t top = baseline - slot->bitmap_top;
            // Only bitmaps with one grey byte per pixel are copied; any other pixel mode leaves
            // the cell empty.
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (unsigned y = 0; y < bm.rows; ++y) {
                    const int32_t cy = top + static_cast<int32_t>(y);
                    // Parts of a glyph outside its cell are cut off here and in the column check
                    // below, so a large glyph never writes past the cell.
                    if (cy < 0 || cy >= ch)
                        continue;
                    // pitch is the signed distance in bytes between rows and may differ from the
                    // width, so the offset is computed in a signed type.
                    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                    for (unsigned x = 0; x < bm.width; ++x) {
                        const int32_t cx = left + static_cast<int32_t>(x);
                        if (cx >= 0 && cx < cw)
                            cell[static_cast<size_t>(cy) * cw + cx] = row[x];
                    }
                }
            }
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

// The codes are copied in the order the cells were rendered in, which ties each code to its place
// on the pages.
Fm1Font fm1_render(const FontRenderOptions& a_options)
{
    const std::vector<std::vector<uint8_t>> cells = fm1_render_cells(a_options);
    const int32_t cw = a_options.cell_width;
    const int32_t ch = a_options.cell_height;
    Fm1Font font;
    font.page_width = a_options.page_width;
    font.page_height = a_options.page_height;
    font.cell_width = cw;
    font.cell_height = ch;
    font.codes = a_options.codes;
    font.pages = fm1_pages(cells, a_options.page_width, a_options.page_height, cw, ch);
    return font;
}

} // namespace datakit
