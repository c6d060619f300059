/*
 * Keeps two numbers per counter: the last total given and the shown number, which is the tween's
 * current value. A new total either replaces both at once or starts a linear roll that the step
 * carries on; the draw prints only the shown number.
 */
#include "game/hud/gauge_counter.h"

#include <cstdio>
#include <cstdlib>

#include "engine/gfx/video.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/ui_draw.h"

void tslGaugeCounter_Set(tslGaugeCounter* a_counter, int32_t a_total)
{
    QTweenI& r = a_counter->roll;
    a_counter->value = a_total;
    r.m_previous = r.m_start = r.m_target = r.m_current = a_total;
    r.m_frames_left = -1;
}

void tslGaugeCounter_RollTo(tslGaugeCounter* a_counter, int32_t a_total)
{
    QTweenI& r = a_counter->roll;
    a_counter->value = a_total;
    r.m_target = a_total;
    // Taken in 64 bits, since two 32-bit totals can lie further apart than 32 bits hold. From 100
    // to 130 takes 30 frames at one per frame; from 0 to 2400 takes 240 at ten.
    const int64_t difference = std::llabs(static_cast<int64_t>(a_total) - r.m_current);
    const int32_t frames = difference >= 240 ? 240 : static_cast<int32_t>(difference);
    if (frames > 0) {
        // Starts from the shown number, so a total that changes in mid-roll causes no jump.
        r.m_previous = r.m_start = r.m_current;
        r.m_frames_left = r.m_total = frames;
        r.m_curve = QTWEEN_LINEAR;
    } else {
        // The shown number already equals the new total, so a roll still heading elsewhere is
        // ended.
        r.m_previous = r.m_current = r.m_start = a_total;
        r.m_frames_left = -1;
    }
}

void tslGaugeCounter_Step(tslGaugeCounter* a_counter)
{
    a_counter->roll.step();
}

void tslGaugeCounter_Draw(tslGaugeCounter* a_counter)
{
    char text[32];
    if (a_counter->kind == 0)
        std::snprintf(text, sizeof text, "%08d", a_counter->roll.m_current);
    else if (a_counter->kind == 1)
        std::snprintf(text, sizeof text, "%04d", a_counter->roll.m_current);
    else
        return;
    g_color = 0xFFFFFFFF;
    if (g_qvideo)
        g_qvideo->setblend(3);
    const int32_t x = a_counter->x;
    const int32_t y = a_counter->y;
    const int32_t row = a_counter->kind == 0 ? 0 : 16;
    tslGauge_DrawRect(tslGauge_SheetImage(4, 2), x, y, x + 256, y + 16, 0, row, 256, row + 16);
    tslUI_DrawDigits(x + a_counter->digitsX, text, y + a_counter->digitsY);
}
