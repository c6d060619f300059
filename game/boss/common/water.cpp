/*
 * Animates and draws a ring that spreads over a fixed run of frames. tslWater_Start sets four
 * tweens and the frame count going together, and tslWater_Step moves them all on by one frame. The
 * two draw calls and tslWater_GetReach read the tweens' current values, and m_framesLeft at 0
 * makes the draw calls do nothing and the reach -1. tslWater_Init has to come first, since it
 * opens the animation that the wall takes its texture from, and tslWater_Release gives that up
 * again.
 */
#include "game/boss/common/water.h"

#include <cmath>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/data.h"
#include "game/hud/effects_support.h"
#include "platform/gpu/device.h"

namespace {

constexpr int32_t kSegments = 32;
constexpr float kStep = 0.03125f; // 1 / kSegments
constexpr float kTwoPi = 6.28318f;
// The ring is seen slightly from above.
constexpr float kTilt = 0.17453278f;

// kTwoPi is slightly under a full turn, so ring_angle(16) is 3.14159 and its sine lands just above
// 0. The split in tslWater_DrawsSegment rests on that sign.
float ring_angle(int32_t a_k)
{
    return static_cast<float>(a_k) * kStep * kTwoPi;
}

void set_addressing(uint32_t a_mode)
{
    plat::Device* dev = g_qvideo->m_device;
    dev->set_sampler_state(0, plat::samp::address_u, a_mode);
    dev->set_sampler_state(0, plat::samp::address_v, a_mode);
}

// One half of a picture (or all of it) stretched over the matching half of the square of
// half-size a_half around the origin.
void draw_disc(QImg* a_img, int32_t a_half, int32_t a_side)
{
    const int32_t w = a_img->getwidth();
    const int32_t h = a_img->getheight();
    // With an odd height the division rounds down and the lower half takes the extra row, so the
    // two halves still cover the picture without a gap or an overlap.
    const int32_t mid = h / 2;
    if (a_side > 0)
        a_img->drawrect(QRect{-a_half, -a_half, a_half, 0}, QRect{0, 0, w, mid});
    else if (a_side < 0)
        a_img->drawrect(QRect{-a_half, 0, a_half, a_half}, QRect{0, mid, w, h});
    else
        a_img->drawrect(QRect{-a_half, -a_half, a_half, a_half}, QRect{0, 0, w, h});
}

} // namespace

void tslWater_Init(tslWater* a_water)
{
    const QTweenF idle{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    a_water->m_inner = idle;
    a_water->m_outer = idle;
    a_water->m_height = idle;
    a_water->m_alpha = QTweenI{0, 0, 0, 0, -1, 0, 0};
    a_water->m_framesLeft = 0;
    a_water->m_offsetX = 0;
    a_water->m_offsetY = 0;
    QEdge* edge = tslData_OpenEdgex("folmyne_water.edg");
    if (edge)
        edge->make_textures(0);
    a_water->m_anim = new QEdgePlayer(edge, -1);
    // The player holds the only reference.
    qref_release(edge);
}

void tslWater_Release(tslWater* a_water)
{
    qref_release(a_water->m_anim);
}

void tslWater_Start(tslWater* a_water, int32_t a_frames)
{
    // Each m_current is set before its start call because the tween runs from there: over 80
    // frames the foot goes from 20 to 800 and stands at 410 after 40 steps. Foot and rim both end
    // at 800, so the band's slant narrows from 20 to nothing.
    a_water->m_inner.m_current = 20.0f;
    a_water->m_inner.start(800.0f, a_frames);
    a_water->m_outer.m_current = 40.0f;
    a_water->m_outer.start(800.0f, a_frames);
    a_water->m_height.m_current = 60.0f;
    a_water->m_height.start_accel(0.0f, a_frames);
    a_water->m_alpha.m_current = 255;
    a_water->m_alpha.start(0, a_frames);
    // A run of no frames is over at once (a negative count would never reach 0).
    a_water->m_framesLeft = a_frames < 1 ? 0 : a_frames;
}

void tslWater_Step(tslWater* a_water)
{
    if (a_water->m_anim)
        a_water->m_anim->step();
    a_water->m_inner.step();
    a_water->m_outer.step();
    a_water->m_height.step();
    a_water->m_alpha.step();
    if (a_water->m_framesLeft > 0)
        --a_water->m_framesLeft;
}

int32_t tslWater_GetReach(const tslWater* a_water)
{
    if (a_water->m_framesLeft <= 0)
        return -1;
    // The product is taken in double and then cut off. A radius of 410 gives 286.999995 and so
    // 286, where a float product would round up to 287 first.
    return static_cast<int32_t>(static_cast<double>(a_water->m_inner.m_current) * static_cast<double>(0.7f));
}

bool tslWater_DrawsSegment(int32_t a_side, int32_t a_index)
{
    if (a_side == 0)
        return true;
    // A segment goes by the sine at its starting edge. Segment 1 starts at sine 0 and belongs to
    // both halves; segment 17 starts just above 0 and belongs to side -1 alone. Side 1 therefore
    // draws 1 and 18 to 32, side -1 draws 1 to 17.
    const float s = std::sin(ring_angle(a_index - 1));
    return a_side > 0 ? s <= 0.0f : s >= 0.0f;
}

void tslWater_DrawWall(tslWater* a_water, int32_t a_side)
{
    if (a_water->m_framesLeft == 0 || !g_qvideo || !g_world_stack)
        return;
    g_qvideo->setblend(1);
    g_world_stack->push();
    qvideo_rotate_x(kTilt);
    QImg* texture = nullptr;
    if (a_water->m_anim && a_water->m_anim->get_current_textures(&texture) < 1)
        texture = nullptr;
    g_qvideo->settexture(texture);
    set_addressing(plat::tex_address::wrap);
    QVertex v[4];
    qvideo_init_vertices(v, 4, 0xFFFFFFFFu, 0);
    const float r = a_water->m_inner.m_current;
    const float big_r = a_water->m_outer.m_current;
    // Negative because y grows downwards, so the rim stands above the foot at y 0.
    const float top = -a_water->m_height.m_current;
    for (int32_t i = 1; i <= kSegments; ++i) {
        if (!tslWater_DrawsSegment(a_side, i))
            continue;
        const float a0 = ring_angle(i - 1);
        const float a1 = ring_angle(i);
        // Each segment covers 4/32 = 0.125 of the texture, so u runs from 0 to 4 around the ring
        // and the picture repeats four times. This is why the wall needs wrapped addressing.
        const float u0 = static_cast<float>(i - 1) * 4.0f * kStep;
        const float u1 = static_cast<float>(i) * 4.0f * kStep;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        v[0].x = big_r * c0, v[0].y = top, v[0].z = big_r * s0, v[0].u = u0, v[0].v = 0.0f;
        v[1].x = big_r * c1, v[1].y = top, v[1].z = big_r * s1, v[1].u = u1, v[1].v = 0.0f;
        v[2].x = r * c0, v[2].y = 0.0f, v[2].z = r * s0, v[2].u = u0, v[2].v = 1.0f;
        v[3].x = r * c1, v[3].y = 0.0f, v[3].z = r * s1, v[3].u = u1, v[3].v = 1.0f;
        qvideo_draw_up(plat::prim::triangle_strip, 2, v);
    }
    qvideo_pop_world();
    set_addressing(plat::tex_address::clamp);
}

void tslWater_DrawGlow(const tslWater* a_water, int32_t a_side)
{
    if (a_water->m_framesLeft == 0 || !g_qvideo || !g_world_stack)
        return;
    g_world_stack->push();
    qvideo_translate(0.0f, -80.0f, 0.0f);
    // Together 80 degrees towards the viewer: the discs lie flat on the ground.
    qvideo_rotate_x(-1.570795f);
    qvideo_rotate_x(kTilt);
    g_specular = 0;
    g_qvideo->setblend(3);
    // The glow's opacity goes into the top byte of g_color, above the red or white below it. The
    // wall uses opaque white vertices instead, so it does not fade along with the discs.
    const uint32_t alpha = static_cast<uint32_t>(a_water->m_alpha.m_current & 0xFF) << 24;
    if (QImg* inner = tslEffect_FirstImage(18, 0)) {
        const auto d = static_cast<int32_t>(a_water->m_inner.m_current);
        g_color = alpha | 0xFF0000u;
        draw_disc(inner, d, a_side);
        draw_disc(inner, d, a_side);
    }
    if (QImg* outer = tslEffect_FirstImage(5, 3)) {
        g_color = alpha | 0xFFFFFFu;
        draw_disc(outer, static_cast<int32_t>(a_water->m_outer.m_current), a_side);
    }
    qvideo_pop_world();
}
