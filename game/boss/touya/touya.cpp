/*
 * Runs a boss whose behaviour hangs on one value, the current action code. SetAction is the way
 * into an action: it maps some codes to others, stores the result, restarts the action's frame
 * count and plays the motion found in the table. UpdateAction then moves from one action to the
 * next when a motion ends, a knockback stops or a frame count is passed. The guard test, attack
 * boxes, hit results and drawing read the stored code back, so a new action has to be considered
 * in each of them. Taking a hit feeds the same loop, choosing a damage or down action and setting
 * the AI state beside it.
 */
#include "game/boss/touya/touya.h"

#include <algorithm>
#include <new>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "game/boss/boss_creators.h"
#include "game/core/data.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/player/shot.h"

namespace {

// The damage and down actions, whose hit-stop shakes the body.
constexpr int32_t kDamageBits = 0xC00;

// The shared animations Touya plays.
enum : int32_t {
    // These ids go into the motion table below; kEdgeDamage is also used by Draw to fetch a still
    // image. The numbering skips 124 and 125.
    kEdgeAttack1 = 106,
    kEdgeAttack2 = 107,
    kEdgeAttack3 = 108,
    kEdgeAttack4 = 109,
    kEdgeSlash1 = 110,
    kEdgeSlash2 = 111,
    kEdgeBackstep = 112,
    kEdgeBase = 113,
    kEdgeCrouch = 114,
    kEdgeDamage = 115,
    kEdgeDown = 116,
    kEdgeDash = 117,
    kEdgeGuard = 118,
    kEdgeJump = 119,
    kEdgeRun = 120,
    kEdgeStart = 121,
    kEdgeEvent = 122,
    kEdgeTalkNpc = 123,
    kEdgeWake1 = 126,
    kEdgeWake2 = 127,
};

// Ties one action code to the motion it plays. Several codes may share an animation and differ in
// section name or playback mode, as the three run actions do.
struct Row {
    int32_t code;
    tslHumanMotion motion;
};

// Fallback for a code without a row, with the same values as the ACT_STAND row. ACT_GUARD_TOSTAND,
// for example, is stored as the action but shows this motion.
constexpr tslHumanMotion kBase{"BASE", kEdgeBase, TSL_MOTION_UNCHANGED, 0, 1, false, true};

// Motions without a start keep the running playback when their animation is already attached.
// clang-format off
constexpr Row kRows[] = {
    {ACT_STAND,             {"BASE",     kEdgeBase,    TSL_MOTION_UNCHANGED, 0, 1, false, true}},
    {ACT_START,             {"START",    kEdgeStart,   TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslTouya_ActStartEnd,  {"START",    kEdgeStart,   TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_TALK,              {"TALK",     kEdgeEvent,   TSL_MOTION_UNCHANGED, 0, 0, true,  true}},
    {ACT_TALK_LOOP,         {"TALK",     kEdgeBase,    TSL_MOTION_LOOP,      0, 0, true,  true}},
    {ACT_TALK_END,          {"TALK",     kEdgeBase,    TSL_MOTION_LEAVE,     0, 0, true,  true}},
    {tslTouya_ActTalkNpc,   {"",         kEdgeTalkNpc, TSL_MOTION_UNCHANGED, 0, 0, true,  true}},
    {ACT_RUN,               {"RUN",      kEdgeRun,     TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_RUN_LOOP,          {"RUN",      kEdgeRun,     TSL_MOTION_LOOP,      0, 0, false, true}},
    {ACT_RUN_END,           {"RUN",      kEdgeRun,     TSL_MOTION_LEAVE,     0, 0, false, true}},
    {tslTouya_ActRunStop,   {"RUN",      kEdgeRun,     TSL_MOTION_LEAVE,     0, 0, false, true}},
    {tslTouya_ActRun2,      {"RUN2",     kEdgeRun,     TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslTouya_ActRun2Loop,  {"RUN2",     kEdgeRun,     TSL_MOTION_LOOP,      0, 0, false, true}},
    {ACT_GETUP_BACK,        {"WAKE1",    kEdgeWake1,   TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_GETUP_FRONT,       {"WAKE2",    kEdgeWake2,   TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_FRONTJUMP,         {"JUMP",     kEdgeJump,    TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_JUMP_LANDING,      {"JUMP",     kEdgeJump,    TSL_MOTION_LEAVE,     1, 0, false, true}},
    {ACT_FALL,              {"JUMP",     kEdgeJump,    TSL_MOTION_LEAVE,     0, 0, false, false}},
    {tslTouya_ActAttack1,   {"ATTACK1",  kEdgeAttack1, TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslTouya_ActAttack2,   {"ATTACK2",  kEdgeAttack2, TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslTouya_ActAttack3,   {"ATTACK3",  kEdgeAttack3, TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslTouya_ActAttack4,   {"ATTACK4",  kEdgeAttack4, TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslTouya_ActSlash1,    {"SLASH1",   kEdgeSlash1,  TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslTouya_ActSlash2,    {"SLASH2",   kEdgeSlash2,  TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslTouya_ActBackstep,  {"BACKSTEP", kEdgeBackstep,TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslTouya_ActDashEnd,   {"DASH",     kEdgeDash,    TSL_MOTION_LEAVE,     0, 0, false, true}},
    {tslTouya_ActDash,      {"DASH",     kEdgeDash,    TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslTouya_ActDash2,     {"DASH2",    kEdgeDash,    TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_STAND_DAMAGE,      {"",         kEdgeDamage,  TSL_MOTION_UNCHANGED, 0, 0, false, false}},
    {ACT_DEAD,              {"DOWN",     kEdgeDown,    TSL_MOTION_REWIND,    0, 0, false, false}},
    {ACT_GUARD,             {"GUARD",    kEdgeGuard,   TSL_MOTION_UNCHANGED, 0, 0, false, false}},
    {ACT_GUARD_END,         {"GUARD",    kEdgeGuard,   TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_CROUCH,            {"CROUCH",   kEdgeCrouch,  TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_CROUCH_LOOP,       {"CROUCH",   kEdgeCrouch,  TSL_MOTION_LOOP,      0, 0, false, true}},
    {ACT_CROUCH_END,        {"CROUCH",   kEdgeCrouch,  TSL_MOTION_UNCHANGED, 0, 0, false, true}},
};
// clang-format on

const tslHumanMotion& motion_of(int32_t a_code)
{
    // The first match wins, so a second row for the same code would have no effect.
    for (const Row& row : kRows)
        if (row.code == a_code)
            return row.motion;
    // The reference points into static data and stays valid after the call.
    return kBase;
}

// The playable characters, the companion, Kousei and Touya: hit-stop of their own.
bool keeps_own_hitstop(int32_t a_type)
{
    switch (a_type) {
    case 1:
    case 2:
    case 19:
    case 38:
    case tslTouya_Type: return true;
    default: return false;
    }
}

} // namespace

tslCChara* tslTouya_Create()
{
    // A failed allocation gives null, which is passed on to the caller. The AI-off flag is added
    // after construction, so a Touya made directly with new does not get it here.
    auto* touya = new (std::nothrow) tslCTouya();
    if (touya)
        touya->m_flags |= tslHumanBoss_AiOff;
    return touya;
}

tslCTouya::tslCTouya()
{
    m_type = tslTouya_Type;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= 0xC00216u;
    m_actionDoc = tslData_LoadXmlbin("tou.jml");
    SetParam(14, 30000.0f);
    SetParam(10, 1.0f);
    m_maxLife = 200;
    m_life = 200;
    // A watcher already stored under key 1 is kept rather than replaced.
    if (m_watchers.find(1) == m_watchers.end())
        m_watchers[1] = std::make_unique<CNotMovedWatcher>(1);
    // During construction this call resolves to this class's SetAction, not to an override in a
    // derived class.
    SetAction(ACT_TALK);
}

tslCTouya::~tslCTouya() = default;

// ---- parameters ----

bool tslCTouya::IsGuarding() const
{
    // Guarding is derived from the action code, with no flag to keep in step. The end of a guard
    // still counts as guarding until the action changes.
    switch (m_actionCode) {
    case ACT_GUARD:
    case ACT_GUARD_END:
    case ACT_JUMP_GUARD:
    case ACT_GUARD_CROUCH_KEEP:
    case ACT_GUARD_CROUCH_END:
    case ACT_GUARD_TOCROUCH:
    case ACT_GUARD_TOSTAND: return true;
    default: return false;
    }
}

float tslCTouya::GetParam(int32_t a_id)
{
    // Parameter 16 is computed on every read, so a value stored under that id would not be seen
    // here. OnDamaged relies on it.
    if (a_id == 16)
        return IsGuarding() ? 1.0f : 0.0f;
    return tslCHumanBoss::GetParam(a_id);
}

// ---- actions ----

void tslCTouya::SetAction(int32_t a_action)
{
    int32_t code = a_action;
    // A repeated stand request leaves the frame count and motion running. Other repeated actions
    // start again from frame count 0.
    if (code == ACT_STAND && m_actionCode == ACT_STAND)
        return;
    // Replaced codes are never stored: a crouch slash becomes attack 1 and so takes that attack's
    // box, damage and hit-stop.
    if (code == ACT_JUMP_GUARD || code == ACT_VERTJUMP)
        code = ACT_FRONTJUMP;
    else if (code == ACT_CROUCH_SLASH)
        code = tslTouya_ActAttack1;
    else if (code == ACT_GUARD_TOCROUCH)
        code = ACT_CROUCH;
    m_actionCode = code;
    m_actionFrames = 0;
    PlayMotion(motion_of(code));
    // This must follow PlayMotion, since it changes the playback just set up. The start-end action
    // shares its motion with ACT_START but leaves the loop at once, while the guard and crouch
    // ends run their entry animation in reverse.
    if (code == tslTouya_ActStartEnd)
        m_motion->leave_loop();
    else if (code == ACT_GUARD_END || code == ACT_CROUCH_END)
        PlayOutOfLoopBackwards();
}

void tslCTouya::UpdateAction(bool a_ended)
{
    switch (m_actionCode) {
    case ACT_STAND_DAMAGE:
        // The length of this action is set by the knockback, not by the animation, so a_ended is
        // ignored.
        if (!IsKnockedBack()) {
            SetAction(ACT_STAND);
            m_ai.m_state = 3;
        }
        break;
    case ACT_DEAD:
        // Getting up needs life left, loop section 1 and a count above 80: at 80 he stays down, at
        // 81 he may rise. With life at 0 he never leaves this action here.
        if (m_life > 0 && LoopSection() == 1 && m_actionFrames > 80)
            SetAction(ACT_GETUP_BACK);
        break;
    case ACT_START:
        // The opening is held in its loop until the count passes 600, then plays out to its end
        // and goes on to the stand.
        if (LoopSection() == 0 && m_actionFrames > 600)
            m_motion->m_leave_loop = true;
        if (a_ended)
            SetAction(ACT_STAND);
        break;
    case ACT_GETUP_BACK:
        if (a_ended) {
            SetAction(ACT_STAND);
            m_ai.m_state = 19;
        }
        break;
    case tslTouya_ActSlash1:
        // This slash ends in a fall rather than a stand.
        if (a_ended)
            SetAction(ACT_FALL);
        break;
    case ACT_CROUCH:
        if (a_ended)
            SetAction(ACT_CROUCH_LOOP);
        break;
    // Talking does not end by itself; another call to SetAction has to change it.
    case ACT_TALK: break;
    default:
        // When the stand itself ends, SetAction returns early and nothing restarts.
        if (a_ended)
            SetAction(ACT_STAND);
        break;
    }
}

void tslCTouya::Step()
{
    StepFrame();
}

// ---- boxes and attacks ----

bool tslCTouya::AttackBox(QRect* a_box)
{
    // The box is filled in for an attack action even on frames that do not hit, so the return
    // value decides whether it counts. Other actions leave it untouched. Facing is not applied
    // here.
    const int32_t frame = FrameOrdinal();
    const bool first_two = frame == 1 || frame == 2;
    switch (m_actionCode) {
    case tslTouya_ActAttack1:
    case tslTouya_ActAttack3: *a_box = {-20, -120, 160, 0}; return first_two;
    case tslTouya_ActAttack2: *a_box = {-20, -150, 120, -80}; return first_two;
    case tslTouya_ActAttack4: *a_box = {-20, -150, 120, -80}; return frame == 6;
    case tslTouya_ActSlash1: *a_box = {0, -210, 140, 0}; return frame == 1;
    case tslTouya_ActSlash2: *a_box = {0, -180, 160, 0}; return frame == 1;
    default: return false;
    }
}

void tslCTouya::OnAttackHit(tslHitRecord* a_hit)
{
    int32_t victim_stop = 0;
    int32_t own_stop = 0;
    switch (m_actionCode) {
    case tslTouya_ActAttack1:
    case tslTouya_ActAttack2:
        a_hit->damage = 8;
        a_hit->attributes = 0x800;
        victim_stop = 8;
        own_stop = 4;
        break;
    case tslTouya_ActAttack3:
        a_hit->damage = 5;
        a_hit->attributes = 0x800;
        victim_stop = 6;
        own_stop = 6;
        break;
    case tslTouya_ActAttack4:
    case tslTouya_ActSlash1:
    case tslTouya_ActSlash2:
        a_hit->damage = 15;
        a_hit->attributes = 0xC00;
        victim_stop = 10;
        own_stop = 10;
        break;
    // An action that is not an attack leaves the hit record and both hit-stops as they were.
    default: return;
    }
    tslCChara* victim = a_hit->victim;
    if (victim && !keeps_own_hitstop(victim->m_type)) {
        // The victim keeps the longer stop: with 12 left, attack 1's 8 changes nothing, while
        // Touya's own stop is overwritten with 4. Exempt victims leave both unchanged, though the
        // damage is already in the record.
        victim->m_hitStop = std::max(victim->m_hitStop, victim_stop);
        m_hitStop = own_stop;
    }
}

bool tslCTouya::OnDamaged(tslHitRecord* a_hit)
{
    if (a_hit->attributes & 0x8000)
        return false;
    // The hit is reported as taken, but costs no life and changes no action.
    if (GetParam(11) != 0.0f)
        return true;
    int32_t damage = a_hit->damage;
    const bool guarding = GetParam(16) != 0.0f;
    if (guarding) {
        // The push goes against the current facing, so it has to be worked out before the turn
        // below.
        StartKnockbackX(-4.0f * static_cast<float>(m_facing), 6);
        tslEffect_Queue(tslEff2_CreateOnChara(a_hit->hitPoint.x, a_hit->hitPoint.y));
        tslShot_CreateDisappearEffect(a_hit->hitPoint.x, a_hit->hitPoint.y);
        ++m_guardCount;
        damage = 1;
        // Turns him to face the hit: one travelling towards positive x sets direction -1. A hit
        // with no sideways part keeps the facing.
        if (a_hit->vector.x > 0.0f)
            SetDirection(-1);
        else if (a_hit->vector.x < 0.0f)
            SetDirection(1);
    }
    // Tested after the guard has cut damage to 1, so a guarded hit still kills at 1 life.
    // Attribute bit 0x1 kills whatever the damage.
    if ((a_hit->attributes & 0x1) || damage >= m_life) {
        m_life = 0;
        SetAction(ACT_DEAD);
        tslSound_Play(1, "@boss_dead");
        LaunchFromHit(a_hit);
        ResetKnockback();
        m_ai.m_state = 3;
        return true;
    }
    if (!guarding && !(a_hit->attributes & 0x10000)) {
        tslPlayer_PlayDamageVoice();
        tslHitSpark_Spawn(a_hit);
        tslEffect_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    }
    // Life stays above 0 here, because damage equal to or above it returned earlier.
    m_life -= damage;
    if (guarding)
        return true;
    // Called before the parameter test so that the hit is counted even when parameter 17 forces
    // the knockdown. Guarded and fatal hits never reach this count.
    const bool knocked = tslHitWindow_Hit(&m_hitWindow, m_frameCounter);
    if (knocked || GetParam(17) != 0.0f) {
        // A knockdown uses the same action as death; the life left is what lets UpdateAction bring
        // him up again.
        SetAction(ACT_DEAD);
        OnDamagedKnockback(a_hit, 0);
        LaunchFromHit(a_hit);
        ResetKnockback();
        m_ai.m_state = 3;
        return true;
    }
    SetAction(ACT_STAND_DAMAGE);
    // A hit during a running knockback restarts the damage motion but adds no new push to either
    // side.
    if (!IsKnockedBack()) {
        OnDamagedKnockback(a_hit, 0);
        if (a_hit->attacker)
            PushBackAttacker(a_hit->attacker);
    }
    m_ai.m_state = 3;
    return true;
}

// ---- drawing ----

void tslCTouya::Draw()
{
    tslEffect_SetWhite(255);
    if (m_hitStop <= 0 || !(m_actionCode & kDamageBits)) {
        DrawFrame();
        return;
    }
    // Frozen by a hit in a damage motion: one still picture, jittered sideways.
    const int32_t shift = qrand_int(&g_qrand, 5) - 2;
    // Taking the image directly bypasses the current motion, so a knocked-down body also shows the
    // damage picture while frozen.
    QImg* img = tslEffect_FirstImage(kEdgeDamage, 0);
    tslEffect_PushWorld();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    // The picture is mirrored when facing is zero or positive. The flip and the doubling also
    // apply to the shift, so a shift of 2 moves the body 4 units.
    qvideo_scale(m_facing >= 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
    tslEffect_SetBlend(1);
    // A missing image skips just the drawing, so the pushed world transform is still popped.
    if (img)
        img->draw(shift, 0);
    tslEffect_PopWorld();
}
