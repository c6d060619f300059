// The Trooper's boxes, what its shield does to the player's shots, its hits given and taken, and
// its drawing with the shield.
#include <algorithm>

#include "engine/anim/edge_player.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/enemy/types/trooper.h"
#include "game/hud/effects.h"

namespace {

constexpr int32_t kHitLethal = 0x1;
constexpr int32_t kHitNoManaGain = 0x40;
constexpr int32_t kHitCharge = 0x400;
constexpr float kShieldTilt = 1.3962623f; // 80 degrees

// White with the alpha given, kept to 0..255.
uint32_t white(int32_t a_alpha)
{
    return (static_cast<uint32_t>(std::clamp(a_alpha, 0, 255)) << 24) | 0xFFFFFFu;
}

// An opaque grey whose three channels are the value, kept to 0..255.
uint32_t grey(int32_t a_value)
{
    // Multiplying by 0x010101 copies one byte into the three channels without carries, as the
    // clamp keeps it to a byte: 0x80 becomes 0xFF808080.
    return 0xFF000000u | static_cast<uint32_t>(std::clamp(a_value, 0, 255)) * 0x010101u;
}

// Returning true lets GetBox report a box as 1 in the same statement. A null output is allowed, so
// a caller can ask only whether the box exists.
bool written(QRect* a_out, const QRect& a_box)
{
    if (a_out)
        *a_out = a_box;
    return true;
}

} // namespace

// Boxes are in the Trooper's own frame, with y 0 at the feet and negative upwards. A result of 0
// leaves a_rect untouched.
int32_t CTrooper::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (m_life == 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        // States below 9 are the entry, so the Trooper can neither be hit nor hurt by touch until
        // it ends. State 9 counts as entered, which keeps both boxes on the step a stand order is
        // given.
        if (a_index == 0 && GetParam(11) == 0.0f && m_state >= 9)
            return written(a_rect, {-24, -114, 24, -66});
        return 0;
    case TSL_BOX_ATTACK:
        if (m_state < 9)
            return 0;
        if (a_index == 0)
            return written(a_rect, {-12, -112, 12, -88});
        // Index 1 is the edge of a raised type 3 shield; lowering or breaking the shield removes
        // it along with the sensor box.
        if (a_index == 1 && ShieldType() == 3 && m_shieldMode == 2)
            return written(a_rect, {0, -112, 100, -88});
        return 0;
    case TSL_BOX_BODY:
        if (a_index == 0 && m_state != 0 && m_state != 1)
            return written(a_rect, {-32, -120, 32, 0});
        return 0;
    case TSL_BOX_SENSOR:
        if (a_index == 0 && m_shieldMode == 2)
            return written(a_rect, m_shieldBox);
        return 0;
    default: return 0;
    }
}

void CTrooper::OnContact(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire, bool* a_stop_other)
{
    // Only a type 3 character of another group, meeting the box with code 3, goes on; any other
    // contact leaves both flags as the caller set them.
    if (a_other->m_collGroup == m_collGroup || a_other->m_type != 3 || a_contact->otherCode != 0
        || a_contact->selfCode != 3)
        return;
    const QRect& box = a_contact->selfBox;
    const QVec2 centre{static_cast<float>(box.left + box.right) * 0.5f,
                       static_cast<float>(box.top + box.bottom) * 0.5f};
    // This must come before the knockback below, which reads the shot's facing: a reflected shot
    // has already turned, so one that came in facing 1 pushes the Trooper at -4, while a stopped
    // one pushes it at 4.
    if (ShieldType() == 3)
        tslShot_Reflect(a_other, centre);
    else
        a_other->OnTerrainCollision(nullptr, 0);
    // A shot whose parameter 100 is not zero uses up all the strength at once; others take one
    // each, so a strength of 10 breaks on the tenth.
    if (a_other->GetParam(100) == 0.0f)
        --m_shieldStrength;
    else
        m_shieldStrength = 0;
    if (m_shieldStrength <= 0) {
        m_shieldMode = 0;
        tslHitEffect_Create(centre.x, centre.y);
        tslSpark_SpawnRandom(10, centre.x, centre.y);
    }
    StartKnockbackX(4.0f * static_cast<float>(a_other->m_facing), 20);
    m_state = 17;
    *a_retire = true;
    *a_stop_other = true;
}

void CTrooper::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 2;
    a_hit->attributes = m_state == 14 ? kHitCharge : 0;
}

void CTrooper::OnAttackResult(tslHitRecord* a_hit, tslCChara*, bool a_damaged)
{
    if (!a_damaged || m_state == 14)
        return;
    // The push runs against the hit's x direction; an x of exactly 0 pushes towards positive x.
    StartKnockbackX(a_hit->vector.x > 0.0f ? -4.0f : 4.0f, 20);
    m_state = 17;
}

void CTrooper::OnTerrainCollision(const QMapLine*, int32_t)
{
    // The speed is kept from before the resolve, because the tests below compare it with what the
    // resolve leaves.
    const float v = m_vel.x;
    ResolveTerrainCollision(0.0f);
    // Moving the way it faces starts the turn (facing -1 at speed -2 gives 2). Moving backwards,
    // it bounces only if the resolve left the speed's sign unchanged.
    if (v * static_cast<float>(m_facing) > 0.0f)
        m_state = 19;
    else if ((v > 0.0f && m_vel.x > 0.0f) || (v < 0.0f && m_vel.x < 0.0f))
        m_vel.x = -m_vel.x;
}

bool CTrooper::OnDamaged(tslHitRecord* a_hit)
{
    // The life test also keeps a defeated Trooper from being counted and scored again by a later
    // hit.
    if (m_state == 0 || m_state == 1 || m_life <= 0)
        return false;
    OnDamagedKnockback(a_hit, 1);
    m_state = 17;
    tslHitSpark_Spawn(a_hit);
    tslChara_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    m_hitReaction.blink = 20;
    // Damage equal to the remaining life defeats: from 30, a hit of 10 leaves 20, and a further 20
    // is not below 20. The lethal bit skips the comparison.
    if (!(a_hit->attributes & kHitLethal) && a_hit->damage < m_life) {
        m_life -= a_hit->damage;
        return true;
    }
    StopMotion();
    ++tslEnemyCounts.defeated;
    const QVec2 drift{a_hit->vector.x * 0.3f, a_hit->vector.y * 0.3f};
    QVec2 point;
    GetPoint(&point, 0, TSL_SPACE_WORLD);
    const float gain = (a_hit->attributes & kHitNoManaGain) ? 0.0f : GetParam(13);
    tslEnemy_OnDefeated(point.x, point.y, tslTrunc(GetParam(14)), gain, &drift);
    m_life = 0;
    // Replaces the knockback state 17 set above for every accepted hit.
    m_state = 25;
    Kill();
    return true;
}

void CTrooper::Draw()
{
    if (!g_qvideo)
        return;
    g_color = white(m_alphaTween.m_current);
    g_specular = 0;
    const float a = m_appearTween.m_current;
    float sx = 2.0f;
    float sy = 2.0f;
    switch (m_state) {
    case 0:
    case 1:
        if (EnterType() != 0x6000)
            return;
        g_specular = 0xFF000000u;
        break;
    case 3:
    case 4:
        sx = 2.0f * a;
        sy = 2.0f * a;
        break;
    case 5:
    case 6:
        sx = 2.0f * a;
        // The body starts thin and tall and settles to 2 by 2: at a = 0.5 it is 1 wide and 4 tall.
        sy = 2.0f + 4.0f * (1.0f - a);
        g_color = 0xFFFFFFFFu;
        g_specular = grey(m_alphaTween.m_current);
        break;
    case 7:
    case 8: break;
    default: g_specular = m_hitReaction.alpha != 0 ? grey(m_hitReaction.alpha) : 0xFF000000u; break;
    }
    // The picture faces left, so facing right mirrors it. The shield is drawn afterwards under the
    // same transform and follows the mirroring and the entry's scale.
    if (m_facing > 0)
        sx = -sx;
    qvideo_scale(sx, sy, 1.0f);
    g_qvideo->setblend(1);
    m_ani->draw(0, 0, 0);
    // Cleared so that the hit flash does not tint the shield.
    g_specular = 0;
    if (m_shieldMode != 0)
        DrawShield();
}

// The shield in the Trooper's frame: a pulsing copy growing out of a steady one, both additive,
// tilted open by how far the shield is raised (type 3 slides out and spins about its bar).
void CTrooper::DrawShield()
{
    // The pulse restarts every 15 frames, p running from 0 to 14/15.
    const float p = static_cast<float>(m_frameCounter % 15) / 15.0f;
    const float r = m_shieldTween.m_current;
    const float a = m_appearTween.m_current;
    const int32_t type = ShieldType();
    if (type < 1 || type > 3)
        return;
    QImg* picture = tslEffect_FirstImage((m_creationFlags & TSL_TROOPER_COLOUR) == 0 ? 43 : 44, 3 + type);
    g_qvideo->setblend(3);
    if (!picture || !g_world_stack)
        return;
    float pulse = 1.0f + 0.1f * p;
    if (type == 3) {
        qvideo_translate_x(30.0f - 50.0f * qmath_map_sin_f(r, 0.0f, 1.0f, 0.0f, 1.0f));
        qvideo_translate(0.0f, 0.0f, 200.0f);
        // The opposite shifts around the rotation move the spin axis 40 units away from the
        // picture's origin.
        qvideo_translate_y(-40.0f);
        qvideo_rotate_x(m_spinAngle);
        qvideo_translate_y(40.0f);
    } else {
        qvideo_translate(0.0f, 0.0f, 80.0f);
        qvideo_rotate_y(qmath_map_range_f(r, 0.0f, 1.0f, 0.0f, kShieldTilt));
        qvideo_translate(0.0f, 0.0f, type == 1 ? -30.0f : -40.0f);
    }
    // The growing copy fades as it spreads: with a = 1, p = 1/3 gives an alpha of 80 against the
    // steady copy's 120.
    g_color = white(tslTrunc((120.0f - 120.0f * p) * a));
    // The push and the later pop confine the growth to this copy, so the steady one keeps its
    // size.
    g_world_stack->push();
    if (type == 1) {
        qvideo_translate(0.0f, 0.0f, -3.0f * p);
        qvideo_scale(1.0f + 0.2f * p, 1.0f + 0.1f * p, 1.0f);
    } else {
        qvideo_scale(pulse, pulse, 1.0f);
    }
    picture->draw(0, 0);
    qvideo_pop_world();
    g_color = white(tslTrunc(120.0f * a));
    picture->draw(0, 0);
}
