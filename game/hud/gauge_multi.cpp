/*
 * Turns two ratios into the arcs of a round badge and draws it with either a download readout or
 * an item icon. The limits come from Lua once, at creation; value, ratio and downloading are set
 * from outside. Each step converts the ratios to angles in degrees, which the blink test and the
 * drawing then read, so a changed ratio shows in the arcs only after the next step.
 */
#include "game/hud/gauge_multi.h"

#include <algorithm>

#include "engine/anim/edge_player.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/gauge_stencil.h"
#include "game/hud/ui_draw.h"

namespace {

constexpr float kDegToRad = 3.14159f / 180.0f;

} // namespace

// The Lua state is only read here and stays the caller's to release. All arc angles are 0 until
// the first step.
tslMultiGauge* tslMultiGauge_Create(QLua* a_lua)
{
    auto* g = new tslMultiGauge;
    g->download = new QEdgePlayer(tslEdgeRes_Get(tslGauge_EdgeId), 7);
    g->cx = tslGaugeLua_Int(a_lua, "MULTI_CX");
    g->cy = tslGaugeLua_Int(a_lua, "MULTI_CY");
    g->smallLow = tslGaugeLua_Int(a_lua, "MULTI_SMALL_DEG_LO");
    g->smallHigh = tslGaugeLua_Int(a_lua, "MULTI_SMALL_DEG_HI");
    g->largeLow = tslGaugeLua_Int(a_lua, "MULTI_LARGE_DEG_LO");
    g->largeHigh = tslGaugeLua_Int(a_lua, "MULTI_LARGE_DEG_HI");
    g->blinkLessDeg = tslGaugeLua_Int(a_lua, "MULTI_BLINK_LESS_DEG");
    g->blinkFreq = tslGaugeLua_Int(a_lua, "MULTI_BLINK_FREQ");
    g->blinkMin = tslGaugeLua_Int(a_lua, "MULTI_BLINK_BRIGHT_MIN");
    g->blinkMax = tslGaugeLua_Int(a_lua, "MULTI_BLINK_BRIGHT_MAX");
    return g;
}

void tslMultiGauge_Delete(tslMultiGauge* a_gauge)
{
    if (!a_gauge)
        return;
    // The struct has no destructor, so its reference to the player must be dropped before the
    // delete.
    qref_release(a_gauge->download);
    delete a_gauge;
}

void tslMultiGauge_Step(tslMultiGauge* a_gauge)
{
    if (a_gauge->downloading && a_gauge->download)
        a_gauge->download->step();
    a_gauge->smallStart = static_cast<float>(a_gauge->smallLow);
    // The mapping clamps: with limits 0 and 90, a value of 0.5 ends at 45 degrees and 2.0 stays at
    // 90.
    a_gauge->smallEnd = qmath_map_range_f(a_gauge->value, 0.0f, 1.0f, static_cast<float>(a_gauge->smallLow),
                                          static_cast<float>(a_gauge->smallHigh));
    a_gauge->largeStart = static_cast<float>(a_gauge->largeLow);
    a_gauge->largeEnd = qmath_map_range_f(a_gauge->ratio, 0.0f, 1.0f, static_cast<float>(a_gauge->largeLow),
                                          static_cast<float>(a_gauge->largeHigh));
    // Counts on while nothing blinks, so a blink can begin at any point of its wave.
    ++a_gauge->frameCounter;
}

// Tests the end angle, not the ratio: with limits 90 and 360 and a threshold of 180, blinking
// starts below a ratio of one third. An angle equal to the threshold stays white.
uint32_t tslMultiGauge_BlinkColor(const tslMultiGauge* a_gauge)
{
    if (!(a_gauge->largeEnd < static_cast<float>(a_gauge->blinkLessDeg)))
        return 0xFFFFFFFF;
    // A period below 1 counts as 1.
    const uint32_t v = static_cast<uint32_t>(qmath_wave_i(a_gauge->frameCounter, std::max(a_gauge->blinkFreq, 1),
                                                          a_gauge->blinkMin, a_gauge->blinkMax))
                       & 0xFF;
    // One byte fills all three channels, giving an opaque grey: 80 becomes 0xFF505050.
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

int32_t tslMultiGauge_Glyph(int32_t a_icon)
{
    switch (a_icon) {
    case 0: return 16;
    case 1: return 18;
    case 3: return 19;
    case 4: return 21;
    case 5: return 17;
    case 6: return 20;
    case 8: return 23;
    case 9: return 22;
    case 17: return 28;
    case 18: return 24;
    default: return 0;
    }
}

void tslMultiGauge_Draw(tslMultiGauge* a_gauge, const tslMultiOffsets& a_offsets, int32_t a_x, int32_t a_y,
                        int32_t a_icon)
{
    g_color = 0xFFFFFFFF;
    tslGauge_DrawImage(tslGauge_SheetImage(2, 0), a_x, a_y);
    tslGaugeStencil_Begin();
    tslGaugeStencil_DrawSector(a_x + a_gauge->cx, a_y + a_gauge->cy, a_gauge->smallStart * kDegToRad,
                               a_gauge->smallEnd * kDegToRad, tslGauge_SheetImage(2, 1), a_x, a_y);
    g_color = tslMultiGauge_BlinkColor(a_gauge);
    tslGaugeStencil_DrawSector(a_x + a_gauge->cx, a_y + a_gauge->cy, a_gauge->largeStart * kDegToRad,
                               a_gauge->largeEnd * kDegToRad, tslGauge_SheetImage(2, 2), a_x, a_y);
    tslGaugeStencil_End();
    // Leaves before the cell arithmetic below, which needs an icon of 0 or more; a running
    // download is not shown either.
    if (a_icon < 0)
        return;
    if (a_gauge->downloading) {
        if (a_gauge->download)
            a_gauge->download->draw(a_x + a_offsets.dl0.x, a_y + a_offsets.dl0.y, 0);
        const int32_t px = a_x + a_offsets.dl1.x;
        const int32_t py = a_y + a_offsets.dl1.y;
        if (g_qvideo)
            g_qvideo->setblend(3);
        g_color = 0xFFFFFFFF;
        tslGauge_DrawRect(tslGauge_SheetImage(4, 0), px, py, px + 80, py + 16, 0, 80, 80, 96);
        // The cast cuts the fraction: 0.127 shows as 12%, and 100% needs a full ratio.
        tslUI_DrawSheetTextf(px + 80, py, "%d%%", static_cast<int32_t>(a_gauge->ratio * 100.0f));
        return;
    }
    const int32_t ix = a_x + a_offsets.mul0.x;
    const int32_t iy = a_y + a_offsets.mul0.y;
    // Cells are 32 pixels wide, eight to a row: icon 18 is column 2, row 2, so its source starts
    // at (64, 64).
    const int32_t sx = 32 * (a_icon % 8);
    const int32_t sy = 32 * (a_icon / 8);
    tslGauge_DrawRect(tslEdgeRes_Image(tslItem_EdgeId, 0, 1), ix, iy, ix + 32, iy + 32, sx, sy, sx + 32, sy + 32);
    // Same counter and angle as the large arc, so the glyph blinks in time with it.
    g_color = tslMultiGauge_BlinkColor(a_gauge);
    if (g_qvideo)
        g_qvideo->setblend(3);
    tslUI_DrawLabelStrip(tslMultiGauge_Glyph(a_icon), a_x + a_offsets.mul1.x, a_y + a_offsets.mul1.y);
}
