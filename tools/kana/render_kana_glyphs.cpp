// Renders the debug font's full-width kana table: every code point of the hiragana and katakana
// blocks (U+3040-U+30FF) as a 12 x 12 one-bit glyph, hinted for monochrome output, written as
// C++ source on standard output. Usage: render_kana_glyphs FONT.ttf
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kCell = 12;
constexpr unsigned kFirst = 0x3040, kLast = 0x30FF;

// The glyph of one code point as 12 rows, bit 11 the leftmost pixel; all zero when the face has
// none.
void render(FT_Face a_face, unsigned a_code, uint16_t a_rows[kCell])
{
    for (int r = 0; r < kCell; ++r)
        a_rows[r] = 0;
    const FT_UInt index = FT_Get_Char_Index(a_face, a_code);
    if (index == 0 || FT_Load_Glyph(a_face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return;
    const FT_GlyphSlot g = a_face->glyph;
    // The em square fills the cell: the baseline sits at the ascender's share of it.
    const int baseline = static_cast<int>(kCell * a_face->ascender / (a_face->ascender - a_face->descender));
    for (int y = 0; y < static_cast<int>(g->bitmap.rows); ++y) {
        const int row = baseline - g->bitmap_top + y;
        if (row < 0 || row >= kCell)
            continue;
        const unsigned char* src = g->bitmap.buffer + y * g->bitmap.pitch;
        for (int x = 0; x < static_cast<int>(g->bitmap.width); ++x) {
            const int col = g->bitmap_left + x;
            if (col >= 0 && col < kCell && (src[x / 8] & (0x80 >> (x % 8))))
                a_rows[row] |= static_cast<uint16_t>(0x800 >> col);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FONT.ttf\n", argv[0]);
        return 2;
    }
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, argv[1], 0, &face) != 0
        || FT_Set_Pixel_Sizes(face, kCell, kCell) != 0) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("// The debug font's full-width kana, U+%04X-U+%04X: 12 rows of 12 pixels each, bit 11 the\n"
                "// leftmost pixel; an empty glyph is a code point the font has none for. Made by\n"
                "// tools/kana/make_kana_table.sh from %s %s; not edited by hand.\n",
                kFirst, kLast, face->family_name, face->style_name);
    std::printf("//\n// The glyphs are rendered from IPA Gothic (ipag.ttf) and are distributed under the IPA Font\n"
                "// License Agreement v1.0: see debug_font_kana_licence.txt beside this file.\n");
    std::printf("#include \"platform/gpu/debug_font_kana.h\"\n\nnamespace plat {\n\n");
    std::printf("const uint16_t kKanaGlyphs[kKanaCount][kKanaRows] = {\n");
    for (unsigned c = kFirst; c <= kLast; ++c) {
        uint16_t rows[kCell];
        render(face, c, rows);
        std::printf("    {");
        for (int r = 0; r < kCell; ++r)
            std::printf("0x%03X%s", rows[r], r + 1 < kCell ? ", " : "");
        std::printf("}, // U+%04X\n", c);
    }
    std::printf("};\n\n} // namespace plat\n");
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
