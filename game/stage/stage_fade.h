// The stage's screen fades and the state of its draw modes: the view angle, the draw-mode level,
// the mask phase, the shot-light trail and the mode-3 light centre. The sequence starts fades and
// waits for them; the stage library sets the fade request, length and wait count; bosses set the
// view angle and the light centre. The drawing that reads this state is in stage_draw.h.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/transition.h"

class tslCFadeScreen;

// The angle the whole scene is turned by about the screen centre (radians); 0 at every stage
// construction.
extern float g_stageViewAngle;

// What the next fade start does and how a mode-0 fade runs.
struct tslScreenFade {
    int32_t requestedMode = 0; // consumed by the next fade start
    int32_t mode = 0;          // the mode of the fade in force: 0 the screen transition, 2 the fade screen
    int32_t length = 20;       // frames of a mode-0 fade; back to 20 after every start
    int32_t waitCount = 0;     // frames IsFading still answers true once a mode-0 fade is done
};
extern tslScreenFade g_stageScreenFade;
// The stage's own screen transition, which a mode-0 fade makes the engine's current one.
extern QTransition g_stageTransition;
// The fade screen that mode-2 fades run: the running stage's, null while none.
extern tslCFadeScreen* g_stageFadeScreen;

// Starts a fade of the screen to black, or back from black, in the requested mode.
void tslStage_StartFadeOut();
void tslStage_StartFadeIn();
// Whether a started fade still runs (the sequence waits for it). Mode 0 counts the transition's
// frames down, then the wait count; any other mode answers false at once.
bool tslStage_IsFading();
// Shows the scene again after a mode-0 fade.
void tslStage_EndFade();
// The fade mode in force (0 the screen transition).
int32_t tslStage_CurrentFadeMode();
// Drops the screen transition.
void tslStage_ClearTransition();
// Resets the screen-fade values (requested and current mode 0, fade length 20, no wait) and the
// draw-mode level: at the stage's start and at every map change.
void tslStage_ResetScreenFade();

// One light of the shot-light trail, in world coordinates.
struct tslShotLight {
    int32_t framesLeft = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// The draw modes' moving state.
struct tslDrawModeState {
    QTweenF level{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0}; // mode 3's mix of the two scenes, 0..1
    float maskPhase = 0.0f;                          // the light masks' turn, +0.01 per effect step
    std::vector<tslShotLight> trail;                 // lights left behind by the player's shots
    bool trailOn = false;                            // shot lights follow the trail, not the shots
    QVec2 mode3Light;                                // the mode-3 light centre (screen pixels)
};
extern tslDrawModeState g_drawMode;

// Frames a trail light lives.
inline constexpr int32_t kShotLightFrames = 120;

// One frame of the draw modes' effects: the mask phase turns, the level tween steps, every player
// shot leaves a trail light, and trail lights age (removed the step after they reach 0).
void tslStage_StepDrawEffects();
// Releases the draw modes' copy of the screen, made again when next needed.
void tslStage_ReleaseScreenCopy();
