/*
 * Turns action codes, frame commands and hits into Rie's motions, sounds, knives and damage.
 * Control drives a frame: it steps the animation, lets the frame events and then the input choose
 * an action, and repeats those two while the action keeps changing. Choices made by commands and
 * checks go through SetAction, whose restarted flag tells Control about a re-entry into the same
 * action. Frame commands reach OnCommand, which runs the same input checks that the per-frame
 * decision uses. OnDamaged stands apart from this and shares only the guard cooldown, which it
 * sets and Control counts down.
 */
#include "game/player/rie.h"

#include <new>
#include <strings.h>

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/hud/effects_support.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_radar.h"
#include "game/player/action_codes.h"
#include "game/player/input_record.h"
#include "game/player/motion_ani_set.h"
#include "game/player/motion_table.h"
#include "game/player/shot.h"
#include "game/player/shot_reflect.h"
#include "game/stage/stage.h"

namespace {

QVec2 settings_point(const char* a_key)
{
    const tslParamPair p = tslSettings_GetPair(a_key);
    return QVec2{static_cast<float>(p.x), static_cast<float>(p.y)};
}

// Rie's own actions: the motion each plays and its play flag.
struct RieMotion {
    int32_t action;
    int32_t motion;
    bool loop;
};

// Action codes must stay unique here: SetAction scans the whole table, so with a repeated code the
// last entry would win. A code left out goes to ApplyAction instead.
constexpr RieMotion kRieMotions[] = {
    {ACT_RIE_ATTACK_THROW1, MOTION_RIE_ATTACK_THROW1, false},
    {ACT_RIE_ATTACK_THROW2, MOTION_RIE_ATTACK_THROW2, false},
    {ACT_RIE_ATTACK1, MOTION_RIE_ATTACK1, true},
    {ACT_RIE_ATTACK2_A, MOTION_RIE_ATTACK2_A, true},
    {ACT_RIE_ATTACK2_B, MOTION_RIE_ATTACK2_B, true},
    {ACT_RIE_ATTACK_UP, MOTION_RIE_ATTACK_UP, true},
    {0x041007, MOTION_RIE_ATTACK_UPPER_A, false},
    {0x041008, MOTION_RIE_ATTACK_UPPER_B, false},
    {0x041009, MOTION_RIE_ATTACK_UPPER_C, false},
    {0x04100A, MOTION_RIE_ATTACK_UPPER_D, false},
    {0x04100B, MOTION_RIE_ATTACK_UPFRONT, true},
    {ACT_RIE_BACKSTEP, MOTION_RIE_BACKSTEP, true},
    {ACT_RIE_JUMP_SLASH, MOTION_RIE_ATTACK_JUMP, true},
};

} // namespace

tslCRie::tslCRie()
    : tslCPlayer(1)
{
    m_type = 2;
    m_collGroup = 1;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_powderStandPos = settings_point("RieLightingPowderStandPos");
    m_powderLookUpPos = settings_point("RieLightingPowderLookingUpPos");
    m_powderCrouchPos = settings_point("RieLightingPowderCrouchPos");
    // Every tslCRie runs this, computer-controlled ones included, so radar entry 1 holds the id of
    // the one constructed last. Gauge and radar may both be absent.
    if (g_gauge && g_gauge->m_radar)
        g_gauge->m_radar->tracked[1] = m_id;
}

tslCPlayer* CRiePlayer_Create()
{
    CRiePlayer* rie = new (std::nothrow) CRiePlayer();
    if (!rie)
        qerr_fatal("out of memory: Rie could not be created\n");
    return rie;
}

tslInputRecord* CRiePlayer::GetInputRecord()
{
    return tslInputRecord_Select(this, m_life);
}

// Goes through the virtual GetInputRecord, so a subclass redirects all the pad checks by
// overriding that one method, as CRieNPC does with its neutral record.
QKeyState tslCRie::GetPad()
{
    return GetInputRecord()->key;
}

void tslCRie::TurnToPlayer()
{
    // The whole && expression is the condition: without a player she faces -1, and at equal x she
    // faces 1. With the player at 100 and Rie at 160 the difference is -60, which gives -1.
    SetDirection(g_player && g_player->m_pos.x - m_pos.x >= 0.0f ? 1 : -1);
}

void tslCRie::SetAction(int32_t a_action)
{
    const int32_t before = m_action;
    m_action = a_action;
    // Kept out of the table because its motion depends on m_attackBoost.
    if (a_action == ACT_CROUCH_SLASH) {
        SetMotion(m_attackBoost ? MOTION_CROUCH_SLASH_H : MOTION_CROUCH_SLASH, false);
    } else {
        const RieMotion* own = nullptr;
        for (const RieMotion& entry : kRieMotions)
            if (entry.action == a_action)
                own = &entry;
        if (!own) {
            ApplyAction(a_action);
        } else {
            if (a_action == ACT_RIE_JUMP_SLASH)
                tslSound_Play(1, "@nao_slash");
            SetMotion(own->motion, own->loop);
        }
    }
    // Control detects a new action by comparing codes, which cannot show the same action being
    // started again; this flag makes it rerun the frame events for that case too.
    if (m_action == before)
        m_flags |= TSL_PLAYER_ACTION_RESTARTED;
}

QAni* tslCRie::GetMotionAni(int32_t a_motion)
{
    if (a_motion < TSL_MOTION_SHARED_COUNT || a_motion >= TSL_MOTION_COUNT)
        return tslMotionAni_Rie.Get(a_motion);
    // The set is used as a cache for these motions: whatever the load below returns is stored, so
    // later calls find the entry instead of loading the file again.
    if (const auto found = tslMotionAni_Rie.m_anis.find(a_motion); found != tslMotionAni_Rie.m_anis.end())
        return found->second;
    QAni* ani = tslData_LoadAni(tslMotionAni_Rie.FileName(a_motion).c_str());
    tslMotionAni_Rie.m_anis[a_motion] = ani;
    return ani;
}

void tslCRie::Control()
{
    // The end of the animation is passed only to the first ProcessInput. The reruns below pass
    // false, because by then a newly chosen action is playing and the old animation's end must not
    // finish it.
    const bool ended = m_aniPlay && m_aniPlay->step();
    m_flags &= ~TSL_PLAYER_ACTION_RESTARTED;
    // Taken before the frame events, so a change made by them counts as well as one made by the
    // input.
    int32_t remembered = m_action;
    if (m_guardCooldown > 0)
        --m_guardCooldown;
    ProcessFrameEvents();
    ProcessInput(ended);
    // A new action's first frame takes effect in the frame that chose it; a chain that keeps
    // changing stops after as many reruns as the frame events themselves allow.
    for (int32_t run = 0; m_action != remembered || (m_flags & TSL_PLAYER_ACTION_RESTARTED); ++run) {
        if (run == tslChara_MaxFrameEventRuns) {
            ReportFrameEventLoop();
            break;
        }
        m_flags &= ~TSL_PLAYER_ACTION_RESTARTED;
        remembered = m_action;
        ProcessFrameEvents();
        ProcessInput(false);
    }
}

void tslCRie::Die()
{
    StartDeath();
    tslSound_Play(1, "@nao_dead");
}

// Enters the same action as CheckSlashCommand, but without needing a matched command and without
// turning her.
void tslCRie::StartSlash()
{
    SetAction(0x041009);
}

void tslCRie::CreateAfterImage()
{
    tslEffect_Queue(CAfterImage_CreatePreset(this, m_aniPlay, 0));
}

void tslCRie::DrawBody()
{
    DrawAniPage(0);
}

// The order decides the outcome: parameter 11 refuses every hit, then the crouch, then the guard,
// and only what remains costs life. True is returned only when the hit went on to SufferHit or
// Die.
bool tslCRie::OnDamaged(tslHitRecord* a_hit)
{
    if (static_cast<int32_t>(GetParam(11)) != 0)
        return false;
    if ((a_hit->attributes & 0x4000) && (m_action & ACTF_CROUCH))
        return false;
    // Frontal means that the hit travels against her facing: facing 1 with vector.x -3 gives -3,
    // which is below 0. A hit with vector.x 0 is not frontal and passes the guard.
    const bool frontal = static_cast<float>(m_facing) * a_hit->vector.x < 0.0f;
    // Attribute 0x20000 skips the guard; CRieNPC sets it on the hits that must reach her.
    if (!(a_hit->attributes & 0x20000) && static_cast<int32_t>(GetParam(16)) != 0 && frontal) {
        // Still blocked, but without another push or effect, and the cooldown is not started anew,
        // so a stream of hits gets a fresh reaction once the 20 frames have run out.
        if (m_guardCooldown > 0)
            return false;
        StartKnockbackX(static_cast<float>(m_facing) * -4.0f, 6);
        tslEffect_Queue(tslEff2_CreateOnChara(a_hit->hitPoint.x, a_hit->hitPoint.y));
        tslShot_CreateDisappearEffect(a_hit->hitPoint.x, a_hit->hitPoint.y);
        m_guardCooldown = 20;
        return false;
    }
    // Damage equal to the truncated parameter 4 already kills: at 40, a hit of 39 is suffered and
    // one of 40 goes to Die. Attribute 0x1 kills whatever the damage.
    if (!(a_hit->attributes & 0x1) && a_hit->damage < static_cast<int32_t>(GetParam(4))) {
        SufferHit(a_hit);
        return true;
    }
    Die();
    return true;
}

void tslCRie::OnCommand(const char* a_command)
{
    auto is = [a_command](const char* a_name) { return strcasecmp(a_command, a_name) == 0; };
    if (is("DashEffect")) {
        tslEffect_Queue(tslShotBackCloud_CreateAtChara(this));
    } else if (is("ReflectShot")) {
        QRect box;
        if (GetBox(&box, TSL_BOX_ATTACK, 0) != 0) {
            TransformRect(&box, TSL_SPACE_WORLD);
            tslShot_ReflectInAttackBox(this, &box, nullptr);
        }
    } else if (is("CheckBackStep")) {
        CheckBackStep();
    } else if (is("CreateKnife")) {
        ThrowKnife();
    } else if (is("CheckKnife2nd")) {
        // APressed holds only in the first frame of a press, so the press has to fall in a frame
        // in which this command runs.
        if (APressed())
            SetAction(ACT_RIE_ATTACK_THROW2);
    } else if (is("CheckCrouchingAttack")) {
        CheckCrouchSlash();
    } else if (is("CheckFromAttack1")) {
        // The first check that starts an action ends the chain. The attack checks need pad
        // directions that exclude one another, so their order matters only against the roll and
        // back step, which depend on the matched command and come last.
        CheckCrouchSlash() || CheckAttack2A() || CheckAttack2B() || CheckAttackUp() || CheckRoll() || CheckBackStep();
    } else if (is("CheckFromAttack2")) {
        // The upper checks take the same input as CheckAttack2A and CheckAttack2B in the list
        // above, so the same press leads on to a different attack from here.
        CheckCrouchSlash() || CheckAttackUp() || CheckUpperA() || CheckUpperB() || CheckRoll() || CheckBackStep();
    } else if (is("CheckFromAttackUpFront")) {
        CheckAttack2A() || CheckAttack2B() || CheckAttackUp() || CheckCrouchSlash() || CheckRoll() || CheckBackStep();
    } else if (is("ExitLoopkByTouchDown")) {
        // Positive m_vel.y is downward, so touching the ground while still rising does not end the
        // loop.
        if (m_vel.y > 0.0f && CheckGround() && m_aniPlay)
            m_aniPlay->leave_loop();
    } else if (is("CheckJumpingAttackUp")) {
        CheckJumpingAttack();
    } else {
        tslCPlayer::OnCommand(a_command);
    }
}

void tslCRie::ThrowKnife()
{
    QVec2 feet;
    GetPoint(&feet, 1, TSL_SPACE_WORLD);
    // y grows downward. With the feet at (200, 400) and facing -1 the knife starts at (120, 280).
    const float x = feet.x + 80.0f * static_cast<float>(m_facing);
    const float y = feet.y - 120.0f;
    tslEffect_Queue(new (std::nothrow) tslCMuzzleEffect(m_facing, x, y));
    if (tslCEff2* flash = tslEff2_Create(20, 255, x, y, 0, 0.5f, 1.0f, 0.2f, 1.0f, 6, -1)) {
        flash->SetStartFrame(-1); // the animation's last page
        tslEffect_Queue(flash);
    }
    tslEffect_Queue(tslShot_CreateNormalAt(this, x, y, m_facing, 0.0f));
    // The size test comes first because the flag list may be shorter than 19 entries.
    const bool extra = tslGameFlags.size() > 18 && tslGameFlags[18] != 0;
    if (g_demo == nullptr && m_singleKnife == 0 && extra) {
        tslEffect_Queue(tslShot_CreateNormalAt(this, x, y, m_facing, -5.0f));
        tslEffect_Queue(tslShot_CreateNormalAt(this, x, y, m_facing, 5.0f));
    }
}
