// The Miniper: its trigger and entries, its hover and cruise with their detours, its drawing.
#include "game/enemy/types/miniper.h"
#include "game/core/chara_manager.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects_dust.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"

namespace {

// Runs one enemy as a state machine over m_state. Step holds it in WAITING until Triggered passes,
// then Start picks the entry state, and from that same frame Move advances the animation, the
// alpha and the states. A state set inside Move takes effect on the next frame, and CRUISE_START
// is where the entries and interruptions come back together. OnAttackHit also writes m_state, and
// GetBox and Draw read it.
constexpr int32_t kEdgeColour0 = 57;
constexpr int32_t kEdgeColour1 = 58;
constexpr int32_t kNotMovedKey = 1;
constexpr int32_t kAltitudeKey = 2;
constexpr float kHeightTolerance = 32.0f;

} // namespace

CMiniper::CMiniper(float a_x, float a_y, int32_t a_flags)
    : tslCEnemy2(0),
      m_createFlags(a_flags)
{
    // Values above 2 fly like 2, but shooting depends on the 0x2 bit alone: 7 is slow and shoots,
    // 5 is slow and does not.
    switch (a_flags & MINIPER_ACTION_MASK) {
    case 0:
        m_hoverHeight = 60;
        m_cruiseSpeed = 1.2f;
        break;
    case 1:
        m_hoverHeight = 120;
        m_cruiseSpeed = 1.5f;
        break;
    default:
        m_hoverHeight = 120;
        m_cruiseSpeed = 0.8f;
        break;
    }
    const bool colour0 = (a_flags & MINIPER_COLOUR_MASK) == 0;
    m_edge = tslEdgeRes_Get(colour0 ? kEdgeColour0 : kEdgeColour1);
    // Holds a counted reference for the destructor to release.
    if (m_edge)
        m_edge->addref();
    m_maxLife = colour0 ? 30 : 1;
    m_life = m_maxLife;
    m_score = colour0 ? 200 : 100;
    m_ani->set(m_edge, 0);
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_DAMAGEABLE | TSL_CHARA_MAP_BOUND;
    m_type = 33;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_shadow = 0;
    // Watchers already registered under these keys are kept. Move reads its results by the same
    // two keys.
    if (!m_watchers.count(kNotMovedKey))
        m_watchers[kNotMovedKey] = std::make_unique<CNotMovedWatcher>(10);
    if (!m_watchers.count(kAltitudeKey))
        m_watchers[kAltitudeKey] = std::make_unique<CAltitudeWatcher>(8);
}

CMiniper::~CMiniper()
{
    qref_release(m_edge);
}

void CMiniper::OnCommand(const char* a_command)
{
    if (a_command && std::strcmp(a_command, "CreateShot") == 0)
        Shoot();
}

void CMiniper::Shoot()
{
    tslChara_Queue(tslEnemy_ShootAtPlayer(m_pos.x, m_pos.y, 0.0f, 4.0f));
}

// For the screen trigger the position must lie 20 px inside the view. A trigger value that is
// neither screen nor player starts it at once.
bool CMiniper::Triggered()
{
    const int32_t trigger = m_createFlags & MINIPER_TRIGGER_MASK;
    if (trigger == MINIPER_TRIGGER_SCREEN)
        return tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, -20.0f, -20.0f);
    if (trigger != MINIPER_TRIGGER_PLAYER)
        return true;
    // An enemy that starts at once waits for the player as one in place does.
    const int32_t enter = m_createFlags & MINIPER_ENTER_MASK;
    return tslEnemy_PlayerTriggerByEntry(this, enter == MINIPER_ENTER_NOW ? 0 : enter);
}

void CMiniper::Start()
{
    const int32_t enter = m_createFlags & MINIPER_ENTER_MASK;
    tslEnemy_EnterBySide(this, enter);
    m_flags |= TSL_CHARA_RADAR_DOT | TSL_CHARA_APPEAR_GUIDE;
    m_shadow = 1;
    // Left, right and at-once entries skip the fade and go straight to the cruise.
    m_state = enter == 0 ? FADE_START : (enter == MINIPER_ENTER_WAIT ? HALF_SHOWN : CRUISE_START);
}

// SHOOTING calls this on each frame, so a page already attached is not set again. The looping is
// written after set, and on each call.
void CMiniper::ShowPage(int32_t a_page, bool a_loop)
{
    if (m_ani->m_edge != m_edge || m_ani->m_page_index != a_page)
        m_ani->set(m_edge, a_page);
    m_ani->m_wrap = a_loop;
}

void CMiniper::Step()
{
    if (m_state == WAITING) {
        if (!Triggered())
            return;
        Start();
    }
    if (m_life <= 0)
        return;
    Move();
    // A Miniper that leaves the view while braking, turning or recoiling stays until it is
    // cruising again.
    if ((m_state == CRUISE_START || m_state == CRUISING) && tslEnemy_LeftTheView(this))
        Kill();
}

void CMiniper::Move()
{
    m_ani->step();
    m_alpha.step();
    // Drifts back to its hover height over the ground below.
    const float altitude = static_cast<float>(GetWatcherResult(kAltitudeKey));
    const float hover = static_cast<float>(m_hoverHeight);
    // Positive speed is downwards: at altitude 92 with hover 60 it sinks at 0.64. This is set
    // before the switch, so a state can still override it.
    m_vel.y = 0.02f * (altitude - hover);
    // With hover 60, altitude 92 is still within tolerance and 93 is not.
    const bool offHeight = std::fabs(hover - altitude) > kHeightTolerance;
    switch (m_state) {
    case HALF_SHOWN:
        m_alpha.start(127, 0);
        ShowPage(0, true);
        m_vel = {0.0f, 0.0f};
        m_state = WAIT_NEAR;
        break;
    case WAIT_NEAR:
        if (g_player && std::fabs(g_player->m_pos.x - m_pos.x) < 200.0f)
            m_state = CRUISE_START;
        break;
    case FADE_START:
        m_alpha.start(255, 30);
        ShowPage(0, true);
        m_state = FADING;
        break;
    case FADING:
        // Stepped twice a frame: the 30-step fade takes 15 frames.
        m_alpha.step();
        // Full alpha comes on the 15th fading frame, and the count falls below zero one frame
        // later.
        if (m_alpha.m_frames_left < 0)
            m_state = CRUISE_START;
        break;
    case CRUISE_START:
        // Makes an enemy that waited at alpha 127 opaque at once.
        m_alpha.start(255, 0);
        ShowPage(0, true);
        m_timer = 180;
        m_state = CRUISING;
        break;
    case CRUISING:
        // Checked before steering and the timer, so a height change wins over being stuck or due
        // to shoot.
        if (offHeight) {
            m_state = HEIGHT_START;
            break;
        }
        // Closes a tenth of the gap per frame: from rest towards 1.2 it reaches 0.12, then 0.228.
        m_vel.x += (static_cast<float>(m_facing) * m_cruiseSpeed - m_vel.x) * 0.1f;
        if (GetWatcherResult(kNotMovedKey) != 0) {
            m_state = TURN_START;
            break;
        }
        if (m_timer > 0)
            --m_timer;
        // Kinds that do not shoot pass through CRUISE_START too, which only rearms the timer.
        if (m_timer <= 0)
            m_state = (m_createFlags & MINIPER_ACTION_SHOOTS) ? SHOOT_START : CRUISE_START;
        break;
    case SHOOT_START:
        ShowPage(1, m_ani->m_wrap);
        m_state = SHOOT_BRAKE;
        break;
    case SHOOT_BRAKE:
        // From a cruise of 0.8 this takes about 20 frames to fall to 0.1.
        m_vel.x *= 0.9f;
        if (std::fabs(m_vel.x) <= 0.1f)
            m_state = SHOOT_WAIT_START;
        break;
    case SHOOT_WAIT_START:
        m_timer = 60;
        m_state = SHOOTING;
        break;
    case SHOOTING:
        // Flashes by turns of two frames.
        ShowPage((m_timer / 2) % 2 == 0 ? 2 : 0, m_ani->m_wrap);
        // Tested before the countdown, so the shot leaves on the 31st pass. The timer equals 30
        // once per stop, which gives one shot.
        if (m_timer == 30)
            Shoot();
        if (m_timer > 0)
            --m_timer;
        if (m_timer <= 0)
            m_state = CRUISE_START;
        break;
    case HEIGHT_START:
        ShowPage(0, true);
        m_state = HEIGHT_BRAKE;
        break;
    case HEIGHT_BRAKE:
        m_vel.x *= 0.8f;
        // There is no time limit here: it brakes until the hover pull has brought it back within
        // tolerance.
        if (!offHeight)
            m_state = DUST;
        break;
    case DUST:
        tslChara_Queue(tslRingDust_CreateAtGround(m_pos.x, m_pos.y));
        m_timer = 30;
        m_state = HEIGHT_SLOW;
        break;
    case TURN_START:
        // Played without looping because TURNING waits for the page to end. The facing flips only
        // then.
        ShowPage(3, false);
        m_vel.x = 0.0f;
        m_state = TURNING;
        break;
    case TURNING:
        if (m_ani->m_result == QSTEP_END) {
            SetDirection(-m_facing);
            m_state = CRUISE_START;
        }
        break;
    case RECOIL_START:
        // Pushes it backwards: facing left (-1) gives +5, which RECOILING cuts to 4, then 3.2.
        m_vel.x = -5.0f * static_cast<float>(m_facing);
        m_timer = 120;
        m_state = RECOILING;
        break;
    // Both states slow down alike and differ only in the timer set beforehand, 30 frames after
    // dust and 120 after a recoil.
    case HEIGHT_SLOW:
    case RECOILING:
        m_vel.x *= 0.8f;
        if (m_timer > 0)
            --m_timer;
        if (m_timer <= 0)
            m_state = CRUISE_START;
        break;
    default: break;
    }
}

void CMiniper::Draw()
{
    if (m_state == WAITING || !g_qvideo)
        return;
    qvideo_scale(2.0f, 2.0f, 1.0f);
    // The picture faces left.
    if (m_facing > 0)
        qvideo_scale(-1.0f, 1.0f, 1.0f);
    // The alpha goes in the top byte over white, so 127 gives 0x7FFFFFFF. It must stay within 0 to
    // 255.
    g_color = (static_cast<uint32_t>(m_alpha.m_current) << 24) | 0xFFFFFFu;
    g_qvideo->setblend(1);
    m_ani->draw(0, 0, 0);
}

// Relies on the order of State: a new state numbered below CRUISE_START would have no boxes.
int32_t CMiniper::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // Untouchable until it cruises: it can neither be hit nor hurt the player.
    return tslEnemyBody_GetBox(this, m_state >= CRUISE_START, a_rect, a_kind, a_index);
}

void CMiniper::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
    // Other states are left alone, so a touch cannot cut short a shooting stop, a turn or a
    // running recoil.
    if (m_state == CRUISING)
        m_state = RECOIL_START;
}

bool CMiniper::OnDamaged(tslHitRecord* a_hit)
{
    return tslEnemyBody_OnDamaged(this, a_hit);
}

void CMiniper::OnLanding()
{
    // Holds only until the next Move, which computes the vertical speed afresh from the altitude.
    m_vel.y = 0.0f;
}

// The packed value is the creation flags: 0x141 means action 1, at-once entry, player trigger and
// the first colour. The new character is returned without being queued here.
tslCChara* CMiniper_Create(float a_x, float a_y, int32_t a_packed)
{
    return new CMiniper(a_x, a_y, a_packed);
}
