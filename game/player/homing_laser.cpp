// The homing laser: a ribbon of point pairs trailing a head that flies a Bezier path to its
// target. It hurts once, then fades while its head flies on.
#include <cmath>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_query.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/player/homing.h"
#include "game/stage/camera.h"
#include "platform/gpu/gpu_types.h"

namespace {

constexpr float kPi = 3.14159f;

// Squared, so callers compare against a squared limit and no root is needed.
float dist_sq(const QVec2& a_a, const QVec2& a_b)
{
    const float dx = a_a.x - a_b.x;
    const float dy = a_a.y - a_b.y;
    return dx * dx + dy * dy;
}

// Changes sampler 0 of the shared device, so whoever sets a filter has to set it back afterwards.
void set_filter(uint32_t a_filter)
{
    plat::Device* dev = g_qvideo->m_device;
    dev->set_sampler_state(0, plat::samp::mag_filter, a_filter);
    dev->set_sampler_state(0, plat::samp::min_filter, a_filter);
}

} // namespace

CHomingLaser::CHomingLaser(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_angle,
                           tslCChara* a_target, float a_factor)
{
    m_type = 3;
    m_collGroup = 1;
    m_updateGroup = 1;
    m_drawLayer = 22;
    m_flags |= 0x2;
    m_ownerId = a_owner ? a_owner->m_id : 0;
    // Mirrors the angle about the vertical axis: 30 degrees becomes 150, which flips the cosine
    // and keeps the sine.
    if (a_facing < 0)
        a_angle = 180.0f - a_angle;
    const float radians = a_angle * kPi / 180.0f;
    m_pos = {a_x, a_y};
    m_damage = tslTrunc(static_cast<float>(tslShot_GetTableInt("HomingLaserAttack")) * a_factor);
    m_attr = 0x10;
    m_timeout = tslShot_GetTableInt("HomingLaserTimeOut");
    const float speed = tslShot_GetSpeed("HomingLaserSpeed");
    // The speed matters only for the direction it gives: StartPath reads this velocity as the
    // start direction and then replaces it with the way to step 1.
    m_vel = {speed * std::cos(radians), speed * std::sin(radians)};
    m_maxVertices = tslShot_GetTableInt("HomingLaserMaxVertices");
    m_lineWidth = tslShot_GetTableInt("HomingLaserLineWidth");
    tslShot_GetTableFloat("HomingLaserGrav");
    // For a random value from 0 to 1 the angle runs from -pi to 0, which puts the end control
    // point level with the aim point or above it.
    const float end_angle = tslRand_Float() * kPi - kPi;
    tslHoming_StartPath(this, a_target, &m_path, end_angle);
    // Must come last, because the pair is built from the velocity, line width and vertex limit set
    // above.
    AddRibbonPair();
}

CHomingLaser::~CHomingLaser() = default;

void CHomingLaser::Step()
{
    // The states run 0, 1, 2 and then Kill. The head moves on and the ribbon grows in all of them,
    // as the code after the switch does not depend on the state.
    switch (m_state) {
    case 0:
        // The result is ignored on purpose of the flow: when the target is gone, p3 keeps its last
        // place and the head flies on toward it.
        tslHoming_FollowTarget(this, &m_path);
        if (!tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 100.0f, 100.0f))
            m_state = 1;
        else if (m_timeout > 0)
            --m_timeout;
        else
            m_state = 1;
        break;
    case 1: {
        const int32_t frames = tslShot_GetTableInt("HomingLaserFadeoutTime");
        // A negative table value is treated as 0 frames. The tween is first advanced by the next
        // Step, in state 2.
        m_alpha.start(0.0f, frames > 0 ? frames : 0);
        m_state = 2;
        break;
    }
    case 2:
        if (!m_alpha.step())
            Kill();
        break;
    default: break;
    }
    // Tests the stored id, not whether the target still lives. A laser started without a target
    // keeps the velocity of its first step and so flies straight.
    if (m_path.targetId != 0)
        tslHoming_TakeStep(this, &m_path);
    AddRibbonPair();
}

void CHomingLaser::AddRibbonPair()
{
    const float len = std::sqrt(m_vel.x * m_vel.x + m_vel.y * m_vel.y);
    QVec2 n{};
    // The normal is the velocity turned by a quarter: (10, 0) gives (0, -1), so a lies below the
    // head and b above. At a standstill it stays zero and both points fall on the head.
    if (len != 0.0f)
        n = {m_vel.y / len, -m_vel.x / len};
    const float half = static_cast<float>(m_lineWidth) * 0.5f;
    const QVec2 a{m_pos.x - n.x * half, m_pos.y - n.y * half};
    const QVec2 b{m_pos.x + n.x * half, m_pos.y + n.y * half};
    // Skips a pair when both points are within one pixel of the newest one; otherwise a resting
    // head would push the whole tail out with copies.
    if (m_vertices.size() >= 2 && dist_sq(a, m_vertices[0]) <= 1.0f && dist_sq(b, m_vertices[1]) <= 1.0f)
        return;
    // Taken before the insert. With a limit of 40, a ribbon of 38 points grows to 40, and from
    // then on each new pair drops the oldest one.
    const bool full = static_cast<int32_t>(m_vertices.size()) >= m_maxVertices;
    m_vertices.insert(m_vertices.begin(), {a, b});
    if (full)
        m_vertices.resize(m_vertices.size() - 2);
}

int32_t CHomingLaser::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // Only state 0 offers an attack box, which is what makes the laser hurt just once.
    if (a_kind != 1 || a_index != 0 || m_state != 0)
        return 0;
    if (a_rect)
        *a_rect = {-8, -8, 8, 8};
    return 1;
}

void CHomingLaser::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = tslHoming_HitDamage(m_ownerId, m_damage);
    a_hit->attributes = m_attr;
}

void CHomingLaser::OnAttackResult(tslHitRecord* a_hit, tslCChara* /*a_victim*/, bool a_damaged)
{
    // A hit that did no damage leaves the state alone, so the laser can still strike later.
    if (!a_damaged)
        return;
    tslHitSpark_Spawn(a_hit);
    tslSound_Play(1, "@shot_attack");
    m_state = 1;
}

void CHomingLaser::Draw()
{
    if (!g_qvideo)
        return;
    QImg* texture = tslEffect_FirstImage(16, 0);
    g_qvideo->setblend(3);
    // The vertices are stored in world coordinates, so the character's own position is taken out
    // again.
    qvideo_translate(-m_pos.x, -m_pos.y, 0.0f);
    set_filter(plat::tex_filter::linear);
    g_qvideo->settexture(texture);
    // The alpha falls from the newest quad to the oldest over the ribbon's full length; a ribbon
    // of two points or fewer has no quads to shade.
    const int32_t quads = static_cast<int32_t>(m_vertices.size()) / 2 - 1;
    // Keeps the divisor below from being zero.
    if (m_maxVertices > 2) {
        for (int32_t k = 0; k < quads; ++k) {
            // With a limit of 42, quad 0 gets 255, quad 10 gets 128 and quad 19 gets 13, before
            // the fade factor. The scale follows the limit, so a ribbon still growing ends in a
            // brighter tail.
            const int32_t alpha =
                tslTrunc(static_cast<float>(255 - (510 * k) / (m_maxVertices - 2)) * m_alpha.m_current);
            QVertex quad[4];
            qvideo_init_vertices(quad, 4, (static_cast<uint32_t>(alpha) << 24) | 0xFFFFFFu, 0);
            // The texture is stretched over the quads present now: with four, the newest spans u
            // from 1 to 0.75.
            const float u0 = 1.0f - static_cast<float>(k) / static_cast<float>(quads);
            const float u1 = 1.0f - static_cast<float>(k + 1) / static_cast<float>(quads);
            for (int32_t i = 0; i < 4; ++i) {
                // Neighbouring quads share a pair: quad 0 uses points 0 to 3, quad 1 points 2 to
                // 5, so the ribbon has no gaps.
                const QVec2& p = m_vertices[static_cast<size_t>(2 * k + i)];
                quad[i].x = p.x;
                quad[i].y = p.y;
                quad[i].u = i < 2 ? u0 : u1;
                quad[i].v = (i % 2 == 0) ? 1.0f : 0.0f;
            }
            qvideo_draw_up(plat::prim::triangle_strip, 2, quad);
        }
    }
    set_filter(plat::tex_filter::point);
}

CHomingLaser* CHomingLaser_CreateAt(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_angle,
                                    tslCChara* a_target, float a_factor)
{
    return new CHomingLaser(a_owner, a_x, a_y, a_facing, a_angle, a_target, a_factor);
}
