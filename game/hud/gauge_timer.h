// The stage's countdown in the top HUD panel: a clock face, a ring that empties once a minute, a
// ring for the whole time left, and minutes, seconds and hundredths. Below one minute it is red.
#pragma once

#include <cstdint>

#include "engine/script/lua_binding.h"

struct tslGaugeTimer {
    int32_t framesLeft = 0;
    int32_t total = 0;
    QLuaPoint pos;        // t_p
    QLuaPoint minutes;    // t_p0, relative to pos
    QLuaPoint seconds;    // t_p1
    QLuaPoint hundredths; // t_p2
    float mapLow = 0.0f;
    float mapHigh = 255.0f;
    float brightLow = 0.0f;
    float brightHigh = 1.0f;
    float fastPeriod = 20.0f;
    float slowPeriod = 120.0f;
    float phase = 0.0f; // degrees
};

void tslGaugeTimer_Init(tslGaugeTimer* a_timer, QLua* a_lua);
void tslGaugeTimer_Step(tslGaugeTimer* a_timer);
// The colour the clock is drawn in: white from one minute up, else the warning colour.
uint32_t tslGaugeTimer_Color(const tslGaugeTimer* a_timer);
// The minute ring's and the whole ring's angles (degrees); the whole ring is -1 (not drawn) for a
// total of 0.
int32_t tslGaugeTimer_MinuteAngle(const tslGaugeTimer* a_timer);
int32_t tslGaugeTimer_WholeAngle(const tslGaugeTimer* a_timer);
void tslGaugeTimer_Draw(tslGaugeTimer* a_timer, int32_t a_x, int32_t a_y);
