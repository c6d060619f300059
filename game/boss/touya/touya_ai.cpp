/*
 * Each call to Run wraps the AI record in a short-lived TouyaRun, which updates the player's
 * remembered ground position, checks for a jump to break off, and then calls the one handler that
 * m_state selects. Handlers ask Touya for an action and pick the next handler by writing m_state,
 * which is not acted on until the next run. The counters, run target and interrupt kind in the
 * record carry the fight from run to run. Random draws come from one shared sequence, so adding,
 * dropping or reordering a draw changes the decisions after it. The free functions at the end
 * serve several states and take the record directly.
 */
#include "game/boss/touya/touya_ai.h"

#include <cmath>

#include "engine/app/random.h"
#include "game/boss/touya/touya.h"
#include "game/core/chara.h"
#include "game/core/chara_query.h"
#include "game/player/action_codes.h"
#include "game/player/action_phase.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

// Touya's codes under the AI's short names.
constexpr int32_t kAttack1 = tslTouya_ActAttack1;
constexpr int32_t kAttack2 = tslTouya_ActAttack2;
constexpr int32_t kAttack3 = tslTouya_ActAttack3;
constexpr int32_t kAttack4 = tslTouya_ActAttack4;
constexpr int32_t kSlash1 = tslTouya_ActSlash1;
constexpr int32_t kSlash2 = tslTouya_ActSlash2;
constexpr int32_t kBackstep = tslTouya_ActBackstep;
constexpr int32_t kRun2 = tslTouya_ActRun2;
constexpr int32_t kDash2 = tslTouya_ActDash2;
constexpr int32_t kDashJump = tslTouya_ActDash;
constexpr int32_t kLanding = tslTouya_ActRunStop;

// Signed distance to the player: positive when the player stands to the right of Touya.
float dxOf(const tslTouyaAI* a_ai)
{
    return g_player->m_pos.x - a_ai->m_chara->m_pos.x;
}

// The view's left edge as the AI measures it: whole pixels.
float viewLeft()
{
    return static_cast<float>(tslTrunc(tslCamera_ViewLeft()));
}

// What one run sees of Touya and the player, and the moves it makes on Touya.
class TouyaRun {
public:
    // Binds references without a test, so the record must hold a character and g_player must be
    // set; Run checks both. The action is captured here because handlers may change it, while
    // later tests still need the one the run began with.
    explicit TouyaRun(tslTouyaAI* a_ai)
        : ai(*a_ai),
          t(*a_ai->m_chara),
          p(*g_player),
          start(t.GetAction())
    {
    }

    void Go();

private:
    float Dx() const { return p.m_pos.x - t.m_pos.x; }
    float AbsDx() const { return std::fabs(Dx()); }
    bool AtRest() { return t.GetParam(15) != 0.0f; }
    // False when Touya stands; otherwise true, after starting the end of a looping action.
    bool NotStanding() { return t.EndAction(); }
    // The signs differ when the player looks at Touya: a player 100 to the right facing left gives
    // 100 * -1 = -100, which is true. At a distance of exactly 0 this is false, as is
    // TouyaFacesPlayer.
    bool PlayerFacesTouya() const { return Dx() * static_cast<float>(p.m_facing) < 0.0f; }
    bool TouyaFacesPlayer() const { return static_cast<float>(t.m_facing) * Dx() > 0.0f; }
    // Lets the running states 5, 17 and 23 give up when Touya is blocked instead of running on the
    // spot.
    bool Stuck() { return t.GetWatcherResult(1) != 0; }
    // Strict on both sides: standing exactly on the target, or having a facing of 0, counts as not
    // ahead.
    bool TargetAhead() const
    {
        const float target = static_cast<float>(ai.m_runTargetX);
        return (t.m_facing > 0 && target > t.m_pos.x) || (t.m_facing < 0 && target < t.m_pos.x);
    }
    float TargetDistance() const { return std::fabs(static_cast<float>(ai.m_runTargetX) - t.m_pos.x); }
    bool PlayerHasAttackBox()
    {
        // The box is needed for the call, but its coordinates are ignored; it matters only whether
        // the player has one.
        QRect box{};
        return p.GetBox(&box, TSL_BOX_ATTACK, 0) != 0;
    }
    void Face() { tslTouyaAI_FacePlayer(&ai); }
    void Dash() { tslTouyaAI_Dash(&ai); }
    void Act(int32_t a_action) { t.SetAction(a_action); }

    void BackStep();
    void Wait();
    void AfterHit();
    void StartRun();
    void Running();
    bool Interrupt();
    void GuardSetup();
    void Guarding();
    void GuardWaitSetup();
    void GuardWait();
    void CrouchSetup();
    void Crouching();
    void DashWhenFar();
    void AttackChoice();
    void FollowUp();
    void Run2();
    void Run2Slash();
    void Pause();
    void AfterGettingUp();
    void AfterAttack();
    void RunToTarget();
    void RunningToTarget();

    tslTouyaAI& ai;
    tslCChara& t;
    tslCChara& p;
    const int32_t start; // Touya's action as the run began
};

void TouyaRun::Go()
{
    // While the player floats the old value stays, so a run started then aims at the last ground
    // position and not at a point in mid-air.
    if (p.GetParam(17) == 0.0f)
        ai.m_playerGroundX = tslTrunc(p.m_pos.x);
    // Rising in a jump, within reach of a player facing the other way: back to the wait.
    if ((start == ACT_VERTJUMP_UP || start == ACT_FRONTJUMP_UP) && tslRieAction_IsTargetInJumpReach(&t)
        && t.m_facing * p.m_facing < 0) {
        ai.m_state = 1;
        return;
    }
    // One handler per run. The driver runs the machine again in the same frame after a state
    // change, so a chain such as 1, 4, 22 can pass within one frame.
    switch (ai.m_state) {
    case 0: BackStep(); break;
    case 1: Wait(); break;
    case 3: AfterHit(); break;
    case 4: StartRun(); break;
    case 5: Running(); break;
    case 6: GuardSetup(); break;
    case 7: Guarding(); break;
    case 8: GuardWaitSetup(); break;
    case 9: GuardWait(); break;
    case 10: CrouchSetup(); break;
    case 11: Crouching(); break;
    case 12: DashWhenFar(); break;
    case 13: AttackChoice(); break;
    case 14: FollowUp(); break;
    case 16: Run2(); break;
    case 17: Run2Slash(); break;
    case 18: Pause(); break;
    case 19: AfterGettingUp(); break;
    case 20: ai.m_state = 21; break;
    case 21: AfterAttack(); break;
    case 22: RunToTarget(); break;
    case 23: RunningToTarget(); break;
    case 2:
    case 15: break; // no transition leads there
    default: ai.m_state = 1; break;
    }
}

// A new record starts in state 0, so unless another state is set first, the fight opens with this
// step away from the player. The state stays 0 until Touya stands.
void TouyaRun::BackStep()
{
    if (NotStanding())
        return;
    Face();
    Act(kBackstep);
    ai.m_state = 1;
}

// Waits in steps of 10 frames, mostly, while a player at rest stands more than 200 away.
void TouyaRun::Wait()
{
    if (NotStanding())
        return;
    Face();
    // A running wait is counted down without drawing. Otherwise the distance is tested before the
    // draw and the player's rest after it, so a moving player beyond 200 still uses up a draw. At
    // 201 away with the player at rest, a draw of 79 waits and 80 goes on to state 4.
    if (ai.m_wait > 0)
        --ai.m_wait;
    else if (AbsDx() > 200.0f && tslStageRand_Int(100) < 80 && p.GetParam(15) != 0.0f)
        ai.m_wait = 10;
    else
        ai.m_state = 4;
}

void TouyaRun::AfterHit()
{
    // Waits for rest without asking for anything, where NotStanding could start the end of the
    // current motion.
    if (!AtRest())
        return;
    Face();
    ai.m_wait = 0;
    // One draw splits three ways: 50 in 100 guard, 30 dash and then choose an attack, 20 use the
    // fourth attack.
    const int32_t r = tslStageRand_Int(100);
    if (r < 50) {
        ai.m_state = 6;
    } else if (r < 80) {
        Dash();
        ai.m_state = 13;
    } else {
        Act(kAttack4);
        ai.m_state = 1;
    }
}

void TouyaRun::StartRun()
{
    Face();
    if (AbsDx() >= 30.0f) {
        Act(ACT_RUN);
        // The target is a snapshot: the player's later movement does not shift it during this run.
        ai.m_runTargetX = ai.m_playerGroundX;
        ai.m_counter = 0;
        ai.m_runDraw = tslStageRand_Int(100);
        ai.m_state = 5;
        return;
    }
    // Too close to run at the player. The room is measured after facing him: at x 441 in a view
    // from 0 to 640, facing right, 199 lies ahead, so Touya turns left. State 22 does not turn him
    // again, so the facing left here is the way he runs.
    if (tslTouyaAI_EdgeAheadDistance(&ai) < 200.0f)
        t.SetDirection(-t.m_facing);
    ai.m_state = 22;
}

void TouyaRun::Running()
{
    ++ai.m_counter;
    // The count is raised before this test, so a run that meets nothing else ends on its 121st
    // frame.
    if (AtRest() || ai.m_counter > 120 || Stuck()) {
        ai.m_state = 1;
        return;
    }
    // The first move that succeeds has already set the next state, and the ones after it are
    // neither tried nor drawn for. Changing the order changes both the priorities and the draws.
    if (tslTouyaAI_TryJumpOver(&ai) || tslTouyaAI_TryDashAtPlayer(&ai) || tslTouyaAI_TryGuard(&ai) || Interrupt())
        return;
    // With the player in front and not high in a jump, Touya closes in until the target is nearer
    // than 120: 119 chooses an attack, 120 runs on. With the player high or behind him, a target
    // still ahead is enough.
    if (!tslAI_IsPlayerHighInJump() && static_cast<float>(t.m_facing) * Dx() >= 0.0f) {
        if (TargetDistance() < 120.0f)
            ai.m_state = 13;
    } else if (TargetAhead()) {
        ai.m_state = 13;
    }
}

// Now and then, running at the player, the move of the rotating interrupt kind.
bool TouyaRun::Interrupt()
{
    // The draw comes last, so it is used up only on frames that qualify. Past frame 10 and on
    // multiples of 5, the first chance is frame 15, then 20, and so on.
    if (ai.m_runDraw >= 30 || !TouyaFacesPlayer() || ai.m_counter <= 10 || ai.m_counter % 5 != 0
        || tslStageRand_Int(100) >= 30)
        return false;
    // The next kind always differs from the one just used: 0 leads to 2 or 1, 1 leads to 2 or 0,
    // and 2 leads to 1 or 0.
    switch (ai.m_interruptKind) {
    case 0:
        ai.m_wait = 10;
        ai.m_state = 1;
        ai.m_interruptKind = tslStageRand_Int(100) < 40 ? 2 : 1;
        break;
    case 1:
        Act(ACT_GUARD);
        ai.m_state = 6;
        ai.m_interruptKind = tslStageRand_Int(100) < 40 ? 2 : 0;
        break;
    default:
        Act(ACT_FRONTJUMP);
        ai.m_state = 1;
        ai.m_interruptKind = tslStageRand_Int(100) >= 50 ? 1 : 0;
        break;
    }
    return true;
}

void TouyaRun::GuardSetup()
{
    if (NotStanding())
        return;
    Face();
    Act(ACT_GUARD);
    // The guard count and m_guardHitsSeen must be cleared together, or hits from an earlier guard
    // would count as new or new ones would be missed.
    t.SetParam(51, 0.0f);
    ai.m_guardHitsSeen = 0;
    ai.m_counter = 45;
    ai.m_guardFrames = 0;
    ai.m_state = 7;
}

// Each new guarded hit g counters with a chance of 8 g in 100; after 90 guard frames Touya
// counters anyway. Otherwise the guard is held while a threat comes, and 10 frames after.
void TouyaRun::Guarding()
{
    ++ai.m_guardFrames;
    // Does not return: the counter and threat tests below still run, and a state they set replaces
    // this one.
    if (ai.m_guardFrames % 10 == 0 && AbsDx() < 140.0f && PlayerFacesTouya())
        ai.m_state = 13;
    bool counter = false;
    const int32_t taken = tslTrunc(t.GetParam(51));
    // Draws once per rise of the count, even if it rose by more than one. With the second hit the
    // limit is 16, so 15 counters and 16 holds; from the thirteenth it is 104, above any draw.
    if (taken > ai.m_guardHitsSeen) {
        ai.m_guardHitsSeen = taken;
        counter = tslStageRand_Int(100) < 8 * taken;
    }
    if (ai.m_guardFrames > 90 || counter) {
        Face();
        // Within 180 the slash needs no draw. Farther off, 45 in 100 dash, 45 step back and then
        // run in, and 10 use the fourth attack.
        if (AbsDx() < 180.0f) {
            Act(kSlash2);
            ai.m_state = 13;
            return;
        }
        const int32_t r = tslStageRand_Int(100);
        if (r < 45) {
            Dash();
            ai.m_state = 12;
        } else if (r < 90) {
            Act(kBackstep);
            ai.m_state = 16;
        } else {
            Act(kAttack4);
            ai.m_state = 1;
        }
        return;
    }
    // The counter is set, not raised, so a threat also cuts the opening 45 short. It drops to 9 in
    // this same frame, which is why the guard ends on the tenth frame without a threat.
    if (tslAI_IsThreatAhead(&t))
        ai.m_counter = 10;
    if (tslAI_IsThreatAbove(&t))
        ai.m_counter = 10;
    if (ai.m_counter > 0)
        --ai.m_counter;
    else
        ai.m_state = 1;
}

void TouyaRun::GuardWaitSetup()
{
    if (NotStanding())
        return;
    Act(ACT_GUARD);
    // The draw runs from 0 to 90, giving a guard of 60 to 150 frames. Unlike GuardSetup, the guard
    // count and guard frames are left alone.
    ai.m_counter = 60 + tslStageRand_Int(91);
    ai.m_state = 9;
}

// The guard frames are not advanced here: the close-in test sees what state 7 left.
void TouyaRun::GuardWait()
{
    Face();
    // None of the tests in this method returns, so the last one that holds decides. A close player
    // facing Touya gives 13, but a threat, an attack box or a finished count in the same run turns
    // that into 12.
    if (ai.m_guardFrames % 10 == 0 && AbsDx() < 140.0f && PlayerFacesTouya())
        ai.m_state = 13;
    if (tslAI_IsThreatAhead(&t)) {
        Dash();
        ai.m_state = 12;
    }
    if (tslAI_IsThreatAbove(&t)) {
        Dash();
        ai.m_state = 12;
    }
    if (PlayerHasAttackBox()) {
        Dash();
        ai.m_state = 12;
    }
    if (ai.m_counter > 0) {
        --ai.m_counter;
    } else {
        Dash();
        ai.m_state = 12;
    }
}

void TouyaRun::CrouchSetup()
{
    // A Touya already crouching, as TryGuard leaves him, skips the stand test, which would
    // otherwise end the crouch just begun.
    if (t.GetParam(19) == 0.0f && (start & 0x4000) == 0) {
        if (NotStanding())
            return;
        Act(ACT_CROUCH);
    }
    ai.m_counter = 30;
    ai.m_wait = 0;
    ai.m_crouchFrames = 0;
    ai.m_state = 11;
}

void TouyaRun::Crouching()
{
    ++ai.m_crouchFrames;
    // Comes before the 40-frame limit, so a lasting threat from above can hold him down longer
    // than that.
    if (tslAI_IsThreatAbove(&t) && tslStageRand_Int(100) < 80)
        return;
    // Both draws must succeed: 0.7 * 0.3 makes about 21 in 100 per frame while the player is
    // within 40.
    if (AbsDx() < 40.0f && tslStageRand_Int(100) < 70 && tslStageRand_Int(100) < 30) {
        Act(kAttack1);
        ai.m_state = 1;
        return;
    }
    if (ai.m_crouchFrames <= 40)
        return;
    Face();
    const int32_t r = tslStageRand_Int(100);
    if (r < 30) {
        Dash();
        ai.m_state = 1;
    } else if (r < 60) {
        ai.m_state = 1;
    } else if (r < 90) {
        ai.m_state = 6;
    } else {
        Act(kAttack1);
        ai.m_state = 1;
    }
}

void TouyaRun::DashWhenFar()
{
    if (NotStanding())
        return;
    // A second dash for when the first left Touya short; at exactly 200 he goes straight to the
    // attack choice.
    if (AbsDx() > 200.0f && TouyaFacesPlayer()) {
        Face();
        Dash();
    }
    ai.m_state = 13;
}

void TouyaRun::AttackChoice()
{
    // These closing motions may be cut into. They skip NotStanding altogether; any other motion
    // has to finish first.
    const bool ending = start == ACT_SLIDING_END || start == ACT_RUN_END || start == ACT_JUMP_LANDING
                        || start == kLanding || start == ACT_GUARD_END || start == ACT_CROUCH_END;
    if (!ending && NotStanding())
        return;
    // One time in five no attack is made. The front jump leaves the state at 13, so the choice is
    // made afresh on landing.
    if (tslStageRand_Int(100) < 20) {
        const int32_t r = tslStageRand_Int(100);
        if (r < 30)
            Act(ACT_FRONTJUMP);
        else if (r < 70)
            ai.m_state = 6;
        else
            ai.m_state = 8;
        return;
    }
    if (tslStageRand_Int(100) < 10) {
        Act(kSlash1);
        ai.m_wait = 20;
        ai.m_state = 20;
        return;
    }
    // For a player not high in a jump, 0.8 * 0.9 = 72 in 100 get this far, and half of them, 36,
    // end in the third attack and the other half in a guard.
    if (tslAI_IsPlayerHighInJump()) {
        Act(kAttack2);
    } else if (tslStageRand_Int(100) < 50) {
        ai.m_state = 6;
        return;
    } else {
        Act(kAttack3);
    }
    if (tslStageRand_Int(100) < 20) {
        ai.m_state = 20;
    } else {
        ai.m_wait = 0;
        ai.m_state = 14;
    }
}

void TouyaRun::FollowUp()
{
    if (NotStanding())
        return;
    // The draw is reached only when far away and facing the player, so a near player leaves the
    // sequence one draw shorter.
    if (AbsDx() > 200.0f && TouyaFacesPlayer() && tslStageRand_Int(100) < 90) {
        Dash();
        ai.m_state = 13;
        return;
    }
    // A single draw serves both tables below. From 80 up, action stays 0 and guard false, so Touya
    // just pauses.
    const int32_t r = tslStageRand_Int(100);
    int32_t action = 0;
    bool guard = false;
    if (tslAI_IsPlayerHighInJump()) {
        if (r < 50)
            action = kAttack2;
        else if (r < 60)
            action = kSlash1;
        else if (r < 80)
            guard = true;
    } else {
        if (r < 10)
            action = kSlash1;
        else if (r < 60)
            action = kAttack1;
        else if (r < 80)
            guard = true;
    }
    if (action != 0)
        Act(action);
    // The draw still moves the generator on; without it the decisions that follow would come out
    // differently.
    if (action == kAttack1 || action == kAttack2)
        tslStageRand_Int(50); // drawn and never used
    if (guard) {
        ai.m_state = 6;
        return;
    }
    ai.m_counter = 20;
    ai.m_state = 18;
}

void TouyaRun::Run2()
{
    if (NotStanding())
        return;
    Face();
    Act(kRun2);
    ai.m_runTargetX = ai.m_playerGroundX;
    ai.m_state = 17;
}

void TouyaRun::Run2Slash()
{
    // Standing at the start of the run means the second run has already ended by itself.
    if (start == ACT_STAND || ai.m_counter > 120 || Stuck()) {
        ai.m_state = 1;
        return;
    }
    if (TargetDistance() > 120.0f)
        return;
    Face();
    Act(tslStageRand_Int(100) < 30 ? kSlash1 : kAttack1);
    ai.m_state = 20;
}

void TouyaRun::Pause()
{
    if (NotStanding())
        return;
    // Reached only while standing, so the pause starts once the attack's motion is over.
    if (ai.m_counter > 0)
        --ai.m_counter;
    else
        ai.m_state = 20;
}

void TouyaRun::AfterGettingUp()
{
    if (!AtRest())
        return;
    Face();
    ai.m_wait = 0;
    // The second draw is made only if the first fails: 30 in 100 guard, 0.7 * 0.8 = 56 dash, and
    // 14 use the fourth attack.
    if (tslStageRand_Int(100) < 30) {
        ai.m_state = 6;
    } else if (tslStageRand_Int(100) < 80) {
        Dash();
        ai.m_state = 13;
    } else {
        Act(kAttack4);
        ai.m_state = 13;
    }
}

// After an attack: back to the wait when far away; step back from (or run past) a player who is
// down; otherwise place itself by the way the player walks.
void TouyaRun::AfterAttack()
{
    if (NotStanding())
        return;
    // Counts only while Touya stands, so a wait set along with a back step or dash starts after
    // that move.
    if (ai.m_wait > 0) {
        --ai.m_wait;
        return;
    }
    if (AbsDx() > 300.0f && tslStageRand_Int(100) < 80) {
        ai.m_wait = 30;
        ai.m_state = 1;
        return;
    }
    // Half the time a back step, else a run at the player.
    auto stepOrRun = [this] {
        if (tslStageRand_Int(100) < 50)
            Act(kBackstep);
        else
            ai.m_state = 22;
    };
    const float px = p.m_pos.x;
    const float tx = t.m_pos.x;
    // A back step or dash here leaves the state at 21, so Touya decides again after the move and a
    // wait of 0 to 14 frames.
    if (tslAI_IsPlayerDownOrHurt()) {
        Face();
        if (tslTouyaAI_EdgeBehindDistance(&ai) > 100.0f)
            stepOrRun();
        else
            Dash();
        ai.m_wait = tslStageRand_Int(15);
    } else if (p.m_vel.x > 1.0f) {
        // A player moving right on Touya's right is walking away, and on his left is coming at
        // him. Either way Touya turns to the player and this branch ends in state 1, even when
        // there is no room to move.
        if (px >= tx) {
            t.SetDirection(1);
            if (tslTouyaAI_EdgeBehindDistance(&ai) > 100.0f && tslStageRand_Int(100) < 50)
                Act(kBackstep);
        } else {
            t.SetDirection(-1);
            if (tslTouyaAI_EdgeAheadDistance(&ai) > 150.0f)
                Dash();
        }
        ai.m_wait = 15;
        ai.m_state = 1;
    } else if (p.m_vel.x < -1.0f) {
        // Not a mirror of the branch above: without enough room the state stays 21 and the
        // decision is repeated on the next run.
        if (px <= tx) {
            t.SetDirection(-1);
            if (tslTouyaAI_EdgeBehindDistance(&ai) > 100.0f)
                stepOrRun();
        } else {
            t.SetDirection(1);
            if (tslTouyaAI_EdgeAheadDistance(&ai) > 150.0f) {
                // Both outcomes dash; the draw decides only whether a wait of 15 follows.
                if (tslStageRand_Int(100) < 50) {
                    Dash();
                    ai.m_wait = 15;
                } else {
                    Dash();
                }
                ai.m_state = 1;
            }
        }
    } else {
        Face();
        if (tslTouyaAI_EdgeBehindDistance(&ai) < 100.0f)
            Dash();
        else
            stepOrRun();
        ai.m_wait = tslStageRand_Int(15);
    }
}

void TouyaRun::RunToTarget()
{
    if (NotStanding())
        return;
    // Touya is not turned here, so he keeps the facing chosen by the state that led here.
    Act(ACT_RUN);
    ai.m_runTargetX = ai.m_playerGroundX;
    ai.m_state = 23;
}

void TouyaRun::RunningToTarget()
{
    // There is no frame limit in this state; coming to a stand or being blocked sends him back to
    // the wait.
    if (start == ACT_STAND || Stuck()) {
        ai.m_state = 1;
        return;
    }
    if (!tslAI_IsPlayerHighInJump() && static_cast<float>(t.m_facing) * Dx() >= 0.0f) {
        if (TargetDistance() > 120.0f)
            ai.m_state = 13;
    } else if (TargetAhead()) {
        ai.m_state = 13;
    }
}

} // namespace

void tslTouyaAI::Run()
{
    if (!m_chara || !g_player)
        return;
    // Built anew for each run, so the captured action and player are current; what must last
    // belongs in the AI record.
    TouyaRun(this).Go();
}

void tslTouyaAI_FacePlayer(tslTouyaAI* a_ai)
{
    tslCChara* t = a_ai->m_chara;
    // No turning while floating, so a jump keeps its direction. A player at exactly the same x
    // counts as being on the right.
    if (t->GetParam(17) == 0.0f)
        t->SetDirection(dxOf(a_ai) >= 0.0f ? 1 : -1);
}

float tslTouyaAI_EdgeBehindDistance(tslTouyaAI* a_ai)
{
    const tslCChara* t = a_ai->m_chara;
    const float left = viewLeft();
    // With the view from 0 to 640 and Touya at x 100, facing right gives 100 and facing left gives
    // 540. Being absolute, the distance stays positive when he is outside the view, so it does not
    // tell which side of the edge he is on.
    return std::fabs((t->m_facing >= 0 ? left : left + 640.0f) - t->m_pos.x);
}

float tslTouyaAI_EdgeAheadDistance(tslTouyaAI* a_ai)
{
    const tslCChara* t = a_ai->m_chara;
    const float left = viewLeft();
    return std::fabs((t->m_facing >= 0 ? left + 640.0f : left) - t->m_pos.x);
}

void tslTouyaAI_Dash(tslTouyaAI* a_ai)
{
    // Asks for the action only, and callers set the state themselves. At 379 away the jumping dash
    // is used, at 380 the long one.
    a_ai->m_chara->SetAction(std::fabs(dxOf(a_ai)) < 380.0f ? kDashJump : kDash2);
}

// A player-side character within 600 ahead and 100 above the feet.
bool tslTouyaAI_TryDashAtPlayer(tslTouyaAI* a_ai)
{
    tslCChara* t = a_ai->m_chara;
    const int32_t x = tslTrunc(t->m_pos.x);
    const int32_t y = tslTrunc(t->m_pos.y);
    const QRect ahead = t->m_facing >= 0 ? QRect{x, y - 100, x + 600, y} : QRect{x - 600, y - 100, x, y};
    // The draw is made only when something is in the rectangle. The kind of dash still goes by the
    // current player's distance, not by that of the character found.
    if (!tslChara_AnyOpponentInRectOnScreen(t, &ahead) || tslStageRand_Int(100) >= 60)
        return false;
    tslTouyaAI_Dash(a_ai);
    a_ai->m_state = 13;
    return true;
}

// A threat from above while the player faces Touya: the guard or the crouch, half and half.
bool tslTouyaAI_TryGuard(tslTouyaAI* a_ai)
{
    tslCChara* t = a_ai->m_chara;
    if (!(dxOf(a_ai) * static_cast<float>(g_player->m_facing) < 0.0f) || !tslAI_IsThreatAbove(t))
        return false;
    if (tslStageRand_Int(100) < 50) {
        t->SetAction(ACT_GUARD);
        a_ai->m_state = 6;
    } else {
        // State 10 then finds him already crouching and goes on to hold the crouch.
        t->SetAction(ACT_CROUCH);
        a_ai->m_state = 10;
    }
    return true;
}

// Touya behind a player crouch-shooting away from him, while Touya faces away too: a front jump
// from far, a (front) jump from nearer, a back step with room behind, else a crouch.
bool tslTouyaAI_TryJumpOver(tslTouyaAI* a_ai)
{
    tslCChara* t = a_ai->m_chara;
    const float dx = dxOf(a_ai);
    // With the player at 301 to the right and facing right, Touya must face left: 301 * 1 is above
    // 0 and -1 * 301 below it. The draw comes last, so other positions use none.
    if (!(dx * static_cast<float>(g_player->m_facing) > 0.0f) || !(static_cast<float>(t->m_facing) * dx < 0.0f)
        || g_player->GetAction() != ACT_NAO_CROUCH_SHOT || tslStageRand_Int(100) >= 80)
        return false;
    const float distance = std::fabs(dx);
    // A failed draw falls through to the next test. At 301 away, 30 in 100 jump forward, then 0.7
    // * 0.3 = 21 use the other jump, and the rest step back or crouch.
    if (distance > 300.0f && tslStageRand_Int(100) < 30) {
        t->SetAction(ACT_FRONTJUMP);
        a_ai->m_state = 13;
    } else if (distance > 200.0f && tslStageRand_Int(100) < 30) {
        t->SetAction(ACT_VERTJUMP);
        a_ai->m_state = 13;
    } else if (tslTouyaAI_EdgeBehindDistance(a_ai) > 100.0f && tslStageRand_Int(100) < 30) {
        t->SetAction(kBackstep);
        a_ai->m_state = 13;
    } else {
        // Asks for no action itself; CrouchSetup first ends the run and then crouches.
        a_ai->m_state = 10;
    }
    return true;
}
