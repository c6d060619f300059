/*
 * Chooses the boss's moves against g_player as a state machine kept in tslRieBossAI.
 * tslRieBoss_StepAI calls Run, which builds a short-lived RieRun around the AI record, the boss
 * and the player; Go updates the player statistics and then handles the current state. States hand
 * over by writing m_state, and StepAI runs the machine again while that value changes, so several
 * decisions can fall in one call. What must outlast a run, such as waits, counters and the
 * closeness score, lives in the record, since RieRun itself keeps only references.
 */
#include "game/boss/rieboss/rieboss_ai.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/app/random.h"
#include "game/boss/rieboss/rieboss.h"
#include "game/core/chara.h"
#include "game/core/chara_query.h"
#include "game/player/action_codes.h"
#include "game/player/action_phase.h"
#include "game/player/player.h"
#include "game/player/shot_reflect.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

// A draw of 100 that comes out below a_k.
bool chance(int32_t a_k)
{
    // Each call asks the stage generator for a new number, so two tests in a row are independent:
    // chance(20) tried again after failing succeeds in 16 of 100 cases overall. Reordering
    // conditions around && or || also changes which draws are made.
    return tslStageRand_Int(100) < a_k;
}

// What one run sees of the boss and the player, and the moves it makes on the boss.
class RieRun {
public:
    // Binds references straight from the pointers, g_player included, so whoever builds a RieRun
    // must have checked all three for null first.
    RieRun(tslRieBossAI* a_ai, tslCChara* a_boss)
        : ai(*a_ai),
          b(*a_boss),
          p(*g_player)
    {
    }

    void Go();

    bool JumpOver();
    bool CrouchAtThreat();
    bool CounterJump();
    bool JumpOverSlide();
    bool Deflect();

private:
    float Dx() const { return p.m_pos.x - b.m_pos.x; }
    float AbsDx() const { return std::fabs(Dx()); }
    int32_t Action() { return b.GetAction(); }
    bool PlayerStands() { return p.GetParam(15) != 0.0f; }
    bool PlayerCrouches() { return p.GetParam(19) != 0.0f; }
    bool PlayerHasBox()
    {
        QRect box;
        return p.GetBox(&box, 0, 0) != 0;
    }
    // Opposite facings give a negative product, whether the two look at each other or stand back
    // to back; the positions play no part.
    bool FacingApart() const { return b.m_facing * p.m_facing < 0; }
    // False when she stands; otherwise true, after starting the end of a looping action.
    bool NotStanding() { return b.EndAction(); }
    // At exactly the same x she turns right.
    void FacePlayer() { b.SetDirection(Dx() >= 0.0f ? 1 : -1); }
    void Act(int32_t a_action) { b.SetAction(a_action); }
    // A move held back while the no-attack timer runs.
    void Timed(int32_t a_action)
    {
        // The caller is not told that the move was skipped, so a state it sets afterwards is set
        // either way.
        if (ai.m_noAttackTimer <= 0)
            b.SetAction(a_action);
    }
    float Behind() { return tslRieBossAI_EdgeBehindDistance(&b); }
    float Ahead() { return tslRieBossAI_EdgeAheadDistance(&b); }
    // A rectangle in front of her, a_width long and a_height high above her feet.
    QRect InFront(int32_t a_width, int32_t a_height) const
    {
        // The rectangle grows from her feet towards her facing, and the two forms keep left below
        // right. At (300, 400) facing left, 600 wide and 100 high gives {-300, 300, 300, 400}.
        const int32_t x = tslTrunc(b.m_pos.x);
        const int32_t y = tslTrunc(b.m_pos.y);
        return b.m_facing >= 0 ? QRect{x, y - a_height, x + a_width, y} : QRect{x - a_width, y - a_height, x, y};
    }

    // The order is the priority: the first reaction that returns true ends the chain, and the
    // later ones make no draws. Only Main, during a wait, and Running try it.
    bool Reactions() { return JumpOver() || CrouchAtThreat() || CounterJump() || JumpOverSlide() || Deflect(); }
    void Prologue();
    void Main();
    void AfterDamage();
    void Running();
    void Guarding();
    void CrouchGuard();
    void CrouchGuarding();
    void Crouch();
    void Crouching();
    void Sliding();
    void GuardJumpLanding();
    void AttackChoice();
    void AfterAttack1();
    void AfterAttack2();
    void String(int32_t a_action, int32_t a_next);
    void AfterAttack();
    void SlipPast();

    tslRieBossAI& ai;
    tslCChara& b;
    tslCChara& p;
};

void RieRun::Go()
{
    // The snapshot moves only when the player has got 8 pixels or more away from it, so slow drift
    // adds up. From a snapshot of 100, x 107 still counts as idle, while x 108 becomes the new
    // snapshot and clears the count.
    const float px = p.m_pos.x;
    if (std::fabs(px - static_cast<float>(ai.m_playerXSnapshot)) < 8.0f) {
        ++ai.m_playerIdleCount;
    } else {
        ai.m_playerXSnapshot = tslTrunc(px);
        ai.m_playerIdleCount = 0;
    }
    // Closeness rises by 1 a run within 120 pixels and falls by 2 a run outside, stopping at zero:
    // 3 becomes 1, then 0. As StepAI may run the machine several times, this and the idle count
    // measure runs rather than frames.
    if (AbsDx() < 120.0f)
        ++ai.m_closeness;
    else
        ai.m_closeness = ai.m_closeness > 2 ? ai.m_closeness - 2 : 0;

    // Tested before the switch, so the attack out of a jump takes precedence over whatever the
    // current state would do, and the machine starts over from 0.
    const int32_t action = Action();
    if ((action == ACT_VERTJUMP_UP || action == ACT_FRONTJUMP_UP) && tslRieAction_IsTargetInJumpReach(&b)
        && FacingApart()) {
        Act(tslRieBoss_ActJumpAttack);
        ai.m_state = 0;
        return;
    }

    if (ai.m_state > 20)
        ai.m_state = 0;
    switch (ai.m_state) {
    case 0: Main(); break;
    case 2: AfterDamage(); break;
    case 3:
        FacePlayer();
        // Deflect offers the upper attack D only at zero, so each new run towards the player makes
        // it available again.
        ai.m_deflectCounter = 0;
        Act(ACT_RUN);
        ai.m_counter = 0;
        ai.m_state = 4;
        break;
    case 4: Running(); break;
    case 5:
        if (NotStanding())
            return;
        Act(ACT_GUARD);
        // Guarding counts this down and holds the guard until it is used up; a threat from above
        // refills it.
        ai.m_counter = 30;
        ai.m_guardFrames = 0;
        ai.m_state = 6;
        break;
    case 6: Guarding(); break;
    case 7: CrouchGuard(); break;
    case 8: CrouchGuarding(); break;
    case 9: Crouch(); break;
    case 10: Crouching(); break;
    case 11:
    case 12: GuardJumpLanding(); break;
    case 13: AttackChoice(); break;
    case 14: AfterAttack1(); break;
    case 15: AfterAttack2(); break;
    case 16: String(ACT_RIE_ATTACK1, 17); break;
    case 17: String(ACT_RIE_ATTACK2_A, 18); break;
    case 18: String(tslRieBoss_ActUpperA, 19); break;
    case 19:
        ai.m_wait = 0;
        ai.m_state = 20;
        break;
    case 20: AfterAttack(); break;
    default: break; // 1: held by the stage script
    }
}

// The neutral state. With no wait left it picks a move at once; with a wait set by another state
// it counts down and only reacts, apart from a small chance to go over to the attack choice.
void RieRun::Main()
{
    if (NotStanding())
        return;
    FacePlayer();
    if (ai.m_wait == 0) {
        if (ai.m_playerIdleCount > 120) {
            Act(chance(50) ? ACT_SLIDING : ACT_JUMP_GUARD);
            ai.m_state = 13;
            return;
        }
        // The longer the player has stayed close, the likelier the upper attack A: at 80 the draw
        // of 150 succeeds in 80 of 150 cases, from 150 on it is certain. Clearing the score makes
        // it build up again before the next one.
        if (ai.m_closeness >= 80 && tslStageRand_Int(150) < ai.m_closeness) {
            ai.m_closeness = 0;
            Act(tslRieBoss_ActUpperA);
            ai.m_state = 13;
            return;
        }
        Act(ACT_STAND);
        ai.m_crouchFrames = 0;
        // Beyond 300 pixels this gives a guard jump in 20 of 100 cases, a roll in 16 and a run in
        // the other 64. The roll leaves state 0, so the next choice is made when she stands again.
        if (AbsDx() > 300.0f && chance(20)) {
            Act(ACT_JUMP_GUARD);
            ai.m_state = 11;
        } else if (AbsDx() > 300.0f && chance(20)) {
            Act(ACT_ROLLING);
        } else {
            ai.m_state = AbsDx() > 100.0f ? 3 : 13;
        }
        return;
    }
    --ai.m_wait;
    if (Reactions())
        return;
    // The counter is not advanced here: whatever the last run or wait left in it decides.
    if (ai.m_counter % 10 == 0 && chance(10))
        ai.m_state = 13;
}

// Entered through tslCRieBoss::SetAction, which sets state 2 for every damage action. It waits
// until the action code carries bit 0x100000 before choosing how to recover.
void RieRun::AfterDamage()
{
    if ((Action() & 0x100000) == 0)
        return;
    ai.m_wait = 0;
    FacePlayer();
    // A player who was recently close gets an active answer, five choices of 20 in 100 each. The
    // slide, the roll and the guard jump do not write m_state, which therefore stays 2.
    if (ai.m_closeness > 0) {
        const int32_t r = tslStageRand_Int(100);
        if (r < 20)
            ai.m_state = 16;
        else if (r < 40)
            ai.m_state = 13;
        else if (r < 60)
            Act(ACT_SLIDING);
        else if (r < 80)
            Act(ACT_ROLLING);
        else
            Act(ACT_JUMP_GUARD);
        return;
    }
    // Bit 0x2000 is the one CrouchGuard tests to skip the wait for standing, so an action that has
    // it can pass straight into the crouching guard; any other goes through the standing one.
    ai.m_state = (Action() & 0x2000) ? 7 : 5;
}

void RieRun::Running()
{
    ++ai.m_counter;
    // The run ends when something has put her back to standing, or after 120 runs of this state
    // without reaching the player.
    if (Action() == ACT_STAND || ai.m_counter > 120) {
        ai.m_state = 0;
        return;
    }
    if (Reactions())
        return;
    if (ai.m_counter % 10 == 0 && chance(10)) {
        ai.m_state = 13;
        return;
    }
    // The attack starts from 200 pixels, or from 160 against a crouching player, but not in the
    // first 20 runs, so a run begun at close range still covers some ground.
    if (AbsDx() <= (PlayerCrouches() ? 160.0f : 200.0f) && ai.m_counter > 20)
        ai.m_state = 13;
}

void RieRun::Guarding()
{
    ++ai.m_guardFrames;
    // The closeness test is made only on every tenth run, which keeps a draw that already succeeds
    // more than half the time from ending the guard almost at once.
    if (ai.m_guardFrames % 10 == 0 && ai.m_closeness >= 80 && tslStageRand_Int(150) < ai.m_closeness) {
        ai.m_closeness = 0;
        Act(tslRieBoss_ActUpperA);
        ai.m_state = 13;
        return;
    }
    if (ai.m_guardFrames > 40) {
        if (Ahead() > 200.0f && chance(50)) {
            Act(ACT_JUMP_GUARD);
            ai.m_state = 11;
            return;
        }
        if (Behind() > 100.0f && chance(50)) {
            Act(ACT_RIE_BACKSTEP);
            ai.m_state = 0;
            return;
        }
    }
    // Goes to state 8 directly, not through 7, so m_guardFrames carries on. After 35 runs of
    // standing guard, the sixth run of the crouching guard passes the limit of 40.
    if (tslAI_IsThreatAhead(&b)) {
        Act(ACT_GUARD_TOCROUCH);
        ai.m_state = 8;
        return;
    }
    // Refilled to 30 for as long as the threat lasts, so the guard drops only after 30 further
    // runs without one.
    if (tslAI_IsThreatAbove(&b))
        ai.m_counter = 30;
    if (ai.m_counter > 0) {
        --ai.m_counter;
        return;
    }
    // Each draw applies to what the one before left over: 40 in 100 a slide, 30 the upward attack
    // and 30 the first attack. From 100 pixels on the guard simply ends.
    if (AbsDx() < 100.0f) {
        // The counter-attacks at the end of a guard are not held back by the timer.
        if (chance(40))
            Act(ACT_SLIDING);
        else if (chance(50))
            Act(ACT_RIE_ATTACK_UP);
        else
            Act(ACT_RIE_ATTACK1);
    }
    ai.m_state = 0;
}

void RieRun::CrouchGuard()
{
    if ((Action() & 0x2000) == 0) {
        if (NotStanding())
            return;
        Act(ACT_GUARD_TOCROUCH);
    }
    const int32_t action = Action();
    // Lets the move down into the crouch finish; setting the held guard now would cut it short.
    if (action == ACT_GUARD_TOCROUCH || action == ACT_CROUCH)
        return;
    Act(ACT_GUARD_CROUCH_KEEP);
    ai.m_guardFrames = 0;
    ai.m_counter = 20;
    ai.m_state = 8;
}

void RieRun::CrouchGuarding()
{
    ++ai.m_guardFrames;
    // Stricter than in the standing guard: closeness must reach 120, where the draw of 180
    // succeeds in two of three cases, and is certain from 180.
    if (ai.m_guardFrames % 10 == 0 && ai.m_closeness >= 120 && tslStageRand_Int(180) < ai.m_closeness) {
        ai.m_closeness = 0;
        Act(tslRieBoss_ActUpperA);
        ai.m_state = 13;
        return;
    }
    // Limits the crouching guard even under constant threat, which would otherwise keep refilling
    // the counter: 30 in 100 a guard jump, 30 a slide, 40 a roll.
    if (ai.m_guardFrames > 40) {
        const int32_t r = tslStageRand_Int(100);
        if (r < 30) {
            Act(ACT_JUMP_GUARD);
            ai.m_state = 11;
        } else {
            Act(r < 60 ? ACT_SLIDING : ACT_ROLLING);
            ai.m_state = 13;
        }
        return;
    }
    if (tslAI_IsThreatAhead(&b))
        ai.m_counter = 20;
    if (tslAI_IsThreatBehind(&b))
        ai.m_counter = 20;
    if (ai.m_counter > 0)
        --ai.m_counter;
    else
        ai.m_state = 0;
}

void RieRun::Crouch()
{
    // An action with either bit is kept as it is. This lets a slide started by SlipPast or
    // CounterJump run on into the crouch instead of having to end in standing first.
    if ((Action() & 0x6000) == 0) {
        if (NotStanding())
            return;
        Act(ACT_CROUCH);
    }
    ai.m_counter = 30;
    ai.m_wait = 0;
    ai.m_crouchSlashes = 0;
    ai.m_crouchFrames = 0;
    ai.m_state = 10;
}

// In a slide that has passed its start: a crouch slash at a player just ahead with a damage box.
void RieRun::Sliding()
{
    if (b.m_facing * Dx() > 0.0f && chance(80))
        return;
    if (AbsDx() < 20.0f && chance(80))
        return;
    if (AbsDx() > 60.0f || !PlayerHasBox())
        return;
    FacePlayer();
    Timed(ACT_CROUCH_SLASH);
}

void RieRun::Crouching()
{
    const int32_t action = Action();
    if (action == ACT_CROUCH_SLASH)
        return;
    // While she slides none of the crouch decisions below are made, and the crouch counters stand
    // still.
    if (action & 0x4000) {
        if (action != ACT_SLIDING)
            Sliding();
        return;
    }
    if (tslAI_IsPlayerDownOrHurt()) {
        ai.m_state = 0;
        return;
    }
    ++ai.m_crouchFrames;
    // The pause after a slash. m_crouchFrames has already been advanced, so pauses count towards
    // the limit of 40 below.
    if (ai.m_wait > 0) {
        --ai.m_wait;
        return;
    }
    if (tslAI_IsThreatAbove(&b)) {
        if (chance(80)) {
            ai.m_counter = 10;
            return;
        }
        if (Ahead() > 100.0f) {
            Act(ACT_SLIDING);
            return;
        }
    }
    if (AbsDx() < 40.0f && chance(70)) {
        if (chance(30)) {
            Timed(tslRieBoss_ActUpperB);
            ai.m_state = 0;
            return;
        }
        if (Ahead() > 100.0f) {
            Act(ACT_SLIDING);
            return;
        }
    }
    if (AbsDx() < 120.0f && chance(70) && PlayerHasBox()) {
        FacePlayer();
        // Each slash made in this crouch makes the upper attack B likelier by 15 in 100.
        if (tslStageRand_Int(100) < 15 * ai.m_crouchSlashes) {
            Timed(tslRieBoss_ActUpperB);
            ai.m_state = 0;
        } else {
            Timed(ACT_CROUCH_SLASH);
            ++ai.m_crouchSlashes;
            ai.m_wait = tslStageRand_Int(15);
            // Keeps her down for at least 20 more counted runs so that another slash can follow,
            // without shortening a longer stay.
            ai.m_counter = std::max(ai.m_counter, 20);
        }
        return;
    }
    if ((tslAI_IsThreatAhead(&b) || tslAI_IsPlayerCrouchShootingAway(&b)) && chance(50)) {
        ai.m_state = 7;
        return;
    }
    if (tslAI_IsPlayerJumpingToward(&b) && chance(70)) {
        FacePlayer();
        const int32_t r = tslStageRand_Int(100);
        if (r < 40)
            Act(ACT_SLIDING);
        else if (r < 80)
            Act(ACT_ROLLING);
        return;
    }
    // Up to 40 runs the crouch ends quietly when the counter is used up; beyond that she must
    // leave it with a move, so she cannot be held down by a counter that keeps being refilled.
    if (ai.m_crouchFrames <= 40) {
        if (ai.m_counter > 0)
            --ai.m_counter;
        else
            ai.m_state = 0;
        return;
    }
    FacePlayer();
    if (AbsDx() < 100.0f) {
        Timed(tslRieBoss_ActUpperB);
        ai.m_state = 0;
        return;
    }
    const int32_t r = tslStageRand_Int(100);
    if (r < 30) {
        Act(ACT_SLIDING);
    } else if (r < 60) {
        Act(ACT_ROLLING);
    } else if (r < 90) {
        Act(ACT_JUMP_GUARD);
        ai.m_state = 11;
    } else {
        Timed(tslRieBoss_ActUpperA);
        ai.m_state = 0;
    }
}

// Once the guard jump is over: the upper attack B, invincible for 10 frames without blinking.
void RieRun::GuardJumpLanding()
{
    // States 11 and 12 both wait here. Whoever enters them has already started ACT_JUMP_GUARD, and
    // its end is recognised by the action having changed.
    if (Action() == ACT_JUMP_GUARD)
        return;
    b.StopMotion();
    FacePlayer();
    Act(tslRieBoss_ActUpperB);
    // The run knows her only as a tslCChara, while the invincibility setter belongs to
    // tslCRieBoss; for another character the step is left out.
    if (auto* self = dynamic_cast<tslCRieBoss*>(&b))
        self->SetInvincibleNoBlink(10);
    ai.m_state = 13;
}

// The hub of the attacks: it picks the opening move and, through the next state, the follow-up: 14
// after a first attack, 16 for the fixed string, 9 against a croucher, 19 to back off.
void RieRun::AttackChoice()
{
    if (NotStanding()) {
        // A run, a guard or a crouch that EndAction has just ended lets the attack follow at once.
        const int32_t action = Action();
        if (action != ACT_SLIDING_END && action != ACT_RUN_END && action != ACT_JUMP_LANDING && action != ACT_GUARD_END
            && action != ACT_CROUCH_END)
            return;
    }
    FacePlayer();
    if (chance(10)) {
        ai.m_state = 16;
        return;
    }
    if (!PlayerHasBox() || tslAI_IsPlayerDownOrHurt()
        || (ai.m_playerIdleCount < 180 && AbsDx() < 40.0f && chance(70))) {
        ai.m_state = 19;
        return;
    }
    // A player within 120 pixels who fails this draw is tested again by the 200 pixel branch
    // below. Together they catch 70 + 21 = 91 of 100 cases, leaving 9 for the throw or the
    // backstep.
    if (AbsDx() < 120.0f && chance(70)) {
        if (tslAI_IsPlayerHighInJump()) {
            Timed(tslRieBoss_ActUpFront);
            ai.m_state = 19;
        } else if (PlayerCrouches()) {
            ai.m_state = 9;
        } else {
            Timed(ACT_RIE_ATTACK1);
            ai.m_state = 14;
        }
        return;
    }
    if (AbsDx() < 200.0f && chance(70)) {
        if (tslAI_IsPlayerHighInJump()) {
            Act(ACT_VERTJUMP);
            ai.m_state = 19;
        } else if (PlayerCrouches()) {
            ai.m_state = 0;
        } else {
            Timed(ACT_RIE_ATTACK1);
            ai.m_state = 14;
        }
        return;
    }
    if (chance(80)) {
        Timed(ACT_RIE_ATTACK_THROW1);
    } else if (Behind() > 100.0f) {
        Act(ACT_RIE_BACKSTEP);
    }
    ai.m_state = 0;
}

// Chooses the second hit once the first is over. State 15 continues the chain; a player who is too
// close, hurt, or sliding or rolling at her breaks it off through 19.
void RieRun::AfterAttack1()
{
    if (NotStanding())
        return;
    if (!PlayerHasBox() || tslAI_IsPlayerDownOrHurt() || (AbsDx() < 40.0f && chance(70))
        || tslAI_IsPlayerSlidingToward(&b) || tslAI_IsPlayerRollingToward(&b)) {
        ai.m_state = 19;
        return;
    }
    if (AbsDx() < 120.0f && chance(70)) {
        if (tslAI_IsPlayerHighInJump()) {
            Timed(tslRieBoss_ActUpperA);
            ai.m_state = 19;
        } else if (PlayerCrouches()) {
            ai.m_state = 0;
        } else {
            Timed(ACT_RIE_ATTACK2_A);
            ai.m_state = 15;
        }
        return;
    }
    if (AbsDx() < 200.0f && chance(70)) {
        if (tslAI_IsPlayerHighInJump()) {
            Act(ACT_VERTJUMP);
            ai.m_state = 19;
        } else if (PlayerCrouches()) {
            ai.m_state = 9;
        } else {
            Timed(ACT_RIE_ATTACK2_B);
            ai.m_state = 15;
        }
        return;
    }
    if (chance(80)) {
        Timed(ACT_RIE_ATTACK_THROW2);
    } else if (Behind() > 100.0f) {
        Act(ACT_RIE_BACKSTEP);
    }
    ai.m_state = 19;
}

void RieRun::AfterAttack2()
{
    if (NotStanding())
        return;
    if (!PlayerHasBox() || tslAI_IsPlayerDownOrHurt()) {
        ai.m_state = 19;
        return;
    }
    if (AbsDx() < 40.0f && chance(80)) {
        // The backstep does not change the state, so this third step of the chain is decided
        // afresh, from the new distance, when she stands again.
        if (Behind() > 100.0f && chance(70)) {
            Act(ACT_RIE_BACKSTEP);
        } else if (chance(50)) {
            Act(ACT_ROLLING);
            ai.m_state = 0;
        } else {
            Act(ACT_JUMP_GUARD);
            ai.m_state = 11;
        }
        return;
    }
    if ((AbsDx() < 120.0f && chance(70)) || (AbsDx() < 200.0f && chance(70))) {
        Timed(tslRieBoss_ActUpperB);
        // Against a standing player she goes on attacking from 13; otherwise she goes to 19 and
        // judges the distance anew.
        ai.m_state = PlayerStands() ? 13 : 19;
        return;
    }
    if (chance(80)) {
        Timed(ACT_RIE_ATTACK_THROW1);
        ai.m_state = PlayerStands() ? 13 : 19;
        return;
    }
    ai.m_state = 19;
}

// A step of the three-hit string: once she stands, the move, then the next step.
void RieRun::String(int32_t a_action, int32_t a_next)
{
    if (NotStanding())
        return;
    // While the no-attack timer runs the attack is skipped but the step still advances. As she
    // keeps standing, one call of tslRieBoss_StepAI can then pass from 16 to 20 without a hit.
    Timed(a_action);
    ai.m_state = a_next;
}

// Turned to where the player comes from: a roll past it or a slide into a crouch when there is
// room ahead.
void RieRun::SlipPast()
{
    if (chance(50)) {
        Act(ACT_ROLLING);
        ai.m_wait = 15;
        ai.m_state = 0;
    } else {
        Act(ACT_SLIDING);
        ai.m_state = 9;
    }
}

// The spacing after an attack: she reads the player's state and speed and keeps away, slips past
// or returns to state 0. Branches that do not write m_state come back here once she stands and
// m_wait has run out.
void RieRun::AfterAttack()
{
    if (NotStanding())
        return;
    if (ai.m_wait > 0) {
        --ai.m_wait;
        return;
    }
    if (AbsDx() > 300.0f && chance(80)) {
        ai.m_wait = 30;
        ai.m_state = 0;
        return;
    }
    if (PlayerStands()) {
        // The other 20 in 100 stay in this state, so the draw is repeated on the next run.
        if (chance(80)) {
            ai.m_wait = 0;
            ai.m_state = 0;
        }
        return;
    }
    if (tslAI_IsPlayerDownOrHurt()) {
        FacePlayer();
        Act(Behind() > 100.0f ? ACT_RIE_BACKSTEP : ACT_ROLLING);
        ai.m_wait = tslStageRand_Int(15);
        return;
    }
    const float px = p.m_pos.x;
    const float bx = b.m_pos.x;
    // Speeds from -1 to 1 count as not moving and fall through to the end. A player moving right
    // is leaving when on her right, so she backs off, and approaching when on her left, so she
    // needs over 150 pixels ahead to slip past.
    if (p.m_vel.x > 1.0f) {
        if (px >= bx) {
            b.SetDirection(1);
            if (Behind() > 100.0f)
                Act(ACT_RIE_BACKSTEP);
            ai.m_wait = 15;
            ai.m_state = 0;
        } else {
            b.SetDirection(-1);
            if (Ahead() > 150.0f) {
                SlipPast();
            } else {
                ai.m_wait = 15;
                ai.m_state = 0;
            }
        }
        return;
    }
    if (p.m_vel.x < -1.0f) {
        if (bx >= px) {
            b.SetDirection(-1);
            if (Behind() > 100.0f)
                Act(ACT_RIE_BACKSTEP);
        } else {
            b.SetDirection(1);
            if (Ahead() > 150.0f)
                SlipPast();
        }
        return;
    }
    FacePlayer();
    if (ai.m_playerIdleCount >= 180) {
        ai.m_state = 0;
        return;
    }
    // She backsteps only with at least 100 pixels of view behind her, and otherwise rolls forward
    // out of the corner.
    Act(Behind() < 100.0f ? ACT_ROLLING : ACT_RIE_BACKSTEP);
    ai.m_wait = tslStageRand_Int(15);
}

// The boss behind a crouch-shooting player who faces away from her: over the player, up, back
// or into a crouch.
bool RieRun::JumpOver()
{
    // A positive product with the player's facing means the player looks away from her; a negative
    // one with her own means she has her back to the player.
    const float dx = Dx();
    if (!(dx * static_cast<float>(p.m_facing) > 0.0f) || !(dx * static_cast<float>(b.m_facing) < 0.0f)
        || p.GetAction() != ACT_NAO_CROUCH_SHOT || !chance(80))
        return false;
    if (AbsDx() > 300.0f && chance(50)) {
        Act(ACT_FRONTJUMP);
        ai.m_state = 0;
    } else if (AbsDx() > 200.0f && chance(50)) {
        Act(ACT_VERTJUMP);
        ai.m_state = 0;
    } else if (Behind() > 100.0f && chance(50)) {
        Act(ACT_RIE_BACKSTEP);
        ai.m_state = 0;
    } else {
        ai.m_state = 9;
    }
    return true;
}

// A shot coming along the ground: within 600 ahead and 100 above the feet.
bool RieRun::CrouchAtThreat()
{
    const QRect ahead = InFront(600, 100);
    if (!tslChara_AnyOpponentInRectOnScreen(&b, &ahead) || !chance(60))
        return false;
    Act(ACT_CROUCH);
    ai.m_state = 7;
    return true;
}

// A player jumping at her while they face apart. The first test is on the signed dx, so every
// player to her left qualifies for the counter-attack.
bool RieRun::CounterJump()
{
    if (!FacingApart() || !tslAI_IsPlayerJumpingToward(&b) || !(AbsDx() < 200.0f))
        return false;
    FacePlayer();
    // The draws are nested: where this test applies, 80 in 100 attack, 16 roll or slide, about 3
    // jump, and less than 1 reach the throw or no reaction at all.
    if (Dx() < 120.0f && chance(80)) {
        Timed(chance(50) ? ACT_RIE_ATTACK1 : ACT_RIE_ATTACK_UP);
        ai.m_state = 0;
        return true;
    }
    if (chance(80)) {
        if (chance(50)) {
            Act(ACT_ROLLING);
            ai.m_state = 0;
        } else {
            Act(ACT_SLIDING);
            ai.m_state = 9;
        }
        return true;
    }
    if (chance(80)) {
        Act(ACT_FRONTJUMP);
        ai.m_state = 13;
        return true;
    }
    if (chance(80)) {
        Timed(ACT_RIE_ATTACK_THROW1);
        return true;
    }
    return false;
}

// A player sliding or rolling at her: over it (the test is on the signed dx), or let it come.
bool RieRun::JumpOverSlide()
{
    const int32_t action = p.GetAction();
    // Opposite signs of the distance and the player's speed mean the gap is closing; a player at
    // rest gives zero and does not qualify.
    if ((action != ACT_SLIDING && action != ACT_SLIDING_LOOP && action != ACT_ROLLING) || !(Dx() * p.m_vel.x < 0.0f))
        return false;
    if (Dx() < 300.0f && chance(80)) {
        Act(ACT_FRONTJUMP);
        ai.m_state = 0;
        return true;
    }
    // True without a move means she lets the player come: the caller stops there, so neither
    // Deflect nor an attack draw follows in this run.
    return chance(80);
}

// Player shots within 300 ahead and 120 above her feet: the upper attack D that turns them back
// when the deflect counter allows it; otherwise a guard jump, a crouch or a guard when a shot
// also comes from above.
bool RieRun::Deflect()
{
    const QRect ahead = InFront(300, 120);
    std::vector<tslCChara*> shots;
    // The collected shots are not used further; what counts is whether there were any.
    if (!tslShot_CollectInAttackBox(&shots, &b, &ahead) || !chance(70))
        return false;
    if (ai.m_deflectCounter == 0 && chance(70)) {
        Timed(tslRieBoss_ActUpperD);
        ai.m_deflectCounter = 40;
        return true;
    }
    // Falls only on runs that found shots and passed the first draw, so the 40 set above is not a
    // number of frames.
    --ai.m_deflectCounter;
    if (!tslAI_IsThreatAbove(&b))
        return false;
    if (Ahead() > 300.0f && chance(40)) {
        Act(ACT_JUMP_GUARD);
        ai.m_state = 11;
    } else {
        ai.m_state = chance(40) ? 9 : 5;
    }
    return true;
}

} // namespace

// Without a boss or a player nothing is changed, not even the statistics.
void tslRieBossAI::Run(tslCChara* a_boss)
{
    if (!a_boss || !g_player)
        return;
    RieRun(this, a_boss).Go();
}

void tslCRieBoss::RunAI()
{
    m_ai.Run(this);
}

void tslRieBoss_StepAI(tslCRieBoss* a_boss)
{
    int32_t before = a_boss->m_ai.m_state;
    a_boss->RunAI();
    // Runs again only after a change of state, so a new state acts without waiting for the next
    // call. The limit of 5 allows six runs in all and stops states that keep handing over to each
    // other.
    for (int32_t rerun = 0; rerun < 5 && a_boss->m_ai.m_state != before; ++rerun) {
        before = a_boss->m_ai.m_state;
        a_boss->RunAI();
    }
}

float tslRieBossAI_EdgeBehindDistance(tslCChara* a_boss)
{
    // Measured to the edge of the 640 pixel wide view, not to a wall. With the view's left at 100
    // and her at 300 facing right, there are 200 behind and 440 ahead.
    const float left = tslCamera_ViewLeft();
    const float edge = a_boss->m_facing >= 0 ? left : left + 640.0f;
    return std::fabs(edge - a_boss->m_pos.x);
}

float tslRieBossAI_EdgeAheadDistance(tslCChara* a_boss)
{
    const float left = tslCamera_ViewLeft();
    const float edge = a_boss->m_facing >= 0 ? left + 640.0f : left;
    // The absolute value also makes the distance positive when she is outside the view, so it does
    // not tell on which side of the edge she is.
    return std::fabs(edge - a_boss->m_pos.x);
}

bool tslRieBossAI_TryJumpOver(tslRieBossAI* a_ai, tslCChara* a_boss)
{
    // Tries one reaction alone, without the statistics and the state switch of Go. The null tests
    // must come first, since building the RieRun dereferences all three pointers; the four
    // functions below follow the same pattern.
    return a_ai && a_boss && g_player && RieRun(a_ai, a_boss).JumpOver();
}

bool tslRieBossAI_TryCrouchAtThreat(tslRieBossAI* a_ai, tslCChara* a_boss)
{
    return a_ai && a_boss && g_player && RieRun(a_ai, a_boss).CrouchAtThreat();
}

bool tslRieBossAI_TryCounterJump(tslRieBossAI* a_ai, tslCChara* a_boss)
{
    return a_ai && a_boss && g_player && RieRun(a_ai, a_boss).CounterJump();
}

bool tslRieBossAI_TryJumpOverSlide(tslRieBossAI* a_ai, tslCChara* a_boss)
{
    return a_ai && a_boss && g_player && RieRun(a_ai, a_boss).JumpOverSlide();
}

bool tslRieBossAI_TryDeflect(tslRieBossAI* a_ai, tslCChara* a_boss)
{
    return a_ai && a_boss && g_player && RieRun(a_ai, a_boss).Deflect();
}
