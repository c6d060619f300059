// The shield and mana bars of the top HUD panel. The shield shows player 1's life with a trailing
// drained section and a red blink after a hit; the mana bar shows the mana store and blinks
// between white and red while it is empty. Below a threshold both pulse in brightness, faster
// the lower the value.
#pragma once

#include <cstdint>

#include "engine/app/app.h"

class QLua;

// The pulse shared by the bars and the density meter: below the high end of the range the angle
// advances by the value mapped from [low, high] to [360 / fast, 360 / slow] degrees per frame.
struct tslLowPulse {
    float low = 0.0f;
    float high = 0.25f;
    float dim = 80.0f;
    float bright = 255.0f;
    float fastPeriod = 20.0f;
    float slowPeriod = 60.0f;
    float angle = 0.0f; // degrees
};
void tslLowPulse_Advance(tslLowPulse* a_pulse, float a_value);
// dim + (bright - dim) x (0.5 - 0.5 cos angle), truncated.
int32_t tslLowPulse_Brightness(const tslLowPulse* a_pulse);

struct tslShieldGauge {
    int32_t blinkTimer = 0;
    int32_t drainDelay = 0;
    float trail = 1.0f;
    float shown = 1.0f;
    float lifeRatio = 1.0f; // written by the gauge before each step
    tslLowPulse pulse;      // range 0 to 0.25
    int32_t subDelay = 0;   // SHIELD_SUB_DELAY
    float subRate = 0.0f;   // SHIELD_SUB_RATE
    int32_t blinkFreq = 0;  // SHIELD_BLINK_FREQ
    int32_t blinkTime = 0;  // SHIELD_BLINK_TIME
};

struct tslManaGauge {
    tslLowPulse pulse{0.0f, 0.5f}; // range 0 to 0.5
    float ratio = 0.0f;            // written by the gauge
    bool empty = false;            // written by the gauge
    int32_t blinkCounter = 0;
    int32_t blinkAlpha = 255;
};

// The kept opaque bounds of the fill images (shield: right - 2; mana: left + 1, right - 1).
extern QRect g_shieldFillBounds;
extern QRect g_manaFillBounds;

// Reads the shield keys of gauge.lua and scans the shield fill's bounds (gauge.edg page 0 layer 1).
void tslShieldGauge_Init(tslShieldGauge* a_gauge, QLua* a_lua);
void tslShieldGauge_Step(tslShieldGauge* a_gauge);
void tslShieldGauge_Draw(tslShieldGauge* a_gauge, int32_t a_x, int32_t a_y);
// Scans the mana fill's bounds (gauge.edg page MANA_PAGE layer 1).
void tslManaGauge_ScanBounds();
void tslManaGauge_Step(tslManaGauge* a_gauge);
void tslManaGauge_Draw(tslManaGauge* a_gauge, int32_t a_x, int32_t a_y);

// Red, green and blue each times factor / 255 (truncated), alpha kept.
uint32_t tslColor_Scale(uint32_t a_color, int32_t a_factor);
