// The weapon panel of the top HUD panel: a round badge with a small arc for the gun's charge (the
// laser gun's power), a large arc for the power-up time left, the power-up item's icon and
// button glyph, and while a picked-up weapon downloads the download animation and percentage.
#pragma once

#include <cstdint>

#include "engine/script/lua_binding.h"

class QEdgePlayer;

struct tslMultiGauge {
    QEdgePlayer* download = nullptr; // gauge.edg page 7, owned
    int32_t frameCounter = 0;
    float smallStart = 0.0f; // degrees
    float smallEnd = 0.0f;
    float largeStart = 0.0f;
    float largeEnd = 0.0f;
    int32_t cx = 0; // MULTI_CX, MULTI_CY
    int32_t cy = 0;
    int32_t smallLow = 0;
    int32_t smallHigh = 0;
    int32_t largeLow = 0;
    int32_t largeHigh = 0;
    int32_t blinkLessDeg = 0;
    int32_t blinkFreq = 0;
    int32_t blinkMin = 0;
    int32_t blinkMax = 0;
    bool downloading = false;
    float ratio = 0.0f; // the power-up ratio
    float value = 0.0f; // the gun's charge
};

// The offsets inside the indicator the gauge keeps: download animation, percentage, item icon
// and item glyph.
struct tslMultiOffsets {
    QLuaPoint dl0, dl1, mul0, mul1;
};

tslMultiGauge* tslMultiGauge_Create(QLua* a_lua);
void tslMultiGauge_Delete(tslMultiGauge* a_gauge);
void tslMultiGauge_Step(tslMultiGauge* a_gauge);
// The large arc's blink colour.
uint32_t tslMultiGauge_BlinkColor(const tslMultiGauge* a_gauge);
// The button glyph (label strip) of an item icon.
int32_t tslMultiGauge_Glyph(int32_t a_icon);
// a_icon: player 1's power-up icon (negative: none).
void tslMultiGauge_Draw(tslMultiGauge* a_gauge, const tslMultiOffsets& a_offsets, int32_t a_x, int32_t a_y,
                        int32_t a_icon);
