/*
 * Sets the blend colours for a fading item and draws its sprite with them; only the world matrix
 * is put back afterwards.
 */
#include "game/hud/items/item_draw.h"

#include <algorithm>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/hud/effects_support.h"

void tslItem_SetWashedColors(int32_t a_alpha)
{
    const auto a = static_cast<uint32_t>(std::clamp(a_alpha, 0, 255));
    // Reaches full white at half fade: alpha 200 gives 110, alpha 127 gives 256, held to 255.
    const auto w = static_cast<uint32_t>(std::clamp((255 - a_alpha) * 2, 0, 255));
    g_qvideo->setblend(1);
    g_color = 0x00FFFFFFu | (a << 24);
    g_specular = 0xFF000000u | (w << 16) | (w << 8) | w;
}

void tslItem_DrawWashedSprite(QEdgePlayer* a_anim, int32_t a_alpha)
{
    tslItem_SetWashedColors(a_alpha);
    tslEffect_PushWorld();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    a_anim->draw(0, 0, 0);
    tslEffect_PopWorld();
}
