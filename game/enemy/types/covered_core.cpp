/*
 * Runs a hovering enemy on two nested state machines. Step advances m_state from the appear check
 * through fade-in and waiting to active, and only the active state calls Think, which moves m_ai
 * through the attack cycle. Think sets velocity, timer and animation direction and fires the
 * shots, while its opening and closing states wait for frames that Step advances afterwards. The
 * callbacks feed back into this: a terrain hit ends the cycle, a knockback suspends Think, and a
 * survived hit starts the shake and blink that Step advances and Draw shows. Wobble and shake move
 * only the picture, not m_pos or the boxes.
 */
#include "game/enemy/types/covered_core.h"

#include <cmath>
#include <cstdlib>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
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

constexpr int32_t kEdgeCore = 36;
constexpr int32_t kHitLethal = 0x1;
constexpr int32_t kHitNoManaGain = 0x40;
constexpr float kTwoPi = 6.28318f;
constexpr int32_t kGroundWatcher = 3;

// Loop sections of the core's animation.
constexpr int32_t kClosed = 0;
constexpr int32_t kOpen = 1;

// Values of m_ai in cycle order. The kSet states draw a time into m_timer and the state after each
// uses it up. kRestart must stay 0, the initial value of m_ai, and the tests write these states as
// plain numbers.
enum : int32_t {
    kRestart = 0,
    kSetDrift = 1,
    kDrift = 2,
    kSetApproach = 3,
    kApproach = 4,
    kOpenUp = 5,
    kOpening = 6,
    kFiring = 7,
    kFired = 8,
    kCloseUp = 9,
    kClosing = 10,
    kSetRetreat = 11,
    kRetreat = 12,
    kCycleEnd = 13,
};

// The player's point 0, or a_fallback without a player.
QVec2 player_point(const QVec2& a_fallback)
{
    QVec2 p = a_fallback;
    tslEnemy_PlayerPoint(&p);
    return p;
}

// Plays the animation in a direction from the first frame of a loop section and leaves the
// section (to the first playable frame beyond it).
void play_out_of(QEdgePlayer* a_ani, int32_t a_section, int32_t a_step)
{
    const int32_t start = a_ani->find_loop_start(1, a_section);
    // Without such a section the animation keeps its frame and direction.
    if (start < 0)
        return;
    a_ani->m_step = a_step;
    a_ani->setframe(start);
    a_ani->leave_loop();
}

// The loop section the current frame lies in, counted from the first frame; -1 for none.
int32_t section_of(QEdgePlayer* a_ani)
{
    return a_ani->get_loop_index(a_ani->m_frame, 1);
}

} // namespace

// The fade to 255 over 40 frames is set up here, but it only advances once Step reaches state 1.
// The wobble's starting phase takes one draw from the stage's random numbers, so cores do not all
// sway in step.
CCoveredCore::CCoveredCore(float a_x, float a_y, int32_t a_xdir)
    : m_ani(new QEdgePlayer(tslEdgeRes_Get(kEdgeCore), -1)),
      m_wobble(tslStageRand_Int(100))
{
    m_fade.start(255, 40);
    // Reduces the direction to its sign, so -7 becomes -1. A 0 stays 0, and OnTerrainCollision
    // then turns the core back whichever way it moves.
    m_facing = a_xdir < 0 ? -1 : a_xdir > 0 ? 1 : 0;
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_MAP_BOUND | TSL_CHARA_LANDS | TSL_CHARA_TERRAIN | TSL_CHARA_RADAR_DOT
               | TSL_ENEMY_DROPS_ITEMS | TSL_CHARA_DAMAGEABLE | TSL_ENEMY_MAP_CLAMPED | 0x2000000u;
    m_type = tslEnemy_TypeCode;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    SetParam(10, 1.0f);
    m_maxLife = 120;
    m_life = 120;
    SetParam(14, 1000.0f);
    ++tslEnemyCounts.created;
    if (!m_watchers.count(kGroundWatcher))
        m_watchers[kGroundWatcher] = std::make_unique<CGroundHeightWatcher>(8);
    // The core's own file is run for nothing but its presence: a missing one stops the game.
    tslEnemy_RunScript("enemy22.lua")->release();
}

CCoveredCore::~CCoveredCore()
{
    m_damageBlink.reset();
    qref_release(m_ani);
}

// The order matters: the ground limit comes before the appear check, so a core placed too low is
// compared with the player at its raised position. The animation steps after Think, so a direction
// set there takes effect in the same frame.
void CCoveredCore::Step()
{
    ApplyKnockback();
    StepShake();
    const auto ground = static_cast<float>(GetWatcherResult(kGroundWatcher));
    // y grows downwards: over ground at 600, a core at 590 is lifted to 520, while one at 500
    // stays.
    if (m_pos.y > ground - 80.0f)
        m_pos.y = ground - 80.0f;
    switch (m_state) {
    case 0: {
        // Without a player the fallback lies 1000 pixels away, so the check below cannot remove
        // the core.
        const QVec2 p = player_point({m_pos.x + 1000.0f, m_pos.y});
        // Both distances must be short: 49 across and 79 down removes the core, 50 across or 80
        // down lets it stay.
        if (std::fabs(m_pos.x - p.x) < 50.0f && std::fabs(m_pos.y - p.y) < 80.0f)
            Kill();
        else
            m_state = 1;
        break;
    }
    case 1:
        if (!m_fade.step())
            m_state = 2;
        break;
    case 2:
        // Only the horizontal distance counts, cut to whole pixels: 199.9 is still 199 and too
        // near. Without a player the core keeps waiting.
        if (g_player && std::abs(tslTrunc(g_player->m_pos.x - m_pos.x)) >= 200)
            m_state = 3;
        break;
    case 3:
        // During a knockback the whole cycle stands still, m_timer included, and resumes where it
        // stopped.
        if (!IsKnockedBack())
            Think();
        break;
    default: break;
    }
    if (m_damageBlink)
        tslDamageBlink_Step(m_damageBlink.get(), -1.0f);
    m_ani->step();
    ++m_wobble;
    const auto w = static_cast<float>(m_wobble);
    // A path 4 pixels to each side, with a period of 120 frames across and 80 down, so the
    // combined figure repeats every 240 frames.
    m_wobbleX = 4.0f * std::cos(w * kTwoPi / 120.0f);
    m_wobbleY = 4.0f * std::sin(w * kTwoPi / 80.0f);
}

// Second half of the shake that OnDamaged starts: once the 10-frame push out has ended, both axes
// ease back to 0 over 40 frames. Testing the frames of m_shakeX alone is enough because both
// tweens are started together with equal lengths. At exactly 0 on both axes nothing is restarted.
void CCoveredCore::StepShake()
{
    if (m_shakeX.m_frames_left >= 1) {
        m_shakeX.step();
        m_shakeY.step();
    } else if (m_shakeX.m_current != 0.0f || m_shakeY.m_current != 0.0f) {
        m_shakeX.start_smooth(0.0f, 40);
        m_shakeY.start_smooth(0.0f, 40);
    }
}

// Called once per frame, this leaves about a tenth of the speed after 10 frames (0.8 to the 10th
// is 0.107).
void CCoveredCore::Damp()
{
    m_vel.x *= 0.8f;
    m_vel.y *= 0.8f;
}

bool CCoveredCore::OnScreen() const
{
    return tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 0.0f, 0.0f);
}

void CCoveredCore::Shoot(float a_offset)
{
    tslChara_Queue(tslEnemy_ShootAtPlayer(m_pos.x, m_pos.y, a_offset, 4.0f));
}

// Handles one state per call, so a new m_ai is acted on in the next call. With the script hold
// flag set, the approach, opening and firing states go to kCloseUp, the retreat ends, and the core
// then rests in kDrift until the flag is cleared.
void CCoveredCore::Think()
{
    const bool aiOff = (m_flags & TSL_ENEMY_SCRIPT_HOLD) != 0;
    switch (m_ai) {
    case kRestart:
    case kCycleEnd: m_ai = kSetDrift; break;
    case kSetDrift:
        if (!OnScreen()) {
            const QRect view = tslCamera_GetViewRect();
            if (m_pos.y < static_cast<float>((view.top + view.bottom) / 2))
                m_vel.y = 0.2f;
            else
                m_vel.y *= 0.8f;
        }
        // Gives 30 to 90 frames, as the draw is 0 to 60.
        m_timer = 30 + tslStageRand_Int(61);
        m_ai = kDrift;
        break;
    case kDrift:
        Damp();
        if (m_timer > 0)
            --m_timer;
        // The timer is lowered before this test, so a drawn 30 lasts 30 frames. The approach and
        // retreat test first and take 31. While held, the timer stays at 0 and the approach
        // follows as soon as the hold ends.
        if (m_timer == 0 && !aiOff)
            m_ai = kSetApproach;
        break;
    case kSetApproach:
        m_timer = 30 + tslStageRand_Int(61);
        m_ai = kApproach;
        break;
    case kApproach: {
        if (aiOff) {
            m_ai = kCloseUp;
            break;
        }
        if (m_timer <= 0) {
            m_ai = kOpenUp;
            break;
        }
        // Without a player the distance becomes 0 and the core only slows down.
        const QVec2 p = player_point(m_pos);
        const QVec2 d{p.x - m_pos.x, p.y - m_pos.y};
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length > 200.0f) {
            // Speed grows with distance, and height is closed faster than width. Above 4 the
            // velocity is replaced by one aimed straight at the player: an offset of (400, -300)
            // first gives (4, -4.5), then (3.2, -2.4).
            m_vel = {0.01f * d.x, 0.015f * d.y};
            if (std::sqrt(m_vel.x * m_vel.x + m_vel.y * m_vel.y) > 4.0f)
                m_vel = {d.x * 4.0f / length, d.y * 4.0f / length};
        } else {
            Damp();
        }
        --m_timer;
        break;
    }
    case kOpenUp:
        play_out_of(m_ani, kClosed, 1);
        m_ai = kOpening;
        break;
    case kOpening:
        if (aiOff) {
            m_ai = kCloseUp;
            break;
        }
        Damp();
        if (section_of(m_ani) == kOpen) {
            if (OnScreen())
                tslEnemy_Noise(m_pos.x, m_pos.y, 60, 120);
            // kFiring counts upwards, so it has to start from 0.
            m_timer = 0;
            m_ai = kFiring;
        }
        break;
    case kFiring: {
        if (aiOff) {
            m_ai = kCloseUp;
            break;
        }
        ++m_timer;
        // A draw each frame picks burst or spray, so about half of the possible shots of either
        // kind are fired. The end is tested only on a spray draw, so firing can run past frame 180
        // until the next 0 comes up.
        if (tslStageRand_Int(2) == 1) {
            // The burst: a shot every fourth frame of the first 30, a little off the aim.
            if (m_timer < 30 && m_timer % 4 == 0 && OnScreen())
                Shoot(static_cast<float>(tslStageRand_Int(17) - 8));
        } else {
            // The spray sweeps from +200 to -180 degrees in 20-degree steps every 20 frames.
            if (m_timer >= 60 && m_timer < 120 && OnScreen())
                Shoot(static_cast<float>((10 - m_timer % 20) * 20));
            if (m_timer >= 180)
                m_ai = kFired;
        }
        break;
    }
    case kFired: m_ai = kCloseUp; break;
    case kCloseUp:
        play_out_of(m_ani, kOpen, -1);
        m_ai = kClosing;
        break;
    case kClosing:
        Damp();
        if (section_of(m_ani) == kClosed) {
            // The closing ran backwards; without this the closed loop would keep playing in
            // reverse.
            m_ani->m_step = 1;
            m_ai = kSetRetreat;
        }
        break;
    case kSetRetreat:
        m_timer = 30 + tslStageRand_Int(61);
        m_ai = kRetreat;
        break;
    case kRetreat: {
        if (aiOff || m_timer < 1) {
            m_ai = kCycleEnd;
            break;
        }
        const QVec2 p = player_point(m_pos);
        const QVec2 d{p.x - m_pos.x, p.y - m_pos.y};
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // Backs off only within 300 pixels. The vector d points to the player, so the minus sign
        // leads away: a player 2 pixels to the left gives a velocity of +2 across.
        if (length >= 300.0f)
            Damp();
        else if (length > 0.0f)
            m_vel = {-2.0f * d.x / length, -2.0f * d.y / length};
        else
            m_vel = {0.0f, 0.0f}; // right on the player's point there is no way back: stay
        --m_timer;
        break;
    }
    default: break;
    }
}

void CCoveredCore::Draw()
{
    // Set ahead of the early return, so the global is written even when the core is out of view.
    g_specular = m_damageBlink && m_damageBlink->alpha > 0 ? 0xFFFFFFFFu : 0u;
    const QRect view = tslCamera_GetViewRect();
    // The margin includes its left and top edges but not its right and bottom: for a view 640
    // wide, x = -320 is drawn and x = 960 is not. Returning before the push keeps the world stack
    // balanced.
    if (!g_world_stack || !g_qvideo || m_pos.x < static_cast<float>(view.left - 320)
        || m_pos.x >= static_cast<float>(view.right + 320) || m_pos.y < static_cast<float>(view.top - 320)
        || m_pos.y >= static_cast<float>(view.bottom + 320))
        return;
    g_world_stack->push();
    qvideo_translate(m_wobbleX, m_wobbleY, 0.0f);
    qvideo_translate(m_shakeX.m_current, m_shakeY.m_current, 0.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    // The fade becomes the alpha byte over white: 128 gives 0x80FFFFFF.
    g_color = (static_cast<uint32_t>(m_fade.m_current & 0xFF) << 24) | 0xFFFFFFu;
    g_qvideo->setblend(1);
    m_ani->draw(0, 0, 0);
    qvideo_pop_world();
}

// Returns 1 if the box exists, else 0. There are none before the appear check has passed, nor once
// the core is dead or killed. A non-zero parameter 11 takes away the damage box alone, so the core
// can still hurt by contact.
int32_t CCoveredCore::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_index != 0 || m_life == 0 || (m_flags & TSL_CHARA_KILLED) || m_state == 0)
        return 0;
    QRect box;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        if (GetParam(11) != 0.0f)
            return 0;
        box = {-32, -32, 32, 32};
        break;
    case TSL_BOX_ATTACK: box = {-16, -16, 16, 16}; break;
    case TSL_BOX_BODY: box = {-8, -8, 8, 8}; break;
    default: return 0;
    }
    // The collision passes ask for a box's value without a rectangle.
    if (a_rect)
        *a_rect = box;
    return 1;
}

void CCoveredCore::OnAttackHit(tslHitRecord* a_hit)
{
    // Both fields are overwritten, so a lethal bit left in the record does not reach the victim.
    a_hit->damage = 20;
    a_hit->attributes = 0;
}

void CCoveredCore::OnTerrainCollision(const QMapLine*, int32_t)
{
    m_ai = kCycleEnd;
    // Kept because resolving the collision may change the velocity, and the test below needs the
    // sign from before it.
    const float before = m_vel.x;
    ResolveTerrainCollision(0.0f);
    // Turns the core back only if it was not moving the way it faces and the collision has not
    // already reversed it. Facing -1 and moving at 2, it leaves at -0.2.
    if (before * static_cast<float>(m_facing) <= 0.0f && tslMath_SignF(m_vel.x) == tslMath_SignF(before)) {
        ResetKnockback();
        m_vel.x *= -0.1f;
    }
}

bool CCoveredCore::OnDamaged(tslHitRecord* a_hit)
{
    tslHitSpark_Spawn(a_hit);
    tslChara_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    // Either attribute bit defeats the core whatever the damage, as does damage equal to the
    // remaining life. A survivor therefore keeps at least 1 life.
    if (!(a_hit->attributes & (kHitLethal | kHitNoManaGain)) && a_hit->damage < m_life) {
        m_life -= a_hit->damage;
        OnDamagedKnockback(a_hit, 1);
        QVec2 k;
        GetKnockbackDirection(a_hit, &k);
        // The push is 24 pixels along the hit: a hit vector of (3, 4) has the direction (0.6, 0.8)
        // and gives (14.4, 19.2).
        m_shakeX.start_decel(24.0f * k.x, 10);
        m_shakeY.start_decel(24.0f * k.y, 10);
        m_knockReverse = 1;
        m_damageBlink = std::make_unique<tslDamageBlink>();
        tslDamageBlink_Start(m_damageBlink.get(), a_hit->hitPoint.x, a_hit->hitPoint.y, 10, nullptr, 0.0f,
                             tslParams_Enemy.damage_blink_time);
        return true;
    }
    // A core already at 0 life must not be defeated, and counted, a second time.
    if (m_life <= 0)
        return true;
    tslEnemyBody_Defeat(this, a_hit);
    return true;
}

void CCoveredCore::OnLanding()
{
    m_vel.y = 0.0f;
}

void CCoveredCore::OnAttackResult(tslHitRecord*, tslCChara* a_victim, bool a_damaged)
{
    if (!a_damaged || !a_victim)
        return;
    // Pushes the core itself away from whoever it hurt, to the left if both share the same x.
    // Think pauses meanwhile.
    StartKnockbackX(m_pos.x > a_victim->m_pos.x ? 3.0f : -3.0f, 30);
}

tslCChara* CCoveredCore_Create(float a_x, float a_y, int32_t a_xdir, int32_t a_kind)
{
    auto* core = new CCoveredCore(a_x, a_y, a_xdir);
    core->m_kind = a_kind;
    return core;
}
