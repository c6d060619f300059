/*
 * Flies one enemy through a fixed sequence of states, from waiting to leaving the view, with a
 * single shot on the way. Step repeats Think until the state settles, and Think layers the speed:
 * the animation frame's own motion first, then the state's, then knockback. The action code is
 * separate from the state; it selects the picture's frame and times the shot. Hits reduce the
 * life, and Think does nothing once that is gone.
 */
#include "game/enemy/types/hornet.h"

#include <cmath>
#include <cstring>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

constexpr int32_t kTypeHornet = 29;
constexpr int32_t kEdgeHornetA = 48;
constexpr int32_t kEdgeHornetB = 49;
constexpr int32_t kEdgePowder = 2;
constexpr int32_t kHitLethal = 0x1;
constexpr int32_t kHitNoManaGain = 0x40;
constexpr float kTwoPi = 6.28318f;

// Values of m_state, in flight order. Each transition in Think goes to a higher number, and Step
// relies on that to finish; a step back to an earlier state could loop endlessly within one frame.
enum : int32_t {
    kWait = 0,
    kWaitNear = 1,
    kAim = 2,
    kSwoop = 3,
    kBrake = 4,
    kSway = 5,
    kBrakeToShoot = 6,
    kBrakeAfterShot = 7,
    kSecondPoint = 8,
    kBrakeAtSecond = 9,
    kSwayAtSecond = 10,
    kFlyOff = 11,
};

// Multiplies the velocity by 0.9 unless both components are already within the limit; true
// once they are.
bool brake(QVec2* a_vel, float a_limit)
{
    // The test comes before the scaling and includes the limit: with a limit of 0.2, a speed of
    // 0.3 becomes 0.27 and returns false, while 0.2 is left alone and returns true.
    if (std::fabs(a_vel->x) <= a_limit && std::fabs(a_vel->y) <= a_limit)
        return true;
    a_vel->x *= 0.9f;
    a_vel->y *= 0.9f;
    return false;
}

// The sway around a point: a slow horizontal and a faster vertical cosine of the timer.
QVec2 sway(int32_t a_t)
{
    // The timer falls from 120 to 0, which makes one horizontal cycle and one and a half vertical
    // ones. At 120 the velocity is (4, -2), at 20 it is (2, 0).
    const auto t = static_cast<float>(a_t);
    return {4.0f * std::cos(kTwoPi * t / 120.0f), 2.0f * std::cos(kTwoPi * t / 80.0f)};
}

// Counts a timer down; false once it has run out.
bool count_down(int32_t* a_timer)
{
    // A timer of 60 gives true 60 times and false from the 61st call on, as it stays at 0.
    if (*a_timer > 0) {
        --*a_timer;
        return true;
    }
    return false;
}

} // namespace

CHornet::CHornet(int32_t a_actionType, int32_t a_flags)
    : tslCEnemy2(a_actionType)
{
    m_flags |= TSL_CHARA_DAMAGEABLE | TSL_CHARA_RADAR_DOT | TSL_CHARA_MAP_BOUND | TSL_CHARA_APPEAR_GUIDE;
    m_type = kTypeHornet;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_maxLife = 10;
    m_life = 10;
    m_actionDoc = tslData_LoadXmlbin("hornet.jml");
    SetActionAnimation("MAIN");
    m_edge = tslEdgeRes_Get((a_flags & 0xF) == 0 ? kEdgeHornetA : kEdgeHornetB);
    // This reference belongs to the Hornet and is given back in the destructor.
    if (m_edge)
        m_edge->addref();
    m_ani->set(m_edge, -1);
    SetAction(CHORNET_ACT_FLY);
}

CHornet::~CHornet()
{
    qref_release(m_edge);
}

void CHornet::OnCommand(const char* a_command)
{
    if (a_command && std::strcmp(a_command, "GNPowder") == 0)
        ShedPowder();
}

void CHornet::SetAction(int32_t a_action)
{
    m_currentAction = a_action;
    // Other codes are recorded but leave picture and counter alone; while one is set, Think
    // neither shoots nor counts m_actionFrames.
    if (a_action != CHORNET_ACT_SHOOT && a_action != CHORNET_ACT_FLY)
        return;
    SetActionAnimation("MAIN");
    if (m_ani->m_edge != m_edge)
        m_ani->set(m_edge, -1);
    const bool fly = a_action == CHORNET_ACT_FLY;
    m_ani->m_wrap = fly;
    m_ani->setframe_ordinal(fly ? 0 : 2);
    m_actionFrames = 0;
}

int32_t CHornet::GetAction()
{
    return m_currentAction;
}

void CHornet::Step()
{
    // Every change of state runs the behaviour again in the same frame; the states only move
    // forward, so the passes end.
    for (;;) {
        // A player coming within 400 pixels takes three passes in one frame: wait to aim, aim to
        // swoop, and a first swoop pass that leaves the timer at 59. Counters inside Think
        // therefore count passes, not frames.
        const int32_t before = m_state;
        Think();
        if (m_state == before)
            break;
    }
    ++m_frameCounter;
}

void CHornet::Think()
{
    if (m_life <= 0)
        return;
    if (m_currentAction == CHORNET_ACT_SHOOT) {
        // SetAction zeroes the counter and the increment below moves it on, so each shoot action
        // fires once. Since the brake state that sets the action also changes the state, Step's
        // next pass fires in the same frame.
        if (m_actionFrames == 0)
            tslChara_Queue(tslEnemy_ShootAtPlayer(m_pos.x, m_pos.y, 0.0f, 4.0f));
        if (m_actionFrames == 20)
            SetAction(CHORNET_ACT_FLY);
    }
    if (m_currentAction == CHORNET_ACT_SHOOT || m_currentAction == CHORNET_ACT_FLY)
        ++m_actionFrames;
    // Must precede the states: those that assign m_vel replace this motion, while the brakes scale
    // it and the waiting states keep it.
    ApplyFrameVelocity();
    ApplyFrameAcceleration();

    // Without a player the state stands still, but frame events and knockback go on.
    if (g_player) {
        const QVec2 p = g_player->m_pos;
        const QVec2 at = m_pos;
        switch (m_state) {
        case kWait:
        case kWaitNear:
            // A distance under one pixel truncates to facing 0. The later states do not turn the
            // Hornet, so this facing also decides which way it flies off.
            SetDirection(tslTrunc(p.x - at.x));
            if (std::fabs(p.x - at.x) < 400.0f)
                m_state = kAim;
            break;
        case kAim:
            m_reaim = 0;
            m_timer = 60;
            m_target = {p.x + 160.0f, p.y - 220.0f};
            m_state = kSwoop;
            break;
        case kSwoop:
            if (m_reaim % 30 == 0)
                m_target = {p.x + 160.0f, p.y - 220.0f};
            ++m_reaim;
            m_vel = {0.04f * (m_target.x - at.x), 0.08f * (m_target.y - at.y)};
            // Arrival is first tested when the 60 passes are up. A miss sets 10 more, so the next
            // test comes on the 11th pass after it.
            if (!count_down(&m_timer)) {
                if (std::fabs(m_target.x - at.x) < 20.0f && std::fabs(m_target.y - at.y) < 20.0f)
                    m_state = kBrake;
                else
                    m_timer = 10;
            }
            break;
        case kBrake:
            if (brake(&m_vel, 0.5f)) {
                m_timer = 120;
                m_state = kSway;
            }
            break;
        case kSway:
        case kSwayAtSecond:
            // The last pass, at timer 0, leaves (4, 2), so the brake that follows the first sway
            // needs many passes: 4 falls to 0.2 or less after 29 scalings by 0.9.
            m_vel = sway(m_timer);
            if (!count_down(&m_timer))
                m_state = m_state == kSway ? kBrakeToShoot : kFlyOff;
            break;
        case kBrakeToShoot:
            if (brake(&m_vel, 0.2f)) {
                SetAction(CHORNET_ACT_SHOOT);
                m_state = kBrakeAfterShot;
            }
            break;
        case kBrakeAfterShot:
            if (brake(&m_vel, 0.2f)) {
                m_timer = 60;
                m_state = kSecondPoint;
            }
            break;
        case kSecondPoint: {
            // Unlike the swoop's target, this point follows the player on every pass. For a player
            // at (100, 400) it is (360, 160).
            const QVec2 d{p.x + 260.0f - at.x, p.y - 240.0f - at.y};
            m_vel = {0.04f * d.x, 0.04f * d.y};
            // The timer holds the Hornet in this state for 60 passes even if it is already there;
            // after that the distance is tested on each pass.
            if (!count_down(&m_timer) && std::fabs(d.x) < 30.0f && std::fabs(d.y) < 30.0f)
                m_state = kBrakeAtSecond;
            break;
        }
        case kBrakeAtSecond:
            if (brake(&m_vel, 0.5f)) {
                m_timer = 120;
                m_state = kSwayAtSecond;
            }
            break;
        case kFlyOff:
            if (tslCamera_IsOnScreen(tslCamera_Current(), at.x, at.y, 40.0f, 40.0f)) {
                m_vel.x += static_cast<float>(m_facing) * 0.4f;
                m_vel.y -= 0.2f;
            } else {
                // Leaving is no defeat: it bypasses tslEnemyBody_Defeat and so the defeat count.
                Kill();
            }
            break;
        default: break;
        }
    }
    ProcessFrameEvents();
    // Comes last so that a recoil overrides whatever speed the state gave.
    ApplyKnockback();
}

void CHornet::ShedPowder()
{
    // On odd frames the left test ends the condition, so no random number is drawn and the
    // generator's sequence is not moved on.
    if (m_frameCounter % 2 != 0 || qrand_int(&g_qrand, 100) >= 80)
        return;
    for (int i = 0; i < 2; ++i) {
        // Drawn one after the other, in this order, from the engine's generator.
        const int32_t page = qrand_int(&g_qrand, 2) == 0 ? 1 : 0;
        const int32_t frames = 5 + qrand_int(&g_qrand, 16);
        const float scale = qrand_range_f(1.0f, 2.0f);
        const float vx = -static_cast<float>(m_facing) * qrand_range_f(4.0f, 8.0f);
        const float vy = qrand_range_f(-3.0f, 0.0f);
        tslCEff2* powder
            = tslEff2_Create(frames, 255, m_pos.x, m_pos.y - 20.0f, 0, 1.0f, scale, 1.0f, 1.0f, kEdgePowder, page);
        if (!powder)
            continue;
        const auto n = static_cast<float>(frames);
        powder->m_vel = {vx, vy};
        // Cancels the speed over the particle's lifetime: vx = 6 with 12 frames gives -0.5 a
        // frame, at rest as it ends.
        powder->m_acc = {-vx / n, -vy / n};
        tslChara_Queue(powder);
    }
}

void CHornet::Draw()
{
    if (!g_world_stack || !g_qvideo)
        return;
    g_world_stack->push();
    // The scale takes no account of m_facing, so the picture is not mirrored.
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = 0xFFFFFFFFu;
    g_qvideo->setblend(1);
    m_ani->draw(0, 0, 0);
    qvideo_pop_world();
}

int32_t CHornet::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_index != 0 || m_life == 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    QRect box;
    // A nonzero parameter 11 takes away the damage box but leaves the attack box.
    if (a_kind == TSL_BOX_DAMAGE && GetParam(11) == 0.0f)
        box = {-16, -16, 16, 16};
    else if (a_kind == TSL_BOX_ATTACK)
        box = {-8, -8, 8, 8};
    else
        return 0;
    // The collision passes ask for a box's value without a rectangle.
    if (a_rect)
        *a_rect = box;
    return 1;
}

void CHornet::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
}

void CHornet::OnAttackResult(tslHitRecord* a_hit, tslCChara*, bool)
{
    const QVec2 d = a_hit->direction;
    // A direction of (3, 4) has length 5 and becomes (0.6, 0.8), for a recoil of (-7.2, -3.2).
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A hit without a direction pushes nowhere.
    const QVec2 n = length > 0.0f ? QVec2{d.x / length, d.y / length} : QVec2{0.0f, 0.0f};
    StartKnockbackX(-12.0f * n.x, 30);
    StartKnockbackY(-4.0f * n.y, 30);
}

bool CHornet::OnDamaged(tslHitRecord* a_hit)
{
    tslHitSpark_Spawn(a_hit);
    tslChara_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    OnDamagedKnockback(a_hit, 1);
    m_knockReverse = 1;
    // Surviving takes damage strictly below the life and neither attribute bit: at 10 life, 9
    // damage leaves 1 while 10 defeats, as does 1 damage with 0x40.
    if (!(a_hit->attributes & (kHitLethal | kHitNoManaGain)) && a_hit->damage < m_life) {
        m_life -= a_hit->damage;
        return true;
    }
    // A hit on an already defeated Hornet still shows its effects but must not count or reward a
    // second defeat.
    if (m_life <= 0)
        return true;
    tslEnemyBody_Defeat(this, a_hit);
    return true;
}

tslCChara* CHornet_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_color)
{
    // Returned without being queued, so the caller has to hand it to the character manager.
    auto* hornet = new CHornet(a_actionType, a_color);
    hornet->m_pos = {a_x, a_y};
    return hornet;
}
