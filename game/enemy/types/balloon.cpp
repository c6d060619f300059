/*
 * Runs a floating enemy as a small state machine, one step a frame: hang, fall, bounce, rest,
 * climb and hang again. Step() sets speed and acceleration and leaves the moving itself to the
 * base class, except at the end of the climb. The states share m_timer, which counts up while
 * hanging and down while resting. m_homeY carries the height from the start of a fall to the end
 * of the climb.
 */
#include "game/enemy/types/balloon.h"

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "game/core/chara_manager.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/edge_anim.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects_dust.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

constexpr uint32_t kPlayerRecoils = 0x2; // second flag word
constexpr int32_t kChalaziThrown = 0x40; // action type 4, no entry, no trigger
constexpr float kStraightDown = 1.5707951f;
constexpr float kFallReach = 120.0f;
constexpr int32_t kRestFrames = 60;
constexpr int32_t kRiseFrames = 150;
constexpr int32_t kAltitudeRequery = 8;

// Writes the box when asked for it; 1, the box exists.
int32_t put_box(QRect* a_out, const QRect& a_box)
{
    if (a_out)
        *a_out = a_box;
    return 1;
}

} // namespace

CBalloon::CBalloon(float a_x, float a_y, int32_t a_attackInterval)
    : m_homeY(tslTrunc(a_y)),
      m_attackInterval(a_attackInterval),
      m_ani(tslEnemyAnim_CreatePages(71))
{
    m_pos = {a_x, a_y};
    m_flags
        |= TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_MAP_BOUND | TSL_CHARA_LANDS | TSL_CHARA_RADAR_DOT | TSL_CHARA_DAMAGEABLE;
    m_flags2 |= kPlayerRecoils;
    m_type = 44;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_shadow = 1;
    m_maxLife = 40;
    m_life = 40;
    m_score = 500;
    // A watcher already registered under key 2 is kept.
    if (!m_watchers.count(2))
        m_watchers[2] = std::make_unique<CAltitudeWatcher>(kAltitudeRequery);
}

CBalloon::~CBalloon()
{
    qref_release(m_ani);
}

void CBalloon::Step()
{
    // Without life both the animation and the state stand still.
    if (m_life <= 0)
        return;
    m_ani->step();
    switch (m_state) {
    case 0:
    case 1:
        // Also reached after each climb, where the stop inside SetAction() ends the fall's
        // acceleration.
        SetAction(kActStand);
        m_timer = 0;
        m_state = 2;
        break;
    case 2:
        // The timer runs in view or not, so chances come at its values 0, 60, 120 and so on. The
        // view test comes first, so out of view nothing is drawn from the stage generator.
        if (tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 40.0f, 40.0f) && m_timer % 60 == 0
            && g_stageRand && qrand_int(g_stageRand, 100) < 10)
            tslChara_Queue(CChalazi_Create(m_pos.x, m_pos.y, kChalaziThrown, kStraightDown));
        ++m_timer;
        // Only the horizontal distance counts, whatever the player's height.
        if (g_player && std::fabs(g_player->m_pos.x - m_pos.x) < kFallReach)
            m_state = 3;
        break;
    case 3:
        // SetAction() stops the motion, so it must come before the new acceleration.
        SetAction(kActRun);
        // Taken afresh for each fall and cut to whole pixels: from 200.5 the climb aims at 200.
        m_homeY = tslTrunc(m_pos.y);
        m_vel.y = 0.0f;
        m_acc.y = 0.5f;
        m_timer = 60 + tslStageRand_Int(61);
        m_state = 4;
        break;
    case 4:
        if (CheckGround()) {
            tslCamera_Shake(tslCamera_Current(), 15, 4, 4);
            tslChara_Queue(tslRingDust_CreateAtGround(m_pos.x, m_pos.y - 60.0f));
            // Leaving the state at the first contact keeps the bounces from repeating shake and
            // dust.
            m_state = 5;
        }
        break;
    case 5:
        // The next contact ends the bouncing.
        if (CheckGround()) {
            m_timer = kRestFrames;
            m_vel.y = 0.0f;
            m_state = 6;
        }
        break;
    case 6:
        if (m_timer > 0) {
            --m_timer;
        } else {
            m_rise.m_current = m_pos.y;
            m_rise.start_smooth(static_cast<float>(m_homeY), kRiseFrames);
            m_state = 7;
        }
        break;
    case 7:
        if (m_rise.step()) {
            // The speed is the gap to the tween's height, so ordinary movement closes it: tween
            // 390 and body 391 give -1, upwards.
            m_vel.y = m_rise.m_current - m_pos.y;
        } else {
            m_pos.y = static_cast<float>(m_homeY);
            m_state = 1;
        }
        break;
    default: break;
    }
}

void CBalloon::Draw()
{
    tslEnemyAnim_Draw(m_ani, m_facing < 0);
}

void CBalloon::SetAction(int32_t a_action)
{
    if (a_action == kActRun) {
        StopMotion();
        tslEnemyAnim_PastFirstLoop(m_ani);
    } else if (a_action == kActStand) {
        StopMotion();
        tslEnemyAnim_EnterFirstLoop(m_ani);
    }
}

int32_t CBalloon::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_index != 0 || m_life == 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        // A nonzero parameter 11 withholds this box only; attack and body stay.
        if (GetParam(11) != 0.0f)
            return 0;
        return put_box(a_rect, {-32, -32, 32, 32});
    case TSL_BOX_ATTACK: return put_box(a_rect, {-16, -16, 16, 16});
    case TSL_BOX_BODY: return put_box(a_rect, {-16, -16, 16, 90});
    default: return 0;
    }
}

void CBalloon::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHitSpent(this, a_hit);
}

bool CBalloon::OnDamaged(tslHitRecord* a_hit)
{
    return tslEnemyBody_OnDamaged(this, a_hit);
}

void CBalloon::OnLanding()
{
    // A fall at 10 becomes a rise at 2.
    m_vel.y *= -0.2f;
}

tslCChara* CBalloon_Create(float a_x, float a_y, int32_t a_attackInterval)
{
    return new CBalloon(a_x, a_y, a_attackInterval);
}
