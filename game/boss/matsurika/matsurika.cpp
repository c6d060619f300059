/*
 * Runs a hovering boss from a table of animations, two tweens for her layered idle pose and a
 * separate AI object. Step drives a frame: the ribbon takes the hand position left by the previous
 * frame, the tweens advance, then StepMotion moves the animation on, lets UpdateAction choose a
 * follow-up action and runs the AI. Barrier, fall, knockback and the floating offset come after
 * that. SetAction is where action codes turn into animations, and the action it stores also
 * decides the hand point, the drawing path and the floating. OnDamaged feeds back into the same
 * state, choosing between death, a barrier count, a knockdown and a stagger by the AI's phase.
 */
#include "game/boss/matsurika/matsurika.h"

#include <cmath>
#include <memory>
#include <new>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "game/boss/boss_creators.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_support.h"
#include "game/player/action_codes.h"
#include "game/player/barrier.h"
#include "game/player/player.h"
#include "game/player/ribbon.h"
#include "game/stage/stage_fade.h"

namespace {

// The shared animations Matsurika plays.
enum : int32_t {
    kEdgeBase = 161,
    kEdgeCrouch = 162,
    kEdgeDamage1 = 163,
    kEdgeDamage2 = 164,
    kEdgeDamage3 = 165,
    kEdgeEvent = 166,
    kEdgeFly = 167,
    kEdgeShot = 168,
    kEdgeWake = 169,
};

// The AI state of the wind, during which the ribbon streams forward.
constexpr int32_t kWindState = 17;
// The AI state of the flight, whose touch carries attribute 0x400.
constexpr int32_t kFlightState = 19;

// Ties an action code to the motion SetAction plays for it. Codes are unique in the table, since
// row_of stops at the first match.
struct Row {
    int32_t code;
    tslHumanMotion motion;
    bool anew; // the animation is attached again even while it plays
};

// clang-format off
constexpr Row kRows[] = {
    {ACT_STAND,                 {"BASE",    kEdgeBase,    TSL_MOTION_UNCHANGED, 0, 1, false, true},  false},
    {tslMatsurika_ActHover,     {"BASE",    kEdgeBase,    TSL_MOTION_UNCHANGED, 0, 1, false, true},  false},
    {ACT_GETUP_BACK,            {"WAKE",    kEdgeWake,    TSL_MOTION_UNCHANGED, 0, 0, true,  true},  false},
    {tslMatsurika_ActLying,     {"DAMAGE2", kEdgeDamage2, TSL_MOTION_LOOP,      1, 0, false, false}, true},
    {ACT_TALK,                  {"EVENT",   kEdgeEvent,   TSL_MOTION_UNCHANGED, 0, 0, true,  true},  true},
    {ACT_TALK_LOOP,             {"EVENT",   kEdgeEvent,   TSL_MOTION_UNCHANGED, 0, 0, true,  true},  true},
    {ACT_TALK_TURN,             {"EVENT",   kEdgeEvent,   TSL_MOTION_LEAVE,     0, 0, true,  false}, true},
    {tslMatsurika_ActCast,      {"SHOT",    kEdgeShot,    TSL_MOTION_REWIND,    0, 0, false, true},  false},
    {tslMatsurika_ActFly,       {"FLY",     kEdgeFly,     TSL_MOTION_REWIND,    0, 0, false, true},  false},
    {tslMatsurika_ActFlyTurn,   {"FLY",     kEdgeFly,     TSL_MOTION_LEAVE,     0, 0, false, true},  false},
    {ACT_STAND_DAMAGE,          {"DAMAGE1", kEdgeDamage1, TSL_MOTION_UNCHANGED, 0, 0, false, false}, false},
    {ACT_STAND_DAMAGE_BEHIND,   {"DAMAGE3", kEdgeDamage3, TSL_MOTION_UNCHANGED, 0, 0, false, false}, false},
    {ACT_DEAD,                  {"DAMAGE2", kEdgeDamage2, TSL_MOTION_UNCHANGED, 0, 0, false, false}, true},
    {tslMatsurika_ActKnockdown, {"DAMAGE2", kEdgeDamage2, TSL_MOTION_UNCHANGED, 0, 0, false, false}, true},
    {ACT_CROUCH,                {"CROUCH",  kEdgeCrouch,  TSL_MOTION_REWIND,    0, 0, false, true},  false},
    {ACT_CROUCH_LOOP,           {"CROUCH",  kEdgeCrouch,  TSL_MOTION_LOOP,      0, 0, false, true},  false},
    {ACT_CROUCH_END,            {"CROUCH",  kEdgeCrouch,  TSL_MOTION_UNCHANGED, 0, 0, false, true},  false},
};
// clang-format on

constexpr Row kIdle{0, {"BASE", kEdgeBase, TSL_MOTION_UNCHANGED, 0, 1, false, true}, false};

// A linear search that never fails: a code without a row gets kIdle and so plays BASE. Both tables
// have static storage, so the returned reference stays valid.
const Row& row_of(int32_t a_code)
{
    for (const Row& row : kRows)
        if (row.code == a_code)
            return row;
    return kIdle;
}

// The hand's height over the body while hovering, by arm pose.
bool hover_hand_dy(int32_t a_pose, float* a_dy)
{
    // Negative y is up, so pose 0 holds the hand highest at -200 and pose 3 lowest at -10. A pose
    // outside 0..3 returns false and leaves a_dy untouched.
    static constexpr float kDy[] = {-200.0f, -180.0f, -40.0f, -10.0f};
    if (a_pose < 0 || a_pose > 3)
        return false;
    *a_dy = kDy[a_pose];
    return true;
}

} // namespace

tslCChara* tslMatsurika_Create()
{
    // With nothrow, a failed allocation of the object gives null instead of an exception, and that
    // null is what the caller receives.
    auto* matsurika = new (std::nothrow) tslCMatsurika();
    if (matsurika)
        matsurika->SetDirection(-1);
    return matsurika;
}

tslCMatsurika::tslCMatsurika()
{
    m_type = tslMatsurika_Type;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= 0x4C00216u;
    m_facing = -1;
    m_maxLife = 2000;
    m_life = 2000;
    SetParam(14, 50000.0f);
    SetParam(10, 1.0f);
    m_actionDoc = tslData_LoadXmlbin("matsuri.jml");
    // A watcher already registered under key 1 is kept; a new one is made only when the key is
    // free.
    if (m_watchers.find(1) == m_watchers.end())
        m_watchers[1] = std::make_unique<CNotMovedWatcher>(1);
    m_ribbon = tslRibbon_Create();
    // Inside a constructor this call resolves to this class's SetAction. The row for ACT_TALK has
    // anew set, so m_motion is dereferenced here and must already exist.
    SetAction(ACT_TALK);
}

tslCMatsurika::~tslCMatsurika()
{
    // The ribbon is owned through a raw pointer, and deleting null is harmless. The header only
    // forward-declares its class, so the delete belongs here, where ribbon.h is included.
    delete m_ribbon;
}

// ---- parameters and points ----

float tslCMatsurika::GetParam(int32_t a_id)
{
    // Parameters 11 and 17 are only ever forced up to 1 here. When her own condition does not
    // hold, the answer still comes from the base class, so it may be nonzero for other reasons.
    switch (a_id) {
    case 11:
        if (m_ai.m_invincible)
            return 1.0f;
        break;
    case 17:
        if (m_actionCode == tslMatsurika_ActHover)
            return 1.0f;
        break;
    // She neither rests, guards nor crouches in the sense the other bosses answer.
    case 15:
    case 16:
    case 19: return tslCChara::GetParam(a_id);
    default: break;
    }
    return tslCHumanBoss::GetParam(a_id);
}

void tslCMatsurika::SetParam(int32_t a_id, float a_value)
{
    tslCChara::SetParam(a_id, a_value);
}

// Returns false only for the hand in an action that has none, and then leaves a_point unwritten.
// Step uses that to leave the ribbon's head alone, and Draw to hide the ribbon.
bool tslCMatsurika::GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    if (a_id == 0 || a_id == 3) {
        *a_point = {0.0f, -80.0f};
        return true;
    }
    if (a_id != tslMatsurika_PointHand) {
        *a_point = {0.0f, 0.0f};
        return true;
    }
    QVec2 hand{0.0f, 0.0f};
    switch (m_actionCode) {
    case tslMatsurika_ActHover: {
        float dy = 0.0f;
        if (hover_hand_dy(m_pose.m_current, &dy))
            hand = {120.0f, dy};
        break;
    }
    case tslMatsurika_ActFly: hand = {25.0f, 10.0f}; break;
    case tslMatsurika_ActFlyTurn:
        switch (FrameOrdinal()) {
        case 3: hand = {-30.0f, -20.0f}; break;
        case 4: hand = {-70.0f, -20.0f}; break;
        case 5: hand = {-120.0f, -25.0f}; break;
        default: break;
        }
        break;
    default: return false;
    }
    // Hand offsets are written for facing right and mirrored otherwise. Hovering in pose 0 while
    // facing -1, with a float offset of (3, 2), gives x = 3 - 120 = -117 and y = 2 - 200 = -198.
    a_point->x = m_hoverX + (m_facing >= 1 ? hand.x : -hand.x);
    a_point->y = m_hoverY + hand.y;
    return true;
}

int32_t tslCMatsurika::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if ((m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    // The attack and body boxes shift down by the shadow offset, while the damage box does not.
    // With an offset of 40 the attack box spans -80 to 40.
    const int32_t ground = m_shadowOffsetY;
    QRect box;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        if (m_life == 0 || GetParam(11) != 0.0f)
            return 0;
        box = {-30, -150, 30, 0};
        break;
    // Touching her hurts, whatever she does.
    case TSL_BOX_ATTACK: box = {-16, -120 + ground, 16, ground}; break;
    case TSL_BOX_BODY: box = {-24, -150 + ground, 24, ground}; break;
    default: return 0;
    }
    // A null a_rect is allowed, so a caller can ask merely whether the box exists.
    if (a_rect)
        *a_rect = box;
    return 1;
}

// ---- actions ----

void tslCMatsurika::SetAction(int32_t a_action)
{
    // Pose commands only retarget the two tweens and return before m_actionCode is touched, so the
    // current action plays on. Attack sends the arm pose to 0 and the upper layer to 1; rest sends
    // them back to 3 and 0.
    if (a_action == tslMatsurika_PoseAttack || a_action == tslMatsurika_PoseRest) {
        const bool attack = a_action == tslMatsurika_PoseAttack;
        m_upper.start(attack ? 1 : 0, 20);
        m_pose.start(attack ? 0 : 3, 20);
        return;
    }
    int32_t code = a_action;
    if (code == ACT_START || code == ACT_TALK_END)
        code = ACT_STAND;
    // Repeated requests to stand must not restart the animation or its frame count. This test
    // comes after the aliases are mapped, so ACT_START and ACT_TALK_END are covered too. Other
    // codes do restart when set again.
    if (code == ACT_STAND && m_actionCode == ACT_STAND)
        return;
    m_actionCode = code;
    m_actionFrames = 0;
    const Row& row = row_of(code);
    // Needed where consecutive actions share an animation, as knockdown and lying both use
    // DAMAGE2. The attach has to precede PlayMotion, which then plays on the fresh animation.
    if (row.anew)
        m_motion->set(tslEdgeRes_Get(row.motion.edge), -1);
    PlayMotion(row.motion);
    if (code == ACT_CROUCH_END)
        PlayOutOfLoopBackwards(); // the crouch played back up
}

void tslCMatsurika::UpdateAction(bool a_ended)
{
    switch (m_actionCode) {
    case tslMatsurika_ActFlyTurn:
        if (a_ended) {
            SetDirection(-m_facing);
            SetAction(tslMatsurika_ActHover);
        }
        break;
    case ACT_TALK_TURN:
        if (LoopSection() == 1 && m_motion->m_wait == 0) {
            SetDirection(-m_facing);
            SetAction(ACT_TALK);
            // m_facing is read after SetDirection has run, so the 4-unit shift goes against the
            // new direction: facing -1 now, x grows by 4.
            m_pos.x += -4.0f * static_cast<float>(m_facing);
        }
        break;
    case tslMatsurika_ActLying:
        // SetAction zeroes m_actionFrames and Step increments it last, so the next step sees 1 and
        // she starts getting up on the 40th step after lying down.
        if (m_actionFrames > 39)
            SetAction(ACT_GETUP_BACK);
        break;
    case ACT_GETUP_BACK:
        if (a_ended) {
            // DriveAI follows UpdateAction within the same step, so a running AI sees the cleared
            // hold and state 33 at once.
            SetAction(ACT_CROUCH_LOOP);
            m_ai.m_hold = false;
            m_ai.m_state = 33;
        }
        break;
    case tslMatsurika_ActFly:
    case tslMatsurika_ActHover:
        if (a_ended)
            SetAction(tslMatsurika_ActHover);
        break;
    case ACT_STAND_DAMAGE:
    case ACT_STAND_DAMAGE_BEHIND:
        if (m_actionFrames > 19)
            SetAction(tslMatsurika_ActHover);
        break;
    case tslMatsurika_ActKnockdown:
        if (LoopSection() == 1)
            SetAction(tslMatsurika_ActLying);
        break;
    default:
        if (a_ended)
            SetAction(ACT_STAND);
        break;
    }
}

void tslCMatsurika::StepAI()
{
    // Reached through DriveAI, so the darkening also stands still while the AI is off or her life
    // is 0.
    m_ai.StepDarkening();
    tslCHumanBoss::StepAI();
}

// ---- stepping ----

void tslCMatsurika::DriveAI()
{
    if (!(m_flags & tslHumanBoss_AiOff) && m_life != 0)
        StepAI();
}

void tslCMatsurika::StepMotion()
{
    int32_t remembered = m_actionCode;
    const int32_t code = m_motion->step();
    UpdateAction(code == QSTEP_WRAPPED || code == QSTEP_END);
    DriveAI();
    ProcessFrameEvents();
    // Two actions that keep replacing each other stop at the same bound as the frame events.
    for (int32_t run = 0; m_actionCode != remembered; ++run) {
        if (run == tslChara_MaxFrameEventRuns) {
            ReportFrameEventLoop();
            break;
        }
        remembered = m_actionCode;
        UpdateAction(false);
        DriveAI();
        ProcessFrameEvents();
    }
}

void tslCMatsurika::Step()
{
    QVec2 screen{};
    if (GetPoint(&screen, 0, TSL_SPACE_SCREEN))
        g_drawMode.mode3Light = screen;

    if (m_ribbon) {
        QVec2 hand{};
        if (GetPoint(&hand, tslMatsurika_PointHand, TSL_SPACE_WORLD)) {
            // The ribbon streams forward in her wind and hangs back otherwise.
            const float k = m_ai.m_state == kWindState ? 10.0f : -3.0f;
            // The sway swings between 0.2 and 0.8, so the pull along her facing is 2 to 8 in the
            // wind and -0.6 to -2.4 otherwise.
            const float sway = 0.5f + 0.3f * std::sin(static_cast<float>(m_frameCounter) / 30.0f);
            m_ribbon->SetHead(hand.x, hand.y, static_cast<float>(m_facing) * k * sway, 4.0f);
        }
        m_ribbon->Update();
    }

    // The tweens step before the AI runs, so a pose command given by the AI this frame first moves
    // them on the next one.
    m_upper.step();
    m_pose.step();

    StepMotion();

    // The random draw comes last, so the shared generator advances only on every 30th frame of
    // hovering. Reordering the tests would change the sequence for its other users.
    if (m_actionCode == tslMatsurika_ActHover && m_frameCounter % 30 == 0 && qrand_int(&g_qrand, 100) < 30)
        tslEffect_Queue(tslRingDust_CreateAtGround(m_pos.x, m_pos.y));

    // Stepped outside DriveAI, so the barrier keeps going even when the AI does not run.
    m_ai.StepBarrier(this);

    if (m_flags & TSL_CHARA_TERRAIN)
        CheckFall();
    ApplyKnockback();

    // The offset is computed from the frame counter rather than accumulated, so it cannot drift.
    // Vertical motion has twice the horizontal frequency. Outside hovering the offset fades by a
    // tenth a frame: 6, 5.4, 4.86.
    if (GetParam(17) != 0.0f) {
        const auto f = static_cast<float>(m_frameCounter);
        m_hoverX = 6.0f * std::sin(0.02f * f);
        m_hoverY = 6.0f * std::sin(0.04f * f);
    } else {
        m_hoverX *= 0.9f;
        m_hoverY *= 0.9f;
    }

    ++m_actionFrames;
    ++m_frameCounter;
}

// ---- attacks and damage ----

void tslCMatsurika::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 10;
    a_hit->attributes |= m_ai.m_state == kFlightState ? 0x400 : 2;
}

bool tslCMatsurika::OnDamaged(tslHitRecord* a_hit)
{
    if (a_hit->attributes & 0x8000)
        return false;
    // Invincible, she still takes the shot out of play.
    if (GetParam(11) != 0.0f)
        return true;
    const int32_t damage = a_hit->damage;
    // Attribute 0x1 kills whatever the damage, and so does damage equal to the remaining life.
    // This holds behind the barrier as well. Past this point damage is below m_life, so the
    // subtraction further down cannot bring her to 0.
    if ((a_hit->attributes & 0x1) || damage >= m_life) {
        m_life = 0;
        SetAction(ACT_DEAD);
        tslSound_Play(1, "@boss_dead");
        LaunchFromHit(a_hit);
        m_ai.ResetOnDown();
        ResetKnockback();
        return true;
    }
    const bool exposed = m_ai.m_phase != 0;
    // Attribute 0x10000 silences the sound, spark and effect; the damage and the hit counting
    // still apply.
    if (!(a_hit->attributes & 0x10000)) {
        if (exposed)
            tslPlayer_PlayDamageVoice();
        else
            tslSound_Play(1, "@shot_hitmap");
        tslHitSpark_Spawn(a_hit);
        tslEffect_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    }
    // Life is lowered before the barrier test, so hits wear her down in both phases: 2000 less a
    // hit of 10 leaves 1990 with the barrier up.
    m_life = tslTrunc(static_cast<float>(m_life) - static_cast<float>(damage));

    if (!exposed) {
        // Behind the barrier hits only count; enough of them close together break it.
        if (tslHitWindow_Hit(&m_shieldWindow, m_frameCounter))
            m_ai.BreakBarrier();
        return true;
    }
    // Exposed hits are counted in a window of their own, apart from the barrier's. A knockdown
    // returns early and leaves the alternation of the stagger motions as it was.
    if (tslHitWindow_Hit(&m_exposedWindow, m_frameCounter)) {
        m_ai.ResetOnKnockdown();
        SetAction(tslMatsurika_ActKnockdown);
        LaunchFromHit(a_hit);
        m_ai.ResetOnDown();
        ResetKnockback();
        return true;
    }
    if (m_damageTimer > 0) {
        SetAction(m_damageSide == 0 ? ACT_STAND_DAMAGE : ACT_STAND_DAMAGE_BEHIND);
        m_damageSide ^= 1;
    } else {
        // Opposite signs mean the hit came from the front. Facing -1 and hit with x = 5 gives -5,
        // so the front motion plays and m_damageSide becomes 1. The next stagger then plays the
        // behind motion, wherever that hit comes from.
        if (static_cast<float>(m_facing) * a_hit->vector.x < 0.0f) {
            SetAction(ACT_STAND_DAMAGE);
            m_damageSide = 1;
        } else {
            SetAction(ACT_STAND_DAMAGE_BEHIND);
            m_damageSide = 0;
        }
        // Never counted down: from the first ordinary hit on the two motions take turns.
        m_damageTimer = 20;
    }
    OnDamagedKnockback(a_hit, 0);
    m_ai.ResetOnHit();
    return true;
}

// ---- drawing ----

void tslCMatsurika::DrawIdlePose()
{
    QEdgePlayer& player = *m_motion;
    // At rest, pose 3 and upper 0 draw layers 6, 2 and 0 in that order. A layer that is not found
    // comes back negative and is skipped.
    for (const int32_t n : {3 + m_pose.m_current, 2, m_upper.m_current}) {
        const int32_t layer = player.find_visible_layer(n);
        if (layer >= 0)
            player.draw_layer(layer);
    }
}

void tslCMatsurika::Draw()
{
    tslEffect_SetWhite(255);
    tslEffect_PushWorld();
    qvideo_translate(m_hoverX, m_hoverY, 0.0f);

    tslEffect_PushWorld();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    const bool talking = m_actionCode == ACT_TALK || m_actionCode == ACT_TALK_TURN;
    // The talking artwork is mirrored the opposite way to the rest: facing -1 flips it, while the
    // other animations are then drawn as they are.
    if (talking)
        qvideo_scale(m_facing < 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
    else // the artwork faces left
        qvideo_scale(m_facing >= 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
    tslEffect_SetBlend(1);
    if (m_actionCode == ACT_STAND || m_actionCode == tslMatsurika_ActHover)
        DrawIdlePose();
    else
        m_motion->draw(0, 0, 0);
    tslEffect_PopWorld();

    // Drawn between the two pops, so the barrier floats with her but is neither doubled in size
    // nor mirrored.
    if (m_ai.m_barrier)
        m_ai.m_barrier->Draw(this);
    tslEffect_PopWorld();

    QVec2 hand{};
    // The point is fetched only to learn whether a hand exists in this action. Its position
    // already includes the floating offset, which is why the ribbon is drawn after the outer pop.
    if (m_ribbon && GetLocalPoint(&hand, tslMatsurika_PointHand)) {
        // The ribbon lies in world coordinates.
        tslEffect_PushWorld();
        qvideo_translate(-m_pos.x, -m_pos.y, 0.0f);
        m_ribbon->Draw();
        tslEffect_PopWorld();
    }
}
