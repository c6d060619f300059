// The debug font's full-width kana: the hiragana and katakana blocks as 12 x 12 one-bit glyphs.
#pragma once

#include <cstdint>

namespace plat {

inline constexpr char32_t kKanaFirst = 0x3040;
inline constexpr int kKanaCount = 0x30FF - 0x3040 + 1;
inline constexpr int kKanaRows = 12;

// Row r of code point kKanaFirst + i is kKanaGlyphs[i][r], bit 11 its leftmost pixel; an all-zero
// glyph stands for a code point without one.
extern const uint16_t kKanaGlyphs[kKanaCount][kKanaRows];

} // namespace plat
