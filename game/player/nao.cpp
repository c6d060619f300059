/*
 * Builds and frees the gun-carrying player and runs her frame. Control first lets the input
 * handler settle her action and motion, then steps the gun, whose muzzle is looked up in a Lua
 * table by that motion. What the gun reports comes back as arm time, screen darkening and recoil,
 * and a recoil can change the action once more. The arm timer, arm pose and shot request are
 * shared by the firing, aiming and running code, and StopShooting resets them together.
 */
#include "game/player/nao.h"

#include <cmath>
#include <new>
#include <lua.hpp>
#include <strings.h>

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/io/stream.h"
#include "engine/script/lua_value.h"
#include "game/core/data.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_support.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_radar.h"
#include "game/player/action_codes.h"
#include "game/player/input_record.h"
#include "game/player/motion_ani_set.h"
#include "game/player/motion_table.h"
#include "game/stage/fade_screen.h"

namespace {

QVec2 settings_point(const char* a_key)
{
    const tslParamPair p = tslSettings_GetPair(a_key);
    return QVec2{static_cast<float>(p.x), static_cast<float>(p.y)};
}

// The caller owns the returned state and has to close it, as the destructor does; the stream is
// released as soon as qlua_open is done with it.
lua_State* open_muzzle_table()
{
    QStream* chunk = tslData_OpenLuabin("muzpos.lua");
    lua_State* ls = qlua_open(chunk);
    chunk->release();
    return ls;
}

// The standard gun with her store and muzzle-flash scale, as every gun of hers gets it.
void arm_standard_gun(tslCPlayer* a_player)
{
    a_player->ResetToStandardGun();
}

} // namespace

// With a delay of 3, counters 0 to 2 show frames[0], 3 to 5 frames[1] and 6 to 8 frames[2]; from 9
// on the target shows. The delay test also prevents a division by zero.
int32_t tslNaoArm::Shown() const
{
    if (delay < 1)
        return target;
    const int32_t index = counter / delay;
    return index >= 0 && index < 3 ? frames[index] : target;
}

// frames[1] and frames[2] may keep old values: at counter 0 Shown gives frames[0] or, without a
// delay, the target, and both are 0 now.
void tslNaoArm::Clear()
{
    mode = tslNaoArm_None;
    target = 0;
    frames[0] = 0;
    counter = 0;
}

tslNaoMuzzle tslNao_ReadMuzzle(lua_State* a_ls, const char* a_key)
{
    tslNaoMuzzle m;
    m.x = qmath_trunc_sat(qlua::getglobal_table_number(a_ls, a_key, 0));
    m.y = qmath_trunc_sat(qlua::getglobal_table_number(a_ls, a_key, 1));
    m.angle = qmath_trunc_sat(qlua::getglobal_table_number(a_ls, a_key, 2));
    return m;
}

tslCNao::tslCNao()
    : tslCPlayer(0)
{
    m_type = 1;
    m_collGroup = 1;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_arm.delay = m_params.ARM_DELAY;
    m_powderStand = settings_point("NaoLightingPowderStandPos");
    m_powderLookUp = settings_point("NaoLightingPowderLookingUpPos");
    m_powderCrouch = settings_point("NaoLightingPowderCrouchPos");
    m_muzzles = open_muzzle_table();
    if (g_gauge && g_gauge->m_radar)
        g_gauge->m_radar->tracked[0] = m_id;
}

tslCNao::~tslCNao()
{
    if (m_muzzles)
        lua_close(m_muzzles);
}

tslCPlayer* tslNao_Create()
{
    // The nothrow form returns null on failure, which the test below relies on; plain new would
    // throw past it.
    tslCNao* nao = new (std::nothrow) tslCNao();
    if (!nao)
        qerr_fatal("out of memory: Nao could not be created\n");
    tslSound_Play(1, "@change_weapon");
    arm_standard_gun(nao);
    return nao;
}

void tslCNao::OnCommand(const char* a_command)
{
    if (strcasecmp(a_command, "CancelShot") == 0) {
        StopShooting();
        return;
    }
    if (strcasecmp(a_command, "SlidingArmProc") == 0) {
        // Each of these commands takes one off the arm timer, showing frame 0 while time is left
        // and frame 1 afterwards. The counter is zeroed either way so that Shown picks the
        // frames[0] just written.
        if (m_armTimer < 1) {
            m_arm.mode = tslNaoArm_None;
            m_arm.target = 1;
            m_arm.frames[0] = 1;
        } else {
            --m_armTimer;
            m_arm.mode = tslNaoArm_Slide;
            m_arm.target = 0;
            m_arm.frames[0] = 0;
        }
        m_arm.counter = 0;
        if (!IsFiring() && GetPad().counter[0] == 1 && CanShoot())
            StartShooting();
        return;
    }
    tslCPlayer::OnCommand(a_command);
}

bool tslCNao::IsFiring()
{
    return m_gun && m_gun->IsFiring();
}

// Id 11 is forced to 1 while a Formatter holds charge, which makes OnDamaged ignore hits.
float tslCNao::GetParam(int32_t a_id)
{
    if (a_id == 11 && m_gun && m_gun->m_weapon == tslGun_Formatter && m_gun->GetChargeRatio() > 0.0f)
        return 1.0f;
    if (a_id == 500)
        return IsFiring() ? 1.0f : 0.0f;
    return tslCPlayer::GetParam(a_id);
}

// Returns whether the hit took effect. The order decides: a nonzero parameter 11 comes first, then
// crouching under hits with attribute 0x4000. Attribute 0x1 kills at any damage; otherwise damage
// must reach parameter 4, so with 3 there, 2 is suffered and 3 is death.
bool tslCNao::OnDamaged(tslHitRecord* a_hit)
{
    if (static_cast<int32_t>(GetParam(11)) != 0)
        return false;
    if ((a_hit->attributes & 0x4000) && (m_action & ACTF_CROUCH))
        return false;
    if (!(a_hit->attributes & 0x1) && a_hit->damage < static_cast<int32_t>(GetParam(4))) {
        StopShooting();
        SufferHit(a_hit);
        return true;
    }
    Die();
    return true;
}

void tslCNao::Die()
{
    ResetKnockback();
    if (m_gun)
        m_gun->Release();
    StartDeath();
    tslSound_Play(1, "@nao_dead");
}

// Uses the same arm variant as DrawBody, so the image matches the body on screen.
void tslCNao::CreateAfterImage()
{
    tslEffect_Queue(CAfterImage_CreatePreset(this, m_aniPlay, m_arm.Shown()));
}

void tslCNao::DrawBody()
{
    DrawAniPage(m_arm.Shown());
}

void tslCNao::StartSlash()
{
    SetAction(HasBodySpace() ? ACT_STAND_SLASH : ACT_CROUCH_SLASH);
}

QAni* tslCNao::GetMotionAni(int32_t a_motion)
{
    return tslMotionAni_Nao.Get(a_motion);
}

void tslCNao::Control()
{
    // The end of the animation is passed to the first run alone; reruns get false, so one ending
    // is not answered twice.
    const bool ended = m_aniPlay && m_aniPlay->step();
    m_flags &= ~TSL_PLAYER_ACTION_RESTARTED;
    int32_t remembered = m_action;
    ProcessInput(ended);
    // Each action change within the frame gets its frame events and handler; a chain that keeps
    // changing stops after as many reruns as the frame events themselves allow.
    for (int32_t run = 0;; ++run) {
        ProcessFrameEvents();
        // The flag catches an action set again to the same code, which comparing m_action would
        // miss.
        if (m_action == remembered && !(m_flags & TSL_PLAYER_ACTION_RESTARTED))
            break;
        if (run == tslChara_MaxFrameEventRuns) {
            ReportFrameEventLoop();
            break;
        }
        m_flags &= ~TSL_PLAYER_ACTION_RESTARTED;
        remembered = m_action;
        ProcessInput(false);
    }
    // The gun is stepped after the action has settled, so GetMuzzle reads the final stance. Recoil
    // may set the lock in this call, and the test after it keeps the lock just while the current
    // action is airborne.
    StepWeapon();
    if (m_recoilLock)
        m_recoilLock = (m_action & ACTF_AIRBORNE) != 0;
}

void tslCNao::CancelShot()
{
    StopShooting();
}

tslInputRecord* tslCNao::GetInputRecord()
{
    return tslInputRecord_Select(this, m_life);
}

QKeyState tslCNao::GetPad()
{
    // The neutral input hides the pad from the stance handlers and from the gun's update alike.
    if (m_recoilLock)
        return g_neutralInput.key;
    return GetInputRecord()->key;
}

bool tslCNao::CanShoot()
{
    return m_powerUpState != 1 && !m_mana->emptied && m_mana->amount > 0;
}

// CanShoot is not asked here, so a caller that depends on the store tests it first.
void tslCNao::StartShooting()
{
    if (!m_gun)
        return;
    m_gun->Reset();
    if (m_gun->m_weapon == tslGun_Formatter) {
        m_invincibleTimer = -1;
        m_blink = 1;
    }
    m_armTimer = m_params.ARM_TIMER;
}

// Also called when nothing is being fired, to drop leftovers such as a waiting run shot, which
// could otherwise go off later.
void tslCNao::StopShooting()
{
    if (m_gun)
        m_gun->Release();
    m_shotRequest = false;
    ResetKnockback();
    g_scriptBlackAlpha = 0;
    m_armTimer = 0;
    m_arm.Clear();
}

// StepWeapon multiplies x by the facing, so the crouch fallback multiplies the gun's own x by it
// beforehand to cancel that out: facing left, a target of -20 is returned as 20 and reaches the
// gun as -20 again.
bool tslCNao::GetMuzzle(tslNaoMuzzle* a_out)
{
    const char* key = nullptr;
    if (m_action & ACTF_CROUCH) {
        if (m_motion == MOTION_CROUCH_SHOOT)
            key = "cr0";
        else if (m_motion == MOTION_CROUCH_SHOOT_BELOW)
            key = "cr1";
        else if (m_gun) {
            // Crouching in another motion: the gun keeps the muzzle it has.
            a_out->x = static_cast<int32_t>(m_gun->m_targetX) * (m_facing < 0 ? -1 : 1);
            a_out->y = static_cast<int32_t>(m_gun->m_targetY);
            a_out->angle = static_cast<int32_t>(m_gun->m_targetAngle);
            return true;
        } else
            return false;
    } else if (IsAirborne()) {
        static const char* const kAir[3] = {"js0", "js1", "js2"};
        if (m_motion == MOTION_JUMP_DOWNSHOT)
            key = "js3";
        else if (m_facingY >= -1 && m_facingY <= 1)
            key = kAir[m_facingY + 1];
    } else if (m_motion == MOTION_RUN) {
        static const char* const kRun[3] = {"rn0", "rn1", "rn2"};
        // Running has a muzzle just while the arm timer is at least 1; at 0 the result is false
        // and StepWeapon stops a shot in progress.
        if (m_armTimer >= 1 && m_facingY >= -1 && m_facingY <= 1)
            key = kRun[m_facingY + 1];
    } else if (m_motion == MOTION_SHOOT_ABOVE) {
        key = "up";
    } else if (m_motion == MOTION_SLIDING) {
        key = "sl";
    } else if (m_motion == MOTION_SHOOT || m_motion == MOTION_SHOOT_LOOP) {
        key = "st";
    }
    if (!key || !m_muzzles)
        return false;
    *a_out = tslNao_ReadMuzzle(m_muzzles, key);
    return true;
}

void tslCNao::StepWeapon()
{
    if (!m_gun)
        return;
    tslNaoMuzzle muzzle;
    if (!GetMuzzle(&muzzle)) {
        if (m_gun->IsFiring())
            StopShooting();
        return;
    }
    m_gun->SetMuzzle(m_facing, m_facing * muzzle.x, muzzle.y, muzzle.angle);
    // Read before Update, so a charged shot recoils with the charge it had going in. A ratio of
    // 0.5 with a maximum alpha of 200 gives 100.
    const float ratio = m_gun->GetChargeRatio();
    g_scriptBlackAlpha = static_cast<int32_t>(ratio * static_cast<float>(m_params.SCREEN_BLACK_MAXALPHA));
    const int32_t status = m_gun->Update(GetPad());
    switch (status) {
    case tslGunStatus_Busy:
        m_armTimer = m_params.ARM_TIMER;
        break;
    // Recoils at full strength whatever ratio was read above, while a charged shot uses that
    // ratio.
    case tslGunStatus_FormatterCharged:
        m_armTimer = m_params.ARM_TIMER;
        g_scriptBlackAlpha = 0;
        Recoil(1.0f, static_cast<float>(muzzle.angle));
        break;
    case tslGunStatus_Shot:
        m_armTimer = m_params.ARM_TIMER;
        g_scriptBlackAlpha = 0;
        break;
    case tslGunStatus_ChargedShot:
        m_armTimer = m_params.ARM_TIMER;
        g_scriptBlackAlpha = 0;
        Recoil(ratio, static_cast<float>(muzzle.angle));
        break;
    default:
        break;
    }
    if (m_gun && m_gun->IsSpent())
        ResetToStandardGun();
}

// Facing left mirrors the angle: 0 becomes 180, whose cosine turns the push of -8 into +8, so she
// is pushed backwards on either side. A ratio of 0.5 gives 15 frames. Airborne is read up front
// because SetAction can change the answer.
void tslCNao::Recoil(float a_ratio, float a_angle)
{
    const bool airborne = IsAirborne();
    if (!airborne)
        tslEffect_Queue(tslShotBackCloud_CreateAtChara(this));
    const int32_t frames = static_cast<int32_t>(a_ratio * 30.0f);
    const float degrees = m_facing >= 0 ? a_angle : 180.0f - a_angle;
    const float radians = degrees * 3.14159f / 180.0f;
    const float push = std::cos(radians) * -8.0f;
    switch (m_motion) {
    case MOTION_SHOOT:
    case MOTION_SHOOT_LOOP:
    case MOTION_SHOOT_ABOVE:
    case MOTION_CROUCH_SHOOT:
    case MOTION_CROUCH_SHOOT_BELOW:
        SetAction((m_action & ACTF_CROUCH) ? ACT_NAO_CROUCH_KNOCKBACK : ACT_NAO_STAND_KNOCKBACK);
        StartKnockbackX(push, frames);
        break;
    default:
        // In the air the horizontal speed is replaced, but the vertical one is shifted by at most
        // 4, so the rest of her rise or fall carries on.
        if (airborne) {
            m_vel.x = std::cos(radians) * -4.0f;
            m_vel.y -= std::sin(radians) * 4.0f;
        } else {
            if (m_action == ACT_RUN || m_action == ACT_RUN_LOOP || m_action == ACT_RUN_END) {
                SetAction(ACT_NAO_STAND_KNOCKBACK);
                StartKnockbackX(push, frames);
                m_vel.y = 0.0f;
            }
            if (m_action & ACTF_SLIDE) {
                SetAction(ACT_CROUCH_LOOP);
                StartKnockbackX(push, frames);
            }
        }
        break;
    }
    m_recoilLock = true;
}

// Queues one in-between frame and then the target: raised (2) to level shows 3, then 4; lowered
// (6) or rest to level shows 5, then 4. A pose that is already the target returns early, since
// restarting the counter in each frame would hold the arm at the in-between frame.
void tslCNao::SetArmPose(int32_t a_kind)
{
    static constexpr int32_t kTarget[4] = {0, 2, 4, 6};
    if (a_kind < 0 || a_kind > 3 || m_arm.target == kTarget[a_kind])
        return;
    int32_t between = 1;
    switch (a_kind) {
    case 1:
        between = 3;
        break;
    case 2:
        between = m_arm.target == 2 || m_arm.target == 3 ? 3 : 5;
        break;
    case 3:
        between = 5;
        break;
    default:
        break;
    }
    m_arm.mode = tslNaoArm_Ground;
    m_arm.frames[0] = between;
    m_arm.frames[1] = kTarget[a_kind];
    m_arm.counter = 0;
    m_arm.target = kTarget[a_kind];
}

// An arm in mode None does not count as ready, even if the frame it shows equals its target.
bool tslCNao::IsArmReady()
{
    return m_arm.mode != tslNaoArm_None && m_arm.Shown() == m_arm.target;
}

void tslCNao::AimInAir()
{
    const QKeyState pad = GetPad();
    SetDirectionY(pad.y < 0 ? -1 : pad.y > 0 ? 1 : 0);
    auto aim = [this] {
        if (m_motion != MOTION_JUMP_DOWNSHOT) {
            const int32_t value = m_facingY + 2; // up 1, level 2, down 3
            m_arm.target = value;
            m_arm.frames[0] = value;
            m_arm.mode = tslNaoArm_Air;
        }
        m_arm.counter = 0;
        m_armTimer = m_params.ARM_TIMER;
    };
    if (IsFiring()) {
        aim();
        return;
    }
    // The arm is cleared before a held A is looked at, so holding A raises it again in the same
    // call.
    if (m_armTimer < 1)
        m_arm.Clear();
    else
        --m_armTimer;
    if (pad.counter[0] != 0)
        aim();
    if (pad.counter[0] == 1 && CanShoot())
        StartShooting();
}

// A press that comes before the arm is in place is kept in m_shotRequest and fires from a later
// call. UpdateRun sets the arm pose first, so readiness is judged against the new pose.
void tslCNao::RequestRunShot(const QKeyState& a_pad)
{
    if (IsFiring() || !CanShoot())
        return;
    if (a_pad.counter[0] == 1) {
        if (IsArmReady())
            StartShooting();
        else
            m_shotRequest = true;
    } else if (m_shotRequest && IsArmReady()) {
        StartShooting();
        m_shotRequest = false;
    }
}
