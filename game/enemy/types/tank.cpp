/*
 * Runs the Tank's frame, its answers to hits and its drawing. Step repeats Think while that
 * changes the action, then holds the player back and advances two counters: one since the last
 * SetAction, which times the reel, and one over the Tank's whole life, which times puffs and
 * volleys. OnDamaged starts the reel from outside Step. Draws that steer play come from the stage
 * generator and those for looks from g_qrand, and the two must stay apart.
 */
#include "game/enemy/types/tank.h"

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/edge_anim.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"

namespace {

constexpr uint32_t kAiOff = 0x4000000;
constexpr uint32_t kPlayerRecoils = 0x2; // second flag word
constexpr int32_t kHitLethal = 0x1;
constexpr int32_t kChalaziThrown = 0x40; // action type 4, no entry, no trigger
constexpr float kPi = 3.14159f;
constexpr int32_t kReelFrames = 30;
constexpr float kExhaustReach = 140.0f;
constexpr float kBlockDistance = 64.0f;

float radians(int32_t a_degrees)
{
    return static_cast<float>(a_degrees) * kPi / 180.0f;
}

// One exhaust puff drifting off at a_base + 0..10 degrees.
void puff(float a_x, float a_y, int32_t a_base)
{
    // With y growing downward, a base of -10 gives -10..0 degrees, right and slightly up, and a
    // base of -180 gives -180..-170, left and slightly up.
    const float angle = radians(qrand_int(&g_qrand, 11) + a_base);
    const float speed = qrand_range_f(1.0f, 4.0f);
    CTouchDownDustEffect* dust = tslTouchDownDust_Create(a_x, a_y);
    dust->m_vel = {speed * std::cos(angle), speed * std::sin(angle)};
    tslChara_Queue(dust);
}

// Writes the box when asked for it; 1, the box exists.
int32_t put_box(QRect* a_out, const QRect& a_box)
{
    if (a_out)
        *a_out = a_box;
    return 1;
}

} // namespace

CTank::CTank(int32_t a_actionType, int32_t a_attackInterval, int32_t a_color)
    : tslCEnemy2(a_actionType),
      m_color(a_color),
      m_attackInterval(a_attackInterval)
{
    m_flags
        |= TSL_CHARA_DAMAGEABLE | TSL_CHARA_RADAR_DOT | TSL_CHARA_LANDS | TSL_CHARA_MAP_BOUND | TSL_CHARA_APPEAR_GUIDE;
    m_flags2 |= kPlayerRecoils;
    m_type = 45;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_shadow = 1;
    m_maxLife = 300;
    m_life = 300;
    if (!m_watchers.count(1))
        m_watchers[1] = std::make_unique<CNotMovedWatcher>(0);
    m_score = a_color == 0 ? 1500 : 1000;
    m_ani->set(tslEdgeRes_Get(a_color == 0 ? 72 : 73), -1);
}

void CTank::SetAction(int32_t a_action)
{
    // Setting the current action again still restarts its count, so a hit during the reel starts a
    // full 30 frames anew.
    m_action = a_action;
    m_actionFrames = 0;
}

void CTank::Step()
{
    // A change of action runs the behaviour again in the same frame. Only the end of a reel
    // changes it here (to standing, which nothing in the behaviour leaves), so there are at most
    // two passes.
    for (;;) {
        const int32_t before = m_action;
        Think();
        if (m_action == before)
            break;
    }
    if (g_player && tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 0.0f, 0.0f)) {
        float& px = g_player->m_pos.x;
        // A muki of 0 counts as positive. The limit works one way only: with muki -1 and the Tank
        // at 300, a player at 360 is moved to 364 and one at 420 stays.
        if (tslStageMap_Muki() >= 0) {
            if (px > m_pos.x - kBlockDistance)
                px = m_pos.x - kBlockDistance;
        } else if (px < m_pos.x + kBlockDistance) {
            px = m_pos.x + kBlockDistance;
        }
    }
    // Counted after Think, so the first pass sees 0 and the multiples of 10 and 240 already match
    // in it.
    ++m_frames;
    ++m_actionFrames;
}

void CTank::Think()
{
    if (m_life <= 0)
        return;
    m_ani->step();
    if (m_action == kActStandDamage) {
        // This return comes before the timers below, so the attack wait stands still during the
        // reel. m_frames runs on in Step, and a volley frame that falls in the reel is lost.
        if (m_actionFrames < kReelFrames)
            return;
        SetAction(kActStand);
    }
    if (g_player && std::fabs(g_player->m_pos.x - m_pos.x) < kExhaustReach) {
        if (m_frames % 10 == 0)
            PuffExhaust();
        const int32_t volley = m_frames % 240;
        if (m_param == 1 && (volley == 0 || volley == 10 || volley == 20))
            FireChalazi();
    }
    if (m_attackInterval > 0) {
        if (m_attackWait > 0) {
            --m_attackWait;
        } else if (tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 40.0f, 40.0f)) {
            FireChalazi();
            // The wait is drawn even if kAiOff kept FireChalazi from throwing. An interval of 20
            // gives -10..50, and a wait of 0 or less allows a throw in the very next frame.
            m_attackWait = m_attackInterval - 30 + tslStageRand_Int(61);
        }
    }
}

void CTank::PuffExhaust()
{
    puff(m_pos.x + 48.0f, m_pos.y - 16.0f, -10);
    puff(m_pos.x - 48.0f, m_pos.y - 16.0f, -180);
}

void CTank::FireChalazi()
{
    // Leaves before the heading is drawn, so a held Tank takes no stage number here.
    if (m_flags & kAiOff)
        return;
    // The throw's heading decides where the Chalazi flies, so it is a play draw.
    const float heading = radians(tslStageRand_Int(21) - 100);
    tslChara_Queue(CChalazi_Create(m_pos.x, m_pos.y - 180.0f, kChalaziThrown, heading));
}

void CTank::Draw()
{
    const int32_t shake = m_action == kActStandDamage ? qrand_int(&g_qrand, 5) - 2 : 0;
    tslEnemyAnim_Draw(m_ani, m_facing < 0, shake);
}

int32_t CTank::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_index != 0 || m_life == 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    if (a_kind == TSL_BOX_DAMAGE && GetParam(11) == 0.0f) {
        return put_box(a_rect, {-32, -140, 32, 0});
    }
    // Narrower than the damage box but 20 pixels taller, and it stays while GetParam(11) is
    // nonzero.
    if (a_kind == TSL_BOX_ATTACK) {
        return put_box(a_rect, {-12, -160, 12, 0});
    }
    return 0;
}

void CTank::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
}

bool CTank::OnDamaged(tslHitRecord* a_hit)
{
    // Damage equal to the remaining life is lethal: at 290, a hit of 290 goes to the shared
    // handler and one of 289 leaves 1. The subtraction below therefore never brings m_life to 0.
    if ((a_hit->attributes & kHitLethal) || a_hit->damage >= m_life)
        return tslEnemyBody_OnDamaged(this, a_hit);
    tslHitSpark_Spawn(a_hit);
    tslChara_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    PuffExhaust();
    if (m_color == 0)
        FireChalazi();
    SetAction(kActStandDamage);
    m_life -= a_hit->damage;
    return true;
}

void CTank::OnLanding()
{
    m_vel.y = 0.0f;
}

tslCChara* CTank_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_attackInterval, int32_t a_color)
{
    auto* tank = new CTank(a_actionType, a_attackInterval, a_color);
    // The Tank is not queued here, so the caller has to bring it into play.
    tank->m_pos = {a_x, a_y};
    return tank;
}
