#include "game/front/menu/menu_cursor.h"

#include <cmath>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/params.h"
#include "game/hud/gauge_layout.h"

namespace {

constexpr int32_t kCursorEdgeId = 29; // "cursor.edg"
constexpr int32_t kBlendAlpha = 1;

int32_t g_users = 0;
int32_t g_blinkInterval = 0;

// The glow's alpha: the caller's alpha scaled by a sine pulse of one interval, starting at half.
// Without a positive interval there is no pulse to follow and the glow stays transparent.
uint32_t glow_alpha(uint32_t a_alpha, int32_t a_frame)
{
    if (g_blinkInterval <= 0)
        return 0;
    const float phase = static_cast<float>(a_frame) * 6.28318f / static_cast<float>(g_blinkInterval);
    const float factor = 0.5f + 0.5f * std::sin(phase);
    return static_cast<uint32_t>(static_cast<float>(a_alpha) * factor);
}

void draw_layer(int32_t a_layer)
{
    if (g_qvideo)
        g_qvideo->setblend(kBlendAlpha);
    if (QImg* image = tslEdgeRes_Image(kCursorEdgeId, 0, a_layer))
        qvideo_drawimage(image, 0, 0);
}

} // namespace

void tslMenuCursor_Acquire()
{
    if (g_users == 0)
        g_blinkInterval = tslSettings_GetInt("TitleMenuCursorBlinkInterval");
    ++g_users;
}

void tslMenuCursor_Release()
{
    --g_users;
}

void tslMenuCursor_Draw(int32_t a_x, int32_t a_y, int32_t a_frame)
{
    g_world_stack->push();
    qvideo_translate(static_cast<float>(a_x), static_cast<float>(a_y), 0.0f);
    draw_layer(0);
    g_color = glow_alpha(g_color >> 24, a_frame) << 24 | (g_color & 0x00FFFFFFu);
    draw_layer(1);
    qvideo_pop_world();
}
