/*
 * Looks up the shared sprite anew on each call, and draws whole numbers from a range that includes
 * both ends.
 */
#include "game/hud/items/mana_sprite.h"

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "game/core/edge_res.h"

namespace {
constexpr int32_t kManaAnimation = 75;
}

QImg* tslManaSprite_Get()
{
    QEdge* edge = tslEdgeRes_Get(kManaAnimation);
    if (!edge || edge->m_pages.empty() || !edge->m_pages[0] || edge->m_pages[0]->m_layers.empty())
        return nullptr;
    const QEdgeLayer* layer = edge->m_pages[0]->m_layers[0];
    if (!layer || !layer->m_img || !(layer->m_img->m_kind & QIMG_KIND_TEXTURE_BIT))
        return nullptr;
    return layer->m_img;
}

int32_t tslManaRand_Int(int32_t a_a, int32_t a_b)
{
    // The 64-bit span cannot overflow, even for the widest limits. For 3 to 7 it is 5, and the
    // draw adds 0 to 4 to 3.
    const int64_t span = static_cast<int64_t>(a_b) - a_a + 1;
    if (span < 1)
        return a_a;
    const int32_t n = span > INT32_MAX ? INT32_MAX : static_cast<int32_t>(span);
    return static_cast<int32_t>(a_a + static_cast<int64_t>(qrand_int(&g_qrand, n)));
}
