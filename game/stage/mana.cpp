/*
 * The level drifts by its increment while a separate tween holds the offset. The two meet only
 * when read, so a dip never alters the level. Spending mana goes through one setter, which also
 * picks the recovery delay.
 */
#include "game/stage/mana.h"

#include <algorithm>

float g_manaDensity = 0.0f;
float g_manaDensityInc = 0.0f;
QTweenF g_manaDensityEffect;

void tslManaDensity_SetLevel(float a_value)
{
    g_manaDensity = a_value < 0.0f ? 0.0f : a_value;
}

void tslManaDensity_StartEffect(float a_from, float a_to, int32_t a_frames)
{
    g_manaDensityEffect.m_current = a_from;
    g_manaDensityEffect.start(a_to, a_frames);
}

float tslManaDensity_Get()
{
    return std::clamp(g_manaDensity + g_manaDensityEffect.m_current, 0.0f, 1.0f);
}

void tslManaDensity_Step()
{
    g_manaDensityEffect.step();
    g_manaDensity = std::clamp(g_manaDensity + g_manaDensityInc, 0.0f, 1.0f);
}

void tslMana_Consume(tslManaMeter* a_meter, int32_t a_cost)
{
    // Overspending is fine: 50 minus 80 passes -30, which the setter stores as 0.
    tslMana_SetAmount(a_meter, a_meter->amount - a_cost);
}

void tslMana_SetAmount(tslManaMeter* a_meter, int32_t a_amount)
{
    if (a_amount > 0) {
        // This branch leaves emptied as it was, so a positive amount does not clear the mark.
        a_meter->amount = a_amount;
        a_meter->recoveryWait = a_meter->waitAfterUse;
        return;
    }
    a_meter->amount = 0;
    a_meter->recoveryWait = a_meter->waitAfterEmpty;
    a_meter->emptied = true;
}
