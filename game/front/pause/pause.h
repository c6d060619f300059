// The pause screen as the stage sees it: the stage's frame step runs it first, and the stage draws
// it instead of play while it is shown. One pause screen per process; its state lives on from one
// stage to the next until the clean-up returns it to "not paused".
#pragma once

#include <cstdint>

// What the pause screen's step answers.
enum : int32_t {
    TSL_PAUSE_NONE = 0,   // not paused: play goes on
    TSL_PAUSE_PAUSED = 1, // paused: the world waits
    TSL_PAUSE_QUIT = 2,   // the player quit to the title
};

// One frame of the pause screen, called by the stage's frame step with the stage's sequence
// state (the pause button is refused in the game-over state).
int32_t tslPause_Step(int32_t a_stageState);
// Returns the pause screen to "not paused" and releases everything it made except the screen
// copies (the stage's end, and the end of a close).
void tslPause_Cleanup();
// Whether the pause screen is shown (its state is not 0); the stage then draws it instead of play.
bool tslPause_IsShown();
// Draws the whole pause screen: the frozen, blurred stage picture and everything over it.
void tslPause_Draw();
// Releases the sharp and the blurred screen copy; the next drawing copies the stage again.
void tslPause_ReleaseTextures();
// The stage's display-change release: the screen copies.
void tslPause_OnDisplayChange();
// Takes the logo and builds the particle sprite texture (at the opening).
void tslPause_LoadResources();

// Tests: while set, tslPause_Step answers what this function answers.
extern int32_t (*tslPause_StepHook)();
