/*
 * Drives a hopping ground enemy with two codes side by side: the action picks animation and jump,
 * the state decides when the next one starts. Each Pass() advances the action first and the state
 * second, and Step() repeats it until the state settles. The two meet in ACT_STAND, the only
 * action in which the wait counts down. Leaving it draws the next wait at once, and LandingTest()
 * leads back to it through ACT_JUMP_LANDING. Hits, walls and recoil come in through the callbacks
 * and change speed, facing, knockback or life.
 */
#include "game/enemy/types/batalapos.h"

#include <cmath>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/edge_res.h"
#include "game/core/hit_record.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/action_codes.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

constexpr uint32_t kBatalaposFlags = TSL_CHARA_DAMAGEABLE | TSL_CHARA_RADAR_DOT | TSL_CHARA_TERRAIN | TSL_CHARA_LANDS
                                     | TSL_CHARA_MAP_BOUND | TSL_CHARA_APPEAR_GUIDE;
constexpr int32_t kTypeCode = 39;
constexpr int32_t kHitLethal = 0x1;
constexpr int32_t kHitNoManaGain = 0x40;
// The playable frame on which a hop leaves the ground.
constexpr int32_t kHopFrame = 3;

// A zero vector comes back as zero, which avoids dividing by its length; {3, 4} gives {0.6, 0.8}.
QVec2 normalised(const QVec2& a_v)
{
    const float length = std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y);
    if (length == 0.0f)
        return {0.0f, 0.0f};
    return {a_v.x / length, a_v.y / length};
}

} // namespace

CBatalapos::CBatalapos(int32_t a_flags)
    : tslCEnemy2(0)
{
    m_flags |= kBatalaposFlags;
    m_type = kTypeCode;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    SetParam(10, 1.0f);
    // Only the low four bits choose, so 0x11 counts as 1.
    const bool variantA = (a_flags & 0xF) == 1;
    m_edge = tslEdgeRes_Get(variantA ? 65 : 66);
    if (m_edge)
        m_edge->addref();
    m_maxLife = variantA ? 30 : 1;
    m_life = m_maxLife;
    m_ani->set(m_edge, -1);
    // Needs m_edge in place, since SetAction() hands that picture to the player.
    SetAction(ACT_STAND);
    StopMotion();
}

CBatalapos::~CBatalapos()
{
    qref_release(m_edge);
}

void CBatalapos::SetAction(int32_t a_action)
{
    m_action = a_action;
    // The picture is set again only when the player shows another edge or page.
    if (m_ani->m_edge != m_edge || m_ani->m_page_index != -1)
        m_ani->set(m_edge, -1);
    switch (a_action) {
    case ACT_STAND:
    case ACT_RUN:
    case ACT_JUMP_LANDING:
        m_ani->m_wrap = false;
        // The landing steps the frames backwards.
        m_ani->m_step = a_action == ACT_JUMP_LANDING ? -1 : 1;
        m_ani->setframe_ordinal(0);
        StopMotion();
        break;
    case ACT_VERTJUMP:
    case ACT_FRONTJUMP: {
        m_ani->m_wrap = false;
        m_ani->m_step = 1;
        // A jump skips the run-up and starts on the take-off frame, already moving. A larger draw
        // makes it lower: 0.5 gives -7 straight up and -11 forward, negative being upwards.
        m_ani->setframe_ordinal(kHopFrame);
        const float r = tslRand_Float();
        if (a_action == ACT_VERTJUMP)
            m_vel = {0.0f, -8.0f + 2.0f * r};
        else
            m_vel = {2.0f * static_cast<float>(m_facing), -12.0f + 2.0f * r};
        m_acc = {0.0f, 0.3f};
        break;
    }
    default: break;
    }
}

// A state change reruns the pass in the same frame, until a pass leaves the state as it was.
// Standing moves on only while it stands, and every way out of it starts a jump or a run, which
// no pass of the same frame ends (both leave it rising or still), so a frame has at most three passes.
void CBatalapos::Step()
{
    for (;;) {
        const int32_t before = m_state;
        Pass();
        // When it first comes into view the state goes 0, 2, 3, and the third pass already counts:
        // a draw of 5 makes the wait 25, then 24.
        if (m_state == before)
            break;
    }
    ApplyKnockback();
}

void CBatalapos::Pass()
{
    // The state stays as it was, so the loop in Step() ends; the knockback there still runs.
    if (m_life <= 0)
        return;
    switch (m_action) {
    case ACT_STAND:
        m_ani->setframe_ordinal(0);
        m_ani->step();
        break;
    case ACT_RUN: {
        const int32_t code = m_ani->step();
        // Only a step that changes the frame counts, so a frame held for several ticks launches
        // the hop once.
        if ((code == QSTEP_MOVED || code == QSTEP_WRAPPED) && m_ani->m_frame == m_ani->ordinal_to_index(kHopFrame)) {
            m_vel = {tslRand_Range(2.0f, 4.0f) * static_cast<float>(m_facing), -4.0f};
            m_acc = {0.0f, 0.2f};
        }
        LandingTest();
        break;
    }
    case ACT_VERTJUMP:
    case ACT_FRONTJUMP: LandingTest(); break;
    case ACT_JUMP_LANDING:
        // Standing resumes within this pass, so the state part below already takes one frame off
        // the wait.
        if (m_ani->step() == QSTEP_END)
            SetAction(ACT_STAND);
        break;
    default: break;
    }

    switch (m_state) {
    case kWaitNearView:
    case kWaitNearView2:
        if (m_flags & TSL_CHARA_TERRAIN)
            Fall();
        // With a view from 0 to 640, x 680 wakes it and 681 does not.
        if (tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 40.0f, 40.0f))
            m_state = kChooseWait;
        break;
    case kChooseWait:
        // 20 to 30 frames, drawn while the jump or hop begins and held until it stands again.
        m_wait = 20 + tslStageRand_Int(11);
        m_state = kStanding;
        break;
    case kStanding:
        // Hops and landings leave the wait untouched.
        if (m_action != ACT_STAND)
            break;
        if (m_flags & TSL_CHARA_TERRAIN)
            Fall();
        if (m_wait > 0) {
            --m_wait;
            // Threats are looked for only while frames are left; at 0 the ordinary hop starts
            // instead.
            if (tslAI_IsThreatAbove(this) || tslAI_IsThreatened(this)) {
                SetAction(ACT_FRONTJUMP);
                m_state = kChooseWait;
            }
        } else {
            // Beyond the view edge it faces it goes, unrewarded; the hop is still set up.
            if ((m_facing < 0 && m_pos.x < tslCamera_ViewLeft()) || (m_facing > 0 && m_pos.x > tslCamera_ViewRight()))
                Kill();
            // The state change below causes further passes in this frame, and they already step
            // the run's animation.
            SetAction(ACT_RUN);
            m_state = kChooseWait;
        }
        break;
    default: break;
    }
}

void CBatalapos::LandingTest()
{
    // At take-off it still touches the floor, so without the test for downward speed the jump
    // would end at once.
    if (m_vel.y > 0.0f && CheckGround())
        SetAction(ACT_JUMP_LANDING);
}

// Its own gravity while it stands or waits; a hard landing raises a ring of dust.
void CBatalapos::Fall()
{
    if (CheckGround()) {
        // From rest the speed reaches 2.0 after four frames in the air and 2.5 after five, so a
        // shorter drop raises no dust.
        if (m_vel.y > 2.0f)
            tslChara_Queue(tslRingDust_CreateAtGround(m_pos.x, m_pos.y));
        m_vel.y = 0.0f;
    } else {
        m_vel.y += 0.5f;
    }
}

void CBatalapos::Draw()
{
    // The picture faces left; a negative x scale mirrors it for the right. Both ways it is drawn
    // at double size.
    if (m_facing < 0)
        qvideo_scale(2.0f, 2.0f, 1.0f);
    else
        qvideo_scale(-2.0f, 2.0f, 1.0f);
    g_color = 0xFFFFFFFFu;
    g_qvideo->setblend(1);
    m_ani->draw(0, 0, 0);
}

// Point 0 lies 16 pixels above the feet; any other id gets the position itself and still succeeds.
bool CBatalapos::GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    *a_point = a_id == 0 ? QVec2{0.0f, -16.0f} : QVec2{0.0f, 0.0f};
    return true;
}

int32_t CBatalapos::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (m_life == 0 || (m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    QRect rect;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        // Parameter 11 takes away the damage box alone, so it can still touch and be placed.
        if (GetParam(11) != 0.0f)
            return 0;
        rect = {-18, -48, 18, 16};
        break;
    case TSL_BOX_ATTACK: rect = {-8, -8, 8, 8}; break;
    case TSL_BOX_BODY: rect = {-16, -32, 16, 0}; break;
    default: return 0;
    }
    // A null a_rect only asks whether the box exists.
    if (a_rect)
        *a_rect = rect;
    return 1;
}

void CBatalapos::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
}

// A wall met the way it faces turns it; met the other way (pushed back) reverses its speed.
void CBatalapos::OnTerrainCollision(const QMapLine*, int32_t)
{
    // Kept because resolving the collision may change the speed. If that has already stopped or
    // reversed it, the last test leaves it alone. Turning keeps the speed: facing 1 at 3 becomes
    // facing -1, still at 3.
    const float before = m_vel.x;
    ResolveTerrainCollision(0.0f);
    if (static_cast<float>(m_facing) * before > 0.0f)
        SetDirection(-m_facing);
    else if (before * m_vel.x > 0.0f)
        m_vel.x = -m_vel.x;
}

bool CBatalapos::OnDamaged(tslHitRecord* a_hit)
{
    // Spark, knockback and effect come with each hit, even on one already defeated.
    tslHitSpark_Spawn(a_hit);
    OnDamagedKnockback(a_hit, 0);
    m_knockReverse = 1;
    tslChara_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    // A hit with 0x40 is lethal like an instant kill, and then gives no mana.
    if (!(a_hit->attributes & (kHitLethal | kHitNoManaGain)) && a_hit->damage < m_life) {
        // With 30 life, 29 damage leaves 1, while 30 goes on to the defeat below.
        m_life -= a_hit->damage;
        return true;
    }
    // Stops a second lethal hit from crediting the defeat again.
    if (m_life <= 0)
        return true;
    tslEnemyBody_Defeat(this, a_hit);
    return true;
}

void CBatalapos::OnLanding()
{
    // A landing caught here stops the fall before Fall() sees its speed, so it raises no dust.
    m_vel.y = 0.0f;
}

void CBatalapos::OnAttackResult(tslHitRecord* a_hit, tslCChara*, bool)
{
    // The recoil runs against the hit: direction {3, 4} gives -12 * 0.6 = -7.2, and a zero
    // direction gives no push.
    const QVec2 d = normalised(a_hit->direction);
    StartKnockbackX(-12.0f * d.x, 30);
}

tslCChara* CBatalapos_Create(float a_x, float a_y, int32_t a_flags)
{
    auto* batalapos = new CBatalapos(a_flags);
    batalapos->m_pos = {a_x, a_y};
    return batalapos;
}
