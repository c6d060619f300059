// The shot base and the five straight shots with their creators.
#include <cmath>
#include <new>

#include "engine/anim/edge_player.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/player/shot.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"

namespace {

constexpr uint32_t kShotFlag = 0x4000; // what the stage script's shot removal looks for
constexpr int32_t kShotAnim = 3;       // the shared animation every straight shot plays a page of
// Marks a kind without a side of its own; Launch then takes the owner's group, or 1 without an
// owner.
constexpr int32_t kOwnersGroup = -1;

} // namespace

// What tells the five straight shots apart.
struct tslShotKind {
    int32_t page;
    const char* speedKey;
    const char* scaleKey;
    const char* attackKey;    // the uncharged damage, or the damage at ratio 0
    const char* attackMaxKey; // the damage at ratio 1; null for an uncharged shot
    int32_t group;            // kOwnersGroup: the owner's
    // Both boxes are relative to the shot's position and are copied into the shot by Launch.
    QRect attackBox;
    QRect bodyBox;
};

namespace {

const tslShotKind kNormal{0,       "StdShotSpeed", "StdShotImageScaling", "StdShotAttack",
                          nullptr, kOwnersGroup,   {-16, -16, 16, 16},    {-4, -4, 4, 4}};
// The body box is empty because a charged shot is launched without the terrain flag. A maximum
// attack key is what makes a kind charged.
const tslShotKind kNormalCharge{1,
                                "ChargeShotSpeed",
                                "ChargeShotImageScaling",
                                "ChargeShotAttackMin",
                                "ChargeShotAttackMax",
                                1,
                                {-16, -16, 16, 16},
                                {0, 0, 0, 0}};
const tslShotKind kWide{2, "WideShotSpeed",    "WideShotImageScaling", "WideShotAttack", nullptr,
                        1, {-48, -48, 48, 48}, {-16, -16, 16, 16}};
// The attack box is tall and thin, 32 by 192 pixels, where the uncharged wide shot has a square of
// 96.
const tslShotKind kWideCharge{3,
                              "WideChageShotSpeed",
                              "WideChargeShotImageScaling",
                              "WideChageShotAttackMin",
                              "WideChageShotAttackMax",
                              1,
                              {-16, -96, 16, 96},
                              {0, 0, 0, 0}};
const tslShotKind kRapid{4, "RapidShotSpeed",   "RapidShotImageScaling", "RapidShotAttack", nullptr,
                         1, {-16, -16, 16, 16}, {-4, -4, 4, 4}};

int32_t sign(int32_t a_value)
{
    // Gives -1, 0 or 1, so a facing of 5 counts as 1.
    return (a_value > 0) - (a_value < 0);
}

// Where a gun's shot leaves: the owner's position plus the current muzzle offset.
QVec2 muzzle_of(const tslCGun& a_gun)
{
    QVec2 p{a_gun.m_muzzleX, a_gun.m_muzzleY};
    if (a_gun.m_owner) {
        p.x += a_gun.m_owner->m_pos.x;
        p.y += a_gun.m_owner->m_pos.y;
    }
    return p;
}

// The extra arguments carry the charge ratio for the charged kinds and are empty for the others.
// The result is null when the shot itself can't be allocated, so callers have to check it.
template <typename Shot, typename... Extra>
Shot* create_from_gun(tslCGun* a_gun, Extra... a_extra)
{
    const QVec2 p = muzzle_of(*a_gun);
    return new (std::nothrow) Shot(a_gun->m_owner, p.x, p.y, a_gun->m_facing, a_gun->m_angle, a_extra...);
}

} // namespace

tslCShot::tslCShot(tslCChara* a_owner)
{
    // Without an owner the id and the base level keep their initial 0.
    if (a_owner) {
        m_ownerId = a_owner->m_id;
        m_baseY = a_owner->m_pos.y;
    }
}

tslCShot::~tslCShot()
{
    qref_release(m_anim);
}

// Does all the set-up the five constructors share; it runs after the base constructor has recorded
// the owner's id and level. The table values are copied into the shot here, so loading another
// table later does not change the speed, damage or life of a shot in flight.
void tslCShot::Launch(const tslShotKind& a_kind, const tslCChara* a_owner, float a_x, float a_y, int32_t a_facing,
                      float a_degrees, float a_ratio)
{
    m_pos = {a_x, a_y};
    m_type = 3;
    if (a_kind.group != kOwnersGroup)
        m_collGroup = a_kind.group;
    else if (a_owner)
        m_collGroup = a_owner->m_collGroup;
    else
        m_collGroup = 1;
    m_updateGroup = 1;
    m_drawLayer = 22;
    // Reduced to its sign because the velocity is multiplied by it and Draw compares it with 1.
    m_facing = sign(a_facing);

    const float speed = tslShot_GetSpeed(a_kind.speedKey);
    const float radians = static_cast<float>(a_degrees * 3.14159 / 180.0);
    // The facing mirrors only the x part: speed 10 at 30 degrees facing left gives about (-8.66,
    // 5), which is down and to the left.
    m_vel = {speed * std::cos(radians) * static_cast<float>(m_facing), std::sin(radians) * speed};
    m_angle = radians;

    const bool charged = a_kind.attackMaxKey != nullptr;
    // The bits are added to those the base class may have set. Only uncharged shots get the
    // terrain flag, so walls do not stop a charged one.
    m_flags |= kShotFlag | TSL_CHARA_MAP_BOUND | (charged ? 0u : TSL_CHARA_TERRAIN);
    m_scale = tslShot_GetTableFloat(a_kind.scaleKey);
    m_lifeLeft = tslShot_GetTableInt("MaxTime");
    m_anim = new QEdgePlayer(tslEdgeRes_Get(kShotAnim), a_kind.page);

    if (!charged) {
        m_damage = tslShot_GetTableInt(a_kind.attackKey);
        m_attr = 0x4;
    } else {
        const float low = static_cast<float>(tslShot_GetTableInt(a_kind.attackKey));
        const float high = static_cast<float>(tslShot_GetTableInt(a_kind.attackMaxKey));
        // The ratio is clamped for the damage only. With 10 and 31 in the table, 0.5 gives 20.5,
        // cut to 20, and 1.3 gives 31, while the charge below still becomes 130.
        const float t = a_ratio < 0.0f ? 0.0f : (a_ratio > 1.0f ? 1.0f : a_ratio);
        m_damage = tslTrunc(low + (high - low) * t);
        m_attr = 0x24;
        m_charge = tslTrunc(a_ratio * 100.0f);
        // The first cloud belongs at the muzzle; the cursor then advances on its own in Step.
        m_cloudX = m_pos.x;
        m_clouds = 1;
        m_pierce = 1;
    }
    m_attackBox = a_kind.attackBox;
    m_bodyBox = a_kind.bodyBox;
}

float tslCShot::GetParam(int32_t a_id)
{
    if (a_id == 60)
        return static_cast<float>(m_ownerId);
    if (a_id == 100)
        return m_charge >= 100 ? 1.0f : 0.0f;
    return tslCChara::GetParam(a_id);
}

void tslCShot::Step()
{
    // A life of 30 lasts 30 steps, and the 31st kills the shot. The artwork is advanced only while
    // life is left.
    if (m_lifeLeft >= 1) {
        --m_lifeLeft;
        if (m_anim)
            m_anim->step();
    } else {
        Kill();
    }
    // The margin of 32 pixels lets a shot slide fully out of sight before it dies.
    if (!tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 32.0f, 32.0f))
        Kill();
    if (!m_clouds)
        return;

    // A cloud every 128 pixels behind the shot, while the ground under the cloud cursor lies near
    // the level the owner fired from.
    const float ground = tslGround_GetHeightBelow(m_cloudX, m_pos.y);
    // The comparison is strict: an owner at y 268 over ground at 300 is 32 away and gets no cloud,
    // one at 268.5 does. On this return the cursor stays where it is, so clouds resume from the
    // same spot.
    if (!(std::fabs(m_baseY - ground) < 32.0f && m_pos.y <= ground))
        return;
    float advance = 0.0f;
    if (m_vel.x > 0.00001f && m_cloudX < m_pos.x)
        advance = 128.0f;
    else if (m_vel.x < 0.00001f && m_cloudX > m_pos.x)
        advance = -128.0f;
    if (advance == 0.0f)
        return;
    // The cloud goes to the cursor and not to the shot, so the spacing is 128 whatever the speed.
    // At most one is made per step.
    tslEffect_Queue(tslShotFrontCloud_Create(m_cloudX, ground, m_facing));
    m_cloudX += advance;
}

void tslCShot::Draw()
{
    if (!g_qvideo || !m_anim)
        return;
    // The scale and rotation go into the caller's matrix, outside the push below, so the caller
    // must save and restore the world matrix around Draw.
    qvideo_scale(m_scale, m_scale, 1.0f);
    // Artwork pointing left has to turn the other way to follow the same slope: facing left at 30
    // degrees the shot moves left and down, which is a turn of -30.
    qvideo_rotate_z(m_facing == 1 ? m_angle : -m_angle);
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    g_qvideo->setblend(3);
    if (g_world_stack)
        g_world_stack->push();
    // The artwork points left.
    if (m_facing == 1)
        qvideo_scale(-1.0f, 1.0f, 1.0f);
    m_anim->draw(0, 0, 0);
    qvideo_pop_world();
}

int32_t tslCShot::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_index != 0 || (a_kind != TSL_BOX_ATTACK && a_kind != TSL_BOX_BODY))
        return 0;
    // A null rectangle is allowed and merely asks whether the box exists.
    if (a_rect)
        *a_rect = a_kind == TSL_BOX_ATTACK ? m_attackBox : m_bodyBox;
    return 1;
}

void tslCShot::OnAttackHit(tslHitRecord* a_hit)
{
    // The record is filled in before it is handed to the hit spark; the plain damage may be
    // replaced just below.
    a_hit->damage = m_damage;
    // Game flag 24 multiplies the current player's shots by ten.
    if (tslGameFlags.size() > 24 && tslGameFlags[24] != 0 && g_player && m_ownerId == g_player->m_id)
        a_hit->damage = m_damage * 10;
    a_hit->attributes = m_attr;
    tslHitSpark_Spawn(a_hit);
    tslSound_Play(1, "@shot_attack");
    // A piercing shot stays alive and can hit again in the next frame.
    if (m_pierce == 0)
        Kill();
}

void tslCShot::OnTerrainCollision(const QMapLine* a_lines, int32_t a_count)
{
    // The shot's own position is the fallback when no line is given or the move does not cross it.
    QVec2 at = m_pos;
    if (a_count >= 1 && a_lines) {
        const QMapLine& line = a_lines[0];
        QVec2 cross;
        float param = 0.0f;
        // The move is taken as starting at the current position. From (195, 240) with velocity
        // (10, 0), a wall at x 200 puts the effect at (200, 240).
        const QVec2 end{m_pos.x + m_vel.x, m_pos.y + m_vel.y};
        if (qmath_segment_intersect(m_pos, end, QVec2{static_cast<float>(line.x1), static_cast<float>(line.y1)},
                                    QVec2{static_cast<float>(line.x2), static_cast<float>(line.y2)}, &cross, &param))
            at = cross;
    }
    tslShot_CreateDisappearEffect(at.x, at.y);
    Kill();
}

CNormalShot::CNormalShot(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees)
    : tslCShot(a_owner)
{
    // The ratio of 0 has no effect here, since an uncharged kind has no maximum damage to blend
    // towards.
    Launch(kNormal, a_owner, a_x, a_y, a_facing, a_degrees, 0.0f);
}

CNormalChargeShot::CNormalChargeShot(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees,
                                     float a_ratio)
    : tslCShot(a_owner)
{
    Launch(kNormalCharge, a_owner, a_x, a_y, a_facing, a_degrees, a_ratio);
}

CWideShot::CWideShot(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees)
    : tslCShot(a_owner)
{
    Launch(kWide, a_owner, a_x, a_y, a_facing, a_degrees, 0.0f);
}

CWideChageShot::CWideChageShot(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees,
                               float a_ratio)
    : tslCShot(a_owner)
{
    Launch(kWideCharge, a_owner, a_x, a_y, a_facing, a_degrees, a_ratio);
}

CRapidShot::CRapidShot(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees)
    : tslCShot(a_owner)
{
    Launch(kRapid, a_owner, a_x, a_y, a_facing, a_degrees, 0.0f);
}

CNormalShot* CNormalShot_Create(tslCGun* a_gun)
{
    return create_from_gun<CNormalShot>(a_gun);
}

CNormalChargeShot* CNormalChargeShot_Create(tslCGun* a_gun, float a_ratio)
{
    return create_from_gun<CNormalChargeShot>(a_gun, a_ratio);
}

CWideShot* CWideShot_Create(tslCGun* a_gun)
{
    return create_from_gun<CWideShot>(a_gun);
}

CWideChageShot* CWideChageShot_Create(tslCGun* a_gun, float a_ratio)
{
    return create_from_gun<CWideChageShot>(a_gun, a_ratio);
}

CRapidShot* CRapidShot_Create(tslCGun* a_gun)
{
    return create_from_gun<CRapidShot>(a_gun);
}

CNormalShot* tslShot_CreateNormalAt(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_degrees)
{
    // The facing may be any number, as Launch keeps only its sign; null comes back when the
    // allocation fails.
    return new (std::nothrow) CNormalShot(a_owner, a_x, a_y, a_facing, a_degrees);
}
