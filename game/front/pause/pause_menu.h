// The pause screen's own small pieces: its two image menus (the four-row main menu and the leave
// confirmation, drawn from "pause.edg" with a blinking highlight), the logo's slide-in, and the
// fade-out of a tween.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"

struct tslPauseMenu {
    QTweenI alpha;             // the menu's opacity 0..255
    int32_t basePage = 0;      // page of "pause.edg" drawn as the menu body
    int32_t cursor = -1;       // the selected row, -1 for none
    int32_t blinkAlpha = 0;    // the highlight's opacity 0..255
    int32_t blinkCounter = -1; // frames of the selection blink left, -1 when idle
    int32_t idlePhase = 0;     // frames of the idle pulse
    int32_t rowPages[4] = {-1, -1, -1, -1};
    int32_t rowCount = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// The main menu: resume, options, message log, leave to the title.
tslPauseMenu* tslPauseMenu_CreateMain();
// The leave confirmation: leave, stay.
tslPauseMenu* tslPauseMenu_CreateConfirm();
// Fades the menu in over the opening time, no row selected, the highlight idle, at (x, y).
void tslPauseMenu_Init(tslPauseMenu* a_menu, float a_x, float a_y);
// One frame of the fade and the highlight's blink or idle pulse.
void tslPauseMenu_Step(tslPauseMenu* a_menu);
// The body, then the selected row's highlight, added at the menu's alpha times a_alpha / 255.
void tslPauseMenu_Draw(tslPauseMenu* a_menu, int32_t a_alpha);
// The first push selects row 0 (up) or row 1 (down); later pushes move round the rows.
void tslPauseMenu_CursorUp(tslPauseMenu* a_menu);
void tslPauseMenu_CursorDown(tslPauseMenu* a_menu);

// The logo sliding from its start to its target along a sine ease over the opening time.
struct tslPauseLogoMover {
    float targetX = 0.0f, targetY = 0.0f;
    float startX = 0.0f, startY = 0.0f;
    int32_t framesLeft = 0;
    int32_t total = 0;
    float x = 0.0f, y = 0.0f;
};

void tslPauseLogoMover_Init(tslPauseLogoMover* a_mover);
void tslPauseLogoMover_Step(tslPauseLogoMover* a_mover);

// Runs the tween to 0 over a_frames (at once when a_frames is below 1).
void tslPauseTween_FadeOut(QTweenI* a_tween, int32_t a_frames);
