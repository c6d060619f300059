#include "game/player/ribbon.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/hud/effects_support.h"
#include "platform/gpu/gpu_types.h"

namespace {

// The shared animation whose first picture is the band's texture ("effect21.edg").
constexpr int32_t kBandAnimation = 18;
constexpr float kHalfWidth = 8.0f;
// How much of a gap's difference from the rest length one Update closes.
constexpr float kStiffness = 0.4f;
// The shortest distance the spring divides by: coincident points only drift.
constexpr float kMinDistance = 0.1f;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

void set_filter(uint32_t a_filter)
{
    plat::Device* dev = g_qvideo->m_device;
    dev->set_sampler_state(0, plat::samp::mag_filter, a_filter);
    dev->set_sampler_state(0, plat::samp::min_filter, a_filter);
}

} // namespace

tslCRibbon2* tslRibbon_Create()
{
    return new (std::nothrow) tslCRibbon2();
}

tslCRibbon2::tslCRibbon2()
    : m_points(kPoints),
      m_target(new (std::nothrow) QTexRenderTarget(kTargetSize, kTargetSize))
{
}

tslCRibbon2::~tslCRibbon2()
{
    qref_release(m_target);
}

void tslCRibbon2::SetHead(float a_x, float a_y, float a_driftX, float a_driftY)
{
    m_driftX = a_driftX;
    m_driftY = a_driftY;
    if (m_unplaced) {
        m_unplaced = false;
        for (size_t i = 0; i < m_points.size(); ++i) {
            Point& p = m_points[i];
            p.x = p.nextX = a_x;
            p.y = p.nextY = a_y + static_cast<float>(i) * m_segment;
        }
        return;
    }
    Point& head = m_points[0];
    head.x = head.nextX = a_x;
    head.y = head.nextY = a_y;
}

void tslCRibbon2::Update()
{
    if (m_unplaced)
        return;
    // Every next position comes from the positions before the step, so a pull on the head
    // travels one point further down the chain per step.
    for (size_t i = 1; i < m_points.size(); ++i) {
        Point& p = m_points[i];
        const Point& prev = m_points[i - 1];
        const float dx = p.x - prev.x;
        const float dy = p.y - prev.y;
        float d = std::sqrt(dx * dx + dy * dy);
        if (d <= kMinDistance)
            d = kMinDistance;
        const float f = (m_segment - d) * kStiffness;
        p.nextX = p.x + f * dx / d + m_driftX;
        p.nextY = p.y + f * dy / d + m_driftY;
    }
    for (size_t i = 1; i < m_points.size(); ++i) {
        m_points[i].x = m_points[i].nextX;
        m_points[i].y = m_points[i].nextY;
    }
}

void tslCRibbon2::Draw()
{
    if (!m_target || !g_qvideo || m_points.empty())
        return;
    plat::Surface* surface = nullptr;
    const plat::GpuResult hr
        = m_target->m_d3dtex ? m_target->m_d3dtex->get_surface_level(0, &surface) : plat::gpu_err_invalid_call;
    if (plat::gpu_failed(hr) || !surface) {
        // Nothing was pushed: the band is left out this frame rather than drawn onto the screen.
        qerr_printf_win32(static_cast<int32_t>(hr), "サーフェスを取得できません\n");
        return;
    }
    qvideo_push_rendertarget_surface(surface);
    surface->release();
    qvideo_push_transform();
    qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
    DrawBand();
    qvideo_pop_transform();
    qvideo_pop_rendertarget();

    const Point& head = m_points[0];
    g_world_stack->push();
    g_qvideo->setblend(3);
    g_specular = kOpaqueBlack;
    g_color = kOpaqueWhite;
    qvideo_translate(head.x, head.y, 0.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    // The target is drawn with its centre on the head. Outside the band's box it holds only the
    // transparent black it was cleared to, which adds nothing: only that box is drawn.
    const QRect box = BandBox();
    if (box.left < box.right && box.top < box.bottom) {
        const int32_t half = kTargetSize / 2;
        m_target->drawrect({box.left - half, box.top - half, box.right - half, box.bottom - half}, box);
    }
    qvideo_pop_world();
}

// The texels of the target the band can cover: the points' box widened by the band's half width
// and a texel for the rasterizer's rounding, within the target.
QRect tslCRibbon2::BandBox() const
{
    const Point& head = m_points[0];
    float left = head.x;
    float right = head.x;
    float top = head.y;
    float bottom = head.y;
    for (const Point& p : m_points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const float half = static_cast<float>(kTargetSize / 2);
    const auto edge = [](float a_v, float a_pad) {
        return static_cast<int32_t>(std::clamp(std::floor(a_v + a_pad), 0.0f, static_cast<float>(kTargetSize)));
    };
    return {edge(half + left - head.x, -kHalfWidth - 1.0f), edge(half + top - head.y, -1.0f),
            edge(half + right - head.x, kHalfWidth + 2.0f), edge(half + bottom - head.y, 2.0f)};
}

// The band with the head at the target's centre: one quad a segment, 16 units across x, the
// texture's u running from 0 at the tail to 0.9 at the head and v across the band.
void tslCRibbon2::DrawBand()
{
    const Point& head = m_points[0];
    const float half = static_cast<float>(kTargetSize / 2);
    g_world_stack->push();
    qvideo_translate(half - head.x, half - head.y, 0.0f);
    g_qvideo->settexture(tslEffect_FirstImage(kBandAnimation, 0));
    set_filter(plat::tex_filter::linear);
    g_qvideo->setblend(3);
    g_specular = kOpaqueBlack;
    const auto n = static_cast<int32_t>(m_points.size());
    for (int32_t i = 0; i + 1 < n; ++i) {
        const Point& p = m_points[static_cast<size_t>(i)];
        const Point& q = m_points[static_cast<size_t>(i + 1)];
        const int32_t k = n - 2 - i;
        const float u_p = static_cast<float>(k + 1) / static_cast<float>(n);
        const float u_q = static_cast<float>(k) / static_cast<float>(n);
        QVertex quad[4];
        qvideo_init_vertices(quad, 4, kOpaqueWhite, 0);
        const float xs[4] = {p.x - kHalfWidth, q.x - kHalfWidth, p.x + kHalfWidth, q.x + kHalfWidth};
        const float ys[4] = {p.y, q.y, p.y, q.y};
        const float us[4] = {u_p, u_q, u_p, u_q};
        for (int32_t v = 0; v < 4; ++v) {
            quad[v].x = xs[v];
            quad[v].y = ys[v];
            quad[v].u = us[v];
            quad[v].v = v < 2 ? 0.0f : 1.0f;
        }
        qvideo_draw_up(plat::prim::triangle_strip, 2, quad);
    }
    set_filter(plat::tex_filter::point);
    qvideo_pop_world();
}
