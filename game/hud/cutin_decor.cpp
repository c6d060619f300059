/*
 * Helpers that give cut-in decorations the same starting fields, draw colour and picture lookup.
 */
#include "game/hud/cutin_decor.h"

#include "engine/anim/edge.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "game/core/chara.h"
#include "game/core/edge_res.h"

void tslCutin_InitChara(tslCChara* a_chara)
{
    a_chara->m_type = 36;
    a_chara->m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_SCREEN_SPACE;
    a_chara->m_collGroup = 0;
    a_chara->m_updateGroup = 0;
    a_chara->m_drawLayer = 0;
    a_chara->m_pos = QVec2{0.0f, 0.0f};
}

void tslCutin_SetColour(int32_t a_alpha)
{
    // Only the low byte of the alpha survives, so values outside 0..255 wrap: 256 becomes 0 and -1
    // becomes 255.
    g_color = (static_cast<uint32_t>(a_alpha) & 0xFF) << 24 | 0x00FFFFFF;
    g_specular = 0;
}

QImg* tslCutin_SharedImage(int32_t a_id, int32_t a_page)
{
    QEdge* edge = tslEdgeRes_Get(a_id);
    return edge ? edge->first_image(a_page) : nullptr;
}
