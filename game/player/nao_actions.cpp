// Nao's shooting stances as actions: which motion each of her action codes plays, and what she
// does in every frame of an action (when the gun starts and stops, how the stances change with the
// pad, how the arm follows while running and jumping, and when A slashes instead of shooting).
#include "engine/anim/ani.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/rect_query.h"
#include "game/core/sound.h"
#include "game/player/action_codes.h"
#include "game/player/motion_table.h"
#include "game/player/nao.h"
#include "game/stage/stage.h"

namespace {

constexpr bool kLoop = true;

int32_t sign_of(int32_t a_value)
{
    return a_value < 0 ? -1 : a_value > 0 ? 1 : 0;
}

// An x held along (or against) a facing.
bool along(int32_t a_x, int32_t a_facing)
{
    return a_x != 0 && sign_of(a_x) == sign_of(a_facing);
}

// Not the opposite of along: with x at 0 both are false, so a test for !along also covers a
// released pad.
bool against(int32_t a_x, int32_t a_facing)
{
    return a_x != 0 && sign_of(a_x) != sign_of(a_facing);
}

// The automatic slash: the option is on, no demo plays and an enemy stands in the sensing
// rectangle in front of her.
bool enemy_in_reach(tslCChara* a_nao, const QRect& a_rect)
{
    // The size test has to precede the index, and the rectangle is searched last, once the option
    // is known to be on.
    return g_demo == nullptr && tslGameFlags.size() > 7 && tslGameFlags[7] != 0
           && tslChara_AnyGroup2InRect(a_nao, &a_rect, 1);
}

} // namespace

// Whether the shot survives depends on the code chosen: some cases call StopShooting and others
// leave the gun alone. A caller that wants to keep firing must pick a code whose case does not
// stop it.
void tslCNao::SetAction(int32_t a_action)
{
    const int32_t before = m_action;
    m_action = a_action;
    QAniPlay* play = m_aniPlay;
    // The shot motions: motion, optionally played backward, entering loop 0 and leaving it.
    auto shot = [this, play](int32_t a_motion, bool a_enter, bool a_backward, bool a_leave) {
        StopMotion();
        SetMotion(a_motion, kLoop);
        if (a_backward && play)
            play->m_backward = true;
        if (a_enter)
            EnterLoop(0);
        // The END actions leave the loop right after entering it, and their handlers then wait for
        // the motion to end.
        if (a_leave && play)
            play->leave_loop();
    };
    switch (a_action) {
    case ACT_NAO_STAND_SHOT: shot(MOTION_SHOOT, false, false, false); break;
    // Loop and hold show the same motion and differ in their handlers: loop belongs to a firing
    // gun, hold to the time the arm stays up afterwards.
    case ACT_NAO_STAND_SHOT_LOOP:
    case ACT_NAO_STAND_HOLD: shot(MOTION_SHOOT, true, false, false); break;
    // The standing and upward poses are put away by playing the motion backward; the crouching
    // ones play forward.
    case ACT_NAO_STAND_HOLD_END: shot(MOTION_SHOOT, true, true, true); break;
    case ACT_NAO_STAND_SHOT_AGAIN: shot(MOTION_SHOOT_LOOP, false, false, false); break;
    case ACT_NAO_ABOVE_SHOT: shot(MOTION_SHOOT_ABOVE, false, false, false); break;
    case ACT_NAO_ABOVE_SHOT_LOOP:
    case ACT_NAO_ABOVE_HOLD: shot(MOTION_SHOOT_ABOVE, true, false, false); break;
    case ACT_NAO_ABOVE_HOLD_END: shot(MOTION_SHOOT_ABOVE, true, true, true); break;
    case ACT_NAO_CROUCH_SHOT: shot(MOTION_CROUCH_SHOOT, false, false, false); break;
    case ACT_NAO_CROUCH_SHOT_NOW:
    case ACT_NAO_CROUCH_SHOT_LOOP:
    case ACT_NAO_CROUCH_HOLD: shot(MOTION_CROUCH_SHOOT, true, false, false); break;
    case ACT_NAO_CROUCH_HOLD_END: shot(MOTION_CROUCH_SHOOT, true, false, true); break;
    case ACT_NAO_CROUCHBELOW_SHOT: shot(MOTION_CROUCH_SHOOT_BELOW, false, false, false); break;
    case ACT_NAO_CROUCHBELOW_SHOT_NOW:
    case ACT_NAO_CROUCHBELOW_SHOT_LOOP:
    case ACT_NAO_CROUCHBELOW_HOLD: shot(MOTION_CROUCH_SHOOT_BELOW, true, false, false); break;
    case ACT_NAO_CROUCHBELOW_HOLD_END: shot(MOTION_CROUCH_SHOOT_BELOW, true, false, true); break;
    // The knockback cases do not call StopShooting, because it resets the knockback whose end the
    // loop action waits for.
    case ACT_NAO_STAND_KNOCKBACK: SetMotion(MOTION_KNOCKBACK, kLoop); break;
    case ACT_NAO_STAND_KNOCKBACK_LOOP:
        SetMotion(MOTION_KNOCKBACK, kLoop);
        EnterLoop(0);
        break;
    case ACT_NAO_STAND_KNOCKBACK_END: shot(MOTION_KNOCKBACK, true, false, true); break;
    case ACT_NAO_CROUCH_KNOCKBACK: SetMotion(MOTION_CROUCH_KNOCKBACK, kLoop); break;
    case ACT_NAO_CROUCH_KNOCKBACK_LOOP:
        SetMotion(MOTION_CROUCH_KNOCKBACK, kLoop);
        EnterLoop(0);
        break;
    case ACT_NAO_CROUCH_KNOCKBACK_END: shot(MOTION_CROUCH_KNOCKBACK, true, false, true); break;
    // A slash ends both the shot and any push still running, so neither carries on under the blade
    // motion.
    case ACT_STAND_SLASH:
    case ACT_CROUCH_SLASH: {
        StopMotion();
        ResetKnockback();
        StopShooting();
        tslSound_Play(1, "@nao_slash");
        const bool stand = a_action == ACT_STAND_SLASH;
        const int32_t motion = stand ? (m_attackBoost ? MOTION_SLASH_H : MOTION_SLASH)
                                     : (m_attackBoost ? MOTION_CROUCH_SLASH_H : MOTION_CROUCH_SLASH);
        SetMotion(motion, kLoop);
        break;
    }
    case ACT_JUMP_LANDING:
        StopMotion();
        StopShooting();
        m_armTimer = 0;
        m_arm.Clear();
        ApplyAction(a_action);
        break;
    case ACT_TALK:
    case ACT_TALK_LOOP:
    case ACT_TALK_END:
    case ACT_TALK_TURN:
    case ACT_SLIDING_END:
    case ACT_GUARD:
        StopMotion();
        StopShooting();
        ApplyAction(a_action);
        break;
    // The shot is not stopped here; UpdateStand does that itself before it crouches.
    case ACT_CROUCH:
        StopMotion();
        ApplyAction(a_action);
        break;
    // These codes begin a jump, fall or death with the shot ended. Handlers that keep firing
    // through a jump set ACT_VERTJUMP_UP or ACT_FRONTJUMP_UP directly, which take the default
    // case.
    case ACT_FALL_SUDDENLY_BACK:
    case ACT_FALL_SUDDENLY_FRONT:
    case ACT_FALL_SUDDENLY_BACK2:
    case ACT_FALL_SUDDENLY_FRONT2:
    case ACT_VERTJUMP:
    case ACT_HIGHJUMP:
    case ACT_FRONTJUMP:
    case ACT_GETUPJUMP_BACK:
    case ACT_GETUPJUMP_FRONT:
    case ACT_DEAD:
        StopShooting();
        ApplyAction(a_action);
        break;
    // A shot in progress goes on through the fall; otherwise the leftover arm pose and shot
    // request are cleared.
    case ACT_FALL:
        ApplyAction(a_action);
        if (!IsFiring())
            StopShooting();
        break;
    case ACT_VERTJUMP_FALL:
    case ACT_FRONTJUMP_FALL:
        // During the downward shot just the code changes and the motion stays. DownShotSwitch puts
        // the fall motion back once the pad is no longer straight down.
        if (m_motion != MOTION_JUMP_DOWNSHOT)
            ApplyAction(a_action);
        break;
    default: ApplyAction(a_action); break;
    }
    // The code alone would look unchanged to Control, so the flag tells it to run the frame events
    // and handler again.
    if (m_action == before)
        m_flags |= TSL_PLAYER_ACTION_RESTARTED;
}

void tslCNao::UpdateAction(bool a_ended)
{
    const QKeyState pad = GetPad();
    // Tried before the switch, so a slide takes precedence over the handling of the current
    // action. Turning first sends her towards the held side.
    if (pad.y > 0 && pad.counter[1] == 1 && CanSlide()) {
        if (pad.x != 0)
            SetDirection(pad.x);
        SetAction(ACT_SLIDING);
        return;
    }
    // Loop index 0 means that the opening frames are over. It is read before the switch, so it
    // describes the motion she had on entry, not one set below.
    const bool loop0 = m_aniPlay && m_aniPlay->get_loop_index() == 0;
    switch (m_action) {
    case ACT_NAO_STAND_SHOT:
        // The gun starts at page 1, before the loop is reached, and the page-start test keeps
        // later frames of that page from starting it again.
        if (m_aniPlay && m_aniPlay->m_page == 1 && m_aniPlay->is_page_start())
            StartShooting();
        if (loop0)
            SetAction(ACT_NAO_STAND_SHOT_LOOP);
        break;
    case ACT_NAO_STAND_SHOT_LOOP: UpdateStandShot(); break;
    case ACT_NAO_STAND_SHOT_AGAIN:
        if (a_ended)
            SetAction(ACT_NAO_STAND_SHOT_LOOP);
        else
            UpdateStandShot();
        break;
    case ACT_NAO_STAND_HOLD: UpdateStand(true); break;
    case ACT_NAO_STAND_HOLD_END:
        // UpdateStand runs whether or not the motion has ended, so the pad can break off the
        // lowering.
        if (a_ended)
            SetAction(ACT_STAND);
        UpdateStand(false);
        break;
    case ACT_STAND:
        SpawnMuzzlePowder(m_powderStand.x, m_powderStand.y);
        UpdateStand(false);
        break;
    case ACT_NAO_ABOVE_SHOT:
        if (loop0) {
            SetAction(ACT_NAO_ABOVE_SHOT_LOOP);
            StartShooting();
        }
        break;
    case ACT_NAO_ABOVE_SHOT_LOOP:
        // While the shot goes on, the stance follows the pad, sideways before vertical: up and
        // right together give the run loop, and up alone stays here.
        if (!IsFiring()) {
            SetAction(ACT_NAO_ABOVE_HOLD);
        } else if (pad.x != 0) {
            StopMotion();
            SetDirection(pad.x);
            SetAction(ACT_RUN_LOOP);
        } else if (pad.y > 0) {
            SetAction(ACT_NAO_CROUCH_SHOT_LOOP);
        } else if (pad.y == 0) {
            SetAction(ACT_NAO_STAND_SHOT_LOOP);
        }
        break;
    case ACT_NAO_ABOVE_HOLD: UpdateLookUp(true); break;
    case ACT_NAO_ABOVE_HOLD_END:
        if (a_ended)
            SetAction(ACT_STAND_LOOKUP_LOOP);
        break;
    case ACT_STAND_LOOKUP_LOOP:
        SpawnMuzzlePowder(m_powderLookUp.x, m_powderLookUp.y);
        UpdateLookUp(false);
        break;
    case ACT_NAO_CROUCH_SHOT:
        if (loop0)
            SetAction(ACT_NAO_CROUCH_SHOT_NOW);
        break;
    case ACT_NAO_CROUCH_SHOT_NOW:
        // The gun has to be started before the loop action is handled, because that handler
        // changes to hold as soon as IsFiring is false.
        StartShooting();
        SetAction(ACT_NAO_CROUCH_SHOT_LOOP);
        break;
    case ACT_NAO_CROUCHBELOW_SHOT:
        if (loop0)
            SetAction(ACT_NAO_CROUCHBELOW_SHOT_NOW);
        break;
    case ACT_NAO_CROUCHBELOW_SHOT_NOW:
        StartShooting();
        SetAction(ACT_NAO_CROUCHBELOW_SHOT_LOOP);
        break;
    case ACT_NAO_CROUCH_SHOT_LOOP:
    case ACT_NAO_CROUCHBELOW_SHOT_LOOP:
        if (!IsFiring()) {
            SetAction(m_action == ACT_NAO_CROUCH_SHOT_LOOP ? ACT_NAO_CROUCH_HOLD : ACT_NAO_CROUCHBELOW_HOLD);
            break;
        }
        // This takes one off the arm timer even during a shot. StepWeapon refills it while the gun
        // reports Busy, so the hold time runs down once the gun is idle.
        UpdateCrouch(true);
        if (pad.x != 0)
            SetDirection(pad.x);
        else if (pad.y <= 0 && HasBodySpace())
            SetAction(ACT_NAO_STAND_SHOT_LOOP);
        break;
    case ACT_NAO_CROUCH_HOLD:
    case ACT_NAO_CROUCHBELOW_HOLD: UpdateCrouch(true); break;
    case ACT_NAO_CROUCH_HOLD_END:
    case ACT_NAO_CROUCHBELOW_HOLD_END:
    case ACT_NAO_CROUCH_KNOCKBACK_END:
    case ACT_CROUCH_SLASH:
        if (a_ended)
            SetAction(ACT_CROUCH_LOOP);
        break;
    case ACT_CROUCH:
    case ACT_CROUCH_LOOP:
        SpawnMuzzlePowder(m_powderCrouch.x, m_powderCrouch.y);
        UpdateCrouch(false);
        break;
    // Knockback passes through three actions: an opening, a loop that lasts until the push started
    // by Recoil is over, and an end that leads back to standing or crouching.
    case ACT_NAO_STAND_KNOCKBACK:
        if (loop0)
            SetAction(ACT_NAO_STAND_KNOCKBACK_LOOP);
        break;
    case ACT_NAO_CROUCH_KNOCKBACK:
        if (loop0)
            SetAction(ACT_NAO_CROUCH_KNOCKBACK_LOOP);
        break;
    case ACT_NAO_STAND_KNOCKBACK_LOOP:
        if (!IsKnockedBack())
            SetAction(ACT_NAO_STAND_KNOCKBACK_END);
        break;
    case ACT_NAO_CROUCH_KNOCKBACK_LOOP:
        if (!IsKnockedBack())
            SetAction(ACT_NAO_CROUCH_KNOCKBACK_END);
        break;
    case ACT_NAO_STAND_KNOCKBACK_END:
    case ACT_STAND_SLASH:
        if (a_ended)
            SetAction(ACT_STAND);
        break;
    case ACT_RUN:
        if (TrySlide())
            break;
        // A press of A cuts the start of the run short because UpdateRun is what handles running
        // shots. Control reruns the handler after the change, so the same press is still seen
        // there.
        if (loop0 || pad.counter[0] == 1)
            SetAction(ACT_RUN_LOOP);
        else
            UpdateCommonAction(a_ended);
        break;
    case ACT_RUN_LOOP: UpdateRun(a_ended); break;
    case ACT_RUN_END: UpdateRunEnd(a_ended); break;
    case ACT_JUMP_LANDING:
        // A gun that still holds charge leads into the standing shot, which starts it anew on page
        // 1.
        if (m_gun && m_gun->GetChargeRatio() > 0.0f)
            SetAction(ACT_NAO_STAND_SHOT);
        else
            UpdateCommonAction(a_ended);
        break;
    case ACT_VERTJUMP_UP:
        // The motion is switched before AimInAir, which leaves the arm pose alone during the
        // downward shot and so needs the current motion.
        DownShotSwitch(MOTION_VERTJUMP, 0);
        AimInAir();
        UpdateCommonAction(a_ended);
        break;
    case ACT_FRONTJUMP_UP:
    case ACT_FRONTJUMP_END:
        DownShotSwitch(MOTION_FRONTJUMP, 0);
        AimInAir();
        UpdateCommonAction(a_ended);
        break;
    case ACT_VERTJUMP_FALL:
        DownShotSwitch(MOTION_VERTJUMP, 1);
        // Going straight to the shot loop keeps the shot alive on touchdown; ACT_JUMP_LANDING
        // would stop it in SetAction.
        if (CheckGround() && IsFiring()) {
            SetAction(ACT_NAO_STAND_SHOT_LOOP);
        } else {
            AimInAir();
            UpdateCommonAction(a_ended);
        }
        break;
    case ACT_FRONTJUMP_FALL:
        DownShotSwitch(MOTION_VERTJUMP, 1);
        AimInAir();
        UpdateCommonAction(a_ended);
        break;
    case ACT_EVENT_RUN:
        SetDirectionY(0);
        SetArmPose(0);
        break;
    default: UpdateCommonAction(a_ended); break;
    }
}

// Switches the motion without touching the action, so the jump carries on. Entering needs A held
// with the pad straight down, but leaving depends on the pad alone: letting go of A keeps the
// pose, while down and right together return to a_motion at loop a_loop.
void tslCNao::DownShotSwitch(int32_t a_motion, int32_t a_loop)
{
    const QKeyState pad = GetPad();
    const bool straight_down = pad.y > 0 && pad.x == 0;
    if (m_motion != MOTION_JUMP_DOWNSHOT) {
        if (straight_down && pad.counter[0] != 0)
            SetMotion(MOTION_JUMP_DOWNSHOT, kLoop);
    } else if (!straight_down) {
        SetMotion(a_motion, kLoop);
        EnterLoop(a_loop);
    }
}

// a_hold means that the arm is still up from an earlier shot. The checks run on after a SetAction
// unless they return, so the last action set in a call wins.
void tslCNao::UpdateStand(bool a_hold)
{
    const QKeyState pad = GetPad();
    // There is no return here: up with a fresh press of A goes on to the upward shot below, and
    // clearing a_hold keeps the hold countdown out of it.
    if (pad.y < 0) {
        StopShooting();
        SetAction(ACT_STAND_LOOKUP);
        a_hold = false;
    } else if (a_hold) {
        if (m_armTimer < 1)
            SetAction(ACT_NAO_STAND_HOLD_END);
        else
            --m_armTimer;
    }
    if (pad.y > 0) {
        StopShooting();
        SetAction(ACT_CROUCH);
        return;
    }
    if (pad.x != 0) {
        SetDirection(pad.x);
        StopShooting();
        SetAction(ACT_RUN);
        return;
    }
    if (IsFiring() || pad.counter[0] != 1)
        return;
    StopShooting();
    if (pad.y < 0 && CanShoot()) {
        SetAction(ACT_NAO_ABOVE_SHOT);
        return;
    }
    // The automatic slash is limited to the standard gun; with another gun A shoots even at close
    // range.
    if (m_gun && m_gun->m_weapon == tslGun_Standard && enemy_in_reach(this, tslParams_Slash.s_sens_rect)) {
        SetAction(ACT_STAND_SLASH);
        return;
    }
    // With nothing to shoot, A slashes instead. An arm that is still up fires at once, while a
    // lowered one goes through ACT_NAO_STAND_SHOT, which starts the gun at page 1.
    if (!CanShoot()) {
        SetAction(ACT_STAND_SLASH);
    } else if (a_hold) {
        SetAction(ACT_NAO_STAND_SHOT_AGAIN);
        StartShooting();
    } else {
        SetAction(ACT_NAO_STAND_SHOT);
    }
}

// Sideways input leaves the pose first and returns, so a press of A in that same call is not
// handled here.
void tslCNao::UpdateLookUp(bool a_hold)
{
    const QKeyState pad = GetPad();
    if (against(pad.x, m_facing)) {
        SetAction(ACT_STAND_LOOKUP_TURN);
        return;
    }
    if (along(pad.x, m_facing)) {
        SetAction(ACT_RUN);
        return;
    }
    if (pad.y < 0) {
        if (a_hold) {
            if (m_armTimer > 0)
                --m_armTimer;
            else
                SetAction(ACT_NAO_ABOVE_HOLD_END);
        }
    } else if (!a_hold) {
        SetAction(ACT_STAND_LOOKUP_END);
    } else {
        SetAction(ACT_NAO_ABOVE_HOLD_END);
        if (m_armTimer > 0)
            --m_armTimer;
        else
            SetAction(ACT_NAO_ABOVE_HOLD_END);
    }
    // Comes after the changes above on purpose of order: a shot or slash chosen here replaces an
    // end action set earlier in the call.
    if (IsFiring() || pad.counter[0] != 1)
        return;
    StopShooting();
    if (!CanShoot()) {
        SetAction(ACT_STAND_SLASH);
    } else if (a_hold) {
        SetAction(ACT_NAO_ABOVE_SHOT_LOOP);
        StartShooting();
    } else {
        SetAction(ACT_NAO_ABOVE_SHOT);
    }
}

// The hold part keeps the aim in step with the pad, and the other part moves between the normal
// and lowered crouch. Both then share the checks for standing up, turning and attacking.
void tslCNao::UpdateCrouch(bool a_hold)
{
    const QKeyState pad = GetPad();
    if (a_hold) {
        // With an idle gun, a newly held direction sets the below loop; its handler finds nothing
        // firing and changes to the below hold, so the pose changes without a shot.
        if (m_motion == MOTION_CROUCH_SHOOT && pad.x != 0)
            SetAction(ACT_NAO_CROUCHBELOW_SHOT_LOOP);
        else if (m_motion == MOTION_CROUCH_SHOOT_BELOW && pad.x == 0)
            SetAction(ACT_NAO_CROUCH_SHOT_LOOP);
        if (m_armTimer < 1) {
            SetAction(ACT_NAO_CROUCH_HOLD_END);
            return;
        }
        --m_armTimer;
    } else if (m_motion == MOTION_CROUCH) {
        if (m_aniPlay && m_aniPlay->get_loop_index() == 0 && along(pad.x, m_facing)) {
            if (pad.y > 0)
                SetMotion(MOTION_CROUCH_LOWER, kLoop);
        }
    } else if (m_motion == MOTION_CROUCH_LOWER && m_action != ACT_CROUCH_LOWER_END && !along(pad.x, m_facing)) {
        if (pad.y > 0)
            SetAction(ACT_CROUCH_LOWER_END);
    }
    // Without body space she stays crouched even when down is released.
    if (pad.y <= 0 && HasBodySpace()) {
        SetAction(a_hold ? ACT_NAO_STAND_SHOT_LOOP : ACT_CROUCH_END);
        return;
    }
    // Turning ends the call, so A is not examined in it.
    if (against(pad.x, m_facing)) {
        SetDirection(pad.x);
        return;
    }
    if (IsFiring() || pad.counter[0] != 1)
        return;
    // The automatic slash also requires that she has no room to stand. With room, A shoots as long
    // as CanShoot allows it.
    if (!HasBodySpace() && enemy_in_reach(this, tslParams_Slash.c_sens_rect)) {
        SetAction(ACT_CROUCH_SLASH);
    } else if (CanShoot()) {
        if (pad.x != 0)
            SetAction(a_hold ? ACT_NAO_CROUCHBELOW_SHOT_NOW : ACT_NAO_CROUCHBELOW_SHOT);
        else
            SetAction(a_hold ? ACT_NAO_CROUCH_SHOT_NOW : ACT_NAO_CROUCH_SHOT);
    } else {
        SetAction(ACT_CROUCH_SLASH);
    }
}

void tslCNao::UpdateStandShot()
{
    const QKeyState pad = GetPad();
    if (!IsFiring()) {
        SetAction(ACT_NAO_STAND_HOLD);
        return;
    }
    // No return follows, so a vertical direction or a jump replaces the run: right with up ends in
    // the upward shot loop, already turned to the right.
    if (pad.x != 0) {
        StopMotion();
        SetDirection(pad.x);
        SetAction(ACT_RUN_LOOP);
        EnterLoop(0);
    }
    if (pad.y < 0) {
        SetAction(ACT_NAO_ABOVE_SHOT_LOOP);
    } else if (pad.y > 0) {
        SetAction(ACT_NAO_CROUCH_SHOT_LOOP);
    } else if (pad.counter[1] == 1) {
        if (pad.x != 0) {
            SetDirection(pad.x);
            SetAction(ACT_FRONTJUMP_UP);
        } else {
            SetAction(ACT_VERTJUMP_UP);
        }
    }
}

void tslCNao::UpdateRun(bool a_ended)
{
    if (TrySlide())
        return;
    // Advanced before SetArmPose, so a new pose begins at counter 0 in this frame. Counting stops
    // once the target shows.
    if (m_arm.Shown() != m_arm.target)
        ++m_arm.counter;
    const QKeyState pad = GetPad();
    SetDirectionY(sign_of(pad.y));
    // One is taken off again below, so ARM_TIMER has to be at least 2 for GetMuzzle to still find
    // a running muzzle in this frame.
    if (IsFiring() || pad.counter[0] == 1)
        m_armTimer = m_params.ARM_TIMER;
    if (m_armTimer > 0) {
        // Facing -1, 0 and 1 become the poses 1 raised, 2 level and 3 lowered.
        SetArmPose(m_facingY + 2);
        --m_armTimer;
    } else {
        SetArmPose(0);
    }
    RequestRunShot(pad);
    // A released pad and one held the other way both stop the run; a shot in progress goes on
    // standing.
    if (along(pad.x, m_facing)) {
        UpdateCommonAction(a_ended);
    } else if (IsFiring()) {
        SetAction(ACT_NAO_STAND_SHOT_LOOP);
    } else {
        StopShooting();
        SetAction(ACT_RUN_END);
    }
}

void tslCNao::UpdateRunEnd(bool a_ended)
{
    if (TrySlide())
        return;
    if (a_ended) {
        SetAction(ACT_STAND);
        return;
    }
    const QKeyState pad = GetPad();
    // The direction is not changed here. Standing handles the same pad in the rerun and turns her
    // there.
    if (against(pad.x, m_facing)) {
        if (IsFiring()) {
            SetAction(ACT_NAO_STAND_SHOT_LOOP);
        } else {
            StopShooting();
            SetAction(ACT_STAND);
        }
        return;
    }
    // The shot or slash is left to the standing handler, which sees the same press when Control
    // reruns.
    if (!IsFiring() && pad.counter[0] == 1)
        SetAction(ACT_STAND);
    if (pad.counter[1] == 1 && CanJump()) {
        // Read before StopShooting, since the jump code depends on it: a firing gun gets the UP
        // codes, which keep the shot, and an idle one the full jump start.
        const bool firing = IsFiring();
        if (!firing)
            StopShooting();
        if (pad.x != 0) {
            SetDirection(pad.x);
            SetAction(firing ? ACT_FRONTJUMP_UP : ACT_FRONTJUMP);
        } else {
            SetAction(firing ? ACT_VERTJUMP_UP : ACT_VERTJUMP);
        }
        return;
    }
    // The ended case has returned above, so false is the right value here.
    UpdateCommonAction(false);
}
