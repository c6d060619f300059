// The pause screen's message log page: every line of conversation shown so far in the stage,
// newest at the bottom, sliding in over the paused screen, scrolled with the pad and slid out on
// cancel. The pause screen creates it, steps and draws it, and destroys it once it is no longer
// alive.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"

// Rows of the page: a page of text, and the separator that ends a conversation.
inline constexpr int32_t kPauseLogTextRow = 88;
inline constexpr int32_t kPauseLogSeparatorRow = 32;

struct tslPauseLog {
    int32_t state = 1; // 1 opening .. 3 scrolling, 4-5 closing, 0 finished
    QTweenF progress;  // 0..1: drives every alpha of the page
    bool alive = true;
    int32_t scroll = 0; // pixels
    int32_t scrollTarget = 0;
    int32_t maxScroll = 0;     // max(0, content height - 480)
    int32_t contentHeight = 0; // the sum of the row heights
    QTweenI hint;              // the alpha of the figure's scroll hint bubble
    int32_t hintShown = 0;
};

// The x offset of the pause figure: the page moves the figure aside while it is open. The pause
// screen owns and steps it.
extern QTweenF tslPause_AmaviOffset;

// A page over the current log, opening at its newest rows; null when it cannot be made.
tslPauseLog* tslPauseLog_Create();
void tslPauseLog_Step(tslPauseLog* a_log);
// The darkening, the rows (or the "no messages yet" line) and the scroll bar, in that order.
void tslPauseLog_DrawShade(tslPauseLog* a_log);
void tslPauseLog_DrawEntries(tslPauseLog* a_log);
void tslPauseLog_DrawScrollBar(tslPauseLog* a_log);
