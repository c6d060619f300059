// The Trooper's construction, its step and state machine, its script commands and its powder.
#include "game/enemy/types/trooper.h"
#include "game/core/chara_manager.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"

namespace {

// Step() tests TSL_CHARA_TERRAIN among these: without it a Trooper is not checked for ground and
// does not start to fall.
constexpr uint32_t kTrooperFlags = TSL_CHARA_MAP_BOUND | TSL_CHARA_LANDS | TSL_CHARA_TERRAIN | TSL_CHARA_DAMAGEABLE;
constexpr int32_t kBodyA = 43; // "trooper_a_base.edg"
constexpr int32_t kBodyB = 44; // "trooper_b_base.edg"
constexpr int32_t kSparkleAnim = 5;
constexpr int32_t kPowderAnim = 2;
// Action codes that SetAction() turns into states. kActRun leads to the running states at
// m_runSpeed, while ACT_RUN leads to the walking ones at m_walkSpeed.
constexpr int32_t kActRun = 0x800040;
constexpr int32_t kActTurn = 0x800041;
constexpr int32_t kActShield = 0x800042;
constexpr int32_t kActStartOver = 0x800044;
constexpr int32_t kEnterAmbush = 0x6000;
constexpr int32_t kShieldRaised = 0x100;
constexpr int32_t kShieldFixed = 0x200;
constexpr float kPi = 3.14159f;

// A tween standing still at a value.
template <class T, class V>
void hold_at(T& a_tween, V a_value)
{
    // All four values agree, so a difference of current and previous is zero, and the negative
    // frame count makes the states that wait for a tween see it as finished.
    a_tween.m_previous = a_value;
    a_tween.m_start = a_value;
    a_tween.m_target = a_value;
    a_tween.m_current = a_value;
    a_tween.m_frames_left = -1;
}

// The player camera's view corner (the camera's position truncated), (0, 0) without cameras.
QVec2 player_view_corner()
{
    if (!g_cameraHolder || !g_cameraHolder->playerCamera)
        return {0.0f, 0.0f};
    const QVec2 p = g_cameraHolder->playerCamera->position;
    // The offsets are half of a 640 by 480 view: a camera at (1000.7, 500.2) gives the corner
    // (680, 260).
    return {static_cast<float>(tslTrunc(p.x - 320.0f)), static_cast<float>(tslTrunc(p.y - 240.0f))};
}

} // namespace

bool CTrooper_GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    *a_point = a_id == 0 || a_id == 2 || a_id == 3 ? QVec2{0.0f, -80.0f} : QVec2{0.0f, 0.0f};
    return true;
}

// The order matters: the script loads after the body and variables are set, and "init" runs last
// so that it can override the starting values.
CTrooper::CTrooper(int32_t a_actionType, float a_x, float a_y, int32_t a_flags)
    : tslCEnemy2(a_actionType),
      m_creationFlags(a_flags)
{
    m_pos = {a_x, a_y};
    m_flags |= kTrooperFlags;
    m_type = 26;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_maxLife = 30;
    m_life = 30;
    const bool colour0 = (a_flags & TSL_TROOPER_COLOUR) == 0;
    m_score = colour0 ? 400 : 200;
    // No shadow while waiting; Enter() replaces this with m_entryShadow.
    m_shadow = 0;
    m_varsB[0] = (a_flags & TSL_TROOPER_ACTION_TYPE2) ? 1.0f : 0.0f;
    // Faces the player, to the right when both share the same x, and to the left when there is no
    // player.
    m_facing = g_player && g_player->m_pos.x >= m_pos.x ? 1 : -1;
    m_actionDoc = tslData_LoadXmlbin("trooper.jml");
    if (!m_watchers.count(1))
        m_watchers[1] = std::make_unique<CNotMovedWatcher>(2);
    // The reference taken here is given back in the destructor.
    m_body = tslEdgeRes_Get(colour0 ? kBodyA : kBodyB);
    if (m_body)
        m_body->addref();
    LoadScript("trooper.lua");
    // Set again after loading, so the load itself cannot change the life; "init" runs later and
    // can.
    m_maxLife = 30;
    m_life = 30;
    if (EnterType() == kEnterAmbush) {
        m_ambushRange = 220.0f;
        // An ambusher waits on the ground below its given place.
        m_pos.y = tslGround_GetHeightBelow(m_pos.x, m_pos.y);
    }
    m_action = kActStartOver;
    m_state = 0;
    if (m_thread)
        Execute("init");
}

CTrooper::~CTrooper()
{
    qref_release(m_body);
}

// Each code picks the first state of a pair, which shows the picture and hands over to the state
// that does the work. Unknown codes are stored but leave the state alone.
void CTrooper::SetAction(int32_t a_action)
{
    m_action = a_action;
    switch (a_action) {
    // A moving Trooper brakes first, and state 16 brings it to standing once it is slow enough.
    case ACT_STAND: m_state = m_vel.x != 0.0f ? 15 : 9; break;
    case ACT_RUN: m_state = 11; break;
    case kActRun: m_state = 13; break;
    case kActTurn: m_state = 19; break;
    case kActShield: m_state = 21; break;
    case kActStartOver: m_state = 0; break;
    default: break;
    }
}

void CTrooper::SetParam(int32_t a_id, float a_value)
{
    switch (a_id) {
    case 5:
        // Values 3 and 4 also put the shield mode to 1; the base class still receives the value.
        if (a_value == 3.0f || a_value == 4.0f)
            m_shieldMode = 1;
        tslCEnemy2::SetParam(a_id, a_value);
        break;
    case 6: m_walkSpeed = a_value; break;
    case 7: m_runSpeed = a_value; break;
    case 8: m_vel.x = a_value; break;
    // Only stored here. Enter() applies it, so it must be set before the Trooper enters.
    case 10: m_entryShadow = tslTrunc(a_value); break;
    case 200: m_shieldStrength = tslTrunc(a_value); break;
    default: tslCEnemy2::SetParam(a_id, a_value); break;
    }
}

bool CTrooper::GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    return CTrooper_GetLocalPoint(a_point, a_id);
}

// Advances one frame in a fixed order: tweens, ground check, states, throwing, script. The fade
// and the knockback come before the life check, so they go on after defeat while the rest stops.
void CTrooper::Step()
{
    m_alphaTween.step();
    ApplyKnockback();
    if (m_life <= 0)
        return;
    m_ani->step();
    tslDamageBlink_Step(&m_hitReaction, -1.0f);
    m_shieldTween.step();
    ++m_frameCounter;
    // A raised shield spins up by 0.01 a frame and reaches the limit of 0.5 after 50 frames.
    // Otherwise the angle is first brought back within one turn and then shrinks by 2 percent a
    // frame, so 1.0 becomes 0.98 and then 0.9604.
    if (m_shieldMode == 2) {
        m_spinAngle += m_spinSpeed;
        m_spinSpeed = std::min(m_spinSpeed + 0.01f, 0.5f);
    } else {
        m_spinAngle = qmath_normalize_rad_f(m_spinAngle) * 0.98f;
        m_spinSpeed = 0.0f;
    }
    // The entries and the fall itself are left out, since losing the ground there must not start a
    // new fall.
    if (((m_state >= 9 && m_state <= 22) || m_state == 25) && (m_flags & TSL_CHARA_TERRAIN)) {
        if (CheckGround())
            m_vel.y = 0.0f;
        else
            m_state = 23;
    }
    const int32_t before = m_state;
    RunStates();
    // Runs a newly chosen state in the same frame, but only once more: state 11 shows the walking
    // page and state 12 already speeds up.
    if (m_state != before)
        RunStates();
    ThrowChalazi();
    // The script chooses actions only while standing, walking, running or braking. It runs after
    // the states, so its choice takes effect on the next step.
    if (m_state >= 9 && m_state <= 16 && m_thread)
        Execute("main");
    ProcessFrameEvents();
}

void CTrooper::ThrowChalazi()
{
    // Two throws 20 frames apart in every 180, for example at 180 and 200. The counter also runs
    // while waiting and entering, so the first throw does not wait for a full cycle after the
    // entry.
    const int32_t phase = m_frameCounter % 180;
    if (m_state < 9 || (m_creationFlags & TSL_TROOPER_COLOUR) != 0 || (phase != 0 && phase != 20))
        return;
    QVec2 point;
    GetPoint(&point, 0, TSL_SPACE_WORLD);
    if (!tslCamera_IsOnScreen(tslCamera_Current(), point.x, point.y, 30.0f, 30.0f))
        return;
    // The two angles mirror each other about the vertical; -150 degrees is passed on as about
    // -2.618 radians.
    const float degrees = m_facing >= 0 ? -150.0f : -30.0f;
    tslChara_Queue(CChalazi_Create(point.x, point.y, 0x40, degrees * kPi / 180.0f));
}

void CTrooper::ShowPage(int32_t a_page, bool a_loop)
{
    SetActionAnimation("MAIN");
    // Setting the page only when it differs lets a running animation play on when a state asks for
    // it again.
    if (m_ani->m_edge != m_body || m_ani->m_page_index != a_page)
        m_ani->set(m_body, a_page);
    m_ani->m_wrap = a_loop;
}

bool CTrooper::Triggered() const
{
    if (EnterType() != kEnterAmbush)
        return true;
    // Only the horizontal distance counts, and the limit itself is outside: 219 pixels trigger a
    // range of 220, while 220 do not. Without a player an ambusher keeps waiting.
    return g_player && std::fabs(g_player->m_pos.x - m_pos.x) < m_ambushRange;
}

void CTrooper::Enter()
{
    const QVec2 view = player_view_corner();
    switch (EnterType()) {
    case 0:
        SetDirection(-1);
        m_state = 2;
        break;
    case 0x1000:
        // 100 pixels beyond the left edge of the view; the entry from the right uses 740, which is
        // the width of 640 plus the same 100.
        m_pos.x = view.x - 100.0f;
        SetDirection(1);
        tslStage_ClampBeforeWall(this);
        m_state = 2;
        break;
    case 0x2000:
        m_pos.x = view.x + 740.0f;
        SetDirection(-1);
        tslStage_ClampBeforeWall(this);
        m_state = 2;
        break;
    case 0x3000:
        m_pos.y = view.y + 30.0f;
        SetDirection(-1);
        m_state = 2;
        break;
    case 0x4000: m_state = 3; break;
    case 0x5000: m_state = 5; break;
    case kEnterAmbush: m_state = 7; break;
    default: m_state = 9; break;
    }
    // Set only on entry, so a waiting Trooper has neither mark from here.
    m_flags |= TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_RADAR_DOT;
    m_shadow = m_entryShadow;
    const int32_t entry = m_creationFlags & TSL_TROOPER_SHIELD_ENTRY;
    if (ShieldType() == 0) {
        m_shieldMode = 0;
    } else if (entry == kShieldRaised || entry == kShieldFixed) {
        m_shieldMode = 2;
        // A raised entry has its shield fully up from the first frame instead of moving it there.
        hold_at(m_shieldTween, 1.0f);
    } else {
        m_shieldMode = 1;
        hold_at(m_shieldTween, 0.0f);
    }
    ComputeShieldBox();
}

void CTrooper::ComputeShieldBox()
{
    // Cleared first, so a lowered shield or an unknown type leaves no blocking area. Call this
    // after each change of m_shieldMode.
    m_shieldBox = QRect{};
    if (m_shieldMode != 2)
        return;
    switch (ShieldType()) {
    case 1: m_shieldBox = {10, -140, 60, -90}; break;
    case 2: m_shieldBox = {30, -140, 80, 0}; break;
    case 3: m_shieldBox = {20, -140, 100, -40}; break;
    default: break;
    }
}

// Most odd states prepare a movement and the next even one carries it on until it ends, usually
// back at 9. Step() calls this a second time when the state changes.
void CTrooper::RunStates()
{
    switch (m_state) {
    case 0:
        if (EnterType() == kEnterAmbush) {
            ShowPage(0, true);
            m_vel.x = 0.0f;
        }
        hold_at(m_alphaTween, 127);
        m_state = 1;
        break;
    case 1:
        if (Triggered())
            Enter();
        break;
    case 2:
        ShowPage(0, true);
        m_vel.x = 0.0f;
        hold_at(m_appearTween, 1.0f);
        // Step() moves this fade, so the Trooper can already stand and act during its 30 frames.
        m_alphaTween.start(255, 30);
        m_state = 9;
        break;
    case 3:
    case 5:
        ShowPage(0, true);
        m_vel.x = 0.0f;
        hold_at(m_appearTween, 0.0f);
        m_appearTween.start(1.0f, 60);
        m_alphaTween.start(255, 60);
        m_sparkleCounter = 0;
        m_state = m_state + 1;
        break;
    case 4:
    case 6:
        // The counter rises once a frame, giving three sparkles ten frames apart within the 60
        // frame entry.
        if (m_sparkleCounter == 0 || m_sparkleCounter == 10 || m_sparkleCounter == 20) {
            QVec2 point;
            GetPoint(&point, 0, TSL_SPACE_WORLD);
            tslChara_Queue(tslEff2_Create(20, 255, point.x, point.y, 0, 1.0f, 0.5f, 1.0f, 1.0f, kSparkleAnim, -1));
        }
        ++m_sparkleCounter;
        m_appearTween.step();
        if (m_appearTween.m_frames_left <= 0)
            m_state = 9;
        break;
    case 7:
        ShowPage(0, true);
        m_vel.x = 0.0f;
        hold_at(m_appearTween, 0.0f);
        m_appearTween.start(1.0f, 30);
        m_alphaTween.start(255, 30);
        m_state = 8;
        break;
    case 8:
        m_appearTween.step();
        if (m_appearTween.m_frames_left <= 0)
            m_state = 9;
        break;
    case 9:
        ShowPage(0, true);
        m_vel.x = 0.0f;
        m_state = 10;
        break;
    case 11:
        ShowPage(0, true);
        m_state = 12;
        break;
    // Closes a tenth of the gap to the target each frame: from rest towards 2.0 the speed goes
    // 0.2, 0.38, 0.542.
    case 12: m_vel.x += (static_cast<float>(m_facing) * m_walkSpeed - m_vel.x) * 0.1f; break;
    case 13:
        ShowPage(1, true);
        m_state = 14;
        break;
    case 14: m_vel.x += (static_cast<float>(m_facing) * m_runSpeed - m_vel.x) * 0.1f; break;
    case 15:
    case 17:
        ShowPage(2, true);
        m_state = m_state + 1;
        break;
    case 16:
        // Keeps a tenth of the speed each frame, so 4.0 becomes 0.4 and then 0.04, which is below
        // the limit and stops the Trooper.
        m_vel.x *= 0.1f;
        if (std::fabs(m_vel.x) <= 0.1f) {
            m_vel.x = 0.0f;
            m_state = 9;
        }
        break;
    case 18:
        if (!IsKnockedBack()) {
            m_vel.x = 0.0f;
            m_state = 9;
        }
        break;
    case 19:
        // Not looped, because state 20 waits for the end of the page before it flips the
        // direction.
        ShowPage(3, false);
        m_state = 20;
        break;
    case 20:
        if (m_ani->m_result == QSTEP_END) {
            SetDirection(-m_facing);
            m_state = 9;
        }
        break;
    case 21:
        if ((m_creationFlags & TSL_TROOPER_SHIELD_ENTRY) == kShieldFixed) {
            m_state = 9;
            break;
        }
        // The mode and box switch at once while the picture takes 30 frames, so a rising shield
        // already has its box. With mode 0 no tween starts and state 22 normally ends at once.
        if (m_shieldMode == 2) {
            m_shieldMode = 1;
            m_shieldTween.start(0.0f, 30);
            m_shieldBox = QRect{};
        } else if (m_shieldMode == 1) {
            m_shieldMode = 2;
            m_shieldTween.start(1.0f, 30);
        }
        ComputeShieldBox();
        m_state = 22;
        break;
    case 22:
        if (m_shieldTween.m_frames_left <= 0)
            m_state = 9;
        break;
    case 23: {
        ShowPage(0, true);
        m_vel.x = 0.0f;
        const float ground = tslGround_GetHeightBelow(m_pos.x, m_pos.y);
        hold_at(m_fallTween, m_pos.y);
        // Takes one frame for every 3 pixels: a drop of 120 lasts 40 frames.
        m_fallTween.start_smooth(ground, tslTrunc(ground - m_pos.y) / 3);
        m_state = 24;
        break;
    }
    case 24:
        if (CheckGround()) {
            tslChara_Queue(tslRingDust_Create(m_pos.x, m_pos.y));
            m_state = 9;
        } else if (m_fallTween.step()) {
            // The tween gives positions, so the difference of two steps becomes the speed. If it
            // runs out before ground is found, the fall goes on with 0.2 more speed each frame.
            m_vel.y = m_fallTween.m_current - m_fallTween.m_previous;
        } else {
            m_vel.y += 0.2f;
        }
        break;
    default: break;
    }
}

// Carries out the powder commands, ignoring letter case. The random draw comes last in each
// condition, so a refused command uses up no random number.
void CTrooper::OnCommand(const char* a_command)
{
    // The plain powder comes on even frames only and then 80 times in 100, while the other two may
    // come on every frame.
    if (strcasecmp(a_command, "GNPowder") == 0) {
        if (m_state >= 9 && m_frameCounter % 2 == 0 && qrand_int(&g_qrand, 100) < 80)
            Powder(2, 10.0f, 5, 16, -1.0f, 4.0f, 8.0f, -3.0f, 0.0f);
    } else if (strcasecmp(a_command, "GNPowderRapid") == 0) {
        if (m_state >= 9 && qrand_int(&g_qrand, 100) < 80)
            Powder(6, 10.0f, 10, 21, -1.0f, 6.0f, 12.0f, -2.0f, 2.0f);
    } else if (strcasecmp(a_command, "GNPowderBrake") == 0) {
        // The negative distance and the positive speed sign turn the jet round, so it blows ahead
        // of the Trooper.
        if (m_state >= 9 && qrand_int(&g_qrand, 100) < 80)
            Powder(4, -10.0f, 10, 21, 1.0f, 6.0f, 12.0f, -3.0f, 3.0f);
    }
}

// Jet powder behind (or, braking, ahead of) the pack: each particle slows to rest as it ends.
void CTrooper::Powder(int32_t a_count, float a_px, int32_t a_lifeBase, int32_t a_lifeRange, float a_vxSign, float a_vx0,
                      float a_vx1, float a_vy0, float a_vy1)
{
    const auto facing = static_cast<float>(m_facing);
    for (int32_t i = 0; i < a_count; ++i) {
        const float s = qrand_range_f(1.0f, 2.0f);
        // A base of 5 with a range of 16 gives 5 to 20 frames. The base must stay above zero,
        // because the life divides the speed below.
        const int32_t n = a_lifeBase + qrand_int(&g_qrand, a_lifeRange);
        const int32_t page = qrand_int(&g_qrand, 2) == 0 ? 1 : 0;
        const float vx = a_vxSign * facing * qrand_range_f(a_vx0, a_vx1);
        const float vy = qrand_range_f(a_vy0, a_vy1);
        tslCEff2* particle = tslEff2_Create(n, 255, m_pos.x + a_px * facing, m_pos.y - 100.0f, 0, 1.0f, s, 1.0f, 1.0f,
                                            kPowderAnim, page);
        if (!particle)
            continue;
        particle->m_vel = {vx, vy};
        // Takes away an equal share each frame: a speed of 8 over 16 frames loses 0.5 a frame and
        // ends at zero.
        particle->m_acc = {-vx / static_cast<float>(n), -vy / static_cast<float>(n)};
        tslChara_Queue(particle);
    }
}

void CTrooper::OnLanding()
{
    // Stops only the fall speed; state 24 finds the ground itself and returns to standing.
    m_vel.y = 0.0f;
}

// The new Trooper is not yet in the world; the caller has to queue or join it.
tslCChara* CTrooper_Create(int32_t a_actionType, float a_x, float a_y, int32_t a_flags)
{
    return new CTrooper(a_actionType, a_x, a_y, a_flags);
}
