// The action logic every playable character shares: the action sets the start rules look at,
// the input tail (slash command, jump), slides, falls off edges, the common per-action handler
// with the jump arc's air control, the animation-frame commands and the small impact effects.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <strings.h>

#include "engine/anim/ani.h"
#include "engine/app/random.h"
#include "game/core/chara_query.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/hud/effects_support.h"
#include "game/player/action_codes.h"
#include "game/player/input_record.h"
#include "game/player/player.h"
#include "game/player/vibration.h"
#include "game/stage/camera.h"
#include "game/stage/stage_step.h"

namespace {

bool is_one_of(int32_t a_code, std::initializer_list<int32_t> a_codes)
{
    return std::find(a_codes.begin(), a_codes.end(), a_code) != a_codes.end();
}

// Actions from which a standing character may high-jump.
bool is_stand_ready(int32_t a_code)
{
    return is_one_of(a_code, {ACT_STAND, ACT_STAND_LOOKUP, ACT_STAND_LOOKUP_LOOP, ACT_STAND_LOOKUP_TURN,
                              ACT_STAND_LOOKUP_END, ACT_JUMP_LANDING, ACT_NAO_STAND_SHOT, ACT_NAO_STAND_SHOT_LOOP,
                              ACT_NAO_STAND_HOLD, ACT_NAO_STAND_HOLD_END, ACT_NAO_STAND_SHOT_AGAIN, ACT_NAO_ABOVE_SHOT,
                              ACT_NAO_ABOVE_SHOT_LOOP, ACT_NAO_ABOVE_HOLD, ACT_NAO_ABOVE_HOLD_END});
}

// Nao's shooting stances (not her recoil knockbacks).
bool is_shooting_stance(int32_t a_code)
{
    return is_one_of(a_code, {ACT_NAO_STAND_SHOT, ACT_NAO_STAND_SHOT_LOOP, ACT_NAO_STAND_HOLD, ACT_NAO_STAND_HOLD_END,
                              ACT_NAO_STAND_SHOT_AGAIN, ACT_NAO_ABOVE_SHOT, ACT_NAO_ABOVE_SHOT_LOOP, ACT_NAO_ABOVE_HOLD,
                              ACT_NAO_ABOVE_HOLD_END, ACT_NAO_CROUCH_SHOT, ACT_NAO_CROUCH_SHOT_NOW,
                              ACT_NAO_CROUCH_SHOT_LOOP, ACT_NAO_CROUCH_HOLD, ACT_NAO_CROUCH_HOLD_END,
                              ACT_NAO_CROUCHBELOW_SHOT, ACT_NAO_CROUCHBELOW_SHOT_NOW, ACT_NAO_CROUCHBELOW_SHOT_LOOP,
                              ACT_NAO_CROUCHBELOW_HOLD, ACT_NAO_CROUCHBELOW_HOLD_END});
}

// The counter reads 1 on the first frame a button is down, 2 on the next and 0 once it is
// released, so holding the button passes this test for a single frame.
bool is_new_press(int16_t a_counter)
{
    return a_counter == 1;
}

// Whether frames in motion falls on the after-image rhythm. An interval of 0 has 0 as its only
// multiple, so a missing setting never divides by zero.
bool is_after_image_frame(int32_t a_frames)
{
    const int32_t interval = tslParams_Effect.AFTERIMAGE_INTERVAL;
    return interval == 0 ? a_frames == 0 : a_frames % interval == 0;
}

// Whether the character stands on ground; a_sin is the ground line's slope (vertical extent over
// length, second end point minus first), 0 on no line.
bool ground_slope(tslCPlayer* a_p, float* a_sin)
{
    *a_sin = 0.0f;
    if (!a_p->CheckGround())
        return false;
    // The ground check has settled the feet on the line; the probe names it.
    float distance = 0.0f;
    QMapLine line;
    // Standing with no line named still counts as ground: the slope stays 0 and callers treat the
    // spot as flat.
    if (!a_p->ProbeGround(&distance, &line))
        return true;
    // A line from (0, 400) to (30, 440) gives dx 30, dy 40, length 50 and a sine of 0.8. Since y
    // grows downwards, a line whose first point is the left one is positive where it drops to the
    // right and negative where it rises.
    const float dx = static_cast<float>(line.x2 - line.x1);
    const float dy = static_cast<float>(line.y2 - line.y1);
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no slope: it counts as flat.
    if (length > 0.0f)
        *a_sin = dy / length;
    return true;
}

// Lead-in actions use this to hand over to their loop action, for example ACT_RUN to ACT_RUN_LOOP.
// With no animation playing it is false, so that handover does not happen.
bool in_first_loop(tslCPlayer* a_p)
{
    return a_p->m_aniPlay && a_p->m_aniPlay->get_loop_index() == 0;
}

// A front jump touching down: a landing, or straight back into shooting or running while the gun
// fires.
void land_from_front_jump(tslCPlayer* a_p, int16_t a_x)
{
    a_p->StopMotion();
    // A direction held during a plain landing is not used here; the ACT_JUMP_LANDING step turns it
    // into running on a later call. While the gun fires the landing action is skipped.
    if (a_p->GetParam(500) == 0.0f)
        a_p->SetAction(ACT_JUMP_LANDING);
    else
        a_p->SetAction(a_x == 0 ? ACT_NAO_STAND_SHOT_LOOP : ACT_RUN_LOOP);
}

// A sudden fall reaching the ground: a steep slope bounces the character off it, other ground ends
// the fall lying down.
void bounce_or_land(tslCPlayer* a_p)
{
    float sin = 0.0f;
    // Called on each step of a sudden fall, so finding no ground is the normal case and leaves the
    // fall running.
    if (!ground_slope(a_p, &sin))
        return;
    const float s = tslSettings_GetFloat("PlayerBouncePermissibleSinRange");
    const float bx = tslSettings_GetFloat("PlayerBounceSpeedX");
    const float by = tslSettings_GetFloat("PlayerBounceSpeedY");
    // With a permitted range of 0.5, a slope of 0.8 sets the x speed to bx and one of -0.8 sets it
    // to -bx, while 0.3 is flat enough to end the fall. The action is left unchanged by a bounce,
    // so the next touchdown is judged again.
    if (sin > s || sin < -s) {
        // On a steep slope the character bounces off it and keeps falling.
        a_p->m_vel = QVec2{sin > s ? bx : -bx, by};
        a_p->LandHard();
        tslPlayer_Vibrate(1);
        return;
    }
    a_p->SetAction(a_p->m_action == ACT_FALL_SUDDENLY_FRONT ? ACT_DOWN_FRONT_LANDING : ACT_JUMP_DAMAGE_LANDING);
}

// Getting up after a damage: a pending recovery invincibility starts (blinking) when the character
// is eligible, and is no longer pending either way.
void grant_recovery_invincibility(tslCPlayer* a_p, bool a_eligible)
{
    if (!a_p->m_recoveryInvinciblePending)
        return;
    if (a_eligible) {
        a_p->m_invincibleTimer = a_p->m_params.DAMAGE_MUTEKI_TIME;
        a_p->m_blink = 1;
    }
    a_p->m_recoveryInvinciblePending = false;
}

// The high jump's rise: after-images on their rhythm and a shrinking trail on frames 1, 2, 4, 8.
void high_jump_rise_effects(tslCPlayer* a_p)
{
    if (is_after_image_frame(a_p->m_framesInMotion))
        a_p->CreateAfterImage();
    float s = 0.0f;
    // The factor shrinks the two size arguments together, from 2.0 and 0.4 on frame 1 to 1.4 and
    // 0.28 on frame 8. Other frames, 0 included, return without a trail, though they may still
    // have made an after-image.
    switch (a_p->m_framesInMotion) {
    case 1: s = 1.0f; break;
    case 2: s = 0.9f; break;
    case 4: s = 0.8f; break;
    case 8: s = 0.7f; break;
    default: return;
    }
    tslEffect_Queue(tslEff2_Create(20, 255, a_p->m_pos.x, a_p->m_pos.y, 0, 0.0f, 0.6f, 2.0f * s, 0.4f * s, 5, 0));
}

} // namespace

// ---- action sets ----

bool tslCPlayer::CanHighJump()
{
    return is_stand_ready(m_action);
}

bool tslCPlayer::CanJump()
{
    if (is_stand_ready(m_action) || is_one_of(m_action, {ACT_RUN, ACT_RUN_LOOP, ACT_RUN_END}))
        return true;
    // Of the airborne actions, the vertical and front jump arcs qualify. ACT_HIGHJUMP_UP is left
    // out, so a high jump accepts another jump once its rise has become ACT_VERTJUMP_FALL;
    // ACT_FALL, the plain walk off an edge, is left out as well.
    if (!is_one_of(m_action, {ACT_VERTJUMP_UP, ACT_VERTJUMP_AGAIN, ACT_VERTJUMP_FALL, ACT_FRONTJUMP_UP,
                              ACT_FRONTJUMP_END, ACT_FRONTJUMP_AGAIN, ACT_FRONTJUMP_FALL}))
        return false;
    // Jumps in the air: unlimited below 1, none at exactly 1, else while any are left.
    if (m_airJumpAllowance < 1)
        return true;
    if (m_airJumpAllowance == 1)
        return false;
    return m_airJumpsLeft != 0;
}

// The crouching flinch is in this set and the standing one is not, so an action added to the game
// has to be listed here explicitly before a slide can start from it.
bool tslCPlayer::CanSlide()
{
    return is_shooting_stance(m_action)
           || is_one_of(m_action, {ACT_STAND, ACT_STAND_LOOKUP, ACT_STAND_LOOKUP_LOOP, ACT_STAND_LOOKUP_TURN,
                                   ACT_STAND_LOOKUP_END, ACT_RUN, ACT_RUN_LOOP, ACT_RUN_END, ACT_JUMP_LANDING,
                                   ACT_CROUCH, ACT_CROUCH_LOOP, ACT_CROUCH_END, ACT_CROUCH_TURN, ACT_CROUCH_LOWER_END,
                                   ACT_CROUCH_SLASH, ACT_CROUCH_DAMAGE, ACT_CROUCH_DAMAGE_END});
}

bool tslCPlayer::CanSlash()
{
    const int32_t a = m_action;
    // These are refused by code before the flag bits are looked at, so a slash in progress cannot
    // start itself again even if its code carries a standing or crouching bit.
    if ((a >= ACT_RIE_ATTACK_THROW1 && a <= 0x04100A) || a == ACT_STAND_SLASH || a == ACT_CROUCH_SLASH)
        return false;
    // The refusing bits come before the permitting ones: a flinch whose code holds both
    // ACTF_DAMAGE and ACTF_STAND may not slash.
    if (a & (ACTF_AIRBORNE | ACTF_DAMAGE | ACTF_DEATH))
        return false;
    if (a & (ACTF_STAND | ACTF_CROUCH))
        return true;
    // What remains is neither standing nor crouching by its bits; there a slash may interrupt the
    // shooting motion during its first page and not after it.
    return m_motion == MOTION_SHOOT && m_aniPlay && m_aniPlay->m_page == 0;
}

// ---- queries and the input tail ----

bool tslCPlayer::IsAirborne()
{
    // The base class has its own m_action, the character document's entry for the motion, distinct
    // from the action code of the same name. While there is one, the current frame's "floating"
    // key decides. The damage motion has no entry because a floor flinch and a throw share it, so
    // there the ACTF_AIRBORNE bit of the code tells them apart.
    if (tslCChara::m_action) {
        char value[32];
        return GetFrameString("floating", value, sizeof(value), false);
    }
    return (m_action & ACTF_AIRBORNE) != 0;
}

void tslCPlayer::UseAirJump()
{
    // The count stops at 0, and an allowance below 1 means unlimited jumps, so nothing is deducted
    // for it.
    if (m_airJumpAllowance > 0 && m_airJumpsLeft > 0)
        --m_airJumpsLeft;
}

void tslCPlayer::ProcessInput(bool a_ended)
{
    // The slash command is tried before the jump. When either starts, UpdateAction is skipped for
    // this call, so the new action is not stepped at once. A GetParam(4) of 0 or less shuts off
    // both, yet the current action still advances.
    if (GetParam(4) > 0.0f && (TrySlashCommand() || TryJump()))
        return;
    UpdateAction(a_ended);
}

bool tslCPlayer::TrySlashCommand()
{
    tslInputRecord* record = GetInputRecord();
    if (!CanSlash() || record->matchedCommand() != static_cast<int32_t>(kCommandSlash))
        return false;
    // The direction comes from the matched command and is set before the slash starts, so the
    // slash begins facing the way the command was entered.
    SetDirection(record->matchedDirection());
    StartSlash();
    return true;
}

bool tslCPlayer::TryJump()
{
    const QKeyState pad = GetPad();
    if (!is_new_press(pad.counter[1]))
        return false;
    // Up with the jump button asks for a high jump. From an action that allows no high jump, such
    // as running, the press goes on to the ordinary jump rules below.
    if (pad.y < 0 && CanHighJump()) {
        SetAction(ACT_HIGHJUMP);
        return true;
    }
    if (!CanJump())
        return false;
    // The airborne branch comes before the test for down, so holding down does not block a jump
    // made in the air.
    if (IsAirborne()) {
        const int32_t before = m_action;
        if (pad.x == 0) {
            SetAction(ACT_VERTJUMP_AGAIN);
        } else {
            SetDirection(pad.x);
            SetAction(ACT_FRONTJUMP_AGAIN);
        }
        // Jumping again into the same action is no restart for the frame loop.
        if (m_action == before)
            m_flags &= ~TSL_PLAYER_ACTION_RESTARTED;
        return true;
    }
    // Down and jump on the ground is the slide, never a jump.
    if (pad.y >= 1)
        return false;
    // While the gun fires, the take-off action is skipped and the jump begins directly in its
    // rising action; otherwise ACT_VERTJUMP and ACT_FRONTJUMP get there when their motion enters
    // its first loop section.
    const bool firing = GetParam(500) != 0.0f;
    if (pad.x == 0) {
        SetAction(firing ? ACT_VERTJUMP_UP : ACT_VERTJUMP);
    } else {
        SetDirection(pad.x);
        SetAction(firing ? ACT_FRONTJUMP_UP : ACT_FRONTJUMP);
    }
    return true;
}

bool tslCPlayer::TrySlide()
{
    const QKeyState pad = GetPad();
    // This is the counterpart of the down test in TryJump: the same button press with down held is
    // left for the slide, provided the current action allows one.
    if (pad.y <= 0 || !is_new_press(pad.counter[1]) || !CanSlide())
        return false;
    if (pad.x != 0)
        SetDirection(pad.x);
    SetAction(ACT_SLIDING);
    return true;
}

void tslCPlayer::CheckFall()
{
    // Missing ground means a walk off an edge only on frames that are not airborne. A flight page
    // lacking its "floating" key would therefore be turned into a fall here.
    if (IsAirborne() || CheckGround())
        return;
    // The character walked off an edge.
    const bool rolling_fall = (m_flags & TSL_PLAYER_ROLLING_FALL_MODE) != 0;
    // The rolling fall mode decides how a roll or slide off an edge ends: ACT_ROLLING_FALL and
    // ACT_SLIDING_FALL lead to ACT_GETUPJUMP_BACK_LOOP and a landing on the feet, while the sudden
    // falls end in bounce_or_land.
    if (m_action == ACT_ROLLING)
        SetAction(rolling_fall ? ACT_ROLLING_FALL : ACT_FALL_SUDDENLY_FRONT);
    else if (m_action & ACTF_SLIDE)
        SetAction(rolling_fall ? ACT_SLIDING_FALL : ACT_FALL_SUDDENLY_BACK);
    else if (is_one_of(m_motion, {MOTION_SHOOT, MOTION_SHOOT_LOOP, MOTION_SHOOT_ABOVE, MOTION_KNOCKBACK,
                                  MOTION_CROUCH_KNOCKBACK}))
        SetAction(ACT_FALL_SUDDENLY_BACK);
    else
        SetAction(ACT_FALL);
    // The fall action gets its input step in this same call instead of waiting for the next one.
    ProcessInput(false);
    // Walking off an edge costs one air jump, so 2 left become 1. It is deducted after
    // ProcessInput, which still sees the count from before the fall.
    UseAirJump();
}

bool tslCPlayer::SlopeEndsSlide()
{
    float sin = 0.0f;
    if (!ground_slope(this, &sin))
        return false;
    const float s = tslSettings_GetFloat("PlayerSlidingPermissibleSinRange");
    // A slide ends when it runs uphill too steeply. With a range of 0.3 and a slope of -0.5,
    // moving right at 8 ends it, while moving left at 8 goes downhill and carries on. With no
    // horizontal speed the answer is false.
    return (m_vel.x > 0.0f && sin < -s) || (m_vel.x < 0.0f && sin > s);
}

// ---- the common per-action handler ----

void tslCPlayer::UpdateCrouchLoop()
{
    if (!(m_flags & TSL_PLAYER_MOVABLE))
        return;
    const QKeyState pad = GetPad();
    // Letting go of down is not enough to stand up: without room for the standing body she stays
    // crouched, and may still turn round below.
    if (pad.y < 1 && HasBodySpace()) {
        SetAction(ACT_CROUCH_END);
        return;
    }
    // ACT_CROUCH_TURN runs this same step every frame until it ends, so without the exclusion a
    // held direction would keep setting the turn again.
    if (m_action != ACT_CROUCH_TURN && pad.x * m_facing < 0)
        SetAction(ACT_CROUCH_TURN);
}

void tslCPlayer::UpdateLookupLoop()
{
    const QKeyState pad = GetPad();
    if (pad.y >= 0)
        SetAction(ACT_STAND_LOOKUP_END);
    else if (pad.x * m_facing < 0)
        SetAction(ACT_STAND_LOOKUP_TURN);
    else if (pad.x * m_facing > 0)
        SetAction(ACT_RUN);
}

void tslCPlayer::UpdateCommonAction(bool a_ended)
{
    const QKeyState pad = GetPad();
    const bool movable = (m_flags & TSL_PLAYER_MOVABLE) != 0;
    // Positive when the pad points the way she faces, negative when it points behind her and 0
    // without a direction: facing -1 with pad.x -2 gives 2.
    const int32_t along = pad.x * m_facing;
    const bool new_b = is_new_press(pad.counter[1]);

    // The case is chosen by the action at entry, so an action set inside gets its own step from
    // the next call. The ACTF_FREE_ARC test after the switch does see the new action; cases that
    // return instead of breaking skip it.
    switch (m_action) {
    case ACT_STAND_LOOKUP:
        if (in_first_loop(this))
            SetAction(ACT_STAND_LOOKUP_LOOP);
        UpdateLookupLoop();
        break;
    case ACT_STAND_LOOKUP_LOOP: UpdateLookupLoop(); break;
    case ACT_STAND_LOOKUP_TURN:
        if (a_ended) {
            SetAction(ACT_STAND_LOOKUP_LOOP);
            // The facing flips when the turn motion has ended, so the whole turn is drawn in the
            // old direction.
            SetDirection(-m_facing);
            return;
        }
        break;
    case ACT_STAND_LOOKUP_END:
    case ACT_START2:
    case ACT_GUARD_END:
    case ACT_TALK_END:
    case ACT_STAND_DAMAGE_END:
    case ACT_STAND_DAMAGE_BEHIND_END:
    case ACT_GETUP_FRONT:
        if (a_ended)
            SetAction(ACT_STAND);
        break;
    case ACT_EVENT_RUN_END:
        if (a_ended) {
            SetAction(ACT_STAND);
            break;
        }
        // Until it ends, the event run's stop obeys the rules of ACT_RUN, so it can go back into
        // the run loop or be cut to standing by the pad.
        [[fallthrough]];
    case ACT_RUN:
        if (in_first_loop(this))
            SetAction(ACT_RUN_LOOP);
        else if (movable && along <= 0)
            SetAction(ACT_STAND);
        break;
    case ACT_RUN_LOOP:
        if (movable && along <= 0)
            SetAction(ACT_RUN_END);
        break;
    case ACT_RUN_END:
        if (a_ended || (movable && along < 0))
            SetAction(ACT_STAND);
        break;
    case ACT_EVENT_RUN:
        if (in_first_loop(this))
            SetAction(ACT_EVENT_RUN_LOOP);
        break;
    case ACT_JUMP_LANDING:
        if (TrySlide())
            break;
        // A held direction cuts the landing short into a run, but not while the downward speed is
        // 6 or more; then the landing plays on.
        if (m_vel.y < 6.0f && pad.x != 0) {
            StopMotion();
            SetDirection(pad.x);
            SetAction(ACT_RUN_LOOP);
        } else if (a_ended) {
            SetAction(ACT_STAND);
        }
        break;
    case ACT_ROLLING:
        if (a_ended) {
            SetAction(ACT_CROUCH_LOOP);
        } else if (m_flags & TSL_PLAYER_STOP_ROLLING) {
            StopMotion();
        } else if (SlopeEndsSlide()) {
            SetAction(ACT_CROUCH_LOOP);
            StopMotion();
        }
        break;
    case ACT_GUARD:
        if (movable) {
            if (pad.y >= 1)
                SetAction(ACT_GUARD_TOCROUCH);
            else if (pad.counter[0] == 0)
                SetAction(ACT_GUARD_END);
        }
        break;
    case ACT_GUARD_CROUCH_KEEP:
        if (movable) {
            if (pad.y < 1)
                SetAction(ACT_GUARD_TOSTAND);
            else if (pad.counter[0] == 0)
                SetAction(ACT_GUARD_CROUCH_END);
        }
        break;
    case ACT_GUARD_CROUCH_END:
    case ACT_GETUP_BACK:
    case ACT_CROUCH_DAMAGE_END:
    case ACT_SLIDING_END:
        if (a_ended)
            SetAction(ACT_CROUCH_LOOP);
        break;
    case ACT_GUARD_TOCROUCH:
        if (a_ended)
            SetAction(ACT_GUARD_CROUCH_KEEP);
        break;
    case ACT_GUARD_TOSTAND:
        if (a_ended)
            SetAction(ACT_GUARD);
        break;
    case ACT_CROUCH:
        if (in_first_loop(this))
            SetAction(ACT_CROUCH_LOOP);
        else
            UpdateCrouchLoop();
        break;
    case ACT_CROUCH_LOOP: UpdateCrouchLoop(); break;
    case ACT_CROUCH_END:
        if (a_ended)
            SetAction(ACT_STAND);
        else if (pad.y >= 1)
            SetAction(ACT_CROUCH);
        else if (is_new_press(pad.counter[0]))
            SetAction(ACT_STAND);
        break;
    case ACT_CROUCH_TURN:
        if (a_ended) {
            SetAction(ACT_CROUCH_LOOP);
            SetDirection(-m_facing);
        } else {
            UpdateCrouchLoop();
        }
        break;
    case ACT_CROUCH_LOWER_END:
        if (a_ended)
            SetAction(ACT_CROUCH_LOOP);
        else
            UpdateCrouchLoop();
        break;
    case ACT_CROUCH_DAMAGE:
        // Frame counts up to 5 hold the flinch. After that it ends as soon as no knockback is
        // moving her, so a long push prolongs it. The two standing flinches below keep the same
        // rule.
        if (m_framesInMotion > 5 && !IsKnockedBack())
            SetAction(ACT_CROUCH_DAMAGE_END);
        break;
    case ACT_STAND_DAMAGE:
        if (m_framesInMotion > 5 && !IsKnockedBack())
            SetAction(ACT_STAND_DAMAGE_END);
        break;
    case ACT_STAND_DAMAGE_BEHIND:
        if (m_framesInMotion > 5 && !IsKnockedBack())
            SetAction(ACT_STAND_DAMAGE_BEHIND_END);
        break;
    case ACT_SLIDING:
        if (in_first_loop(this))
            SetAction(ACT_SLIDING_LOOP);
        break;
    case ACT_VERTJUMP:
        if (in_first_loop(this))
            SetAction(ACT_VERTJUMP_UP);
        break;
    case ACT_HIGHJUMP:
        if (in_first_loop(this))
            SetAction(ACT_HIGHJUMP_UP);
        break;
    case ACT_FRONTJUMP:
        if (in_first_loop(this))
            SetAction(ACT_FRONTJUMP_UP);
        break;
    case ACT_VERTJUMP_UP:
        // On frame 0 the press that started the jump may still read as new; without the frame test
        // it could trigger a second jump straight away. Below, a positive y speed means she has
        // begun to fall.
        if (m_framesInMotion >= 1 && new_b && CanJump())
            SetAction(ACT_VERTJUMP_AGAIN);
        else if (m_vel.y > 0.0f)
            SetAction(ACT_VERTJUMP_FALL);
        break;
    case ACT_FRONTJUMP_UP:
        if (m_framesInMotion >= 1 && new_b && CanJump())
            SetAction(ACT_FRONTJUMP_AGAIN);
        else if (m_vel.y > 0.0f)
            SetAction(ACT_FRONTJUMP_END);
        break;
    case ACT_HIGHJUMP_UP:
        if (m_vel.y <= 0.0f)
            high_jump_rise_effects(this);
        else
            SetAction(ACT_VERTJUMP_FALL);
        break;
    case ACT_VERTJUMP_FALL:
        if (new_b && CanJump())
            SetAction(ACT_VERTJUMP_AGAIN);
        else if (CheckGround())
            SetAction(ACT_JUMP_LANDING);
        break;
    case ACT_FRONTJUMP_END:
        if (a_ended) {
            SetAction(ACT_FRONTJUMP_FALL);
            break;
        }
        [[fallthrough]];
    case ACT_FRONTJUMP_FALL:
        if (new_b && CanJump())
            SetAction(ACT_FRONTJUMP_AGAIN);
        else if (CheckGround())
            land_from_front_jump(this, pad.x);
        break;
    case ACT_GETUPJUMP_FRONT:
        if (a_ended) {
            SetAction(ACT_GETUPJUMP_BACK);
            // Page 2 exists only in a motion of at least three pages, hence the count test before
            // skipping the opening pages.
            if (m_aniPlay && m_aniPlay->m_ani && m_aniPlay->m_ani->page_count() > 2)
                m_aniPlay->setpage(2);
        }
        break;
    case ACT_GETUPJUMP_BACK:
        if (in_first_loop(this))
            SetAction(ACT_GETUPJUMP_BACK_LOOP);
        break;
    case ACT_GETUPJUMP_BACK_LOOP:
        if (CheckGround())
            SetAction(ACT_JUMP_LANDING);
        break;
    case ACT_JUMP_GUARD:
        // The motion's first frames may still be on the floor; asking for an airborne frame keeps
        // them from counting as the landing.
        if (IsAirborne() && CheckGround())
            SetAction(ACT_JUMP_LANDING);
        break;
    case ACT_ROLLING_FALL:
    case ACT_SLIDING_FALL:
        if (in_first_loop(this))
            SetAction(ACT_GETUPJUMP_BACK_LOOP);
        break;
    case ACT_FALL_SUDDENLY_BACK:
    case ACT_FALL_SUDDENLY_FRONT:
    case ACT_FALL_SUDDENLY_BACK2:
    case ACT_FALL_SUDDENLY_FRONT2: bounce_or_land(this); break;
    case ACT_JUMP_HITHEAD:
        if (a_ended || (m_aniPlay && m_aniPlay->m_page > 1))
            SetAction(ACT_FALL);
        StopMotion();
        break;
    case ACT_JUMP_HITHEAD_DAMAGE: {
        // The character hangs under the ceiling for the first two pages, then drops.
        const int32_t page = m_aniPlay ? m_aniPlay->m_page : 0;
        if (page < 2 && !a_ended) {
            StopMotion();
        } else {
            // StopMotion held her in place until now, so gravity is written back on every step of
            // the drop.
            m_acc.y = m_params.ACCEL_GRAV_Y;
            if (a_ended) {
                SetAction(ACT_DOWN_FRONT);
                break;
            }
        }
        if (CheckGround())
            SetAction(ACT_DOWN_FRONT_LANDING);
        break;
    }
    case ACT_DOWN_FRONT:
        if (m_framesInMotion == 0)
            m_acc = QVec2{0.0f, m_params.ACCEL_GRAV_Y};
        if (CheckGround()) {
            SetAction(ACT_DOWN_FRONT_LANDING);
            return;
        }
        break;
    case ACT_DOWN_FRONT_LANDING:
        if (m_framesInMotion == 0) {
            StopMotion();
            m_damageCountdown = m_params.DAMAGE_RECOVERY_TIME;
            LandHard();
        }
        OnCommand("CheckWakeup");
        // With a recovery time of 60, the first call sets 60 and already lowers it to 59, the 60th
        // call reaches 0 and the 61st gets her up. A negative countdown neither runs nor expires,
        // which leaves the wake command above to raise her.
        if (m_damageCountdown > 0) {
            --m_damageCountdown;
        } else if (m_damageCountdown == 0) {
            SetAction(ACT_GETUP_FRONT);
            grant_recovery_invincibility(this, m_collGroup == 1);
        }
        break;
    case ACT_JUMP_DAMAGE:
        // This changes the motion and not the action code. On other frames the flight step shared
        // with ACT_DAMAGE_THREW runs.
        if (m_framesInMotion == m_params.DAMAGE_CHANGE_ANI_TIME) {
            SetMotion(MOTION_DAMAGE_THREW, true);
            return;
        }
        [[fallthrough]];
    case ACT_DAMAGE_THREW:
        m_acc.y = m_params.ACCEL_GRAV_Y;
        // A throw starts on the floor, so ground counts as a landing only once she is no longer
        // rising.
        if (m_vel.y >= 0.0f && CheckGround())
            SetAction(ACT_JUMP_DAMAGE_LANDING);
        break;
    case ACT_JUMP_DAMAGE_LANDING:
        OnCommand("CheckWakeup");
        if (!(m_flags2 & 0x1) && m_framesInMotion >= m_params.DAMAGE_RECOVERY_TIME) {
            SetAction(ACT_GETUP_BACK);
            grant_recovery_invincibility(this, tslStage_IsMainPlayer(this));
        }
        break;
    case ACT_DEAD:
        m_acc.y = m_params.ACCEL_GRAV_Y;
        if (m_vel.y >= 0.0f && CheckGround())
            SetAction(ACT_DEAD_LANDING);
        break;
    case ACT_DEAD_LANDING:
        StopMotion();
        tslEffect_Queue(tslEff2_CreateFlatFade(m_pos.x, m_pos.y));
        // Leaving at once for ACT_DEAD_END makes this a one-step action, so the fade effect is
        // queued a single time.
        SetAction(ACT_DEAD_END);
        break;
    case ACT_TALK:
        if (a_ended)
            SetAction(ACT_TALK_LOOP);
        break;
    case ACT_TALK_TURN:
        if (a_ended) {
            SetDirection(-m_facing);
            SetAction(ACT_TALK_LOOP);
        }
        break;
    default: break;
    }

    if (m_action & ACTF_FREE_ARC)
        AirControl();
}

void tslCPlayer::AirControl()
{
    const QKeyState pad = GetPad();
    if (m_action == ACT_HIGHJUMP_UP)
        m_acc.y = m_params.ACCEL_GRAV2_Y;
    else
        m_acc.y = pad.counter[1] == 0 ? m_params.ACCEL_GRAV_Y : m_params.ACCEL_GRAV2_Y;

    if (pad.x == 0 || IsKnockedBack())
        return;
    QAni* jump = GetMotionAni(MOTION_FRONTJUMP);
    const float v = jump ? jump->header_float(0) : 0.0f;
    const float base = (m_action & ACTF_FRONTJUMP) ? static_cast<float>(m_facing) * v : 0.0f;
    const float k = m_action == ACT_HIGHJUMP_UP ? m_params.jx1 : m_params.jx0;
    const float sign = pad.x > 0 ? 1.0f : -1.0f;
    // With v 6 and k 0.5, a front jump facing right gets 3 + 6 = 9 when steered right and -3 + 6 =
    // 3 when first steered left. The facing turns after this line, so the next frame gives -3 - 6
    // = -9. Other arcs have no base and get 3 or -3.
    m_vel.x = k * v * sign + base;
    SetDirection(pad.x);
}

// ---- frame commands ----

void tslCPlayer::OnCommand(const char* a_command)
{
    // Commands come from the call keys of the document's frames and from UpdateCommonAction, which
    // sends "CheckWakeup" itself. Names match regardless of case, and an unknown name does
    // nothing.
    const auto is = [a_command](const char* a_name) { return strcasecmp(a_command, a_name) == 0; };
    tslInputRecord* record = GetInputRecord();

    if (is("GuardProc")) {
        QRect rect = (m_action & ACTF_CROUCH) ? QRect{0, -100, 30, 0} : QRect{0, -160, 30, 0};
        TransformRect(&rect, 2);
        tslChara_RepelAttacksInRect(this, m_collGroup, rect);
    } else if (is("CheckGuardJump")) {
        if (record->matchedCommand() == static_cast<int32_t>(kCommandRollFront) && HasBodySpace())
            SetAction(ACT_JUMP_GUARD);
    } else if (is("CheckWakeup")) {
        // The wake command needs room for the standing body. The motion she lies in, not the
        // action code, picks the front or back way of jumping up.
        if (record->matchedCommand() == static_cast<int32_t>(kCommandWake) && HasBodySpace())
            SetAction(m_motion == MOTION_DOWN_FRONT ? ACT_GETUPJUMP_FRONT : ACT_GETUPJUMP_BACK);
    } else if (is("CreateTouchDownSmoke")) {
        tslTouchDownDust_QueueAround(m_pos.x, m_pos.y, 24);
    } else if (is("EndSlidingBySpeed")) {
        // Besides being too slow, a slide ends when it no longer moves the way she faces: facing
        // -1 with an x speed of 5 gives -5.
        if (std::fabs(m_vel.x) < m_params.SLIDING_MINSPEED || static_cast<float>(m_facing) * m_vel.x <= 0.0f)
            SetAction(ACT_SLIDING_END);
    } else if (is("EndSlidingBySpeed2")) {
        const float dx = m_pos.x - m_prevFeet.x;
        const float dy = m_pos.y - m_prevFeet.y;
        // This measures the distance really covered since the previous feet position, so a slide
        // held up by an obstacle ends even if its speed is still high. Moving 0.6 on both axes
        // gives 0.72 and ends it.
        if (dx * dx + dy * dy < 1.0f)
            SetAction(ACT_SLIDING_END);
    } else if (is("EndSlidingByGeoLine")) {
        if (SlopeEndsSlide())
            SetAction(ACT_SLIDING_END);
    } else if (is("EndSlidingByFlag")) {
        if (m_flags & TSL_PLAYER_END_SLIDE)
            SetAction(ACT_SLIDING_END);
    } else if (is("CreateSlidingSmoke")) {
        tslTouchDownDust_QueueAround(m_pos.x + static_cast<float>(m_facing * 32), m_pos.y, 12);
    } else if (is("SlidingAfterImageProc")) {
        if (is_after_image_frame(m_framesInMotion))
            CreateAfterImage();
    } else if (is("SlidingSound")) {
        tslSound_Play(1, "@nao_sliding");
    } else if (is("AttackSound")) {
        tslSound_Play(1, "@nao_slash");
    }
}

// ---- impact effects ----

void tslCPlayer::LandHard()
{
    tslEffect_SpawnLandingBurst(m_pos.x, m_pos.y, m_params.FallQuakeTime, m_params.FallQuakeX, m_params.FallQuakeY);
}

void tslCPlayer::HitHeadImpact()
{
    tslCamera_Shake(tslCamera_Current(), m_params.HitHeadQuakeTime, m_params.HitHeadQuakeX, m_params.HitHeadQuakeY);
    tslEffect_Queue(
        tslEff2_CreateFade(m_pos.x, m_pos.y + static_cast<float>(m_params.HitHeadEffectY), 1.0f, 1.0f, 1.0f, 0.3f));
}

void tslCPlayer::JumpTakeoffEffect()
{
    // The effect may be null, in which case nothing is queued; the jump sound plays either way.
    if (tslCEff2* effect = tslEff2_CreateAtChara(this))
        tslEffect_Queue(effect);
    tslSound_Play(1, "@nao_jump");
}

void tslCPlayer::SpawnMuzzlePowder(float a_dx, float a_dy)
{
    // The x offset is measured forwards: 40 puts the powder 40 to the right of her when facing
    // right and 40 to the left when facing left. The y offset is added unchanged.
    if (tslCMuzzlePowderEffect* powder
        = tslMuzzlePowder_SpawnRandom(m_pos.x + static_cast<float>(m_facing) * a_dx, m_pos.y + a_dy))
        tslEffect_Queue(powder);
}
