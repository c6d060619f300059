// The rolling score and coin numbers of the top HUD panel: when a total changes the shown number
// counts toward it, about one per frame, for at most 240 frames.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"

struct tslGaugeCounter {
    int32_t x = 0; // label position in the top panel
    int32_t y = 0;
    int32_t digitsX = 0; // digits offset from the label position
    int32_t digitsY = 0;
    QTweenI roll{0, 0, 0, 0, -1, 0, 0}; // current is the shown number
    int32_t value = 0;                  // the last total given
    int32_t kind = 0;                   // 0 score, 1 coins
};

// Shows the total at once.
void tslGaugeCounter_Set(tslGaugeCounter* a_counter, int32_t a_total);
// Rolls the shown number from where it stands to the total over |difference| frames, at most 240.
void tslGaugeCounter_RollTo(tslGaugeCounter* a_counter, int32_t a_total);
void tslGaugeCounter_Step(tslGaugeCounter* a_counter);
// The label and the number ("%08d" score, "%04d" coins), additive, white.
void tslGaugeCounter_Draw(tslGaugeCounter* a_counter);
