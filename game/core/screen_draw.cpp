/*
 * Sets up 2D drawing in screen pixels; the transform ends by setting the projection, so one call
 * does both.
 */
#include "game/core/screen_draw.h"

#include <cfloat>

#include "engine/gfx/render_state.h"

void tslDraw_SetScreenProjection()
{
    qvideo_set_ortho(640.0f, 480.0f, FLT_MIN, FLT_MAX);
    // Overwrites the top entry instead of pushing, so callers have nothing to pop.
    if (!g_viewport_stack.empty())
        g_viewport_stack.back() = plat::Viewport{0, 0, 640, 480, 0.0f, 1.0f};
    qvideo_apply_viewport();
}

void tslDraw_SetScreenTransform()
{
    if (g_world_stack) {
        g_world_stack->load_identity();
        qvideo_set_world();
    }
    qvideo_scale(1.0f, -1.0f, 1.0f);
    qvideo_translate(-320.0f, -240.0f, 0.0f);
    qvideo_translate(-0.5f, -0.5f, 0.0f);
    tslDraw_SetScreenProjection();
}
