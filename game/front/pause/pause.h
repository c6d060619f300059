// The pause screen as the stage sees it. Until the pause screen is built the game never pauses:
// its step answers "not paused" and its clean-up and display-change release have nothing to do.
#pragma once

#include <cstdint>

// What the pause screen's step answers.
enum : int32_t {
    TSL_PAUSE_NONE = 0,   // not paused: play goes on
    TSL_PAUSE_PAUSED = 1, // paused: the world waits
    TSL_PAUSE_QUIT = 2,   // the player quit to the title
};

// One frame of the pause screen, called by the stage's frame step.
int32_t tslPause_Step();
// Releases what the pause screen made during a stage (the stage's end).
void tslPause_Cleanup();
// Whether the pause screen is shown (the stage then draws it instead of play); false until
// the pause screen is built.
bool tslPause_IsShown();
// Draws the pause screen; nothing until it is built.
void tslPause_Draw();
// Releases the pause screen's copies of the screen before the display mode changes.
void tslPause_OnDisplayChange();

// Tests: while set, tslPause_Step answers what this function answers.
extern int32_t (*tslPause_StepHook)();
