// The stage's screen fades and draw-mode effects as the sequence sees them. Until the stage's
// drawing is built every fade ends at once, no screen transition is ever set and the draw modes
// keep no screen copy.
#pragma once

#include <cstdint>

// The angle the whole scene is turned by about the screen centre (radians); 0 at every stage
// construction.
extern float g_stageViewAngle;

// Starts a fade of the screen to black, or back from black.
void tslStage_StartFadeOut();
void tslStage_StartFadeIn();
// Whether a started fade still runs (the sequence waits for it).
bool tslStage_IsFading();
// Shows the scene again after a fade.
void tslStage_EndFade();
// The fade mode in force (0 the screen transition).
int32_t tslStage_CurrentFadeMode();
// Drops the screen transition.
void tslStage_ClearTransition();
// Resets the screen-fade values: requested and current mode 0, fade length 20, no wait.
void tslStage_ResetScreenFade();
// One frame of the draw modes' effects (the light trails of the mask).
void tslStage_StepDrawEffects();
// Releases the draw modes' copy of the screen, made again when next needed.
void tslStage_ReleaseScreenCopy();
