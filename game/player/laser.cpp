// The laser: a straight beam from its position to the first terrain within 640 pixels. The drawn
// beam trails the true one as the gun swings it; the beam fades over its last 90 frames and ends
// with two bursts of sparks.
#include <cmath>

#include "engine/coll/vectormap.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_query.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/player/action_codes.h"
#include "game/player/homing.h"
#include "game/stage/stage_map.h"
#include "platform/gpu/gpu_types.h"

namespace {

constexpr float kPi = 3.14159f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kMaxLength = 640.0f;

QVec2 lerp_to(const QVec2& a_from, const QVec2& a_to, float a_k)
{
    return {a_from.x + (a_to.x - a_from.x) * a_k, a_from.y + (a_to.y - a_from.y) * a_k};
}

// The unit normal of the segment (its direction turned by 90 degrees); zero for a point.
QVec2 normal_of(const QVec2& a_start, const QVec2& a_end)
{
    const float dx = a_end.x - a_start.x;
    const float dy = a_end.y - a_start.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f)
        return {};
    return {-dy / len, dx / len};
}

// A strip of four corners, the first two in the trailing colour and the last two in the leading.
void draw_strip(const QVec2& a_p0, const QVec2& a_p1, const QVec2& a_p2, const QVec2& a_p3, uint32_t a_trail,
                uint32_t a_lead)
{
    QVertex v[4];
    qvideo_init_vertices(v, 4, a_trail, 0);
    const QVec2* corners[4] = {&a_p0, &a_p1, &a_p2, &a_p3};
    for (int32_t i = 0; i < 4; ++i) {
        v[i].x = corners[i]->x;
        v[i].y = corners[i]->y;
        if (i >= 2)
            v[i].diffuse = a_lead;
    }
    qvideo_draw_untextured(plat::prim::triangle_strip, 2, v);
}

// A band of the given width centred on the segment, in one colour.
void draw_band(const QVec2& a_start, const QVec2& a_end, float a_width, uint32_t a_color)
{
    const QVec2 n = normal_of(a_start, a_end);
    const float h = a_width * 0.5f;
    draw_strip({a_start.x - n.x * h, a_start.y - n.y * h}, {a_end.x - n.x * h, a_end.y - n.y * h},
               {a_start.x + n.x * h, a_start.y + n.y * h}, {a_end.x + n.x * h, a_end.y + n.y * h}, a_color, a_color);
}

} // namespace

CLaser::CLaser(tslCChara* a_owner, int32_t a_facing, float a_x, float a_y, float a_angle)
{
    m_type = 3;
    m_collGroup = 1;
    m_updateGroup = 1;
    m_drawLayer = 22;
    m_flags |= 0x2;
    m_facing = tslMath_Sign(a_facing);
    m_pos = {a_x, a_y};
    m_angle = a_angle * kPi / 180.0f;
    m_damage = tslShot_GetTableInt("LaserAttack");
    m_ownerId = a_owner ? a_owner->m_id : 0;
    m_drawStart = m_drawEnd = m_beamStart = m_beamEnd = m_pos;
    m_colorMain = tslHoming_TableColor("LaserColorMain");
    m_colorAfterimage = tslHoming_TableColor("LaserColorZanz");
    UpdateBeam(true);
}

void CLaser::SetParam(int32_t a_id, float a_value)
{
    if (a_id == tslLaser_ParamAngle)
        m_angle = a_value;
    else
        tslCChara::SetParam(a_id, a_value);
}

void CLaser::SetAction(int32_t a_action)
{
    if (a_action == ACT_DEAD)
        m_state = 2;
}

void CLaser::UpdateBeam(bool a_snap)
{
    const QVec2 d{std::cos(m_angle) * static_cast<float>(m_facing), std::sin(m_angle)};
    QVectorMap* world = tslStageMap_World();
    float distance = 0.0f;
    if (world && world->hit_segment(m_pos, d, 0.0f, kMaxLength, &distance, nullptr)) {
        m_length = distance;
        const QVec2 end{m_pos.x + d.x * distance, m_pos.y + d.y * distance};
        tslEffect_Queue(tslHitEffect_CreateShort(end.x, end.y));
        tslSpark_SpawnRandom(1, end.x, end.y);
    } else {
        m_length = kMaxLength;
    }
    m_beamStart = m_pos;
    m_beamEnd = {m_pos.x + d.x * m_length, m_pos.y + d.y * m_length};
    if (a_snap) {
        m_drawStart = m_beamStart;
        m_drawEnd = m_beamEnd;
    } else {
        m_drawStart = lerp_to(m_drawStart, m_beamStart, 0.2f);
        m_drawEnd = lerp_to(m_drawEnd, m_beamEnd, 0.2f);
    }
}

void CLaser::Step()
{
    m_alpha.step();
    UpdateBeam(false);
    switch (m_state) {
    case 0:
        if (m_timer > 0) {
            --m_timer;
            if (m_timer == 90)
                m_alpha.start(0.0f, 90);
        } else {
            // Its time has run out without the gun ending it: it ends as if told to, rather
            // than staying invisible with live attack boxes.
            m_state = 2;
        }
        break;
    case 2:
        m_drawStart = m_beamStart;
        m_drawEnd = m_beamEnd;
        m_timer = 10;
        m_alpha.start(0.0f, 10);
        m_state = 3;
        break;
    case 3:
        if (m_timer > 0) {
            --m_timer;
            if (m_timer == 5) {
                const float a = m_facing > 0 ? m_angle : kPi - m_angle;
                tslShot_SpawnMuzzleSparks(m_pos.x, m_pos.y, m_facing, m_angle, 10.0f * std::cos(a),
                                          10.0f * std::sin(a));
                tslShot_SpawnMuzzleSparks(m_pos.x, m_pos.y, m_facing, m_angle, 20.0f * std::cos(a),
                                          20.0f * std::sin(a));
            }
        }
        if (m_alpha.m_frames_left <= 0)
            m_state = 4;
        break;
    case 4: Kill(); break;
    default: break;
    }
}

int32_t CLaser::GetAlpha()
{
    return tslTrunc(m_alpha.m_current * 255.0f);
}

int32_t CLaser::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    const float along = 32.0f * static_cast<float>(a_index);
    if (a_kind != 1 || !(m_length > along))
        return 0;
    if (a_rect) {
        // The boxes step 32 pixels along x but 48 along y, so a steep beam's boxes run ahead of it.
        const int32_t cx = tslTrunc(std::cos(m_angle) * along);
        const int32_t cy = tslTrunc(std::sin(m_angle) * 48.0f * static_cast<float>(a_index));
        *a_rect = {cx - 16, cy - 48, cx + 16, cy + 48};
    }
    return 1;
}

void CLaser::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = tslHoming_HitDamage(m_ownerId, m_damage);
    a_hit->attributes = m_attr;
    tslHitSpark_Spawn(a_hit);
}

void CLaser::Draw()
{
    if (!g_qvideo)
        return;
    const uint32_t alpha = static_cast<uint32_t>(GetAlpha()) << 24;
    const uint32_t trail = alpha | (m_colorAfterimage & 0xFFFFFFu);
    const uint32_t lead = alpha | (m_colorMain & 0xFFFFFFu);
    g_qvideo->setblend(3);
    qvideo_translate(-m_pos.x, -m_pos.y, 0.0f);
    const float lag_x = m_drawStart.x - m_beamStart.x;
    const float lag_y = m_drawStart.y - m_beamStart.y;
    if (std::sqrt(lag_x * lag_x + lag_y * lag_y) < 2.0f) {
        const QVec2 n = normal_of(m_beamStart, m_beamEnd);
        draw_strip({m_beamStart.x - 3.0f * n.x, m_beamStart.y - 3.0f * n.y},
                   {m_beamEnd.x - 3.0f * n.x, m_beamEnd.y - 3.0f * n.y},
                   {m_beamStart.x + 3.0f * n.x, m_beamStart.y + 3.0f * n.y},
                   {m_beamEnd.x + 3.0f * n.x, m_beamEnd.y + 3.0f * n.y}, trail, lead);
    } else {
        DrawSwing(trail, lead);
    }
    draw_band(m_beamStart, m_beamEnd, 3.0f * m_alpha.m_current, alpha | 0xFFFFFFu);
}

// The swinging beam: a fan from the drawn beam through a middle beam to the true one, or one
// strip twice when the two lie more than 170 degrees apart.
void CLaser::DrawSwing(uint32_t a_trail, uint32_t a_lead)
{
    const float ang_a = std::atan2(m_drawEnd.y - m_drawStart.y, m_drawEnd.x - m_drawStart.x);
    const float len_a = std::hypot(m_drawEnd.x - m_drawStart.x, m_drawEnd.y - m_drawStart.y);
    float ang_b = std::atan2(m_beamEnd.y - m_beamStart.y, m_beamEnd.x - m_beamStart.x);
    const float len_b = std::hypot(m_beamEnd.x - m_beamStart.x, m_beamEnd.y - m_beamStart.y);
    float diff = std::remainder(ang_b - ang_a, kTwoPi);
    if (diff <= -3.14159265f)
        diff += kTwoPi;
    if (std::fabs(diff) > 2.9670572f) {
        draw_strip(m_drawStart, m_drawEnd, m_beamStart, m_beamEnd, a_trail, a_lead);
        draw_strip(m_drawStart, m_drawEnd, m_beamStart, m_beamEnd, a_trail, a_lead);
        return;
    }
    // Across the +-180 degree seam the half-sum of the two angles points backwards: moving angB a
    // whole turn shifts it by half a turn (either way round gives the same direction).
    if (ang_b > ang_a + 3.14159265f)
        ang_b += kTwoPi;
    else if (ang_b < ang_a - 3.14159265f)
        ang_b -= kTwoPi;
    const QVec2 s{(m_drawStart.x + m_beamStart.x) * 0.5f, (m_drawStart.y + m_beamStart.y) * 0.5f};
    const float mid = (ang_a + ang_b) * 0.5f;
    const float reach = (len_a + len_b) * 0.5f;
    const QVec2 m{s.x + std::cos(mid) * reach, s.y + std::sin(mid) * reach};
    draw_strip(m_drawStart, m_drawEnd, s, m, a_trail, a_lead);
    draw_strip(s, m, m_beamStart, m_beamEnd, a_trail, a_lead);
}

CLaser* CLaser_CreateAt(tslCChara* a_owner, int32_t a_facing, float a_x, float a_y, float a_angle)
{
    return new CLaser(a_owner, a_facing, a_x, a_y, a_angle);
}
