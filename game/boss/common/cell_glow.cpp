// The renderer's glow sprites and the three-sprite glow of a cell ring.
#include <cmath>

#include "engine/anim/edge.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/boss/common/cell.h"
#include "game/core/edge_res.h"
#include "platform/gpu/device.h"

namespace {

// The shared glow animations of sprites 0 and 1.
constexpr int32_t kGlowEdge[2] = {81, 82};

// Sets magnification and minification together on sampler 0, and leaves quietly when there is no
// device.
void set_filter(uint32_t a_filter)
{
    if (!g_qvideo || !g_qvideo->m_device)
        return;
    g_qvideo->m_device->set_sampler_state(0, plat::samp::mag_filter, a_filter);
    g_qvideo->m_device->set_sampler_state(0, plat::samp::min_filter, a_filter);
}

// The first layer image of the first page of a shared animation, when it is a texture.
QImg* edge_glow_image(int32_t a_id)
{
    // Each link is tested before it is followed, so an animation that is missing or has no pages
    // or layers gives null, and the caller then draws nothing.
    QEdge* edge = tslEdgeRes_Get(a_id);
    if (!edge || edge->m_pages.empty() || !edge->m_pages[0] || edge->m_pages[0]->m_layers.empty())
        return nullptr;
    const QEdgeLayer* layer = edge->m_pages[0]->m_layers[0];
    if (!layer || !layer->m_img || !(layer->m_img->m_kind & QIMG_KIND_TEXTURE_BIT))
        return nullptr;
    return layer->m_img;
}

float wave(int32_t a_degrees, float a_lo, float a_hi)
{
    // The angle is in degrees and is turned into radians here; 30 gives a sine of 0.5. The sine's
    // full span of -1 to 1 is what gets mapped onto a_lo and a_hi.
    const float s = std::sin(static_cast<float>(a_degrees) * 3.14159f / 180.0f);
    return qmath_map_range_f(s, -1.0f, 1.0f, a_lo, a_hi);
}

// The push and pop confine the offset to one sprite, so the ring's three offsets do not add up.
void draw_ring_sprite(int32_t a_index, float a_offset, float a_scaleX, float a_scaleY)
{
    g_world_stack->push();
    qvideo_translate(a_offset, 0.0f, 0.0f);
    tslCell_DrawGlowSprite(a_index, a_scaleX, a_scaleY);
    qvideo_pop_world();
}

} // namespace

void tslCell_DrawGlowSprite(int32_t a_index, float a_scaleX, float a_scaleY)
{
    // A bad index leaves before the push, which keeps the world stack balanced.
    if (a_index >= 4 || a_index < 0 || !g_qvideo)
        return;
    g_world_stack->push();
    qvideo_scale(a_scaleX, a_scaleY, 1.0f);
    g_color = 0xFFFFFFFFu;
    g_specular = 0;
    g_qvideo->setblend(2);
    set_filter(plat::tex_filter::linear);
    QImg* image = nullptr;
    // Sprites 0 and 1 come from the shared animations and get a further stretch on top of the
    // caller's scale: an a_scaleX of 40 becomes 400. Sprites 2 and 3 are read straight from the
    // shared glow images at the caller's scale.
    if (a_index < 2) {
        g_qvideo->setblend(3);
        qvideo_scale(10.0f, 0.5f, 1.0f);
        image = edge_glow_image(kGlowEdge[a_index]);
    } else {
        image = g_cellShared.m_glow[a_index];
    }
    if (image)
        image->draw(0, 0);
    // Runs even when no image was found, so the filter and the stack are put back either way. The
    // filter goes to point, not to whatever was set before; the blend mode stays as this call left
    // it.
    set_filter(plat::tex_filter::point);
    qvideo_pop_world();
}

void tslCell_InitRingDefaults(tslCellGlow* a_glow)
{
    a_glow->m_angle = 0;
    a_glow->m_scaleX.m_current = 1.0f;
    // The tween leaves from m_current, hence the assignment before start: the width grows from 1
    // to 40 over 20 frames.
    a_glow->m_scaleX.start(40.0f, 20);
    a_glow->m_factor.m_current = 1.0f;
    a_glow->m_factor.start(1.0f, 3);
    a_glow->m_thirdOffset = 0.0f;
    a_glow->m_firstOffset = 0.0f;
    a_glow->m_mode = 1;
}

void tslCell_FadeRingGlow(tslCellGlow* a_glow, int32_t a_frames)
{
    a_glow->m_mode = 2;
    a_glow->m_factor.start_decel(0.0f, a_frames);
}

void tslCell_DrawRingGlow(const tslCellGlow& a_glow)
{
    // The factor multiplies the heights alone, so a fading glow flattens at full width and colour
    // until it reaches zero and is skipped.
    const float g = a_glow.m_factor.m_current;
    if (g <= 0.0f)
        return;
    const float sx = a_glow.m_scaleX.m_current;
    // Sprite 1 is drawn twice in the same place, 60 degrees apart in phase, and sprite 0 runs 120
    // degrees ahead. At angle 30 the phases are 30, 90 and 150.
    draw_ring_sprite(1, a_glow.m_firstOffset, sx, wave(a_glow.m_angle, 0.4f, 0.8f) * g);
    draw_ring_sprite(1, a_glow.m_firstOffset, sx, wave(a_glow.m_angle + 60, 0.4f, 0.8f) * g);
    draw_ring_sprite(0, a_glow.m_thirdOffset, sx, wave(a_glow.m_angle + 120, 0.6f, 1.0f) * g);
}
