#include "game/stage/camera.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/app/random.h"
#include "engine/coll/vectormap.h"
#include "game/core/chara.h"
#include "game/core/params.h"
#include "game/player/player.h"
#include "game/stage/stage_map.h"

tslCameraHolder* g_cameraHolder = nullptr;

namespace {

constexpr int32_t kStateFollow = 0;
constexpr int32_t kStateReturn = 1;
constexpr int32_t kStateSettle = 9;
constexpr int32_t kStateHold = 10;
constexpr int32_t kStateMove = 11;

QVec2 position_of(const tslCCamera* a_camera)
{
    return a_camera ? a_camera->position : QVec2{};
}

// The 640 x 480 view centred on a_centre, its left and top edges truncated to integers.
QRect view_around(QVec2 a_centre)
{
    const int32_t left = tslTrunc(a_centre.x - 320.0f);
    const int32_t top = tslTrunc(a_centre.y - 240.0f);
    return {left, top, left + 640, top + 480};
}

QVec2 player_position()
{
    return g_player->m_pos;
}

// The collision world's bounds, each edge floored to an integer.
QRect map_limits()
{
    const QRectF& b = tslStageMap_World()->bounds();
    return {static_cast<int32_t>(std::floor(b.left)), static_cast<int32_t>(std::floor(b.top)),
            static_cast<int32_t>(std::floor(b.right)), static_cast<int32_t>(std::floor(b.bottom))};
}

// The player stands still: no direction held on its pad, and in its neutral stance.
bool player_idle()
{
    const QKeyState pad = g_player->GetPad();
    return pad.x == 0 && pad.y == 0 && tslTrunc(g_player->GetParam(15)) != 0;
}

// The dead zone's horizontal range around the base: as "free_area" gives it for a map facing
// left, mirrored for a map facing right.
void free_range_x(float* a_left, float* a_right)
{
    const QRect& area = tslParams_Camera.free_area;
    if (tslStageMap_Muki() < 0) {
        *a_left = static_cast<float>(area.left);
        *a_right = static_cast<float>(area.right);
    } else {
        *a_left = static_cast<float>(-area.right);
        *a_right = static_cast<float>(-area.left);
    }
}

void follow_dead_zone(tslCCamera& a_camera)
{
    const QVec2 p = player_position();
    float left = 0.0f;
    float right = 0.0f;
    free_range_x(&left, &right);
    const float top = static_cast<float>(tslParams_Camera.free_area.top);
    const float bottom = static_cast<float>(tslParams_Camera.free_area.bottom);
    QVec2& base = a_camera.base;
    if (p.x < base.x + left)
        base.x = p.x - left;
    if (base.x + right < p.x)
        base.x = p.x - right;
    if (p.y < base.y + top)
        base.y = p.y - top;
    if (base.y + bottom < p.y)
        base.y = p.y - bottom;
}

// Whether the player lies strictly beyond a side of the dead zone around the base, counting only
// the sides where the camera is not already held at its scroll limit.
bool player_outside_free_area(const tslCCamera& a_camera)
{
    const QVec2 p = player_position();
    const QVec2 base = a_camera.base;
    const QRect& lim = a_camera.limits;
    const bool at_left = base.x <= static_cast<float>(lim.left) + 320.0f;
    const bool at_top = base.y <= static_cast<float>(lim.top) + 240.0f;
    const bool at_right = base.x >= static_cast<float>(lim.right) - 320.0f;
    const bool at_bottom = base.y >= static_cast<float>(lim.bottom) - 240.0f;
    float left = 0.0f;
    float right = 0.0f;
    free_range_x(&left, &right);
    const QRect& area = tslParams_Camera.free_area;
    return (!at_left && p.x < base.x + left) || (!at_top && p.y < base.y + static_cast<float>(area.top))
           || (!at_right && p.x > base.x + right) || (!at_bottom && p.y > base.y + static_cast<float>(area.bottom));
}

// Starts moving the base's offset from the player to (x, y), over a_frames frames or at once.
void start_offset_motion(tslCCamera& a_camera, float a_x, float a_y, int32_t a_frames)
{
    const QVec2 p = player_position();
    a_camera.offsetX.m_current = a_camera.base.x - p.x;
    a_camera.offsetY.m_current = a_camera.base.y - p.y;
    a_camera.offsetX.start(a_x, a_frames);
    a_camera.offsetY.start(a_y, a_frames);
    a_camera.motionFrames = a_frames;
}

// Puts the base at the player plus the offset; true while the motion goes on.
bool step_offset_motion(tslCCamera& a_camera)
{
    const QVec2 p = player_position();
    a_camera.base = {p.x + a_camera.offsetX.m_current, p.y + a_camera.offsetY.m_current};
    if (a_camera.motionFrames <= 0)
        return false;
    a_camera.offsetX.step();
    a_camera.offsetY.step();
    --a_camera.motionFrames;
    return true;
}

// Eases the base back over "motion_time" frames to straight above or below the player at the
// neutral height.
void start_return_motion(tslCCamera& a_camera)
{
    start_offset_motion(a_camera, 0.0f, static_cast<float>(tslParams_Camera.neutral_pos.y),
                        tslParams_Camera.motion_time);
    a_camera.state = kStateReturn;
}

// One frame of a move; true while it goes on. The base stays on whole units until the last frame.
bool step_move(tslCCamera& a_camera)
{
    if (a_camera.motionFrames <= 0) {
        a_camera.base = {a_camera.moveX.m_current, a_camera.moveY.m_current};
        return false;
    }
    a_camera.base = {std::floor(a_camera.moveX.m_current), std::floor(a_camera.moveY.m_current)};
    a_camera.moveX.step();
    a_camera.moveY.step();
    --a_camera.motionFrames;
    return true;
}

// A narrower scroll area closes in only as far as the view has moved away from it, so it never
// pushes the view.
void follow_scroll_area(tslCCamera& a_camera)
{
    const int32_t view_left = tslTrunc(a_camera.position.x - 320.0f);
    const int32_t view_right = view_left + 640;
    QRect& lim = a_camera.limits;
    const QRect& target = a_camera.targetLimits;
    if (lim.left < target.left && lim.left < view_left)
        lim.left = std::min(view_left, target.left);
    if (target.right < lim.right && view_right < lim.right)
        lim.right = std::max(view_right, target.right);
}

// Keeps the view inside the scroll area; where the area is narrower than the view, its right and
// bottom edges win.
void clamp_to_limits(tslCCamera& a_camera)
{
    const QRect& lim = a_camera.limits;
    QVec2& base = a_camera.base;
    base.x = std::min(std::max(base.x, static_cast<float>(lim.left) + 320.0f), static_cast<float>(lim.right) - 320.0f);
    base.y = std::min(std::max(base.y, static_cast<float>(lim.top) + 240.0f), static_cast<float>(lim.bottom) - 240.0f);
}

// This frame's shake (whole units within half of each amplitude, from the engine's generator)
// and the view centre. The centre is the base alone: the shake only moves the drawing.
void shake_and_place(tslCCamera& a_camera)
{
    if (a_camera.shakeFrames > 0) {
        const int32_t w = a_camera.shakeWidth / 2;
        const int32_t h = a_camera.shakeHeight / 2;
        const int32_t rx = qrand_int(&g_qrand, 2 * w + 1);
        const int32_t ry = qrand_int(&g_qrand, 2 * h + 1);
        a_camera.shakeOffset = {static_cast<float>(rx - w), static_cast<float>(ry - h)};
        --a_camera.shakeFrames;
    } else {
        a_camera.shakeOffset = {0.0f, 0.0f};
    }
    a_camera.position = a_camera.base;
}

} // namespace

void tslCPlayerCamera::Update()
{
    if (frozen)
        return;
    switch (state) {
    case kStateFollow: follow_dead_zone(*this); break;
    case kStateReturn:
        if (!player_outside_free_area(*this) || !step_offset_motion(*this))
            state = kStateFollow;
        break;
    case kStateSettle:
        if (!player_idle())
            start_return_motion(*this);
        else if (!step_offset_motion(*this))
            state = kStateHold;
        break;
    case kStateHold:
        if (!player_idle())
            start_return_motion(*this);
        break;
    case kStateMove:
        if (!step_move(*this))
            start_return_motion(*this);
        break;
    default: break;
    }
    follow_scroll_area(*this);
    clamp_to_limits(*this);
    shake_and_place(*this);
}

void tslCStandardCamera::Update()
{
    if (frozen)
        return;
    if (state == kStateMove && !step_move(*this))
        state = kStateFollow;
    shake_and_place(*this);
}

tslCCamera* tslCamera_Current()
{
    return g_cameraHolder ? g_cameraHolder->current : nullptr;
}

void tslCamera_Create(tslCameraHolder* a_holder)
{
    tslCameraArea() = tslCameraAreaLimits{};
    tslParams_LoadCamera();
    a_holder->playerCamera = new tslCPlayerCamera;
    a_holder->standardCamera = new tslCStandardCamera;
    tslCamera_ResetToPlayer(a_holder->playerCamera);
    tslCamera_ResetToPlayer(a_holder->standardCamera);
    a_holder->current = a_holder->playerCamera;
    a_holder->currentId = 0;
    tslCamera_ClampToMap(a_holder->playerCamera, INT32_MIN, INT32_MAX);
    a_holder->pendingId = 0;
    a_holder->switchDelay = -1;
}

void tslCamera_Destroy(tslCameraHolder* a_holder)
{
    if (!a_holder)
        return;
    delete a_holder->playerCamera;
    delete a_holder->standardCamera;
    delete a_holder;
}

void tslCameraHolder_Step(tslCameraHolder* a_holder)
{
    if (a_holder->switchDelay > 0)
        --a_holder->switchDelay;
    if (a_holder->switchDelay != 0)
        return;
    if (a_holder->pendingId == 0 || a_holder->pendingId == 1) {
        a_holder->currentId = a_holder->pendingId;
        a_holder->current = a_holder->pendingId == 0 ? a_holder->playerCamera : a_holder->standardCamera;
    }
    a_holder->switchDelay = -1;
}

void tslCamera_ResetToPlayer(tslCCamera* a_camera)
{
    const QVec2 p = player_position();
    const tslParamPair neutral = tslParams_Camera.neutral_pos;
    a_camera->base = {p.x + static_cast<float>(g_player->m_facing * neutral.x), p.y + static_cast<float>(neutral.y)};
    a_camera->motionFrames = -1;
    a_camera->frozen = false;
    a_camera->state = kStateFollow;
    a_camera->shakeOffset = {0.0f, 0.0f};
    a_camera->shakeFrames = 0;
    a_camera->limits = map_limits();
    a_camera->targetLimits = a_camera->limits;
}

void tslCamera_FollowPlayer(tslCCamera* a_camera, int32_t a_frames)
{
    const QVec2 p = player_position();
    const tslParamPair neutral = tslParams_Camera.neutral_pos;
    const float x = static_cast<float>(g_player->m_facing * neutral.x);
    float y = static_cast<float>(neutral.y);
    // A player above the map's base height shifts the camera's height.
    const int32_t ground = tslStageMap_BaseHeight() - 16;
    if (p.y < static_cast<float>(ground))
        y = std::min(-p.y, static_cast<float>(tslParams_Camera.free_area.bottom + ground)) + y;
    start_offset_motion(*a_camera, x, y, a_frames);
    a_camera->state = a_frames <= 0 ? kStateHold : kStateSettle;
}

void tslCamera_MoveTo(tslCCamera* a_camera, int32_t a_frames, float a_x, float a_y)
{
    if (!a_camera)
        return;
    if (a_frames < 1) {
        a_camera->base = {a_x, a_y};
        return;
    }
    a_camera->moveX.m_current = a_camera->base.x;
    a_camera->moveY.m_current = a_camera->base.y;
    a_camera->moveX.start(a_x, a_frames);
    a_camera->moveY.start(a_y, a_frames);
    a_camera->motionFrames = a_frames;
    a_camera->state = kStateMove;
}

int32_t tslCamera_MoveFramesLeft(const tslCCamera* a_camera)
{
    return a_camera ? std::max(a_camera->motionFrames, 0) : 0;
}

void tslCamera_ClampToMap(tslCCamera* a_camera, int32_t a_left, int32_t a_right)
{
    const QRect map = map_limits();
    a_camera->targetLimits = {std::max(a_left, map.left), map.top, std::min(a_right, map.right), map.bottom};
    a_camera->limits = map;
}

void tslCamera_Shake(tslCCamera* a_camera, int32_t a_frames, int32_t a_width, int32_t a_height)
{
    if (!a_camera)
        return;
    a_camera->shakeFrames = a_frames;
    a_camera->shakeTotal = a_frames;
    a_camera->shakeWidth = a_width;
    a_camera->shakeHeight = a_height;
}

QVec2 tslCamera_DrawnCentre(const tslCCamera* a_camera)
{
    if (!a_camera)
        return {};
    return {a_camera->position.x + a_camera->shakeOffset.x, a_camera->position.y + a_camera->shakeOffset.y};
}

QVec2 tslCamera_WorldToScreen(const tslCChara* a_chara, const tslCCamera* a_camera)
{
    if (a_chara->m_flags & TSL_CHARA_SCREEN_SPACE)
        return a_chara->m_pos;
    const QVec2 cam = tslCamera_DrawnCentre(a_camera);
    return {a_chara->m_pos.x + 320.0f - a_chara->m_scroll.x * cam.x,
            a_chara->m_pos.y + 240.0f - a_chara->m_scroll.y * cam.y};
}

QRect tslCamera_GetViewRectOf(const tslCCamera* a_camera)
{
    return view_around(position_of(a_camera));
}

QRect tslCamera_GetDrawnViewRect()
{
    return view_around(tslCamera_DrawnCentre(tslCamera_Current()));
}

QRect tslCamera_GetViewRect()
{
    return tslCamera_GetViewRectOf(tslCamera_Current());
}

bool tslCamera_IsOnScreen(const tslCCamera* a_camera, float a_x, float a_y, float a_margin_x, float a_margin_y)
{
    const QRect view = tslCamera_GetViewRectOf(a_camera);
    return static_cast<float>(view.left) - a_margin_x <= a_x && a_x <= static_cast<float>(view.right) + a_margin_x
           && static_cast<float>(view.top) - a_margin_y <= a_y && a_y <= static_cast<float>(view.bottom) + a_margin_y;
}

bool tslCamera_IsRectNearView(const tslCCamera* a_camera, const QRect& a_box, float a_x, float a_y)
{
    const QVec2 cam = position_of(a_camera);
    const float w = static_cast<float>(a_box.right - a_box.left);
    const float h = static_cast<float>(a_box.bottom - a_box.top);
    const float left = cam.x - (320.0f + w);
    const float right = cam.x + (320.0f + w);
    const float top = cam.y - (240.0f + h);
    const float bottom = cam.y + (240.0f + h);
    const float bl = static_cast<float>(a_box.left) + a_x;
    const float br = static_cast<float>(a_box.right) + a_x;
    const float bt = static_cast<float>(a_box.top) + a_y;
    const float bb = static_cast<float>(a_box.bottom) + a_y;
    return bl < right && left < br && bt < bottom && top < bb;
}

float tslCamera_ViewLeft()
{
    return static_cast<float>(tslTrunc(position_of(tslCamera_Current()).x - 320.0f));
}

float tslCamera_ViewRight()
{
    return static_cast<float>(tslTrunc(position_of(tslCamera_Current()).x + 320.0f));
}

tslCameraAreaLimits& tslCameraArea()
{
    static tslCameraAreaLimits limits;
    return limits;
}
