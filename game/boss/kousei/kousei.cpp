/*
 * Runs a human-shaped fighter whose behaviour hangs on one value, m_actionCode. SetAction stores
 * the code and starts the motion looked up in kRows; UpdateAction then moves on to the next action
 * when a motion ends, the ground is met or knockback runs out. AttackBox and OnAttackHit read the
 * same code to decide where and how hard he strikes, and OnDamaged answers a hit by choosing a new
 * action. Several of these steps also write m_ai.m_state, so the AI waits in state 3 after being
 * hurt and turns to guarding in state 6 after getting up.
 */
#include "game/boss/kousei/kousei.h"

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
// The animation whose first picture stands for the body while it shakes.
constexpr int32_t kShakeEdge = 133;

struct Row {
    int32_t code;
    tslHumanMotion motion;
};

// The fallback for action codes without a row; it shares animation 131 with the stand.
constexpr tslHumanMotion kBase{"BASE", 131, TSL_MOTION_UNCHANGED, 0, 1, false, true};

// clang-format off
constexpr Row kRows[] = {
    {ACT_STAND,                {"STAND",        131, TSL_MOTION_UNCHANGED, 0, 1, true,  true}},
    {ACT_RUN,                  {"RUN",          140, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_RUN_LOOP,             {"RUN",          140, TSL_MOTION_LOOP,      0, 0, false, true}},
    {ACT_RUN_END,              {"RUN",          140, TSL_MOTION_LEAVE,     0, 0, false, true}},
    {tslKousei_ActGroundAttack,{"ATTACK",       128, TSL_MOTION_REWIND,    0, 0, false, true}},
    {tslKousei_ActJumpAttack,  {"ATTACK_JUMP",  129, TSL_MOTION_REWIND,    0, 0, false, true}},
    {tslKousei_ActBackstep,    {"BACKSTEP",     139, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_JUMP_LANDING,         {"JUMP_FRONT",   138, TSL_MOTION_LEAVE,     1, 0, false, true}},
    {tslKousei_ActDashLanding, {"JUMP_FRONT",   138, TSL_MOTION_LEAVE,     1, 0, false, true}},
    {ACT_GETUP_BACK,           {"WAKE1",        144, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_GETUP_FRONT,          {"WAKE2",        145, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_TALK,                 {"EVENT01",      141, TSL_MOTION_LOOP,      1, 0, true,  true}},
    {ACT_TALK_LOOP,            {"EVENT01",      141, TSL_MOTION_LOOP,      1, 0, true,  true}},
    {ACT_TALK_END,             {"WALK",         -1,  TSL_MOTION_LEAVE,     1, 0, true,  true}},
    {ACT_STAND_DAMAGE,         {"DAMAGE_BACK",  133, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_STAND_DAMAGE_BEHIND,  {"DAMAGE_FRONT", 134, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_DOWN_FRONT,           {"DOWN_FRONT",   136, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_DEAD,                 {"DOWN_BACK",    135, TSL_MOTION_REWIND,    0, 0, false, true}},
    {tslKousei_ActBackJump,    {"JUMP_BACK",    139, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_FALL,                 {"JUMP_FRONT",   138, TSL_MOTION_LEAVE,     0, 0, false, true}},
    {ACT_FRONTJUMP,            {"JUMP_FRONT",   138, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_JUMP_GUARD,           {"JUMP_FRONT",   138, TSL_MOTION_REWIND,    0, 0, false, true}},
    {tslKousei_ActDash,        {"DASH",         138, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_CROUCH,               {"CROUCH",       132, TSL_MOTION_REWIND,    0, 0, true,  true}},
    {ACT_CROUCH_LOOP,          {"CROUCH",       132, TSL_MOTION_LOOP,      0, 0, false, true}},
    {ACT_CROUCH_END,           {"CROUCH",       132, TSL_MOTION_LEAVE,     0, 0, false, true}},
    {ACT_GUARD,                {"GUARD",        137, TSL_MOTION_REWIND,    0, 0, false, false}},
    {ACT_GUARD_END,            {"GUARD",        137, TSL_MOTION_LEAVE,     0, -1, false, true}},
    {ACT_EVENT_RUN,            {"WALK",         146, TSL_MOTION_REWIND,    0, 0, false, true}},
    {ACT_EVENT_RUN_LOOP,       {"WALK",         146, TSL_MOTION_LOOP,      0, 0, false, true}},
    {ACT_EVENT_RUN_END,        {"WALK",         146, TSL_MOTION_LEAVE,     0, 0, false, true}},
};
// clang-format on

const tslHumanMotion& motion_of(int32_t a_code)
{
    // The first matching row wins. The returned reference points into constant static data, so
    // callers may keep it.
    for (const Row& row : kRows)
        if (row.code == a_code)
            return row.motion;
    return kBase;
}

// The playable characters, the companion, Kousei and Touya: hit-stop of their own.
bool keeps_own_hitstop(int32_t a_type)
{
    // OnAttackHit leaves the hit-stop of these types, and Kousei's own, untouched when he strikes
    // them.
    switch (a_type) {
    case 1:
    case 2:
    case 19:
    case tslKousei_Type:
    case 41: return true;
    default: return false;
    }
}

} // namespace

tslCChara* tslKousei_CreateBoss()
{
    // A failed allocation gives null instead of throwing, so the flag is set behind a test and the
    // caller can receive null.
    auto* kousei = new (std::nothrow) tslCKousei(2);
    if (kousei)
        kousei->m_flags |= tslHumanBoss_AiOff;
    return kousei;
}

tslCChara* tslKousei_CreateNPC()
{
    auto* kousei = new (std::nothrow) tslCKousei(0);
    if (kousei)
        kousei->m_flags |= tslHumanBoss_AiOff;
    return kousei;
}

tslCKousei::tslCKousei(int32_t a_group)
{
    m_type = tslKousei_Type;
    m_collGroup = a_group;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= 0xC00216u;
    m_maxLife = 150;
    m_life = 150;
    SetParam(14, 5000.0f);
    SetParam(10, 1.0f);
    m_actionDoc = tslData_LoadXmlbin("kou.jml");
    // Slot 1 is filled only when empty, so an existing watcher survives. The AI reads its result
    // while running and gives up the run when it is not 0.
    if (m_watchers.find(1) == m_watchers.end())
        m_watchers[1] = std::make_unique<CNotMovedWatcher>(2);
    // Within the constructor this call resolves to this class's own SetAction. He then stays in
    // the talk loop, which UpdateAction never ends, until another action is set.
    SetAction(ACT_TALK);
}

tslCKousei::~tslCKousei() = default;

// ---- actions ----

void tslCKousei::SetAction(int32_t a_action)
{
    int32_t code = a_action;
    // The AI asks for these three moves by name, but they are stored as the front jump, so its
    // check for a jump attack in the air covers them too.
    if (code == ACT_ROLLING || code == ACT_SLIDING || code == ACT_VERTJUMP)
        code = ACT_FRONTJUMP;
    // Asking for the stand again must not restart its motion or its frame count. Other actions do
    // restart when repeated.
    if (code == ACT_STAND && m_actionCode == ACT_STAND)
        return;
    const int32_t previous = m_actionCode;
    m_actionCode = code;
    m_actionFrames = 0;
    const tslHumanMotion& motion = motion_of(code);
    if (code != ACT_EVENT_RUN || previous != ACT_EVENT_RUN_END) {
        PlayMotion(motion);
        return;
    }
    // Walking on right after stopping: the stop plays backwards out of its loop.
    tslHumanMotion reverse = motion;
    // Works on a copy because the table is constant, and replaces the row's rewind so that the
    // frame can be chosen below.
    reverse.start = TSL_MOTION_UNCHANGED;
    PlayMotion(reverse);
    QEdgePlayer& player = *m_motion;
    player.m_step = -1;
    const int32_t frame = player.find_loop_start(1, 1);
    // A negative result means no loop start was found; the player then keeps its frame and loop
    // start.
    if (frame >= 0) {
        player.setframe(frame);
        player.m_loop_start = frame;
    }
    player.leave_loop();
}

void tslCKousei::UpdateAction(bool a_ended)
{
    // True while either axis still has an active knockback with frames left.
    const auto knockback_runs = [this] {
        return (m_knockXActive && m_knockX.m_frames_left > 0) || (m_knockYActive && m_knockY.m_frames_left > 0);
    };
    switch (m_actionCode) {
    case ACT_GETUP_BACK:
        if (a_ended) {
            SetAction(ACT_STAND);
            // Sends the AI to its guard state, which waits for the stand just set and then raises
            // the guard. Getting up from the front takes the default case and leaves the AI state
            // alone.
            m_ai.m_state = 6;
        }
        break;
    case ACT_TALK: break;
    case tslKousei_ActJumpAttack:
        if (CheckGround())
            SetAction(ACT_FALL);
        if (a_ended)
            SetAction(ACT_FALL);
        break;
    case ACT_STAND_DAMAGE:
    case ACT_STAND_DAMAGE_BEHIND:
        // The stagger lasts as long as the knockback, whatever a_ended says.
        if (!knockback_runs())
            SetAction(ACT_STAND);
        break;
    case ACT_DEAD:
        // ACT_DEAD also serves as a knockdown onto the back, so remaining life decides: above 0 he
        // gets up after more than 80 frames in loop section 1, at 0 he stays down. Section 0 is
        // held until vertical speed and acceleration are both 0.
        if (m_life > 0 && LoopSection() == 1 && m_actionFrames > 80)
            SetAction(ACT_GETUP_BACK);
        else if (LoopSection() == 0 && m_vel.y == 0.0f && m_acc.y == 0.0f)
            m_motion->leave_loop();
        break;
    case ACT_DOWN_FRONT:
        if (m_life > 0 && LoopSection() == 1 && m_actionFrames > 80)
            SetAction(ACT_GETUP_FRONT);
        break;
    case ACT_CROUCH:
        if (a_ended)
            SetAction(ACT_CROUCH_LOOP);
        break;
    default:
        if (m_actionCode == ACT_START && LoopSection() == 0 && m_actionFrames > 30)
            m_motion->m_leave_loop = true;
        // Any action without a case of its own returns to the stand when its motion ends.
        if (a_ended)
            SetAction(ACT_STAND);
        break;
    }
}

void tslCKousei::Step()
{
    StepFrame();
}

void tslCKousei::AfterFrameEvents()
{
    // The row for this action names animation -1, so the motion is stopped here.
    if (m_actionCode == ACT_TALK_END)
        StopMotion();
}

// ---- boxes and attacks ----

bool tslCKousei::AttackBox(QRect* a_box)
{
    // Each attack has a box during a single frame ordinal. The ground attack reaches from 16
    // behind the origin to 160 along x and spans 40 to 100 above the feet; the jump attack reaches
    // down to them. Without a box, a_box is left unwritten.
    const int32_t frame = FrameOrdinal();
    if (m_actionCode == tslKousei_ActGroundAttack && frame == 3)
        *a_box = {-16, -100, 160, -40};
    else if (m_actionCode == tslKousei_ActJumpAttack && frame == 2)
        *a_box = {-16, -80, 140, 0};
    else
        return false;
    return true;
}

void tslCKousei::OnAttackHit(tslHitRecord* a_hit)
{
    if (m_actionCode == tslKousei_ActGroundAttack || m_actionCode == tslKousei_ActJumpAttack)
        a_hit->damage = 4;
    tslCChara* victim = a_hit->victim;
    if (victim && !keeps_own_hitstop(victim->m_type)) {
        // The maximum keeps a longer freeze already running on the victim, while Kousei's own is
        // set to 6 outright.
        victim->m_hitStop = std::max(victim->m_hitStop, 6);
        m_hitStop = 6;
    }
}

bool tslCKousei::OnDamaged(tslHitRecord* a_hit)
{
    // A refused hit returns before anything has changed, so it costs no life and starts no
    // reaction.
    if (GetParam(11) != 0.0f || (a_hit->attributes & 0x8000))
        return false;
    int32_t damage = a_hit->damage;
    const bool guarded = m_actionCode == ACT_GUARD || m_actionCode == ACT_GUARD_END;
    if (guarded) {
        StartKnockbackX(-4.0f * static_cast<float>(m_facing), 6);
        tslEffect_Queue(tslEff2_CreateOnChara(a_hit->hitPoint.x, a_hit->hitPoint.y));
        tslShot_CreateDisappearEffect(a_hit->hitPoint.x, a_hit->hitPoint.y);
        ++m_guardCount;
        // A guarded hit costs 1 whatever its strength, which still kills at 1 life because the
        // test below is damage >= m_life.
        damage = 1;
    }
    // Turns him against the hit's direction. This comes before the reaction is chosen, since that
    // choice compares m_facing with the hit vector.
    if (a_hit->vector.x != 0.0f)
        SetDirection(tslTrunc(-a_hit->vector.x));
    // Attribute 0x1 kills regardless of life or guard. This path returns early, so a killing hit
    // never reaches the hit window.
    if ((a_hit->attributes & 0x1) || damage >= m_life) {
        m_life = 0;
        SetAction(ACT_DEAD);
        tslSound_Play(1, "@nao_dead");
        m_ai.m_state = 3;
        LaunchFromHit(a_hit);
        ResetKnockback();
        return true;
    }
    // Attribute 0x10000 silences the voice, spark and effect; the damage still counts.
    if (!(a_hit->attributes & 0x10000) && !guarded) {
        tslPlayer_PlayDamageVoice();
        tslHitSpark_Spawn(a_hit);
        tslEffect_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    }
    m_life = tslTrunc(static_cast<float>(m_life - damage));
    // A guarded hit ends here, so the guard action and the AI state carry on and the hit window
    // does not count it.
    if (guarded)
        return true;
    // Called before param 17 is looked at, so the window records the hit even when that param
    // alone forces the knockdown.
    const bool knocked = tslHitWindow_Hit(&m_hitWindow, m_frameCounter);
    if (!knocked && GetParam(17) == 0.0f) {
        // Facing 1 with a hit vector of -5 gives -5, a blow from the front, hence
        // ACT_STAND_DAMAGE; a product of 0 or more takes the other motion.
        SetAction(static_cast<float>(m_facing) * a_hit->vector.x < 0.0f ? ACT_STAND_DAMAGE : ACT_STAND_DAMAGE_BEHIND);
        // A knockback already running is not restarted, and the attacker is not pushed again.
        if (!IsKnockedBack()) {
            OnDamagedKnockback(a_hit, 0);
            if (a_hit->attacker)
                PushBackAttacker(a_hit->attacker);
        }
        m_ai.m_state = 3;
        return true;
    }
    OnDamagedKnockback(a_hit, 0);
    const float vx = LaunchFromHit(a_hit);
    // The launch comes first because its horizontal speed picks the fall: facing 1 with vx -3 or 0
    // lands him on his back through ACT_DEAD, and vx 3 gives ACT_DOWN_FRONT.
    SetAction(static_cast<float>(m_facing) * vx <= 0.0f ? ACT_DEAD : ACT_DOWN_FRONT);
    ResetKnockback();
    m_ai.m_state = 3;
    return true;
}

// ---- drawing ----

void tslCKousei::Draw()
{
    // Both conditions are needed: a freeze from landing his own attack leaves him in an attack
    // action, which is drawn normally.
    if (m_hitStop <= 0 || !(m_actionCode & kDamageBits)) {
        DrawFrame();
        return;
    }
    // Frozen by a hit in a damage motion: one still picture, jittered sideways.
    const int32_t shift = qrand_int(&g_qrand, 5) - 2;
    QImg* img = tslEffect_FirstImage(kShakeEdge, 0);
    tslEffect_PushWorld();
    // The jitter of -2 to 2 is in picture pixels, so this doubling makes it up to 4 either way.
    // The second scale mirrors the picture when he faces right.
    qvideo_scale(2.0f, 2.0f, 1.0f);
    qvideo_scale(m_facing >= 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
    tslEffect_SetBlend(1);
    if (img)
        img->draw(shift, 0);
    // Runs even without a picture, to balance the push above.
    tslEffect_PopWorld();
}
