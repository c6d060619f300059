// The stage's cameras: the player camera, which follows the player with a dead zone, eases back
// to a neutral offset, keeps within the map's scroll area and can be moved by scripts; the
// standard camera, which stays where it is put; the holder of both and of the current one; and
// the view queries. The view of a camera is the 640 x 480 rectangle centred on its position, its
// left and top edges truncated to integers. The shake is a look: it moves what is drawn, never the
// view that play asks about, since it comes from the engine's generator, which a replay does not
// repeat. Until a stage creates its cameras there is no holder; the queries then treat the missing
// camera as one standing at the origin.
#pragma once

#include <climits>
#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/app/app.h"
#include "engine/app/mathutil.h"

class tslCChara;

class tslCCamera {
public:
    virtual ~tslCCamera() = default;
    // One frame of the camera; nothing while frozen.
    virtual void Update() = 0;

    int32_t shakeFrames = 0; // frames of shaking left
    int32_t shakeTotal = 0;  // the shake's length as it was started
    int32_t shakeWidth = 0;  // full amplitudes
    int32_t shakeHeight = 0;
    QVec2 base; // the point the camera aims at
    QVec2 shakeOffset; // this frame's shake, added only where the stage is drawn
    QVec2 position;    // the view centre: base as the last update placed it, without the shake
    bool frozen = false;
    // The player camera's mode: 0 follow, 1 return, 9 settle, 10 hold, 11 move. The standard
    // camera uses 0 and 11.
    int32_t state = 0;
    int32_t motionFrames = -1; // frames left of the offset motion or the move
    QTweenF offsetX;           // base - player during an offset motion
    QTweenF offsetY;
    QTweenF moveX; // base during a move
    QTweenF moveY;
    QRect targetLimits; // the scroll area asked for
    QRect limits;       // the scroll area in force
};

// Follows the player: the dead zone in state 0, the offset motions of states 1 and 9, the hold
// of state 10 and the move of state 11; then the scroll area, the clamp and the shake.
class tslCPlayerCamera : public tslCCamera {
public:
    void Update() override;
};

// Stays where it is put; moves only when told, without limits.
class tslCStandardCamera : public tslCCamera {
public:
    void Update() override;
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

// Reads "camera.lua" and fills the holder with a player camera and a standard camera, both reset
// to the player; the player camera is current, its scroll area the whole map, and no switch is
// pending. Needs the player and the map.
void tslCamera_Create(tslCameraHolder* a_holder);
// Deletes both cameras and the holder itself.
void tslCamera_Destroy(tslCameraHolder* a_holder);
// The holder's delayed switch, run once a frame before the cameras update: the delay counts down
// while above 0, and at 0 the pending camera (0 player, 1 standard) becomes current.
void tslCameraHolder_Step(tslCameraHolder* a_holder);

// Aims the camera at the player's neutral offset and clears its mode, motion, freeze and shake;
// its scroll area becomes the map's bounds.
void tslCamera_ResetToPlayer(tslCCamera* a_camera);
// Eases the camera's offset from the player to the neutral offset over a_frames frames (state
// 9), or puts it there at once (state 10) when a_frames is 0 or less.
void tslCamera_FollowPlayer(tslCCamera* a_camera, int32_t a_frames);
// Moves the camera's base point to (x, y): linearly over a_frames frames (state 11), or at once
// when a_frames is below 1 (the state kept). Nothing without a camera.
void tslCamera_MoveTo(tslCCamera* a_camera, int32_t a_frames, float a_x, float a_y);
// Frames left of the camera's move or offset motion (0 when it does not move).
int32_t tslCamera_MoveFramesLeft(const tslCCamera* a_camera);
// Asks for the scroll area [a_left, a_right] within the map's bounds. The area in force becomes
// the whole map at once and closes in on the asked one only as the view moves away from it.
void tslCamera_ClampToMap(tslCCamera* a_camera, int32_t a_left, int32_t a_right);

// Shakes the camera for a_frames frames with full amplitudes a_width and a_height (each update
// offsets the view by a random whole number within half the amplitude); nothing without a camera.
void tslCamera_Shake(tslCCamera* a_camera, int32_t a_frames, int32_t a_width, int32_t a_height);

// The centre the stage is drawn around: the view centre moved by this frame's shake (the origin
// without a camera).
QVec2 tslCamera_DrawnCentre(const tslCCamera* a_camera);
// The character's screen position: position + (320, 240) - scroll factors x drawn centre, or
// the position itself for a screen-space character.
QVec2 tslCamera_WorldToScreen(const tslCChara* a_chara, const tslCCamera* a_camera);
// Whether (x, y) lies in the camera's view widened by the margins, bounds included.
bool tslCamera_IsOnScreen(const tslCCamera* a_camera, float a_x, float a_y, float a_margin_x, float a_margin_y);
// Whether the box moved by (x, y) overlaps, strictly, the view widened on each side by the box's
// own width and height (the camera position not truncated).
bool tslCamera_IsRectNearView(const tslCCamera* a_camera, const QRect& a_box, float a_x, float a_y);
QRect tslCamera_GetViewRectOf(const tslCCamera* a_camera);
QRect tslCamera_GetViewRect();
// The current camera's view as it is drawn, moved by its shake: for drawing only, never for play.
QRect tslCamera_GetDrawnViewRect();
// The current camera's x - 320 and x + 320, each truncated to an integer.
float tslCamera_ViewLeft();
float tslCamera_ViewRight();

// The horizontal limits of the fight area the stage script last asked for ("l_area"):
// INT32_MIN and INT32_MAX while it asked for none. The cameras' creation clears them.
struct tslCameraAreaLimits {
    int32_t left = INT32_MIN;
    int32_t right = INT32_MAX;
};
tslCameraAreaLimits& tslCameraArea();
