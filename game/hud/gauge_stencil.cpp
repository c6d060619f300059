/*
 * Clips a HUD image to a sector through the device's stencil buffer. DrawSector builds a fresh
 * mask and draws one image through it, relying on Begin having enabled the stencil test; End
 * disables it again.
 */
#include "game/hud/gauge_stencil.h"

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/hud/gauge_layout.h"
#include "platform/gpu/device.h"

namespace {

// Null while there is no video object, which turns the three functions below into no-ops.
plat::Device* device()
{
    return g_qvideo ? g_qvideo->m_device : nullptr;
}

} // namespace

void tslGaugeStencil_Begin()
{
    if (plat::Device* dev = device())
        dev->set_render_state(plat::rs::stencil_enable, 1);
}

void tslGaugeStencil_DrawSector(int32_t a_cx, int32_t a_cy, float a_start, float a_end, QImg* a_image, int32_t a_x,
                                int32_t a_y)
{
    plat::Device* dev = device();
    if (!dev)
        return;
    dev->set_render_state(plat::rs::color_write_enable, 0);
    // Resets the stencil to 0 so that marks from an earlier sector don't let this image through.
    dev->clear(0, nullptr, plat::clear_flag::stencil, 0, 1.0f, 0);
    dev->set_render_state(plat::rs::stencil_func, plat::cmp::always);
    dev->set_render_state(plat::rs::stencil_ref, 1);
    dev->set_render_state(plat::rs::stencil_pass, plat::stencil_op::decr);
    dev->set_render_state(plat::rs::stencil_fail, plat::stencil_op::keep);
    dev->set_render_state(plat::rs::stencil_z_fail, plat::stencil_op::keep);
    // The translation is popped before the image is drawn, so it moves only the arc.
    g_world_stack->push();
    qvideo_translate(static_cast<float>(a_cx), static_cast<float>(a_cy), 0.0f);
    qvideo_fill_arc(60.0f, a_start, a_end, 3.14159f / 4.0f);
    qvideo_pop_world();
    // Reference 1 <= stencil: 0 decremented wraps to the largest value inside the sector.
    dev->set_render_state(plat::rs::stencil_func, plat::cmp::less_equal);
    // Outside the sector the stencil is still 0, and 1 <= 0 fails.
    dev->set_render_state(plat::rs::stencil_pass, plat::stencil_op::keep);
    dev->set_render_state(plat::rs::color_write_enable, plat::color_write::all);
    tslGauge_DrawImage(a_image, a_x, a_y);
}

void tslGaugeStencil_End()
{
    if (plat::Device* dev = device())
        dev->set_render_state(plat::rs::stencil_enable, 0);
}
