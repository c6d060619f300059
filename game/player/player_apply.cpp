// The player's motion switch and its shared action entry: which motion each common action plays,
// where in the motion's animation it starts, and the velocity and side effects it sets off.
#include <algorithm>
#include <cstdint>

#include "engine/anim/ani.h"
#include "engine/app/random.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_support.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/player/vibration.h"

namespace {

// The pad vibrations of the hit reactions and landings.
enum Vibration : int32_t {
    // The values go to tslPlayer_Vibrate as the vibration's kind, so they must keep in step with
    // the numbering it uses.
    VIBRATE_DAMAGE = 0,
    VIBRATE_DOWN = 1,
    VIBRATE_LANDING = 2,
};

// Names for SetMotion's a_loop argument, which ends up in the animation player's m_wrap. The loop
// sections inside an animation are separate from it and are entered with EnterLoop.
constexpr bool kLoop = true;
constexpr bool kNoLoop = false;

} // namespace

// Needs m_aniPlay to exist already. All playback state is reset here, so a caller that wants
// another page or backward play has to set it after this call.
void tslCPlayer::SetMotion(int32_t a_motion, bool a_loop)
{
    // The requested id is kept even when the animation falls back to motion 0's. The frame data
    // below is also looked up by this id, so a motion without an animation still gets its own
    // frame data.
    m_motion = a_motion;
    m_framesInMotion = 0;
    QAni* ani = GetMotionAni(a_motion);
    if (!ani)
        ani = GetMotionAni(0);
    // Reference the new animation before letting go of the old one: they may be the same.
    if (ani)
        ani->addref();
    qref_release(m_aniPlay->m_ani);
    m_aniPlay->m_ani = ani;
    m_aniPlay->m_page = 0;
    m_aniPlay->m_wait = 0;
    m_aniPlay->m_leave_loop = false;
    m_aniPlay->m_backward = false;
    m_aniPlay->m_delay_offset = 0;
    m_aniPlay->m_wrap = a_loop;
    // The first page's delay less one; an animation without pages keeps the 0.
    m_aniPlay->setpage(0);
    SetActionAnimation(tslMotion_Name(a_motion));
}

// A section is stored as start page and length. With a section of start 2 and length 2, forward
// play lands on page 2 and backward play on 2 + 2 - 1 = 3. The direction is read at the moment of
// the call, so m_backward has to be set before it to count.
void tslCPlayer::EnterLoop(int32_t a_loop)
{
    const QAni* ani = m_aniPlay->m_ani;
    // A missing section leaves the page alone, which right after SetMotion means page 0. The count
    // is capped at QANI_MAX_LOOPS before m_loops is indexed.
    if (!ani || a_loop < 0 || a_loop >= std::min(ani->m_loop_count, QANI_MAX_LOOPS))
        return;
    // The sums are done in 64 bits so that a start and length near the 32-bit limit cannot
    // overflow before the range check below.
    const int64_t start = ani->m_loops[static_cast<size_t>(a_loop)][0];
    const int64_t length = ani->m_loops[static_cast<size_t>(a_loop)][1];
    const int64_t page = m_aniPlay->m_backward ? start + length - 1 : start;
    // setpage passes over a page outside the animation, as it does for any bad section.
    if (page >= 0 && page <= INT32_MAX)
        m_aniPlay->setpage(static_cast<int32_t>(page));
}

// Call it after SetMotion, since it reads the header of the animation now playing, and after any
// StopMotion, which would clear the result. Only x follows the facing: a header of (3, -7) gives
// (-3, -7) when facing left. The acceleration is not touched.
void tslCPlayer::SetVelocityFromMotion()
{
    // Without an animation the header values read as 0.
    const QAni* ani = m_aniPlay->m_ani;
    const float vx = ani ? ani->header_float(0) : 0.0f;
    const float vy = ani ? ani->header_float(1) : 0.0f;
    m_vel.x = static_cast<float>(m_facing) * vx;
    m_vel.y = vy;
}

namespace {

// Jumps past the current loop section; true when that wrapped around to the first page.
bool leave_loop_wrapped(QAniPlay* a_play)
{
    return a_play->leave_loop() == 1;
}

} // namespace

// Does not store a_action itself: the concrete SetAction does that and then calls this. Some cases
// hand over to another action through SetAction, which comes back in here, so m_action can differ
// from a_action on return.
void tslCPlayer::ApplyAction(int32_t a_action)
{
    // SetMotion swaps the animation inside this player and not the player itself, so the pointer
    // stays good across it.
    QAniPlay* play = m_aniPlay;
    switch (a_action) {
    case ACT_INIT:
        SetDirectionY(0);
        StopMotion();
        SetMotion(MOTION_STAND, kLoop);
        break;
    case ACT_STAND:
        // With the feet at y 200 the standing box reaches up to y 50, so a ceiling at 80 forces a
        // crouch and one at 30 does not. The crouch test below sees the old action only if
        // m_action has not been overwritten yet. When SetAction has already stored ACT_STAND, the
        // result is ACT_CROUCH from its first page.
        if (HasBodySpace()) {
            SetDirectionY(0);
            StopMotion();
            SetMotion(MOTION_STAND, kLoop);
        } else if (m_action & ACTF_CROUCH) {
            // No room to stand up: stay low.
            SetAction(ACT_CROUCH_LOOP);
        } else {
            SetAction(ACT_CROUCH);
        }
        break;
    case ACT_START:
        StopMotion();
        SetMotion(MOTION_START, kLoop);
        break;
    case ACT_START2:
        StopMotion();
        SetMotion(MOTION_START, kLoop);
        // Entering a section and leaving it at once starts the part that follows it: with section
        // 0 on pages 2 and 3, play begins at page 4. Many of the ending actions below use the same
        // pair of calls.
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_STAND_LOOKUP:
        StopMotion();
        SetMotion(MOTION_LOOKUP, kLoop);
        SetDirectionY(-1);
        // Has to follow StopMotion, which zeroes velocity and acceleration.
        SetVelocityFromMotion();
        break;
    case ACT_STAND_LOOKUP_LOOP:
        StopMotion();
        SetMotion(MOTION_LOOKUP, kLoop);
        EnterLoop(0);
        SetDirectionY(-1);
        break;
    case ACT_STAND_LOOKUP_TURN:
        StopMotion();
        SetMotion(MOTION_LOOKUP_TURN, kLoop);
        break;
    case ACT_STAND_LOOKUP_END:
        StopMotion();
        SetMotion(MOTION_LOOKUP, kLoop);
        // Set after SetMotion, which clears it, and before EnterLoop, which reads it. With the
        // section on pages 2 and 3 the entry is then page 3, and leaving goes to page 1, so the
        // intro plays in reverse as the outro.
        play->m_backward = true;
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_RUN:
    case ACT_EVENT_RUN:
        SetMotion(MOTION_RUN, kLoop);
        StopMotion();
        break;
    case ACT_RUN_LOOP:
    case ACT_EVENT_RUN_LOOP:
        SetMotion(MOTION_RUN, kLoop);
        EnterLoop(0);
        // The run gets its speed only here; ACT_RUN stands still during the intro pages.
        SetVelocityFromMotion();
        break;
    case ACT_RUN_END:
    case ACT_EVENT_RUN_END:
        SetMotion(MOTION_RUN, kLoop);
        // In a four-page run whose section covers pages 2 and 3, leaving wraps to page 0 and the
        // player stands. An animation without a section does not wrap and stays in this action.
        EnterLoop(0);
        // A run whose loop closes the animation has no outro: stand at once.
        if (leave_loop_wrapped(play))
            SetAction(ACT_STAND);
        StopMotion();
        break;
    case ACT_GETUP_BACK:
        SetMotion(MOTION_WAKE_CROUCH, kLoop);
        SetDirectionY(0);
        StopMotion();
        tslSound_Play(1, "@nao_standup");
        break;
    case ACT_GETUPJUMP_BACK: SetMotion(MOTION_WAKEJUMP_BACK, kLoop); break;
    case ACT_GETUPJUMP_BACK_LOOP:
        SetMotion(MOTION_WAKEJUMP_BACK, kLoop);
        EnterLoop(0);
        // Only the vertical part is replaced; a horizontal acceleration already set carries on.
        m_acc.y = m_params.ACCEL_GRAV_Y;
        break;
    case ACT_GETUP_FRONT:
        SetMotion(MOTION_WAKE_FRONT, kLoop);
        StopMotion();
        break;
    case ACT_GETUPJUMP_FRONT: SetMotion(MOTION_WAKEJUMP_FRONT, kLoop); break;
    case ACT_JUMP_LANDING: {
        SetMotion(MOTION_VERTJUMP, kLoop);
        // The vertical jump's animation holds several phases: section 0 is the rise, the pages
        // after it the start of the fall, section 1 the fall itself, and the pages after that the
        // landing used here.
        EnterLoop(1);
        play->leave_loop();
        StopMotion();
        tslSound_Play(1, "@nao_footstep");
        tslPlayer_Vibrate(VIBRATE_LANDING);
        tslTouchDownDust_QueueAround(m_pos.x, m_pos.y, 24);
        break;
    }
    case ACT_ROLLING:
        // Ends the knockback but not the movement: the velocity stays as it was.
        ResetKnockback();
        SetMotion(MOTION_ROLLING, kLoop);
        break;
    case ACT_GUARD:
        StopMotion();
        SetMotion(MOTION_GUARD, kLoop);
        break;
    case ACT_GUARD_END:
        StopMotion();
        SetMotion(MOTION_GUARD, kLoop);
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_ROLLING_FALL:
    case ACT_SLIDING_FALL:
        SetMotion(MOTION_WAKEJUMP_BACK, kLoop);
        // The fall joins the back wake-up jump in its air part.
        if (play->m_ani && play->m_ani->page_count() > 2)
            play->setpage(2);
        // Replaces the whole velocity, so the speed of the roll or slide is lost. Speeds of 2 and
        // -3 give (-2, -3) when facing left, a small hop since y grows downward.
        m_vel = {static_cast<float>(m_facing) * m_params.RollingFallSpeedX, m_params.RollingFallSpeedY};
        m_acc = {0.0f, m_params.ACCEL_GRAV_Y};
        break;
    case ACT_STAND_DAMAGE:
        // No StopMotion in the hit reactions: their velocity comes from the damage code (see
        // StartDamageReaction), and clearing it would cancel the push.
        SetMotion(MOTION_DAMAGE, kLoop);
        tslPlayer_Vibrate(VIBRATE_DAMAGE);
        break;
    case ACT_STAND_DAMAGE_END:
        SetMotion(MOTION_DAMAGE, kLoop);
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_STAND_DAMAGE_BEHIND:
        SetMotion(MOTION_DAMAGE_BEHIND, kLoop);
        tslPlayer_Vibrate(VIBRATE_DAMAGE);
        break;
    case ACT_STAND_DAMAGE_BEHIND_END:
        SetMotion(MOTION_DAMAGE_BEHIND, kLoop);
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_DOWN_FRONT:
        SetMotion(MOTION_DOWN_FRONT, kLoop);
        tslPlayer_Vibrate(VIBRATE_DAMAGE);
        break;
    case ACT_DOWN_FRONT_LANDING:
        SetMotion(MOTION_DOWN_FRONT, kLoop);
        EnterLoop(0);
        play->leave_loop();
        tslPlayer_Vibrate(VIBRATE_DOWN);
        break;
    case ACT_CROUCH:
        StopMotion();
        SetMotion(MOTION_CROUCH, kLoop);
        break;
    case ACT_CROUCH_LOOP:
        SetMotion(MOTION_CROUCH, kLoop);
        EnterLoop(0);
        // A crouching character pushed by a hit keeps sliding until the knockback ends; stopping
        // here would cut it short.
        if (!IsKnockedBack())
            StopMotion();
        break;
    case ACT_CROUCH_END:
        StopMotion();
        SetMotion(MOTION_CROUCH, kLoop);
        play->m_backward = true;
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_CROUCH_TURN:
        StopMotion();
        SetMotion(MOTION_CROUCH_TURN, kLoop);
        break;
    case ACT_CROUCH_LOWER_END:
        StopMotion();
        SetMotion(MOTION_CROUCH_LOWER, kLoop);
        play->m_backward = true;
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_CROUCH_DAMAGE:
        SetMotion(MOTION_CROUCH_DAMAGE, kLoop);
        tslPlayer_Vibrate(VIBRATE_DAMAGE);
        break;
    case ACT_CROUCH_DAMAGE_END:
        SetMotion(MOTION_CROUCH_DAMAGE, kLoop);
        EnterLoop(0);
        play->leave_loop();
        break;
    // The three sliding actions leave velocity and acceleration alone, so the slide's speed
    // carries through all of them.
    case ACT_SLIDING: SetMotion(MOTION_SLIDING, kLoop); break;
    case ACT_SLIDING_LOOP:
        SetMotion(MOTION_SLIDING, kLoop);
        EnterLoop(0);
        break;
    case ACT_SLIDING_END:
        SetMotion(MOTION_SLIDING, kLoop);
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_VERTJUMP:
        SetMotion(MOTION_VERTJUMP, kLoop);
        StopMotion();
        // The air jump is spent at the start of the jump and not in ACT_VERTJUMP_UP, so a jump
        // passing through both costs one. With an allowance of 2 and 2 left, 1 remains; an
        // allowance below 1 spends nothing.
        UseAirJump();
        break;
    case ACT_VERTJUMP_UP:
        SetMotion(MOTION_VERTJUMP, kLoop);
        EnterLoop(0);
        SetVelocityFromMotion();
        JumpTakeoffEffect();
        break;
    case ACT_VERTJUMP_AGAIN:
        // The stored action ends as ACT_VERTJUMP_UP. That action spends no air jump, so the repeat
        // jump pays for its own here.
        SetAction(ACT_VERTJUMP_UP);
        UseAirJump();
        break;
    case ACT_VERTJUMP_FALL:
        SetMotion(MOTION_VERTJUMP, kLoop);
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_HIGHJUMP:
        SetMotion(MOTION_HIGHJUMP, kLoop);
        StopMotion();
        UseAirJump();
        break;
    case ACT_HIGHJUMP_UP:
        SetMotion(MOTION_HIGHJUMP, kLoop);
        EnterLoop(0);
        // Only y is set, and a negative value goes up. The horizontal velocity is kept, unlike in
        // the other two jumps, which take both parts from the header.
        m_vel.y = m_params.JUMP_SPEED_Y_UP;
        tslEffect_Queue(tslEff2_CreateAtChara(this));
        tslSound_Play(1, "@nao_highjump");
        break;
    case ACT_FRONTJUMP:
        SetMotion(MOTION_FRONTJUMP, kLoop);
        UseAirJump();
        StopMotion();
        break;
    case ACT_FRONTJUMP_UP:
        SetMotion(MOTION_FRONTJUMP, kLoop);
        EnterLoop(0);
        SetVelocityFromMotion();
        JumpTakeoffEffect();
        break;
    case ACT_FRONTJUMP_END:
        SetMotion(MOTION_FRONTJUMP, kNoLoop);
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_FRONTJUMP_AGAIN:
        SetAction(ACT_FRONTJUMP_UP);
        UseAirJump();
        break;
    case ACT_FRONTJUMP_FALL:
        // Borrows the vertical jump's falling section and skips the pages that lead into it.
        SetMotion(MOTION_VERTJUMP, kLoop);
        EnterLoop(1);
        break;
    case ACT_JUMP_HITHEAD:
        SetMotion(MOTION_HITHEAD, kLoop);
        StopMotion();
        break;
    case ACT_JUMP_HITHEAD_DAMAGE:
        SetMotion(MOTION_HITHEAD, kLoop);
        StopMotion();
        HitHeadImpact();
        tslPlayer_Vibrate(VIBRATE_DAMAGE);
        break;
    case ACT_JUMP_DAMAGE:
        SetMotion(MOTION_DAMAGE, kLoop);
        // Same motion as the standing hit, but with plain gravity in place of any earlier
        // acceleration. The velocity is kept.
        m_acc = {0.0f, m_params.ACCEL_GRAV_Y};
        tslPlayer_Vibrate(VIBRATE_DAMAGE);
        break;
    case ACT_JUMP_DAMAGE_LANDING:
        SetMotion(MOTION_DAMAGE_THREW, kLoop);
        EnterLoop(0);
        play->leave_loop();
        // Restarts the countdown at the landing, replacing whatever was left of the one the
        // reaction set.
        m_damageCountdown = m_params.DAMAGE_RECOVERY_TIME;
        StopMotion();
        LandHard();
        tslPlayer_Vibrate(VIBRATE_DOWN);
        break;
    case ACT_DAMAGE_THREW: SetMotion(MOTION_DAMAGE_THREW, kLoop); break;
    // An alias: the stored action ends as ACT_VERTJUMP_FALL.
    case ACT_FALL: SetAction(ACT_VERTJUMP_FALL); break;
    case ACT_FALL_SUDDENLY_BACK:
    case ACT_FALL_SUDDENLY_BACK2:
        SetMotion(MOTION_FALL_SUDDENLY, kLoop);
        // Half the horizontal speed is kept and the vertical speed dropped, so gravity starts the
        // fall from rest: (4, 6) becomes (2, 0).
        m_vel = {m_vel.x * 0.5f, 0.0f};
        m_acc = {0.0f, m_params.ACCEL_GRAV_Y};
        break;
    case ACT_FALL_SUDDENLY_FRONT:
    case ACT_FALL_SUDDENLY_FRONT2:
        SetMotion(MOTION_DOWN_FRONT, kLoop);
        m_vel = {m_vel.x * 0.5f, 0.0f};
        m_acc = {0.0f, m_params.ACCEL_GRAV_Y};
        break;
    case ACT_DEAD:
        // The fall-back velocity and gravity are StartDeath's and must survive this case. The
        // three death actions play successive parts of one motion: its start, the pages after
        // section 0, then section 1.
        SetMotion(MOTION_DAMAGE_THREW, kLoop);
        tslPlayer_Vibrate(VIBRATE_DAMAGE);
        break;
    case ACT_DEAD_LANDING:
        SetMotion(MOTION_DAMAGE_THREW, kLoop);
        EnterLoop(0);
        play->leave_loop();
        tslPlayer_Vibrate(VIBRATE_DOWN);
        break;
    case ACT_DEAD_END:
        SetMotion(MOTION_DAMAGE_THREW, kLoop);
        EnterLoop(1);
        break;
    case ACT_GUARD_CROUCH_KEEP: SetMotion(MOTION_GUARD_CROUCH_KEEP, kNoLoop); break;
    case ACT_GUARD_CROUCH_END:
        SetMotion(MOTION_GUARD_CROUCH_KEEP, kNoLoop);
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_GUARD_TOCROUCH: SetMotion(MOTION_GUARD_TOCROUCH, kNoLoop); break;
    case ACT_GUARD_TOSTAND:
        SetMotion(MOTION_GUARD_TOCROUCH, kNoLoop);
        play->m_backward = true;
        break;
    case ACT_TALK: SetMotion(MOTION_TALK, kNoLoop); break;
    case ACT_TALK_LOOP:
        SetMotion(MOTION_TALK, kNoLoop);
        EnterLoop(0);
        break;
    case ACT_TALK_END:
        SetMotion(MOTION_TALK, kNoLoop);
        EnterLoop(0);
        // Set after EnterLoop here, so the entry is the section's first page; only the leave runs
        // backward, from page 2 to page 1 for a section on pages 2 and 3.
        play->m_backward = true;
        play->leave_loop();
        break;
    case ACT_TALK_TURN:
        SetMotion(MOTION_TALK, kNoLoop);
        EnterLoop(0);
        play->leave_loop();
        break;
    case ACT_JUMP_GUARD: SetMotion(MOTION_GUARD_JUMP, kNoLoop); break;
    // Shares the talk motion, but stops the player, levels the vertical facing and wraps, none of
    // which ACT_TALK does.
    case ACT_EVENT_STANCE:
        SetDirectionY(0);
        StopMotion();
        SetMotion(MOTION_TALK, kLoop);
        break;
    default:
        // The subclasses' own actions and unknown codes: only the stored code changes.
        break;
    }
}
