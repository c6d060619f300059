#include "game/boss/kousei/kousei_ai.h"

#include <cmath>

#include "engine/app/random.h"
#include "game/boss/kousei/kousei.h"
#include "game/core/chara.h"
#include "game/core/chara_query.h"
#include "game/player/action_codes.h"
#include "game/player/action_phase.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

// What one run sees of Kousei and the player, and the moves it makes on Kousei.
class KouseiRun {
public:
    KouseiRun(tslKouseiAI* a_ai, tslCChara* a_kousei)
        : ai(*a_ai),
          k(*a_kousei),
          p(*g_player)
    {
    }

    void Go();

private:
    float Dx() const { return p.m_pos.x - k.m_pos.x; }
    float AbsDx() const { return std::fabs(Dx()); }
    bool AtRest() { return k.GetParam(15) != 0.0f; }
    bool Floating() { return k.GetParam(17) != 0.0f; }
    // False when Kousei stands; otherwise true, after starting the end of a looping action.
    bool NotStanding() { return k.EndAction(); }
    bool PlayerFacesKousei() const { return static_cast<float>(p.m_facing) * Dx() < 0.0f; }
    bool KouseiFacesPlayer() const { return static_cast<float>(k.m_facing) * Dx() > 0.0f; }
    // The distances from Kousei to the view's edges ahead of him and behind him.
    float FrontRoom() const
    {
        return std::fabs((k.m_facing >= 0 ? tslCamera_ViewRight() : tslCamera_ViewLeft()) - k.m_pos.x);
    }
    float BackRoom() const
    {
        return std::fabs((k.m_facing >= 0 ? tslCamera_ViewLeft() : tslCamera_ViewRight()) - k.m_pos.x);
    }
    void FacePlayer()
    {
        if (!Floating())
            k.SetDirection(Dx() >= 0.0f ? 1 : -1);
    }
    void Act(int32_t a_action) { k.SetAction(a_action); }

    bool JumpAttack();
    bool ReactToCrouchShot();
    bool ReactToGroundShot();
    bool ReactToShotAbove();
    bool SubModeMove();
    void Position();
    void Idle();
    void StartRun();
    void Running();
    void Guard();
    void Guarding();
    void Counter();
    void Crouch();
    void Crouching();
    void Pause();
    void FollowUp();
    void Spare();
    void Reposition();
    void RollOrSlide();

    tslKouseiAI& ai;
    tslCChara& k;
    tslCChara& p;
};

void KouseiRun::Go()
{
    if (JumpAttack())
        return;
    switch (ai.m_state) {
    case 0: Idle(); break;
    case 1: ai.m_state = 0; break;
    case 2: break;
    case 3:
        if (AtRest()) {
            FacePlayer();
            ai.m_wait = 0;
            ai.m_state = 6;
        }
        break;
    case 4: StartRun(); break;
    case 5: Running(); break;
    case 6: Guard(); break;
    case 7: Guarding(); break;
    case 8: Crouch(); break;
    case 9: Crouching(); break;
    case 10: Pause(); break;
    case 11: FollowUp(); break;
    case 12: ai.m_state = 0; break;
    case 13: Spare(); break;
    case 14:
        ai.m_wait = 0;
        ai.m_state = 15;
        break;
    case 15: Reposition(); break;
    default: ai.m_state = 0; break;
    }
}

// In a front or back jump: the jump attack when the player is within reach and faces the other
// way; otherwise nothing more while in the air. True when the run ends here.
bool KouseiRun::JumpAttack()
{
    const int32_t action = k.GetAction();
    if (action != ACT_FRONTJUMP && action != tslKousei_ActBackJump)
        return false;
    if (tslRieAction_IsTargetInJumpReach(&k) && k.m_facing * p.m_facing < 0) {
        Act(tslKousei_ActJumpAttack);
        ai.m_state = 0;
        return true;
    }
    return Floating();
}

// The player crouch-shoots facing away while Kousei runs away from the player.
bool KouseiRun::ReactToCrouchShot()
{
    if (!tslAI_IsPlayerCrouchShootingAway(&k) || tslStageRand_Int(100) >= 80)
        return false;
    if (AbsDx() > 300.0f && tslStageRand_Int(100) < 50) {
        Act(ACT_FRONTJUMP);
        ai.m_state = 0;
    } else if (AbsDx() > 200.0f && tslStageRand_Int(100) < 50) {
        Act(ACT_VERTJUMP);
        ai.m_state = 0;
    } else if (BackRoom() > 100.0f && tslStageRand_Int(100) < 50) {
        Act(tslKousei_ActBackJump);
        ai.m_state = 0;
    } else {
        ai.m_state = 8;
    }
    return true;
}

// A shot coming along the ground: within 600 ahead and 100 above the feet.
bool KouseiRun::ReactToGroundShot()
{
    const int32_t x = tslTrunc(k.m_pos.x);
    const int32_t y = tslTrunc(k.m_pos.y);
    const QRect ahead = k.m_facing >= 0 ? QRect{x, y - 100, x + 600, y} : QRect{x - 600, y - 100, x, y};
    if (!tslChara_AnyOpponentInRectOnScreen(&k, &ahead) || tslStageRand_Int(100) >= 60)
        return false;
    Act(ACT_CROUCH);
    ai.m_state = 8;
    return true;
}

bool KouseiRun::ReactToShotAbove()
{
    if (!PlayerFacesKousei() || !tslAI_IsThreatAbove(&k))
        return false;
    if (tslStageRand_Int(100) < 50) {
        Act(ACT_GUARD);
        ai.m_state = 6;
    } else {
        Act(ACT_CROUCH);
        ai.m_state = 8;
    }
    return true;
}

void KouseiRun::Idle()
{
    if (NotStanding())
        return;
    FacePlayer();
    if (ai.m_wait > 0) {
        --ai.m_wait;
        return;
    }
    if (AbsDx() > 200.0f && tslStageRand_Int(100) < 80 && p.GetParam(15) != 0.0f)
        ai.m_wait = 10;
    else
        ai.m_state = 4;
}

void KouseiRun::StartRun()
{
    FacePlayer();
    if (AbsDx() < 30.0f && FrontRoom() < 200.0f)
        k.SetDirection(-k.m_facing);
    Act(tslStageRand_Int(100) < 70 ? ACT_RUN : ACT_FRONTJUMP);
    ai.m_runFrames = 0;
    ai.m_roll = tslStageRand_Int(100);
    ai.m_state = 5;
}

void KouseiRun::Running()
{
    ++ai.m_runFrames;
    if (AtRest() || ai.m_runFrames > 120 || k.GetWatcherResult(1) != 0) {
        ai.m_state = 0;
        return;
    }
    if (ReactToCrouchShot() || ReactToGroundShot() || ReactToShotAbove() || SubModeMove())
        return;
    Position();
}

// Now and then, while running at the player, a move of the rotating sub-mode.
bool KouseiRun::SubModeMove()
{
    if (ai.m_roll >= 30 || !KouseiFacesPlayer() || ai.m_runFrames <= 10 || ai.m_runFrames % 5 != 0
        || tslStageRand_Int(100) >= 30)
        return false;
    switch (ai.m_subMode) {
    case 0:
        ai.m_wait = 10;
        ai.m_state = 0;
        ai.m_subMode = tslStageRand_Int(100) < 40 ? 2 : 1;
        break;
    case 1:
        Act(ACT_GUARD);
        ai.m_state = 6;
        ai.m_subMode = tslStageRand_Int(100) < 40 ? 2 : 0;
        break;
    default:
        Act(ACT_FRONTJUMP);
        ai.m_state = 0;
        ai.m_subMode = tslStageRand_Int(100) < 50 ? 0 : 1;
        break;
    }
    return true;
}

// Stops just behind the player or by the view's edge, jumps in from just in front of the player,
// or else keeps running and turns 200 past the player.
void KouseiRun::Position()
{
    const float px = p.m_pos.x;
    const float kx = k.m_pos.x;
    const bool right = p.m_facing > 0;
    const bool cornered = right ? px < tslCamera_ViewLeft() + 120.0f : px > tslCamera_ViewRight() - 120.0f;
    const bool behind = right ? (px - 140.0f < kx && kx < px - 100.0f) : (px + 100.0f < kx && kx < px + 140.0f);
    const bool inFront = right ? (px + 200.0f < kx && kx < px + 220.0f) : (px - 220.0f < kx && kx < px - 200.0f);
    if (cornered && AbsDx() < 40.0f) {
        ai.m_wait = 10;
        ai.m_state = 10;
    } else if (behind) {
        FacePlayer();
        ai.m_wait = 10;
        ai.m_state = 10;
    } else if (inFront && tslStageRand_Int(100) < 20) {
        FacePlayer();
        Act(ACT_FRONTJUMP);
        ai.m_state = 11;
    } else if (k.m_facing >= 0) {
        if (kx > px + 200.0f) {
            k.SetDirection(-1);
            k.m_vel.x = -std::fabs(k.m_vel.x);
        }
    } else if (kx < px - 200.0f) {
        k.SetDirection(1);
        k.m_vel.x = std::fabs(k.m_vel.x);
    }
}

void KouseiRun::Guard()
{
    if (NotStanding())
        return;
    FacePlayer();
    Act(ACT_GUARD);
    k.SetParam(51, 0.0f);
    ai.m_guardSeen = 0;
    ai.m_runFrames = 30;
    ai.m_guardFrames = 0;
    ai.m_state = 7;
}

// Each new guarded hit counters with a chance of 10 per hit taken so far; after 90 frames of
// guarding Kousei counters anyway. Otherwise he holds the guard while a shot comes.
void KouseiRun::Guarding()
{
    ++ai.m_guardFrames;
    bool counter = false;
    const int32_t taken = tslTrunc(k.GetParam(51));
    if (taken > ai.m_guardSeen) {
        ai.m_guardSeen = taken;
        counter = tslStageRand_Int(100) < 10 * taken;
    }
    if (counter || ai.m_guardFrames > 90) {
        Counter();
        return;
    }
    if (tslAI_IsThreatAhead(&k) || tslAI_IsThreatAbove(&k))
        ai.m_runFrames = 10;
    if (ai.m_runFrames > 0)
        --ai.m_runFrames;
    else
        ai.m_state = 0;
}

void KouseiRun::Counter()
{
    FacePlayer();
    if (AbsDx() < 180.0f) {
        Act(tslKousei_ActGroundAttack);
        ai.m_state = 11;
        return;
    }
    tslStageRand_Int(100); // drawn and never used
    if (FrontRoom() > 100.0f) {
        Act(tslKousei_ActDash);
        ai.m_state = 11;
    } else if (BackRoom() > 100.0f) {
        Act(tslKousei_ActBackstep);
        ai.m_state = 11;
    } else {
        Act(tslKousei_ActGroundAttack);
        ai.m_state = 0;
    }
}

void KouseiRun::Crouch()
{
    if (k.GetParam(19) == 0.0f && (k.GetAction() & 0x4000) == 0) {
        if (NotStanding())
            return;
        Act(ACT_CROUCH);
    }
    ai.m_wait = 0;
    ai.m_crouchFrames = 0;
    ai.m_state = 9;
}

void KouseiRun::Crouching()
{
    ++ai.m_crouchFrames;
    if (ai.m_wait > 0) {
        --ai.m_wait;
        return;
    }
    if (AbsDx() < 40.0f && tslStageRand_Int(100) < 70 && tslStageRand_Int(100) < 30) {
        Act(tslKousei_ActGroundAttack);
        ai.m_state = 0;
        return;
    }
    if (ai.m_crouchFrames <= 40)
        return;
    FacePlayer();
    const int32_t r = tslStageRand_Int(100);
    if (r < 30) {
        Act(tslKousei_ActDash);
        ai.m_state = 0;
    } else if (r < 60) {
        ai.m_state = 0;
    } else if (r < 90) {
        ai.m_state = 6;
    } else {
        Act(tslKousei_ActGroundAttack);
        ai.m_state = 0;
    }
}

void KouseiRun::Pause()
{
    if (NotStanding())
        return;
    if (ai.m_wait > 0) {
        --ai.m_wait;
        return;
    }
    ai.m_state = 11;
}

void KouseiRun::FollowUp()
{
    const int32_t action = k.GetAction();
    const bool ending = action == ACT_SLIDING_END || action == ACT_RUN_END || action == ACT_JUMP_LANDING
                        || action == ACT_GUARD_END || action == ACT_CROUCH_END;
    if (!ending && NotStanding())
        return;
    FacePlayer();
    if (tslAI_IsPlayerHighInJump()) {
        FacePlayer();
        Act(AbsDx() < 180.0f ? ACT_VERTJUMP : ACT_FRONTJUMP);
    }
    if (tslStageRand_Int(100) < 80)
        Act(tslAI_IsPlayerHighInJump() ? ACT_VERTJUMP : tslKousei_ActGroundAttack);
    ai.m_state = 14;
}

// No transition leads here; kept as the machine's spare entry.
void KouseiRun::Spare()
{
    if (!AtRest())
        return;
    FacePlayer();
    ai.m_wait = 0;
    if (tslStageRand_Int(100) < 30) {
        ai.m_state = 6;
    } else if (tslStageRand_Int(100) < 80) {
        Act(tslKousei_ActDash);
        ai.m_state = 11;
    } else {
        Act(tslKousei_ActGroundAttack);
        ai.m_state = 11;
    }
}

// Half the time a roll forward, else a slide into a crouch (both played as the front jump).
void KouseiRun::RollOrSlide()
{
    if (tslStageRand_Int(100) < 50) {
        Act(ACT_ROLLING);
        ai.m_wait = 15;
        ai.m_state = 0;
    } else {
        Act(ACT_SLIDING);
        ai.m_state = 8;
    }
}

// After a follow-up: back to the idle state when far away, jump away from a player who is down,
// slip past a player walking at Kousei, step back from one walking away, or dash, step back or
// run when the player stands still.
void KouseiRun::Reposition()
{
    if (NotStanding())
        return;
    if (ai.m_wait > 0) {
        --ai.m_wait;
        return;
    }
    if (AbsDx() > 300.0f && tslStageRand_Int(100) < 80) {
        ai.m_wait = 30;
        ai.m_state = 0;
        return;
    }
    if (tslAI_IsPlayerDownOrHurt()) {
        FacePlayer();
        Act(BackRoom() > 100.0f ? tslKousei_ActBackJump : ACT_FRONTJUMP);
        ai.m_wait = tslStageRand_Int(15);
        return;
    }
    const float px = p.m_pos.x;
    const float kx = k.m_pos.x;
    if (p.m_vel.x > 1.0f) {
        if (px < kx) {
            k.SetDirection(-1);
            if (FrontRoom() <= 150.0f) {
                ai.m_wait = 15;
                ai.m_state = 0;
            } else {
                RollOrSlide();
            }
        } else {
            k.SetDirection(1);
            if (BackRoom() > 100.0f)
                Act(tslKousei_ActBackstep);
            ai.m_wait = 15;
            ai.m_state = 0;
        }
        return;
    }
    if (p.m_vel.x < -1.0f) {
        if (kx < px) {
            k.SetDirection(1);
            if (FrontRoom() > 150.0f)
                RollOrSlide();
        } else {
            k.SetDirection(-1);
            if (BackRoom() > 100.0f)
                Act(tslKousei_ActBackstep);
        }
        return;
    }
    FacePlayer();
    if (BackRoom() < 100.0f) {
        Act(tslKousei_ActDash);
        ai.m_state = 0;
    } else if (tslStageRand_Int(100) < 50) {
        Act(tslKousei_ActBackstep);
        ai.m_state = 0;
    } else {
        ai.m_state = 4;
    }
    ai.m_wait = tslStageRand_Int(15);
}

} // namespace

void tslKouseiAI::Run()
{
    if (!m_chara || !g_player)
        return;
    KouseiRun(this, m_chara).Go();
}
