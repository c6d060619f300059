#include "game/stage/camera.h"

#include "game/core/chara.h"

tslCameraHolder* g_cameraHolder = nullptr;

namespace {

QVec2 position_of(const tslCCamera* a_camera)
{
    return a_camera ? a_camera->position : QVec2{};
}

} // namespace

tslCCamera* tslCamera_Current()
{
    return g_cameraHolder ? g_cameraHolder->current : nullptr;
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
    a_camera->state = 11;
}

int32_t tslCamera_MoveFramesLeft(const tslCCamera* a_camera)
{
    return (a_camera && a_camera->state == 11 && a_camera->moveX.m_frames_left > 0) ? a_camera->moveX.m_frames_left : 0;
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

QVec2 tslCamera_WorldToScreen(const tslCChara* a_chara, const tslCCamera* a_camera)
{
    if (a_chara->m_flags & TSL_CHARA_SCREEN_SPACE)
        return a_chara->m_pos;
    const QVec2 cam = position_of(a_camera);
    return {a_chara->m_pos.x + 320.0f - a_chara->m_scroll.x * cam.x,
            a_chara->m_pos.y + 240.0f - a_chara->m_scroll.y * cam.y};
}

QRect tslCamera_GetViewRectOf(const tslCCamera* a_camera)
{
    const QVec2 cam = position_of(a_camera);
    const int32_t left = tslTrunc(cam.x - 320.0f);
    const int32_t top = tslTrunc(cam.y - 240.0f);
    return {left, top, left + 640, top + 480};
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
