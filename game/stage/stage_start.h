// The stage-start presentation (the stage's opening card and its script) as the rest of the game
// sees it: one global controller that exists while the presentation runs, with a flag that its
// end clears. Until the presentation is built the controller shows nothing and goes straight to
// its end: it runs until the player character stands.
#pragma once

#include <cstdint>

struct tslStageStart {
    int32_t sceneId = 0;
    bool running = false;
};

// Null while no presentation exists.
extern tslStageStart* g_stageStart;

// Whether a presentation exists and its script still runs.
bool tslStageStart_IsRunning();

// Makes the controller of a sequence scene (replacing any) and runs its first step.
void tslStageStart_Create(int32_t a_sceneid);
// One step of the controller; whether it still runs (false without one).
bool tslStageStart_Step();
// Ends and frees the controller; nothing without one.
void tslStageStart_Destroy();
// Draws the controller's objects; nothing until the presentation is built.
void tslStageStart_Draw();
// Lets the controller's objects release their textures before a display change.
void tslStageStart_ReleaseTextures();
