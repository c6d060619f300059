/*
 * Steps and draws the shield and mana bars. Both cut a fill image from the gauge sheet at a column
 * worked out from a ratio, which is written from outside before the step. The step functions move
 * the timers, the trail and the pulse angle; the draw functions turn that state into a tint and a
 * column. The opaque bounds of the fills are scanned once into two globals, so tslShieldGauge_Init
 * and tslManaGauge_ScanBounds have to run before a bar can show any fill.
 */
#include "game/hud/gauge_bars.h"

#include <algorithm>
#include <cmath>

#include "engine/app/mathutil.h"
#include "engine/gfx/bounds.h"
#include "engine/gfx/img.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/hud/gauge_layout.h"
#include "platform/gpu/device.h"

// In the fill image's own pixels. A scan that finds no image or no opaque pixel leaves the former
// value.
QRect g_shieldFillBounds;
QRect g_manaFillBounds;

namespace {

constexpr float kDegToRad = 3.14159f / 180.0f;

// The columns [0, end) of an image at (x, y), at most its width; nothing for an empty run.
void draw_columns(QImg* a_image, int32_t a_x, int32_t a_y, int32_t a_from, int32_t a_to)
{
    if (!a_image)
        return;
    const int32_t w = a_image->getwidth();
    const int32_t h = a_image->getheight();
    a_from = std::clamp(a_from, 0, w);
    a_to = std::clamp(a_to, 0, w);
    if (a_to <= a_from)
        return;
    // Source and destination shift by the same columns, so a fill and a trail drawn in two calls
    // at the same a_x join without a seam.
    tslGauge_DrawRect(a_image, a_x + a_from, a_y, a_x + a_to, a_y + h, a_from, 0, a_to, h);
}

// The column a ratio of the bar ends at. A script can set the life far beyond its maximum, so the
// width times the ratio converts with saturation (the columns drawn are cut to the bar anyway).
int32_t column_at(int32_t a_left, int32_t a_width, float a_ratio)
{
    // Left 4, width 100 and ratio 0.5 give column 54. The sum is made in 64 bits because adding
    // the left edge to a saturated width could overflow 32.
    const int64_t at = static_cast<int64_t>(a_left) + qmath_trunc_sat(static_cast<float>(a_width) * a_ratio);
    return static_cast<int32_t>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX));
}

} // namespace

// With the default periods of 20 and 60 frames the step is 18 degrees at the low end and 6 at the
// high end. Halfway it is 12, one pulse in 30 frames.
void tslLowPulse_Advance(tslLowPulse* a_pulse, float a_value)
{
    const float step = qmath_map_range_f(a_value, a_pulse->low, a_pulse->high, 360.0f / a_pulse->fastPeriod,
                                         360.0f / a_pulse->slowPeriod);
    a_pulse->angle += step;
}

// With dim 80 and bright 255, angle 0 gives 80, 90 degrees gives 167 and 180 degrees gives 255.
int32_t tslLowPulse_Brightness(const tslLowPulse* a_pulse)
{
    const float w = 0.5f - 0.5f * std::cos(a_pulse->angle * kDegToRad);
    return static_cast<int32_t>(a_pulse->dim + (a_pulse->bright - a_pulse->dim) * w);
}

uint32_t tslColor_Scale(uint32_t a_color, int32_t a_factor)
{
    // Multiplying before the integer division keeps the precision: 0x7F times 128 is 16256, and
    // over 255 that is 63. Factors from 0 to 255 keep a channel within its byte.
    const uint32_t r = ((a_color >> 16) & 0xFF) * static_cast<uint32_t>(a_factor) / 255;
    const uint32_t g = ((a_color >> 8) & 0xFF) * static_cast<uint32_t>(a_factor) / 255;
    const uint32_t b = (a_color & 0xFF) * static_cast<uint32_t>(a_factor) / 255;
    return (a_color & 0xFF000000u) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

void tslShieldGauge_Init(tslShieldGauge* a_gauge, QLua* a_lua)
{
    a_gauge->subDelay = tslGaugeLua_Int(a_lua, "SHIELD_SUB_DELAY");
    a_gauge->subRate = tslGaugeLua_Float(a_lua, "SHIELD_SUB_RATE");
    a_gauge->blinkFreq = tslGaugeLua_Int(a_lua, "SHIELD_BLINK_FREQ");
    a_gauge->blinkTime = tslGaugeLua_Int(a_lua, "SHIELD_BLINK_TIME");
    QRect bounds;
    if (QImg* fill = tslGauge_SheetImage(0, 1); fill && qimg_calc_bounds(fill, &bounds)) {
        bounds.right -= 2;
        g_shieldFillBounds = bounds;
    }
}

void tslShieldGauge_Step(tslShieldGauge* a_gauge)
{
    // Counted down before the hit test, so a hit in this step still has its full blink time when
    // the bar is drawn.
    if (a_gauge->blinkTimer > 0)
        --a_gauge->blinkTimer;
    if (a_gauge->shown > a_gauge->lifeRatio) {
        a_gauge->drainDelay = a_gauge->subDelay;
        a_gauge->blinkTimer = a_gauge->blinkTime;
        a_gauge->shown = a_gauge->lifeRatio;
    } else if (a_gauge->shown < a_gauge->lifeRatio) {
        // Healing follows at once, without blink or delay. The trail then climbs from below the
        // fill, where the draw leaves it out.
        a_gauge->shown = a_gauge->lifeRatio;
    }
    // The step of the hit already uses up one frame of the delay: with a delay of 30 the trail
    // stands still for 30 steps, that one included. Another hit in the meantime starts the wait
    // again. After it the trail covers a fixed share of the remaining gap: at rate 0.1 and life
    // 0.5 it goes 1.0, 0.95, 0.905.
    if (a_gauge->drainDelay > 0)
        --a_gauge->drainDelay;
    else
        a_gauge->trail += (a_gauge->lifeRatio - a_gauge->trail) * a_gauge->subRate;
    if (a_gauge->lifeRatio < a_gauge->pulse.high)
        tslLowPulse_Advance(&a_gauge->pulse, a_gauge->lifeRatio);
}

void tslShieldGauge_Draw(tslShieldGauge* a_gauge, int32_t a_x, int32_t a_y)
{
    uint32_t main = 0xFFFFFFFF;
    uint32_t trail = 0xFF7F7F7F;
    // The hit blink takes precedence over the low-life pulse. With a period of 4, timer values 11
    // to 8 are red, 7 to 4 plain and 3 to 1 red again.
    if (a_gauge->blinkTimer > 0) {
        // A period below 1 counts as 1.
        const int32_t freq = std::max(a_gauge->blinkFreq, 1);
        if ((a_gauge->blinkTimer / freq) % 2 == 0) {
            main = 0xFFFF0000;
            trail = 0xFF7F0000;
        }
    } else if (a_gauge->lifeRatio < a_gauge->pulse.high) {
        const int32_t v = tslLowPulse_Brightness(&a_gauge->pulse);
        main = tslColor_Scale(main, v);
        trail = tslColor_Scale(trail, v);
    }
    const QRect& b = g_shieldFillBounds;
    const int32_t w = b.right - b.left;
    const int32_t fillEnd = column_at(b.left, w, a_gauge->lifeRatio);
    const int32_t trailEnd = column_at(b.left, w, a_gauge->trail);
    QImg* fill = tslGauge_SheetImage(0, 1);
    g_color = main;
    draw_columns(fill, a_x, a_y, 0, fillEnd);
    // The trail covers only the columns beyond the fill, so the two tints do not overlap.
    if (fillEnd < trailEnd) {
        g_color = trail;
        draw_columns(fill, a_x, a_y, fillEnd, trailEnd);
    }
    // Back to white, so that layer 0, drawn over the fill, does not take the bar's tint.
    g_color = 0xFFFFFFFF;
    tslGauge_DrawImage(tslGauge_SheetImage(0, 0), a_x, a_y);
}

// Depends on MANA_PAGE, so the layout must have been loaded by tslGauge_LoadLayout first.
void tslManaGauge_ScanBounds()
{
    QRect bounds;
    if (QImg* fill = tslGauge_SheetImage(g_gaugeLayout.MANA_PAGE, 1); fill && qimg_calc_bounds(fill, &bounds)) {
        bounds.left += 1;
        bounds.right -= 1;
        g_manaFillBounds = bounds;
    }
}

void tslManaGauge_Step(tslManaGauge* a_gauge)
{
    if (a_gauge->empty) {
        ++a_gauge->blinkCounter;
        a_gauge->blinkAlpha = qmath_wave_i(a_gauge->blinkCounter, 30, 0, 255);
    } else {
        // Cleared while there is mana, so each empty spell starts its blink from the same point.
        a_gauge->blinkCounter = 0;
        a_gauge->blinkAlpha = 255;
    }
    if (a_gauge->ratio < a_gauge->pulse.high)
        tslLowPulse_Advance(&a_gauge->pulse, a_gauge->ratio);
}

void tslManaGauge_Draw(tslManaGauge* a_gauge, int32_t a_x, int32_t a_y)
{
    if (!g_qvideo)
        return;
    plat::Device* dev = g_qvideo->m_device;
    dev->set_sampler_state(0, plat::samp::mag_filter, plat::tex_filter::point);
    dev->set_sampler_state(0, plat::samp::min_filter, plat::tex_filter::point);
    if (a_gauge->empty) {
        const uint32_t a = static_cast<uint32_t>(a_gauge->blinkAlpha) & 0xFF;
        // Red stays full while green and blue follow the blink: 255 gives white, 0 gives pure red.
        g_color = 0xFFFF0000u | (a << 8) | a;
    } else if (a_gauge->ratio < a_gauge->pulse.high) {
        const uint32_t v = static_cast<uint32_t>(tslLowPulse_Brightness(&a_gauge->pulse)) & 0xFF;
        g_color = 0xFF000000u | (v << 16) | (v << 8) | v;
    } else {
        g_color = 0xFFFFFFFF;
    }
    g_qvideo->setblend(3);
    tslGauge_DrawImage(tslGauge_SheetImage(g_gaugeLayout.MANA_PAGE, 0), a_x, a_y);
    const QRect& b = g_manaFillBounds;
    // Ratio 0 lands on the left bound and 1 on the right: with bounds 5 and 105, a ratio of 0.5
    // ends the fill at column 55.
    const int32_t fill = static_cast<int32_t>(
        qmath_map_range_f(a_gauge->ratio, 0.0f, 1.0f, static_cast<float>(b.left), static_cast<float>(b.right)));
    draw_columns(tslGauge_SheetImage(g_gaugeLayout.MANA_PAGE, 1), a_x, a_y, 0, fill);
}
