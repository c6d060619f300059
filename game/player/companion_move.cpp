/*
 * Moves a computer-steered character by state machines: following a target, wandering, and keeping
 * a waiting player company. A call acts on the current state, may set a direction or an action,
 * and changes state once a condition holds, so a plan unfolds over many calls. Many steps hold
 * their state for as long as EndAction returns true. A call that runs to its end stores the x and
 * the count of moving frames, from which the next call can tell a blocked run. The waiting machine
 * ends its routine in a nested random phase.
 */
#include "game/player/companion_move.h"

#include <cmath>

#include "engine/app/mathutil.h"
#include "game/core/chara.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/player/rie_npc_com.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"

namespace {

// A difference of exactly 0 gives 1, so the result is never 0.
int32_t sign_toward(float a_d)
{
    return a_d >= 0.0f ? 1 : -1;
}

// Counts the frames with a horizontal speed and remembers where the character stood.
template <class State>
void track_motion(tslCChara* a_self, State* a_state)
{
    // A single frame without horizontal speed starts the count over, so only an unbroken push can
    // reach the limit in is_blocked.
    a_state->movingFrames = std::fabs(a_self->m_vel.x) > 0.0f ? a_state->movingFrames + 1 : 0;
    a_state->prevX = a_self->m_pos.x;
}

// Pushing on without the x changing for more than 4 frames.
bool is_blocked(tslCChara* a_self, int32_t a_movingFrames, float a_prevX)
{
    // a_prevX must still be the x stored by the previous call. That is why the machines update it
    // last, after their state switch.
    return a_movingFrames > 4 && qmath_equal_f(a_prevX, a_self->m_pos.x);
}

// The partner turns toward the StellarClocks boss's point 0 while it is on the stage.
bool face_stellar_clocks(tslCChara* a_self)
{
    // Looked up anew on each call, so the answer turns false as soon as the boss can no longer be
    // found. Waiting state 5 uses the result to hold; the partner's follow step ignores it.
    tslCChara* boss = tslChara_FindById(tslStellarClocksRef);
    if (!boss)
        return false;
    QVec2 p;
    boss->GetPoint(&p, 0, TSL_SPACE_WORLD);
    a_self->SetDirection(tslTrunc(p.x - a_self->m_pos.x));
    return true;
}

// The running states both follow machines share (state 2): the run ends near the target, turns
// into a jump when blocked or before a wall, into a dash when it has run long enough.
template <class State>
void step_running(tslCChara* a_self, State* a_state, float a_dx)
{
    if (!tslAction_IsRunningAction(a_self->GetAction())) {
        a_state->state = 0;
    } else if (std::fabs(a_dx) < a_state->farDist - a_state->margin) {
        a_self->SetAction(ACT_RUN_END);
        a_state->state = 0;
    } else if (is_blocked(a_self, a_state->movingFrames, a_state->prevX) || tslAction_IsWallAhead(a_self, 150.0f)) {
        a_state->state = 5;
    } else if (a_state->runFrames > 0) {
        --a_state->runFrames;
    } else {
        a_state->state = 3;
    }
}

// States 3 to 5 of both follow machines: the dash (the companion's own, the partner's guard jump),
// then a front jump when the dash left the character where it was.
template <class State>
void step_dash_and_jump(tslCChara* a_self, State* a_state, int32_t a_dash)
{
    // One wait serves all three states: the dash starts, its result is judged, and the jump starts
    // only when EndAction returns false.
    if (a_self->EndAction())
        return;
    if (a_state->state == 3) {
        a_state->jumpStartX = a_self->m_pos.x;
        a_self->SetAction(a_dash);
        a_state->state = 4;
    } else if (a_state->state == 4) {
        // An unchanged x means the dash got nowhere, so a front jump follows; otherwise the
        // machine starts over from state 0.
        a_state->state = qmath_equal_f(a_self->m_pos.x, a_state->jumpStartX) ? 5 : 0;
    } else {
        a_self->SetAction(ACT_FRONTJUMP);
        a_state->state = 6;
    }
}

// Covers the dash, the jump and the waits after them. The companion's retreat states 7 and 8 lie
// outside the range and leave the flag at 0.
void set_jump_flag(uint8_t* a_flag, int32_t a_state)
{
    *a_flag = (a_state >= 3 && a_state <= 6) ? 1 : 0;
}

} // namespace

namespace {

// What both machines clear on a reset: the state and the motion counters.
template <class State>
void reset_follow(State* a_state)
{
    // Only the progress of the machine is cleared. The target and the distances stay as they were
    // set, so a reset character goes on following the same target.
    a_state->state = 0;
    a_state->jumpStartX = 0.0f;
    a_state->prevX = 0.0f;
    a_state->movingFrames = 0;
    a_state->runFrames = 0;
    a_state->inJump = 0;
}

} // namespace

void tslFollowState_Reset(tslFollowState* a_state)
{
    reset_follow(a_state);
    a_state->retreatBlocked = 0;
}

void tslRieFollowState_Reset(tslRieFollowState* a_state)
{
    reset_follow(a_state);
}

void tslAction_UpdateFollowJumpFlag(tslFollowState* a_state)
{
    set_jump_flag(&a_state->inJump, a_state->state);
}

void tslRieAction_UpdateFollowJumpFlag(tslRieFollowState* a_state)
{
    set_jump_flag(&a_state->inJump, a_state->state);
}

// The margin is not applied here. With farDist 200 and margin 20, a distance of 210 already
// returns true, while tslAction_StepFollow starts its run only from 220.
bool tslAction_FollowNeedsMove(const tslFollowState* a_state, tslCChara* a_self)
{
    const float dx = a_state->target ? a_state->target->m_pos.x - a_self->m_pos.x : 0.0f;
    return (!a_state->retreatBlocked && std::fabs(dx) < a_state->nearDist) || std::fabs(dx) >= a_state->farDist;
}

void tslAction_StepFollow(tslCChara* a_self, tslFollowState* a_state)
{
    // Signed distance: positive when the target is to the right, that is, at a larger x.
    const float dx = a_state->target ? a_state->target->m_pos.x - a_self->m_pos.x : 0.0f;
    const float adx = std::fabs(dx);
    const int32_t before = a_state->state;
    switch (a_state->state) {
    case 0:
        if (!a_state->retreatBlocked && adx < a_state->nearDist) {
            a_state->state = 7;
        } else if (adx < a_state->farDist + a_state->margin) {
            // Close enough: stay.
        } else if (!a_self->EndAction()) {
            // The turn comes before the wall test, so the test is made with the new facing. A wall
            // leads straight to the jump in state 5 instead of a run.
            a_self->SetDirection(sign_toward(dx));
            a_state->state = tslAction_IsWallAhead(a_self, 150.0f) ? 5 : 1;
        }
        break;
    case 1:
        if (!a_self->EndAction()) {
            // Starting a run toward the target is what allows a retreat again after one was cut
            // short in state 8.
            a_state->retreatBlocked = 0;
            a_state->runFrames = tslAction_Random(61) + 60;
            a_self->SetAction(ACT_RUN);
            a_state->state = 2;
        }
        break;
    case 2: step_running(a_self, a_state, dx); break;
    case 3:
    case 4:
    case 5: step_dash_and_jump(a_self, a_state, ACT_AMAVI_DASH); break;
    case 6:
        if (!a_self->EndAction())
            a_state->state = 0;
        break;
    case 7:
        if (a_self->EndAction())
            break;
        if (adx > a_state->nearDist) {
            a_state->state = 0;
        } else {
            a_self->SetDirection(tslTrunc(-dx)); // away from the target
            a_self->SetAction(ACT_RUN);
            a_state->state = 8;
        }
        break;
    case 8:
        if (!tslAction_IsRunningAction(a_self->GetAction())) {
            // The retreat run ended before the distance was reached. Without this mark state 0
            // would choose the same retreat again at once.
            a_state->retreatBlocked = 1;
            a_state->state = 0;
        } else if (adx > a_state->nearDist) {
            a_self->SetAction(ACT_RUN_END);
            a_state->state = 0;
        }
        break;
    default: break;
    }
    // The flag depends on the state alone, so recomputing it on a change is enough.
    if (a_state->state != before)
        tslAction_UpdateFollowJumpFlag(a_state);
    track_motion(a_self, a_state);
}

void tslRieAction_StepFollow(tslCChara* a_self, tslRieFollowState* a_state)
{
    // The id is resolved on each call rather than keeping a pointer. With id 0, or when no such
    // character is found, the fixed targetX is followed instead.
    tslCChara* target = a_state->targetId ? tslChara_FindById(a_state->targetId) : nullptr;
    const float dx = (target ? target->m_pos.x : a_state->targetX) - a_self->m_pos.x;
    const float adx = std::fabs(dx);
    const int32_t before = a_state->state;
    switch (a_state->state) {
    case 0: {
        const float left = tslCamera_ViewLeft();
        const float right = tslCamera_ViewRight();
        // Stays true for an edge turn as well, so a partner near the edge starts moving even when
        // the target is close. With the view's left at 100, an x of 120 is below 130 and sends it
        // right.
        bool launch = true;
        // Near an edge of the view the partner turns back into it before anything else.
        if (a_self->m_pos.x < left + 30.0f) {
            a_self->SetDirection(1);
        } else if (a_self->m_pos.x > right - 30.0f) {
            a_self->SetDirection(-1);
        } else if (adx < a_state->farDist + a_state->margin) {
            face_stellar_clocks(a_self);
            launch = false;
        } else if (a_self->EndAction()) {
            launch = false;
        } else {
            a_self->SetDirection(sign_toward(dx));
        }
        if (!launch)
            break;
        if (tslAction_IsWallAhead(a_self, 150.0f))
            a_state->state = 5;
        else if (adx >= a_state->dashDistance && tslAction_Random(100) < 50)
            a_state->state = 3;
        else
            a_state->state = 1;
        break;
    }
    case 1:
        if (!a_self->EndAction()) {
            a_state->runFrames = tslAction_Random(61) + 60;
            a_self->SetAction(ACT_RUN);
            a_state->state = 2;
        }
        break;
    case 2: step_running(a_self, a_state, dx); break;
    case 3:
    case 4:
    case 5: step_dash_and_jump(a_self, a_state, ACT_JUMP_GUARD); break;
    case 6:
        if (a_self->GetParam(17) != 0.0f) {
            const int32_t x = tslTrunc(a_self->m_pos.x);
            const int32_t y = tslTrunc(a_self->m_pos.y);
            // At position (500, 400) the values are 490, 250, 660 and 310: a band above the
            // partner's position. A hit swaps the jump for the slash but keeps state 6, so the
            // wait below then applies to the slash.
            const QRect box{x - 10, y - 150, x + 160, y - 90};
            if (tslAction_ScanOpponents(nullptr, a_self->m_collGroup, &box))
                a_self->SetAction(ACT_RIE_JUMP_SLASH);
        }
        if (!a_self->EndAction())
            a_state->state = 0;
        break;
    default: break;
    }
    if (a_state->state != before)
        tslRieAction_UpdateFollowJumpFlag(a_state);
    track_motion(a_self, a_state);
}

// Wandering.

template <class Base, bool kPartner>
void tslRandomPhase<Base, kPartner>::Reset()
{
    // Flags are dropped along with the state; they come back in state 2, once the first pause
    // begins.
    this->SetFlags(false, false);
    m_state = 0;
    m_timer = 0;
    m_unused = 0;
    m_movingFrames = 0;
    m_prevX = 0.0f;
}

namespace {

float player_x(tslCChara* a_self)
{
    // Without a player the character's own x is returned, which makes the distance 0 for the
    // callers.
    return g_player ? g_player->m_pos.x : a_self->m_pos.x;
}

// The companion turns by the sign; the partner by the truncated distance (0 within 1).
template <bool kPartner>
void face_by(tslCChara* a_self, float a_dx)
{
    a_self->SetDirection(kPartner ? tslTrunc(a_dx) : sign_toward(a_dx));
}

} // namespace

template <class Base, bool kPartner>
void tslRandomPhase<Base, kPartner>::Execute(tslCChara* a_self)
{
    const float dx = player_x(a_self) - a_self->m_pos.x;
    const int32_t before = m_state;
    switch (m_state) {
    case 0:
        if (!a_self->EndAction())
            m_state = 2;
        break;
    case 2:
        // The pause before the next move. With a draw of 10 the timer is 40: forty calls count it
        // down and the forty-first picks a run or a jump.
        m_timer = tslAction_Random(61) + 30;
        m_state = 3;
        this->SetFlags(true, true);
        break;
    case 3:
        if (m_timer > 0)
            --m_timer;
        else
            m_state = tslAction_Random(100) < 70 ? 4 : 7;
        break;
    case 4:
        if (!a_self->EndAction()) {
            face_by<kPartner>(a_self, dx);
            m_timer = tslAction_Random(31) + 30;
            a_self->SetAction(ACT_RUN);
            m_state = 5;
        }
        break;
    case 5:
        if (!tslAction_IsRunningAction(a_self->GetAction())) {
            m_state = 0;
        } else if (tslAction_IsWallAhead(a_self, 150.0f) || is_blocked(a_self, m_movingFrames, m_prevX)) {
            // A wall or a stalled run is answered by a jump, before the view bounds and the timer
            // are looked at.
            m_state = 6;
        } else if (tslAction_IsBeyondBounds(a_self, tslTrunc(tslCamera_ViewLeft()) + 80,
                                            tslTrunc(tslCamera_ViewRight()) - 80)) {
            m_state = 0;
        } else if (m_timer > 0) {
            --m_timer;
        } else if (tslAction_Random(100) < 50) {
            // The second draw happens only when the first fails. With even draws, half the runs
            // end in a jump, a quarter in another run and a quarter in a rest.
            m_state = 7;
        } else if (tslAction_Random(100) < 50) {
            m_state = 4;
        } else {
            m_timer = 60;
            m_state = 9;
        }
        break;
    case 6:
    case 7:
        if (!a_self->EndAction()) {
            // State 6 comes from an obstacle, and there the companion keeps its facing to jump
            // onward. The partner turns to the player in both states.
            if (m_state == 7 || kPartner)
                face_by<kPartner>(a_self, dx);
            a_self->SetAction(ACT_FRONTJUMP);
            m_state = 8;
        }
        break;
    case 8:
        if (!a_self->EndAction()) {
            m_timer = 60;
            m_state = 9;
        }
        break;
    case 9:
        if (!a_self->EndAction()) {
            if (m_timer > 0)
                --m_timer;
            else
                m_state = 0;
        }
        break;
    default: break;
    }
    // State 2 has just set both flags itself, so its step to state 3 must not go through the
    // general update.
    if (m_state != before && before != 2)
        tslAction_UpdateRandomFlags(this, m_state);
    m_movingFrames = std::fabs(a_self->m_vel.x) > 0.0f ? m_movingFrames + 1 : 0;
    m_prevX = a_self->m_pos.x;
}

// Waiting.

template <class Base, bool kPartner>
void tslWaitingPhase<Base, kPartner>::Reset()
{
    m_playerX = 0.0f;
    m_targetX = 0.0f;
    m_timer = 0;
    m_state = 0;
    m_cycles = 0;
    m_prevX = 0.0f;
    m_movingFrames = 0;
    // The nested phase has its own state and timer; left alone, it would resume in the middle of
    // an old wander the next time.
    m_random.Reset();
}

// Answers two questions. In state 0 it asks whether the player is standing and records the x as a
// side effect. Later it only asks whether the player is still within 8 of that x, whatever the
// action: recorded at 300, an x of 307 passes and 308 does not.
template <class Base, bool kPartner>
bool tslWaitingPhase<Base, kPartner>::Scan(tslCChara*)
{
    if (!g_player)
        return false;
    if (m_state == 0) {
        if (g_player->GetAction() != ACT_STAND)
            return false;
        m_playerX = g_player->m_pos.x;
        return true;
    }
    return std::fabs(g_player->m_pos.x - m_playerX) < 8.0f;
}

template <class Base, bool kPartner>
void tslWaitingPhase<Base, kPartner>::RunTo(tslCChara* a_self, float a_x, int32_t a_running, int32_t a_arrival)
{
    // Stored even when no run is needed, since Running, state 210 and the shift in state 230 all
    // work from it.
    m_targetX = a_x;
    const float d = a_x - a_self->m_pos.x;
    // Within 20 the run is skipped and the arrival state comes next. From x 300, a target of 315
    // counts as reached while 330 starts a run.
    if (std::fabs(d) > 20.0f) {
        face_by<kPartner>(a_self, d);
        a_self->SetAction(ACT_RUN);
        m_state = a_running;
    } else {
        m_state = a_arrival;
    }
}

template <class Base, bool kPartner>
void tslWaitingPhase<Base, kPartner>::Running(tslCChara* a_self, int32_t a_arrival)
{
    // Being blocked counts as arriving, so an obstacle on the way cannot hold up the routine.
    if (is_blocked(a_self, m_movingFrames, m_prevX) || tslAction_HasPassed(a_self, m_targetX))
        m_state = a_arrival;
}

template <class Base, bool kPartner>
void tslWaitingPhase<Base, kPartner>::Execute(tslCChara* a_self)
{
    // Checked ahead of every state but 0: once the player moves off or is gone, the whole routine
    // is dropped, including a wander in state 1010.
    if (m_state != 0 && !Scan(a_self)) {
        this->SetFlags(false, false);
        Reset();
        return;
    }
    const float px = player_x(a_self);
    const float dx = px - a_self->m_pos.x;
    // The player's facing scales the 120 offsets below: plus puts the goal ahead of the player,
    // minus behind. Without a player it is 0.
    const float f = g_player ? static_cast<float>(g_player->m_facing) : 0.0f;
    const int32_t d = tslStageMap_Muki() >= 0 ? 1 : -1;
    // A countdown that moves on to the next state once it has run out.
    auto count_down_to = [this](int32_t a_next) {
        // The move to the next state takes a call of its own: a timer of 2 counts down on two
        // calls and changes state on the third.
        if (m_timer >= 1)
            --m_timer;
        else
            m_state = a_next;
    };
    switch (m_state) {
    case 0:
        if (!a_self->EndAction() && Scan(a_self)) {
            this->m_active = 1;
            this->m_exclusive = 0;
            m_state = 5;
        }
        break;
    case 5:
        if (a_self->EndAction())
            break;
        // While the boss is found, the partner faces it and stays in this state. The cycle count
        // below is not touched, so held calls do not use up cycles.
        if (kPartner && face_stellar_clocks(a_self))
            break;
        ++m_cycles;
        face_by<kPartner>(a_self, dx);
        m_timer = tslAction_Random(241) + 240;
        m_state = 10;
        break;
    case 10:
        if (m_timer < 1) {
            this->SetFlags(true, true);
            RunTo(a_self, px + 120.0f * f, 20, 30);
        } else {
            --m_timer;
        }
        break;
    case 20: Running(a_self, 30); break;
    case 30:
        if (!a_self->EndAction()) {
            face_by<kPartner>(a_self, dx);
            m_timer = tslAction_Random(241) + 240;
            m_state = 35;
        }
        break;
    case 35: count_down_to(36); break;
    case 36:
        a_self->SetAction(ACT_TALK);
        m_timer = tslAction_Random(241) + 480;
        m_state = 37;
        break;
    case 37:
        // Both conditions must hold: the timer has to run out and EndAction has to return false.
        // The timer counts down regardless of the action.
        if (m_timer < 1 && !a_self->EndAction())
            m_state = 40;
        else if (m_timer >= 1)
            --m_timer;
        break;
    case 40:
        if (!a_self->EndAction()) {
            a_self->SetAction(ACT_CROUCH);
            m_timer = tslAction_Random(241) + 360;
            m_state = 50;
        }
        break;
    case 50: count_down_to(100); break;
    case 100:
        if (!a_self->EndAction())
            RunTo(a_self, px - 120.0f * f, 110, 120);
        break;
    case 110: Running(a_self, 120); break;
    case 120:
        if (!a_self->EndAction()) {
            face_by<kPartner>(a_self, dx);
            a_self->SetAction(ACT_TALK);
            m_timer = tslAction_Random(241) + 360;
            m_state = 130;
        }
        break;
    case 130: count_down_to(200); break;
    case 200:
        if (!a_self->EndAction())
            RunTo(a_self, px + 120.0f * static_cast<float>(d), 210, 220);
        break;
    case 210:
        // Tested before the arrival, because this is the way out of the series: reaching the goal
        // leads to another talk and run, a block or the bounds to state 1000.
        if (is_blocked(a_self, m_movingFrames, m_prevX)
            || tslAction_IsBeyondBounds(a_self, tslTrunc(tslCamera_ViewLeft()) - 80,
                                        tslTrunc(tslCamera_ViewRight()) - 80))
            m_state = 1000;
        else if (tslAction_HasPassed(a_self, m_targetX))
            m_state = 220;
        break;
    case 220:
        if (!a_self->EndAction()) {
            // Differs from face_by for the companion at a distance of exactly 0, which turns it to
            // -1 here instead of 1.
            a_self->SetDirection(kPartner ? tslTrunc(dx) : (dx > 0.0f ? 1 : -1));
            a_self->SetAction(ACT_TALK);
            m_timer = tslAction_Random(301) + 300;
            m_state = 230;
        }
        break;
    case 230:
        if (m_timer < 1 && !a_self->EndAction()) {
            a_self->SetDirection(d);
            a_self->SetAction(ACT_RUN);
            // The new goal is measured from the old goal, not from the current x, and uses the
            // facing just set. From 400 with facing 1 and a draw of 20 it becomes 480.
            m_targetX += static_cast<float>(a_self->m_facing * (60 + tslAction_Random(41)));
            m_state = 210;
        } else if (m_timer >= 1) {
            --m_timer;
        }
        break;
    case 1000:
        if (!a_self->EndAction()) {
            // State 5 raises the count on the way in, so arrivals here with 1 and 2 repeat the
            // routine and the third goes on to wandering.
            if (m_cycles < 3) {
                m_state = 5;
                this->SetFlags(false, false);
            } else {
                m_state = 1010;
            }
        }
        break;
    // No transition leads out of this state; it lasts until the player check at the top resets the
    // machine or Reset is called.
    case 1010: m_random.Execute(a_self); break;
    default: break;
    }
    m_movingFrames = std::fabs(a_self->m_vel.x) > 0.0f ? m_movingFrames + 1 : 0;
    m_prevX = a_self->m_pos.x;
}

// The member bodies are in this source file, so other sources can link only against the
// combinations named here. A new base or flag needs its own line. False selects the companion's
// turning, true the partner's.
template class tslRandomPhase<tslCActionPhase, false>;
template class tslRandomPhase<tslCPhase, true>;
template class tslWaitingPhase<tslCActionPhase, false>;
template class tslWaitingPhase<tslCPhase, true>;
