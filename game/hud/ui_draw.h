// Small drawers of pieces of the HUD sheet "gauge.edg": label strips, pad icons, digit strings
// and the character-sheet text and name plates. They draw with the current world matrix and
// colours (the pad icon also sets the blend mode) and keep no state.
#pragma once

#include <cstdint>

class QImg;

// One 256 x 16 strip at (x, y): indices 0-15 are the rows of page 4 layer 0, 16-28 the rows of
// layer 1 (index - 16), 29 and above the rows of layer 2 (index - 29).
void tslUI_DrawLabelStrip(int32_t a_index, int32_t a_x, int32_t a_y);
// One of the twelve pad icons of page 8 with its top-left corner at (x, y), in its blend mode;
// other icons draw nothing. The HUD signs, the appear guides and the pad menu's picture row draw
// their pad glyphs through it.
void tslUI_DrawPadIcon(int32_t a_x, int32_t a_y, int32_t a_icon);
// Digits (8 wide) and "%" (16 wide) of page 4 layer 0 from (x, y); any other character leaves an
// 8-pixel gap. Returns the total advance.
int32_t tslUI_DrawDigits(int32_t a_x, const char* a_text, int32_t a_y);
// printf-style into a 260-byte buffer, then tslUI_DrawDigits.
void tslUI_DrawDigitsF(int32_t a_x, int32_t a_y, const char* a_format, ...) __attribute__((format(printf, 3, 4)));

// The character sheet: the layer-0 image of gauge.edg page CHAR_PAGE, or null.
QImg* tslGauge_GetCharSheet();
// Digits and "%" of the character sheet; every character advances 8. Nothing without a sheet.
void tslUI_DrawSheetText(const char* a_text, int32_t a_x, int32_t a_y);
// printf-style into a 16-byte buffer (at most 15 characters), then tslUI_DrawSheetText.
void tslUI_DrawSheetTextf(int32_t a_x, int32_t a_y, const char* a_format, ...) __attribute__((format(printf, 3, 4)));
// A speaker's 96-pixel name plate from the character sheet at (8, y); ids 97-99 draw nothing.
void tslUI_DrawNamePlate(int32_t a_id, int32_t a_y);
