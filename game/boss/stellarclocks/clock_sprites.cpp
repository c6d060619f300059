// Drawing of single layer images of the clocks' animations.
#include "game/boss/stellarclocks/clock_sprites.h"

#include "engine/anim/edge.h"
#include "engine/gfx/img.h"
#include "game/core/edge_res.h"

void tslClockSprite_DrawEdge(QEdge* a_edge, int32_t a_page, int32_t a_layer)
{
    // The wrappers below pass their indexes on unchecked, so a negative or too large page or layer
    // draws nothing here instead of reading past the vectors.
    if (!a_edge || a_page < 0 || a_layer < 0 || static_cast<size_t>(a_page) >= a_edge->m_pages.size())
        return;
    const QEdgePage* page = a_edge->m_pages[static_cast<size_t>(a_page)];
    if (!page || static_cast<size_t>(a_layer) >= page->m_layers.size())
        return;
    const QEdgeLayer* layer = page->m_layers[static_cast<size_t>(a_layer)];
    // A layer with no image, or with one whose kind lacks the texture bit, is skipped silently.
    if (!layer || !layer->m_img || !(layer->m_img->m_kind & QIMG_KIND_TEXTURE_BIT))
        return;
    layer->m_img->draw(0, 0);
}

void tslClockSprite_DrawShared(int32_t a_anim, int32_t a_page, int32_t a_layer)
{
    // The looked-up edge needs no null test here, as the called function makes it.
    tslClockSprite_DrawEdge(tslEdgeRes_Get(a_anim), a_page, a_layer);
}

void tslClockSprite_Draw(int32_t a_page, int32_t a_layer)
{
    tslClockSprite_DrawShared(tslClockSprite_Anim, a_page, a_layer);
}
