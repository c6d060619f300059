/*
 * Loads layer images through the general image loader and holds the pass that visits each page's
 * layers to put texture copies in place of plain images.
 */
#include "engine/anim/edge.h"
#include "engine/anim/edge_internal.h"
#include "engine/gfx/img.h"
#include "engine/gfx/img1_io.h"

// PLACEHOLDER until the texture creators land: pictures stand in for textures.
QImg* qedge_load_layer_image(QStream* a_strm)
{
    return qimg_load(a_strm);
}

QImg* qedge_texture_copy(QImg* a_img, uint32_t a_fill)
{
    return nullptr;
}

bool QEdge::make_textures(uint32_t a_fill)
{
    bool ok = true;
    for (QEdgePage* page : m_pages)
        for (QEdgeLayer* layer : page->m_layers) {
            QImg* img = layer->m_img;
            // Already a texture, so a repeated pass leaves it alone.
            if (img && (img->m_kind & QIMG_KIND_TEXTURE_BIT))
                continue;
            QImg* tex = img ? qedge_texture_copy(img, a_fill) : nullptr;
            if (!tex) {
                // The layer keeps what it had and the pass goes on; false means at least one layer
                // has no texture.
                ok = false;
                continue;
            }
            img->release();
            layer->m_img = tex;
        }
    return ok;
}
