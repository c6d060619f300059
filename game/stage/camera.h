// The stage's cameras as the rest of the game sees them: the holder of the current camera and
// the view queries. The view of a camera is the 640 x 480 rectangle centred on its position, its
// left and top edges truncated to integers. Until a stage creates its cameras there is no holder;
// the queries then treat the missing camera as one standing at the origin.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/app/app.h"
#include "engine/app/mathutil.h"

class tslCChara;

class tslCCamera {
public:
    virtual ~tslCCamera() = default;
    virtual void Update() = 0;

    int32_t shakeFrames = 0;
    int32_t shakeTotal = 0;
    int32_t shakeWidth = 0;
    int32_t shakeHeight = 0;
    QVec2 base;
    QVec2 shakeOffset;
    QVec2 position; // the view centre
    bool frozen = false;
    int32_t state = 0;
    int32_t motionFrames = -1;
    QTweenF offsetX;
    QTweenF offsetY;
    QTweenF moveX;
    QTweenF moveY;
    QRect targetLimits;
    QRect limits;
};

struct tslCameraHolder {
    tslCCamera* current = nullptr;
    tslCCamera* playerCamera = nullptr;
    tslCCamera* standardCamera = nullptr;
    int32_t currentId = 0; // 0 the player camera, 1 the standard camera
    int32_t pendingId = 0;
    int32_t switchDelay = -1;
};

// Made by the stage's start and deleted by its end; null while no stage runs.
extern tslCameraHolder* g_cameraHolder;

// The current camera, or null without a holder.
tslCCamera* tslCamera_Current();

// Moves the camera's base point to (x, y): linearly over a_frames frames (state 11), or at once
// when a_frames is below 1 (the state kept). Nothing without a camera.
void tslCamera_MoveTo(tslCCamera* a_camera, int32_t a_frames, float a_x, float a_y);
// Frames left of the camera's move (0 when it does not move).
int32_t tslCamera_MoveFramesLeft(const tslCCamera* a_camera);

// Shakes the camera for a_frames frames with full amplitudes a_width and a_height (each update
// offsets the view by a random whole number within half the amplitude); nothing without a camera.
void tslCamera_Shake(tslCCamera* a_camera, int32_t a_frames, int32_t a_width, int32_t a_height);

// The character's screen position: position + (320, 240) - scroll factors x camera position, or
// the position itself for a screen-space character.
QVec2 tslCamera_WorldToScreen(const tslCChara* a_chara, const tslCCamera* a_camera);
// Whether (x, y) lies in the camera's view widened by the margins, bounds included.
bool tslCamera_IsOnScreen(const tslCCamera* a_camera, float a_x, float a_y, float a_margin_x, float a_margin_y);
// Whether the box moved by (x, y) overlaps, strictly, the view widened on each side by the box's
// own width and height (the camera position not truncated).
bool tslCamera_IsRectNearView(const tslCCamera* a_camera, const QRect& a_box, float a_x, float a_y);
QRect tslCamera_GetViewRectOf(const tslCCamera* a_camera);
QRect tslCamera_GetViewRect();
// The current camera's x - 320 and x + 320, each truncated to an integer.
float tslCamera_ViewLeft();
float tslCamera_ViewRight();
