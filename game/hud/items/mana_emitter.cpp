/*
 * Keeps a list of sparkles alive frame by frame. Update spawns new ones when the interval is due,
 * moves the list, drops what has arrived or faded, then advances the frame counter. m_mode picks
 * the rule at each of these steps, so changing it also changes how live sparkles behave. Scatter
 * retargets the list, while the pull and push methods only add to vx and vy, which the next Move
 * spends. Draw reads the list without changing it.
 */
#include "game/hud/items/mana_emitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/hud/items/mana_sprite.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Impulses from pulls and pushes die down by this factor every frame.
constexpr float kDamping = 0.6f;

struct KindShape {
    QRect rect;
    float centreX;
};

// Indexed by kind: left, top, right, bottom, then the centre offset. Kinds 1 and 2 hold the same
// values.
constexpr KindShape kKinds[] = {
    {{40, -80, 120, 80}, 0.0f},   {{140, -80, 220, 80}, 0.0f},  {{140, -80, 220, 80}, 0.0f},
    {{-60, -60, 60, 60}, 140.0f}, {{-50, -80, 80, 80}, 160.0f}, {{-50, -50, 50, 50}, 0.0f},
};

float rand01()
{
    return qrand_float();
}

float length(float a_x, float a_y)
{
    return std::sqrt(a_x * a_x + a_y * a_y);
}

// Speeds of the sparkles that travel out to a target: a tenth of the way per frame, a little more
// or less, and vertically a tenth of that again.
void slow_factors(tslManaSparkle* a_p)
{
    // kx lands in 0.1 to 0.18 and ky in 0.01 to about 0.032, so the vertical way is covered far
    // more slowly.
    a_p->kx = 0.1f + 0.08f * rand01();
    a_p->ky = a_p->kx * (0.1f + 0.08f * rand01());
}

} // namespace

tslCManaEmitter::tslCManaEmitter()
{
    SetKind(0);
}

void tslCManaEmitter::SetKind(int32_t a_kind)
{
    // An unknown kind leaves the rectangle and the offset as they were.
    if (a_kind < 0 || a_kind >= static_cast<int32_t>(std::size(kKinds)))
        return;
    m_rect = kKinds[a_kind].rect;
    m_centreX = kKinds[a_kind].centreX;
}

void tslCManaEmitter::Emit(float a_x, float a_y)
{
    // The full sides serve as reaches from the centre: for kind 3, 120 x 120, the reach is 120
    // pixels in any direction, twice the rectangle's half side.
    const auto w = static_cast<float>(m_rect.right - m_rect.left);
    const auto h = static_cast<float>(m_rect.bottom - m_rect.top);
    // A random direction and the ellipse of the rectangle's size along it.
    auto direction = [&](float* a_angle, float* a_reach) {
        *a_angle = 2.0f * kPi * rand01();
        *a_reach = length(w * std::cos(*a_angle), h * std::sin(*a_angle));
    };
    for (int32_t i = 0; i < m_count; ++i) {
        tslManaSparkle p;
        float a = 0.0f;
        float e = 0.0f;
        switch (m_mode) {
        case 0:
        case 1:
            // The target stays at its default (0, 0), which RemoveArrived tests against. Here kx
            // and ky are the share of the position kept per frame, not the share covered.
            p.x = static_cast<float>(tslManaRand_Int(m_rect.left, m_rect.right));
            p.y = static_cast<float>(tslManaRand_Int(m_rect.top, m_rect.bottom));
            p.kx = 0.9f + 0.08f * rand01();
            p.ky = p.kx * (0.9f + 0.08f * rand01());
            p.brightness = 1.0f;
            break;
        case 2:
            p.tx = static_cast<float>(tslManaRand_Int(m_rect.left, m_rect.right));
            p.ty = static_cast<float>(tslManaRand_Int(m_rect.top, m_rect.bottom));
            slow_factors(&p);
            break;
        case 3: {
            direction(&a, &e);
            // The fourth power crowds the targets near the rim: r = 0.5 still gives 0.9375 of the
            // reach.
            const float r = rand01();
            const float distance = (1.0f - r * r * r * r) * e;
            p.tx = distance * std::cos(a) + m_centreX;
            p.ty = distance * std::sin(a);
            slow_factors(&p);
            break;
        }
        case 4: {
            p.driftX = qrand_range_f(1.0f, 2.0f);
            p.driftY = -0.6f * rand01();
            direction(&a, &e);
            const float distance = qrand_range_f(e / 2.0f, e);
            p.tx = distance * std::cos(a) + m_centreX;
            p.ty = distance * std::sin(a) - 60.0f;
            slow_factors(&p);
            p.brightness = 1.0f;
            break;
        }
        default: // 5
            // Only the start uses the caller's point; the target lies around the local origin,
            // without the centre offset.
            p.x = a_x;
            p.y = a_y;
            direction(&a, &e);
            p.tx = e * std::cos(a);
            p.ty = e * std::sin(a);
            slow_factors(&p);
            break;
        }
        p.angle = static_cast<float>(qcrt_rand() % 360) * kPi / 180.0f;
        p.spin = qrand_range_f(-1.0f, 1.0f) * kPi / 10.0f;
        m_particles.push_back(p);
    }
}

void tslCManaEmitter::Move()
{
    for (tslManaSparkle& p : m_particles) {
        const float dx = p.tx - p.x;
        const float dy = p.ty - p.y;
        switch (m_mode) {
        case 0:
        case 1:
            // The position itself is scaled: x = 100 with kx = 0.9 and no impulse becomes 90, then
            // 81. An impulse joins the factor here, while modes 2 to 5 add it as pixels.
            p.x = (p.kx + p.vx) * p.x;
            p.y = (p.ky + p.vy) * p.y;
            p.vx *= kDamping;
            p.vy *= kDamping;
            p.brightness = std::min(1.0f, length(p.x, p.y) / 60.0f);
            break;
        case 2:
        case 3:
        case 5:
            p.x += p.vx + p.kx * dx;
            p.y += p.vy + p.ky * dy;
            // Damped after use, so an impulse of 4 adds 4, 2.4, 1.44 and so on, about 10 pixels in
            // total.
            p.vx *= kDamping;
            p.vy *= kDamping;
            // Uses the distance from before this frame's step. Mode 2 dims over the last 60
            // pixels, modes 3 and 5 over the last 12, so 6 pixels away gives 0.5.
            p.brightness = std::min(1.0f, length(dx, dy) / (m_mode == 2 ? 60.0f : 12.0f));
            if (m_mode == 5)
                p.angle += p.spin;
            break;
        case 4:
            p.brightness -= 0.01f;
            p.x += p.kx * dx + p.vx;
            p.y += p.ky * dy + p.vy;
            p.vx *= kDamping;
            p.vy *= kDamping;
            // The target drifts after the step, so the sparkle follows it one frame behind.
            p.tx += p.driftX;
            p.ty += p.driftY;
            p.angle += p.spin;
            break;
        case 6:
            p.x += p.kx * dx;
            p.y += p.ky * dy;
            p.brightness = std::min(1.0f, length(dx, dy) / 60.0f);
            break;
        default: break;
        }
    }
}

void tslCManaEmitter::RemoveArrived()
{
    // Mode 4 chases a moving target, so it goes by brightness instead: below 4 / 255, about
    // 0.0157, which a sparkle starting at 1.0 passes on its 99th update.
    const bool fading = m_mode == 4;
    std::erase_if(m_particles, [fading](const tslManaSparkle& p) {
        if (fading)
            return p.brightness * 255.0f < 4.0f;
        return std::fabs(p.tx - p.x) < 1.0f && std::fabs(p.ty - p.y) < 1.0f;
    });
}

void tslCManaEmitter::Update(float a_x, float a_y)
{
    // An interval below 1 (a map's "interval" of 0) emits every frame.
    const int32_t interval = std::max(m_interval, 1);
    if (m_mode >= 0 && m_mode <= 5 && m_frame % interval == 0)
        Emit(a_x, a_y);
    // Sparkles spawned this frame are moved before they can be drawn, which also gives modes 2, 3
    // and 5 their first brightness; they are spawned with 0.
    Move();
    RemoveArrived();
    ++m_frame;
}

void tslCManaEmitter::Draw()
{
    if (m_particles.empty() || !g_qvideo || !g_world_stack)
        return;
    plat::Device* dev = g_qvideo->m_device;
    dev->set_sampler_state(0, plat::samp::mag_filter, plat::tex_filter::point);
    dev->set_sampler_state(0, plat::samp::min_filter, plat::tex_filter::point);
    g_qvideo->setblend(3);
    g_specular = 0;
    QImg* sprite = tslManaSprite_Get();
    if (!sprite || !g_qvideo->settexture(sprite))
        return;

    const float size = (m_mode == 5 || m_mode == 6) ? 2.0f : 1.0f;
    const float half_w = static_cast<float>(sprite->getwidth()) * size / 2.0f;
    const float half_h = static_cast<float>(sprite->getheight()) * size / 2.0f;
    QVertex quad[4];
    qvideo_init_vertices(quad, 4, 0, 0);
    const float corners[4][4] = {{-half_w, -half_h, 0.0f, 0.0f},
                                 {half_w, -half_h, 1.0f, 0.0f},
                                 {-half_w, half_h, 0.0f, 1.0f},
                                 {half_w, half_h, 1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = corners[i][0];
        quad[i].y = corners[i][1];
        quad[i].u = corners[i][2];
        quad[i].v = corners[i][3];
    }

    const uint32_t rgb = m_color & 0x00FFFFFFu;
    for (const tslManaSparkle& p : m_particles) {
        // The limit is tested on the final opacity: full brightness at m_alpha 0.01 gives 2 and is
        // skipped, at 0.02 it gives 5 and is drawn.
        const int32_t alpha = static_cast<int32_t>(p.brightness * m_alpha * 255.0f);
        if (alpha < 4)
            continue;
        const uint32_t color = static_cast<uint32_t>(std::min(alpha, 255)) << 24 | rgb;
        for (QVertex& v : quad)
            v.diffuse = color;
        g_world_stack->push();
        qvideo_translate(p.x, p.y, 0.0f);
        if (m_mode == 5) {
            qvideo_rotate_z(p.angle);
            // The pair turns as one body: after the rotation the two sprites are centred at (-8,
            // -8) and (4, -8) from the sparkle's position.
            qvideo_translate(-8.0f, -8.0f, 0.0f);
            qvideo_draw_up(plat::prim::triangle_strip, 2, quad);
            qvideo_translate(12.0f, 0.0f, 0.0f);
        }
        qvideo_draw_up(plat::prim::triangle_strip, 2, quad);
        qvideo_pop_world();
    }
}

void tslCManaEmitter::Scatter()
{
    m_frame = 0;
    for (tslManaSparkle& p : m_particles) {
        // With a centre offset of 140, a sparkle at x = 150 is sent to 170.
        p.tx = (p.x - m_centreX) * 3.0f + m_centreX;
        p.ty = p.y * 3.0f;
        // Sparkles from modes 0 and 1 carry factors near 0.9, which mode 6 would read as nine
        // tenths of the way per frame.
        p.kx = 0.1f;
        p.ky = 0.1f;
    }
    m_mode = 6;
}

void tslCManaEmitter::PullToward(float a_x, float a_y)
{
    // Drawn once per call, so the whole list feels the same kind of pull.
    const bool spring = qrand_int(&g_qrand, 2) == 1;
    for (tslManaSparkle& p : m_particles) {
        const float dx = a_x - p.x;
        const float dy = a_y - p.y;
        // The floor of 1 avoids dividing by zero at the point itself. Beyond it the spring adds 4
        // at whatever distance and the other pull 600 / d, so they are equal at 150 pixels.
        const float d = std::max(1.0f, length(dx, dy));
        if (spring) {
            p.vx += 4.0f * dx / d;
            p.vy += 4.0f * dy / d;
        } else {
            p.vx += 600.0f * dx / (d * d);
            p.vy += 600.0f * dy / (d * d);
        }
    }
}

void tslCManaEmitter::PushAwayInvSquare(float a_x, float a_y)
{
    for (tslManaSparkle& p : m_particles) {
        const float dx = a_x - p.x;
        const float dy = a_y - p.y;
        const float d = std::max(1.0f, length(dx, dy));
        p.vx -= 100.0f * dx / (d * d);
        p.vy -= 100.0f * dy / (d * d);
    }
}
