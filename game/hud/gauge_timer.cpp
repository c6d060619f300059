/*
 * Counts a stage clock down in frames, 60 to the second, and draws it as a face, two rings and
 * three numbers. Init reads the positions from Lua, Step moves the count and the pulse phase, and
 * Draw derives digits, angles and colour from the count. The caller has to set total and the
 * starting framesLeft, since Init leaves them alone.
 */
#include "game/hud/gauge_timer.h"

#include <cmath>

#include "engine/app/mathutil.h"
#include "engine/gfx/video.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/gauge_stencil.h"
#include "game/hud/ui_draw.h"

namespace {

constexpr float kDegToRad = 3.14159f / 180.0f;
constexpr float k270 = 4.712385f;

} // namespace

void tslGaugeTimer_Init(tslGaugeTimer* a_timer, QLua* a_lua)
{
    a_timer->pos = tslGaugeLua_Pair(a_lua, "t_p");
    a_timer->minutes = tslGaugeLua_Pair(a_lua, "t_p0");
    a_timer->seconds = tslGaugeLua_Pair(a_lua, "t_p1");
    a_timer->hundredths = tslGaugeLua_Pair(a_lua, "t_p2");
}

void tslGaugeTimer_Step(tslGaugeTimer* a_timer)
{
    if (a_timer->framesLeft > 0)
        --a_timer->framesLeft;
    // The mapping's two ends are 360 / 20 = 18 and 360 / 120 = 3 degrees a frame with the default
    // periods.
    if (a_timer->framesLeft <= 3600)
        a_timer->phase += qmath_map_range_f(static_cast<float>(a_timer->framesLeft), a_timer->mapLow, a_timer->mapHigh,
                                            360.0f / a_timer->fastPeriod, 360.0f / a_timer->slowPeriod);
}

uint32_t tslGaugeTimer_Color(const tslGaugeTimer* a_timer)
{
    if (a_timer->framesLeft >= 3600)
        return 0xFFFFFFFF;
    // b swings from brightLow at phase 0 to brightHigh at 180; the defaults 0 and 1 keep it below
    // 40, which gives red.
    const float b = a_timer->brightLow
                    + (a_timer->brightHigh - a_timer->brightLow) * (0.5f - 0.5f * std::cos(a_timer->phase * kDegToRad));
    return b >= 40.0f ? 0xFFFFFFFF : 0xFFFF0000;
}

int32_t tslGaugeTimer_MinuteAngle(const tslGaugeTimer* a_timer)
{
    return (a_timer->framesLeft % 3600) * 360 / 3600;
}

int32_t tslGaugeTimer_WholeAngle(const tslGaugeTimer* a_timer)
{
    if (a_timer->total == 0)
        return -1;
    // Widened because framesLeft * 360 leaves the int32_t range above 5965232 frames.
    return static_cast<int32_t>(static_cast<int64_t>(a_timer->framesLeft) * 360 / a_timer->total);
}

void tslGaugeTimer_Draw(tslGaugeTimer* a_timer, int32_t a_x, int32_t a_y)
{
    const int32_t f = a_timer->framesLeft;
    const int32_t minutes = f / 60 / 60;
    const int32_t seconds = (f / 60) % 60;
    // Truncated, so 59 frames give 98 and never 100.
    const int32_t hundredths = (f % 60) * 1000 / 60 / 10;
    const int32_t d1 = tslGaugeTimer_MinuteAngle(a_timer);
    const int32_t d2 = tslGaugeTimer_WholeAngle(a_timer);
    g_color = tslGaugeTimer_Color(a_timer);
    tslGauge_DrawImage(tslGauge_SheetImage(3, 0), a_x, a_y);
    tslGaugeStencil_Begin();
    // The sector spans d1 degrees and ends at 270: 5400 frames give d1 = 180, a start at 90.
    tslGaugeStencil_DrawSector(a_x + 127, a_y + 127, (270 - d1) * kDegToRad, k270, tslGauge_SheetImage(3, 2), a_x, a_y);
    if (d2 >= 0)
        tslGaugeStencil_DrawSector(a_x + 127, a_y + 127, (270 - d2) * kDegToRad, k270, tslGauge_SheetImage(3, 1), a_x,
                                   a_y);
    tslGaugeStencil_End();
    tslUI_DrawSheetTextf(a_x + a_timer->minutes.x, a_y + a_timer->minutes.y, "%2d", minutes);
    tslUI_DrawSheetTextf(a_x + a_timer->seconds.x, a_y + a_timer->seconds.y, "%02d", seconds);
    tslUI_DrawSheetTextf(a_x + a_timer->hundredths.x, a_y + a_timer->hundredths.y, "%02d", hundredths);
}
