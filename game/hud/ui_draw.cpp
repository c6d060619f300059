/*
 * Turns indices and characters into source rectangles on the gauge sheet and hands them to
 * tslGauge_DrawRect, destination corners first, then source corners. The two printf-style
 * functions format into a stack buffer and pass the text on to the plain string drawers. Those two
 * differ in layout: tslUI_DrawDigits steps 16 after a percent sign, tslUI_DrawSheetText steps 8.
 */
#include "game/hud/ui_draw.h"

#include <cstdarg>
#include <cstdio>

#include "engine/gfx/video.h"
#include "game/hud/gauge_layout.h"

void tslUI_DrawLabelStrip(int32_t a_index, int32_t a_x, int32_t a_y)
{
    int32_t layer = 0;
    int32_t row = a_index;
    // The higher threshold is tested first, because 29 and above would also pass the test for 16.
    // Index 20 becomes layer 1, row 4, source y 64 to 80.
    if (a_index >= 29) {
        layer = 2;
        row = a_index - 29;
    } else if (a_index >= 16) {
        layer = 1;
        row = a_index - 16;
    }
    tslGauge_DrawRect(tslGauge_SheetImage(4, layer), a_x, a_y, a_x + 256, a_y + 16, 0, 16 * row, 256, 16 * row + 16);
}

namespace {

struct PadIcon {
    int32_t left, top, right, bottom;
    int32_t blend;
};

// Right and bottom are exclusive, so icon 4 is 120 - 0 by 101 - 53, or 120 x 48. The position is
// the icon number; the range check in tslUI_DrawPadIcon repeats the 12 and has to follow the
// table's size.
constexpr PadIcon kPadIcons[12] = {
    {0, 0, 58, 32, 3},    {120, 0, 161, 28, 1},   {120, 28, 161, 56, 1},   {120, 56, 161, 84, 1},
    {0, 53, 120, 101, 1}, {0, 101, 120, 147, 1},  {0, 149, 120, 197, 1},   {57, 0, 89, 32, 3},
    {0, 32, 120, 53, 3},  {120, 84, 139, 113, 1}, {120, 113, 139, 142, 1}, {120, 142, 139, 171, 1},
};

} // namespace

void tslUI_DrawPadIcon(int32_t a_x, int32_t a_y, int32_t a_icon)
{
    if (a_icon < 0 || a_icon >= 12)
        return;
    const PadIcon& icon = kPadIcons[a_icon];
    // The mode is not restored, so what is drawn next uses it until another is set.
    if (g_qvideo)
        g_qvideo->setblend(icon.blend);
    tslGauge_DrawRect(tslGauge_SheetImage(8, 0), a_x, a_y, a_x + icon.right - icon.left, a_y + icon.bottom - icon.top,
                      icon.left, icon.top, icon.right, icon.bottom);
}

int32_t tslUI_DrawDigits(int32_t a_x, const char* a_text, int32_t a_y)
{
    QImg* sheet = tslGauge_SheetImage(4, 0);
    int32_t x = a_x;
    for (const char* p = a_text; *p; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            const int32_t d = c - '0';
            tslGauge_DrawRect(sheet, x, a_y, x + 8, a_y + 16, 8 * d, 0, 8 * d + 8, 16);
            x += 8;
        } else if (c == '%') {
            tslGauge_DrawRect(sheet, x, a_y, x + 16, a_y + 16, 80, 0, 96, 16);
            x += 16;
        } else {
            x += 8;
        }
    }
    return x - a_x;
}

void tslUI_DrawDigitsF(int32_t a_x, int32_t a_y, const char* a_format, ...)
{
    // vsnprintf cuts longer text to 259 characters and still ends it with a zero, which the loop
    // in tslUI_DrawDigits needs to stop.
    char text[260];
    va_list args;
    va_start(args, a_format);
    std::vsnprintf(text, sizeof text, a_format, args);
    va_end(args);
    tslUI_DrawDigits(a_x, text, a_y);
}

QImg* tslGauge_GetCharSheet()
{
    return tslGauge_SheetImage(g_gaugeLayout.CHAR_PAGE, 0);
}

void tslUI_DrawSheetText(const char* a_text, int32_t a_x, int32_t a_y)
{
    QImg* sheet = tslGauge_GetCharSheet();
    if (!sheet)
        return;
    int32_t x = a_x;
    // The step is in the loop head, so it is 8 for the percent sign too, whose picture is 16 wide:
    // in "1%2" from x 50 the sign covers 58 to 74 and the 2 is drawn over it from 66.
    for (const char* p = a_text; *p; ++p, x += 8) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            const int32_t d = c - '0';
            tslGauge_DrawRect(sheet, x, a_y, x + 8, a_y + 16, 8 * d, 0, 8 * d + 8, 16);
        } else if (c == '%') {
            tslGauge_DrawRect(sheet, x, a_y, x + 16, a_y + 16, 80, 0, 96, 16);
        }
    }
}

void tslUI_DrawSheetTextf(int32_t a_x, int32_t a_y, const char* a_format, ...)
{
    char text[16];
    va_list args;
    va_start(args, a_format);
    std::vsnprintf(text, sizeof text, a_format, args);
    va_end(args);
    tslUI_DrawSheetText(text, a_x, a_y);
}

void tslUI_DrawNamePlate(int32_t a_id, int32_t a_y)
{
    if (a_id >= 97 && a_id <= 99)
        return;
    // Plates start two rows down the sheet, below the digit row: id 2 takes source y 64 to 80.
    tslGauge_DrawRect(tslGauge_GetCharSheet(), 8, a_y, 104, a_y + 16, 0, 16 * (a_id + 2), 96, 16 * (a_id + 3));
}
