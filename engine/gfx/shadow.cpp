/*
 * Draws a character's shadow from the settings of one current drawer, either as a single picture
 * around the world origin or as pieces laid on the ground. For the pieces, vertical probes at the
 * shadow's two edges look for ground; the edge with the nearer ground gets a piece and moves
 * inward past it, until both edges share a line or meet. A piece is a four-vertex strip whose two
 * ends fade separately. Blend mode and texture are set once before the pieces, so the segment code
 * relies on its caller for both.
 */
#include "engine/gfx/shadow.h"

#include "engine/coll/vectormap.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"

// Not owned: the drawer's destructor leaves this pointer as it is, so it must be reset before that
// drawer is destroyed. While it is null, draw_flat and draw_projected do nothing.
QShadowDrawer* g_shadow_drawer = nullptr;

namespace {

// A probe straight down from 4 pixels above the feet at one edge of the shadow.
struct Probe {
    bool hit = false;
    float y = 0.0f; // the hit's y, or 10000 below the feet without one
    QMapLine line;
};

Probe probe(QVectorMap* a_map, float a_edge, float a_feet_y)
{
    static const QArrow kDown{0, 0, 0, 1024};
    Probe p;
    QVec2 point;
    // Both coordinates are cut to whole pixels: an edge at 70.8 with the feet at 200.5 is probed
    // from (70, 196). Starting above the feet lets ground level with them still be hit.
    p.hit = a_map->hit_arrow(static_cast<float>(static_cast<int32_t>(a_edge)),
                             static_cast<float>(static_cast<int32_t>(a_feet_y) - 4), kDown, &point, &p.line);
    p.y = p.hit ? point.y : a_feet_y + 10000.0f;
    return p;
}

uint32_t end_colour(const QShadowDrawer* a_drawer, float a_end_y, float a_feet_y)
{
    // The distance is cut to whole pixels and clamped to the range. With alphas 200 and 0 and a
    // limit of 100, an end 25 pixels down gets 150, giving 0x96FFFFFF: white, so only the opacity
    // of the picture changes.
    const int32_t alpha = qmath_map_range_i(static_cast<int32_t>(a_end_y - a_feet_y), 0, a_drawer->m_dist_limit,
                                            a_drawer->m_alpha_near, a_drawer->m_alpha_far);
    return (static_cast<uint32_t>(alpha) & 0xFF) << 24 | 0x00FFFFFF;
}

} // namespace

QShadowDrawer::~QShadowDrawer()
{
    qref_release(m_image);
}

void QShadowDrawer::draw_flat()
{
    QShadowDrawer* d = g_shadow_drawer;
    if (!d || !g_qvideo)
        return;
    // These settings are changed before the image check and not put back, so they stay changed
    // even when nothing is drawn.
    g_qvideo->setblend(d->m_blend);
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    QImg* image = d->m_image;
    if (!image)
        return;
    const int32_t hw = d->m_width / 2;
    const int32_t hh = d->m_height / 2;
    const int32_t iw = image->getwidth();
    const int32_t ih = image->getheight();
    // Halving drops the odd pixel, so an image with an odd side never matches (15 gives 2 * 7 =
    // 14) and takes the stretched path.
    if (2 * hw == iw && 2 * hh == ih) {
        // The image unstretched, placed at (-hw, -hh) as images are: less its own origin.
        qvideo_drawimage(image, -hw, -hh);
        return;
    }
    // Texture coordinates (0 + o) / W ... (W + o) / W, o being the texel offset.
    const auto w = static_cast<float>(iw);
    const auto h = static_cast<float>(ih);
    QVertex q[4];
    qvideo_make_quad(q, static_cast<float>(-hw), static_cast<float>(-hh), static_cast<float>(hw),
                     static_cast<float>(hh), 0.0f, 0.0f, w, h, w, h);
    if (g_qvideo->settexture(image))
        qvideo_draw_up(plat::prim::triangle_strip, 2, q);
}

void QShadowDrawer::draw_projected(QVectorMap* a_map, const QVec2* a_position)
{
    QShadowDrawer* d = g_shadow_drawer;
    if (!d || !g_qvideo || !a_map || !a_position)
        return;
    const float x = a_position->x;
    const float y = a_position->y;
    float left = x - static_cast<float>(d->m_width / 2);
    float right = x + static_cast<float>(d->m_width / 2);
    // Unlike left and right, this edge keeps the half pixel of an odd width. Width 15 gives left =
    // x - 7 but edge = x - 7.5, so u starts at 0.5 / 15 instead of 0.
    const float edge = x - 0.5f * static_cast<float>(d->m_width);
    const float width = static_cast<float>(d->m_width);
    g_qvideo->setblend(d->m_blend);
    // A width of 0 or 1 makes left equal right, so this return also keeps u_at from dividing by
    // zero.
    if (!d->m_image || !g_qvideo->settexture(d->m_image) || left >= right)
        return;
    auto u_at = [&](float a_x) { return (a_x - edge) / width; };
    QVertex v[4];
    // The step limit ends the loop even if a line's end point fails to move an edge inward.
    for (int32_t step = 0; left < right && step < d->m_width; ++step) {
        const Probe l = probe(a_map, left, y);
        const Probe r = probe(a_map, right, y);
        if (l.hit && r.hit && l.line == r.line) {
            // Pieces are centred 4 pixels below the hit, and the fade is measured from there too,
            // so flat ground at the feet counts as distance 4.
            draw_segment(v, d, y, u_at(left), u_at(right), left, l.y + 4.0f, right, r.y + 4.0f);
            break;
        }
        // The nearer ground is drawn first, up to its line's end, and the probe then restarts one
        // pixel further. With the feet at (150, 200), width 160 and steps going down after x 110
        // and x 200, the pieces run 70 to 110, 111 to 200 and 201 to 230. Equal heights fall
        // through to the right edge.
        if (l.hit && (!r.hit || r.y - y > l.y - y)) {
            const auto x2 = static_cast<float>(l.line.x2);
            draw_segment(v, d, y, u_at(left), u_at(x2), left, l.y + 4.0f, x2, static_cast<float>(l.line.y2) + 4.0f);
            left = x2 + 1.0f;
        } else if (r.hit) {
            const auto x1 = static_cast<float>(r.line.x1);
            draw_segment(v, d, y, u_at(x1), u_at(right), x1, static_cast<float>(r.line.y1) + 4.0f, right, r.y + 4.0f);
            right = x1 - 1.0f;
        } else {
            // No ground under either edge: both close in by a pixel, so ground lying only under
            // the middle is still found.
            left += 1.0f;
            right -= 1.0f;
        }
    }
}

void QShadowDrawer::draw_segment(QVertex* a_vertices, QShadowDrawer* a_drawer, float a_feet_y, float a_u0, float a_u1,
                                 float a_x0, float a_y0, float a_x1, float a_y1)
{
    const uint32_t c0 = end_colour(a_drawer, a_y0, a_feet_y);
    const uint32_t c1 = end_colour(a_drawer, a_y1, a_feet_y);
    const auto hh = static_cast<float>(a_drawer->m_height / 2);
    qvideo_init_vertices(a_vertices, 4, 0xFFFFFFFF, 0);
    // Strip order is top left, top right, bottom left, bottom right, so even vertices belong to
    // the first end and take c0. The array is filled even when there is no world stack and nothing
    // gets drawn.
    const float pos[4][4] = {{a_x0, a_y0 - hh, a_u0, 0.0f},
                             {a_x1, a_y1 - hh, a_u1, 0.0f},
                             {a_x0, a_y0 + hh, a_u0, 1.0f},
                             {a_x1, a_y1 + hh, a_u1, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        a_vertices[i].x = pos[i][0];
        a_vertices[i].y = pos[i][1];
        a_vertices[i].u = pos[i][2];
        a_vertices[i].v = pos[i][3];
        a_vertices[i].diffuse = (i % 2 == 0) ? c0 : c1;
    }
    // The half-pixel shift is applied to this piece alone, from the shadow's own origin, so the
    // pieces of one shadow line up instead of drifting by half a pixel each.
    if (!g_world_stack)
        return;
    g_world_stack->push();
    qvideo_translate(-0.5f, -0.5f, 0.0f);
    qvideo_draw_up(plat::prim::triangle_strip, 2, a_vertices);
    qvideo_pop_world();
}
