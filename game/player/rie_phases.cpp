// The Rie partner's phases: following, guarding, protecting the player from the StellarClocks
// boss, and the three attacks.
#include <algorithm>
#include <cmath>

#include "game/core/chara.h"
#include "game/core/chara_query.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/player/rie_npc_com.h"
#include "game/stage/camera.h"
#include "game/stage/stage_step.h"

namespace {

constexpr int32_t kSetsuType = 42;

// A dead boss counts as none, so callers need only a null check.
tslCChara* living_boss()
{
    tslCChara* boss = tslStage_GetBoss();
    return boss && !boss->IsDead() ? boss : nullptr;
}

// The reference is an id, with 0 for none, and is looked up anew on each call. A deleted boss
// therefore reads as null rather than as a stale pointer.
tslCChara* stellar_clocks()
{
    return tslStellarClocksRef ? tslChara_FindById(tslStellarClocksRef) : nullptr;
}

int32_t opponents_of(tslCChara* a_self)
{
    return tslChara_OpposingGroup(a_self->m_collGroup);
}

// A box given around the feet, moved to the character's integer position.
QRect around(tslCChara* a_self, int32_t a_left, int32_t a_top, int32_t a_right, int32_t a_bottom)
{
    // Y grows downward, so negative tops reach above the feet. For a character at (100, 400), the
    // box -42, -150, 42, 0 becomes 58, 250, 142, 400.
    const int32_t x = tslTrunc(a_self->m_pos.x);
    const int32_t y = tslTrunc(a_self->m_pos.y);
    return {a_left + x, a_top + y, a_right + x, a_bottom + y};
}

bool any_opponent_in(tslCChara* a_self, const QRect& a_box)
{
    // No list is passed because only the yes or no matters here.
    return tslAction_ScanTargets(nullptr, opponents_of(a_self), false, false, &a_box);
}

// One frame of the partner's follow machine toward the follow state's target when it lies at
// least a_far away: the phase is active then, and exclusive while the machine jumps.
template <class Phase>
void follow_when_far(Phase* a_phase, tslCChara* a_self, tslRieFollowState* a_follow)
{
    // An id of 0, or one whose character is gone, falls back to the fixed targetX.
    tslCChara* target = a_follow->targetId ? tslChara_FindById(a_follow->targetId) : nullptr;
    const float tx = target ? target->m_pos.x : a_follow->targetX;
    // The limit itself counts as far: with farDist 32 she rests at 31.9 and moves at 32. When
    // near, both flags drop and the machine is not stepped.
    if (std::fabs(tx - a_self->m_pos.x) < a_follow->farDist) {
        a_phase->SetFlags(false, false);
        return;
    }
    a_phase->m_active = 1;
    tslRieAction_StepFollow(a_self, a_follow);
    // Read after the step, so that a jump begun or ended in this frame is reflected at once.
    a_phase->m_exclusive = a_follow->inJump;
}

int32_t player_id()
{
    return g_player ? g_player->m_id : 0;
}

// Faces the StellarClocks boss's point 0.
void face_point(tslCChara* a_self, float a_x)
{
    // The gap is cut to a whole number, so a distance below 1 passes 0 instead of a side.
    a_self->SetDirection(tslTrunc(a_x - a_self->m_pos.x));
}

float point0_x(tslCChara* a_chara)
{
    QVec2 p;
    a_chara->GetPoint(&p, 0, TSL_SPACE_WORLD);
    return p.x;
}

} // namespace

// Follow the nearest enemy.

CRieActionFollowNearestEnemy::CRieActionFollowNearestEnemy()
{
    m_follow.farDist = 32.0f;
}

void CRieActionFollowNearestEnemy::Reset()
{
    tslRieFollowState_Reset(&m_follow);
    m_targetId = 0;
}

// A living boss of type kSetsuType wins over everything. Otherwise the opponent nearest along x is
// taken, and any other living boss serves only when the scan finds nobody. m_targetId is cleared
// first, so a failed scan leaves 0.
bool CRieActionFollowNearestEnemy::Scan(tslCChara* a_self)
{
    m_candidates.clear();
    m_targetId = 0;
    tslCChara* boss = living_boss();
    if (boss && boss->m_type == kSetsuType) {
        m_targetId = boss->m_id;
        return true;
    }
    if (tslAction_ScanTargets(&m_candidates, opponents_of(a_self), false, false, nullptr)) {
        m_targetId = tslAction_NearestAlongX(a_self, m_candidates)->m_id;
        return true;
    }
    if (boss) {
        m_targetId = boss->m_id;
        return true;
    }
    return false;
}

void CRieActionFollowNearestEnemy::Execute(tslCChara* a_self)
{
    if (!Scan(a_self)) {
        SetFlags(false, false);
        return;
    }
    // An id that no longer resolves becomes 0, which makes follow_when_far use targetX.
    m_follow.targetId = tslChara_FindById(m_targetId) ? m_targetId : 0;
    m_follow.targetX = 0.0f;
    follow_when_far(this, a_self, &m_follow);
}

// Follow the player.

CRieActionFollowPlayer::CRieActionFollowPlayer()
{
    // The id is taken once, at construction, while Scan and its distance test read g_player afresh
    // each time.
    m_follow.targetId = player_id();
}

void CRieActionFollowPlayer::Reset()
{
    tslRieFollowState_Reset(&m_follow);
}

bool CRieActionFollowPlayer::Scan(tslCChara* a_self)
{
    return g_player && std::fabs(g_player->m_pos.x - a_self->m_pos.x) >= m_follow.farDist;
}

// Works like follow_when_far, but the distance comes from Scan and thus from g_player. Without a
// player Scan fails and the phase goes idle.
void CRieActionFollowPlayer::Execute(tslCChara* a_self)
{
    if (!Scan(a_self)) {
        SetFlags(false, false);
        return;
    }
    m_active = 1;
    tslRieAction_StepFollow(a_self, &m_follow);
    m_exclusive = m_follow.inJump;
}

// Back into the view.

CRieActionEnterInCamera::CRieActionEnterInCamera()
{
    m_follow.targetId = player_id();
}

void CRieActionEnterInCamera::Reset()
{
    tslRieFollowState_Reset(&m_follow);
}

// The view is taken as 640 wide with a margin of 30 on each side. With the left edge at 100 she is
// inside from 130 to 710, both ends included.
bool CRieActionEnterInCamera::Scan(tslCChara* a_self)
{
    const int32_t left = tslTrunc(tslCamera_ViewLeft());
    return a_self->m_pos.x < static_cast<float>(left + 30) || a_self->m_pos.x > static_cast<float>(left + 610);
}

void CRieActionEnterInCamera::Execute(tslCChara* a_self)
{
    if (Scan(a_self)) {
        // The target is the middle of the view: a left edge of 100 gives (200 + 640) / 2 = 420.
        // Clearing targetId is what makes targetX count. Once she is back inside the margins the
        // last middle stays the target, so she walks on until she is within farDist of it instead
        // of stopping at the edge.
        const int32_t left = tslTrunc(tslCamera_ViewLeft());
        m_follow.targetId = 0;
        m_follow.targetX = static_cast<float>((2 * left + 640) / 2);
    }
    follow_when_far(this, a_self, &m_follow);
}

// Guard.

void CRieActionGuard::Reset()
{
    SetFlags(false, false);
    m_state = 0;
    m_holdTimer = 0;
    m_turnCooldown = 0;
    m_guardFrames = 0;
    m_shots.clear();
}

bool CRieActionGuard::Scan(tslCChara* a_self)
{
    // While the StellarClocks boss can be found this guard stays out, and the protect phase does
    // the guarding.
    if (stellar_clocks())
        return false;
    m_shots.clear();
    const QRect box = around(a_self, -42, -150, 42, 0);
    return tslAction_ScanTargets(&m_shots, opponents_of(a_self), true, true, &box);
}

// State 0 waits for a shot, 1 raises the guard, 2 holds it, 3 breaks out with a jump guard and 4
// waits for that to end. Each state does its work on the frame after it was chosen, and both flags
// stay set until the machine returns to 0.
void CRieActionGuard::Execute(tslCChara* a_self)
{
    switch (m_state) {
    case 0:
        if (!Scan(a_self))
            break;
        // A nonzero parameter 17 skips the normal guard and goes straight to the jump guard.
        // Otherwise she must be free first: as in the other phases, a zero EndAction is the leave
        // to start.
        if (a_self->GetParam(17) != 0.0f) {
            m_state = 3;
            SetFlags(true, true);
        } else if (!a_self->EndAction()) {
            m_state = 1;
            SetFlags(true, true);
        }
        break;
    case 1:
        a_self->SetAction(ACT_GUARD);
        m_turnCooldown = 0;
        m_guardFrames = 0;
        m_holdTimer = 30;
        m_state = 2;
        SetFlags(true, true);
        break;
    case 2: {
        ++m_guardFrames;
        // Something else, such as a hit, has changed her action, so the guard is given up before
        // any shot is looked at.
        if (a_self->GetAction() != ACT_GUARD) {
            a_self->SetAction(ACT_STAND);
            m_state = 0;
            SetFlags(false, false);
        } else if (!Scan(a_self)) {
            // Each shot in the box refills the timer to 30. Once the box is empty the guard lasts
            // 30 more frames and is dropped on the 31st.
            if (m_holdTimer >= 1) {
                --m_holdTimer;
            } else {
                a_self->SetAction(ACT_STAND);
                m_state = 0;
                SetFlags(false, false);
            }
        } else if (m_guardFrames < 61) {
            // She turns at once to the first shot, then waits out 30 frames with shots before
            // turning again: under constant fire she turns on guard frames 1 and 32. This keeps
            // shots from both sides from flipping her every frame.
            if (m_turnCooldown > 0) {
                --m_turnCooldown;
                m_holdTimer = 30;
            } else {
                // The list cannot be empty here, since the Scan just above returned true and
                // filled it.
                tslAction_FaceShot(a_self, m_shots.front());
                m_turnCooldown = 30;
                m_holdTimer = 30;
            }
        } else {
            // Shots still arriving on the 61st frame force the jump guard. A frame without shots
            // takes the hold branch above instead, however long she has guarded.
            m_state = 3;
            SetFlags(true, true);
        }
        break;
    }
    case 3:
        a_self->SetAction(ACT_JUMP_GUARD);
        m_state = 4;
        SetFlags(true, true);
        break;
    case 4:
        if (!a_self->EndAction()) {
            m_state = 0;
            SetFlags(false, false);
        }
        break;
    default: break;
    }
}

// Protect the player from the StellarClocks boss.

void CRieActionProtectdPlayerFromStellarClocks::Reset()
{
    SetFlags(false, false);
    m_state = 0;
    m_holdTimer = 0;
    m_unused = 0;
    m_guardFrames = 0;
    m_targetX = 0.0f;
}

// Any of four boss parameters counts as a threat; 703 and 705 only steer Execute and do not start
// the phase. When the threat ends the flags drop but m_state stays, so without a Reset the next
// threat resumes in the same state.
bool CRieActionProtectdPlayerFromStellarClocks::Scan(tslCChara*)
{
    tslCChara* boss = stellar_clocks();
    if (boss
        && (boss->GetParam(701) != 0.0f || boss->GetParam(702) != 0.0f || boss->GetParam(704) != 0.0f
            || boss->GetParam(706) != 0.0f))
        return true;
    SetFlags(false, false);
    return false;
}

void CRieActionProtectdPlayerFromStellarClocks::Execute(tslCChara* a_self)
{
    if (!Scan(a_self))
        return;
    tslCChara* boss = stellar_clocks();
    const float bx = point0_x(boss);
    // Without a player her own position stands in, so the target is worked out around herself.
    const float px = g_player ? g_player->m_pos.x : a_self->m_pos.x;
    // Taken before the switch, so states 4 and 8 judge the action she entered this frame with, not
    // one set below.
    const int32_t act = a_self->GetAction();
    switch (m_state) {
    case 0:
        m_state = 1;
        SetFlags(true, true);
        break;
    case 1:
        if (a_self->EndAction())
            break;
        face_point(a_self, px);
        a_self->SetAction(ACT_RUN);
        // The player's side away from the boss, 160 from the player within the view.
        m_targetX = px <= bx ? std::max(tslCamera_ViewLeft(), px) + 160.0f : std::min(tslCamera_ViewRight(), px) - 160.0f;
        // By the formula the target lies on the boss's side of the player, which puts her between
        // them. With the player at 300, the boss at 600 and the view's left edge at 100 it is 300
        // + 160 = 460. The player's x is first limited to the view's edge on the side away from
        // the boss.
        m_state = 2;
        SetFlags(true, true);
        break;
    case 2: {
        if (a_self->GetParam(15) != 0.0f)
            a_self->SetAction(ACT_RUN);
        // Compared along her facing, so running past the target counts as arriving; she need not
        // land on it exactly. Facing left with target 460, both 460 and 455 have arrived.
        const bool arrived = a_self->m_facing < 0 ? a_self->m_pos.x <= m_targetX : m_targetX <= a_self->m_pos.x;
        if (arrived) {
            // Parameters 704 and 705 choose the crouch in states 7 and 8; any other threat is met
            // with the guard in 3 and 4.
            m_state = (boss->GetParam(704) != 0.0f || boss->GetParam(705) != 0.0f) ? 7 : 3;
            SetFlags(true, true);
        }
        break;
    }
    case 3:
        if (!a_self->EndAction()) {
            face_point(a_self, bx);
            a_self->SetAction(ACT_GUARD);
            m_guardFrames = 0;
            m_holdTimer = 30;
            m_state = 4;
            SetFlags(true, true);
        }
        break;
    case 4:
        ++m_guardFrames;
        face_point(a_self, bx);
        // Parameter 703 makes her leave the guard with a jump. The phase lets go at once; if the
        // threat lasts, it starts over from state 0 and waits in state 1 until the jump is over.
        if (boss->GetParam(703) != 0.0f) {
            a_self->SetAction(ACT_VERTJUMP);
            m_state = 0;
            SetFlags(false, false);
        } else if (act != ACT_GUARD) {
            a_self->SetAction(ACT_STAND);
            m_state = 0;
            SetFlags(false, false);
        }
        // Guarding: the guard holds as long as the boss's threat does, which is every frame
        // this phase runs.
        break;
    case 7:
        if (!a_self->EndAction()) {
            face_point(a_self, bx);
            a_self->SetAction(ACT_CROUCH);
            m_state = 8;
            SetFlags(true, true);
        }
        break;
    case 8:
        if (act == ACT_STAND) {
            m_state = 0;
            SetFlags(false, false);
        } else if (a_self->GetParam(19) != 0.0f) {
            // State 9 has no case of its own. The flags stay set until Scan finds the threat gone,
            // and only Reset changes the state.
            m_state = 9; // crouched: held until another phase takes over
        }
        break;
    default: break;
    }
}

// Jump attack.

void CRieActionJumpAttack::Reset()
{
    SetFlags(false, false);
    m_state = 0;
    m_direction = 0;
    m_frontJump = 0;
}

bool CRieActionJumpAttack::Scan(tslCChara* a_self)
{
    return tslRieAction_ScanJumpAttack(a_self, &m_direction, &m_frontJump);
}

// The scan's direction and jump kind are stored and used one frame later, in state 1. No EndAction
// test guards the start, so this jump may cut into a running action.
void CRieActionJumpAttack::Execute(tslCChara* a_self)
{
    switch (m_state) {
    case 0:
        if (Scan(a_self)) {
            m_state = 1;
            SetFlags(true, true);
        }
        break;
    case 1:
        a_self->SetDirection(m_direction >= 0 ? 1 : -1);
        a_self->SetAction(m_frontJump ? ACT_FRONTJUMP : ACT_VERTJUMP);
        m_state = 2;
        SetFlags(true, true);
        break;
    case 2:
    case 3:
        // The slash is tried on each frame of the jump until a target is in reach. State 3 then
        // bars a second slash and only waits for the action to end, as does a jump that never
        // finds a target.
        if (m_state == 2 && tslRieAction_IsTargetInJumpReach(a_self)) {
            a_self->SetAction(ACT_RIE_JUMP_SLASH);
            m_state = 3;
            SetFlags(true, true);
        } else if (!a_self->EndAction()) {
            m_state = 0;
            SetFlags(false, false);
        }
        break;
    default: break;
    }
}

bool tslRieAction_ScanJumpAttack(tslCChara* a_self, int32_t* a_direction, uint8_t* a_frontJump)
{
    struct Box {
        int32_t left, right, direction;
        bool far;
    };
    static constexpr Box kLeftNear{-140, 0, -1, false}, kRightNear{0, 140, 1, false};
    static constexpr Box kLeftFar{-300, -140, -1, true}, kRightFar{140, 300, 1, true};
    const bool right = a_self->m_facing >= 0;
    const Box order[4] = {right ? kRightNear : kLeftNear, right ? kRightFar : kLeftFar, right ? kLeftNear : kRightNear,
                          right ? kLeftFar : kRightFar};
    // The order is near ahead, far ahead, near behind, far behind, and the first box with an
    // opponent decides. All lie 160 to 300 above her feet. If she faces left and the only opponent
    // is 200 to her right and 200 up, the fourth box matches: direction 1 with a front jump.
    for (const Box& b : order) {
        if (any_opponent_in(a_self, around(a_self, b.left, -300, b.right, -160))) {
            *a_direction = b.direction;
            *a_frontJump = b.far ? 1 : 0;
            return true;
        }
    }
    *a_direction = 0;
    *a_frontJump = 0;
    return false;
}

// Short attack.

void CRieActoinShortAttack::Reset()
{
    SetFlags(false, false);
    m_state = 0;
    m_variant = 0;
}

bool CRieActoinShortAttack::Scan(tslCChara* a_self)
{
    // A living boss closer than 120 is enough and ends the scan before the boxes, so m_variant
    // keeps its earlier value, which is 0 after Reset.
    tslCChara* boss = living_boss();
    if (boss && std::fabs(boss->m_pos.x - a_self->m_pos.x) < 120.0f)
        return true;
    return tslRieAction_ScanShortAttack(a_self, &m_variant);
}

void CRieActoinShortAttack::Execute(tslCChara* a_self)
{
    if (m_state == 0) {
        if (Scan(a_self) && !a_self->EndAction()) {
            // Variant 0 takes ACT_RIE_ATTACK1 for rolls below 60, so 59 gives it and 60 gives the
            // upper cut. Variant 1 takes the upward slash below 80.
            if (m_variant == 0)
                a_self->SetAction(tslAction_Random(100) < 60 ? ACT_RIE_ATTACK1 : ACT_RIE_ATTACK_UPPER);
            else
                a_self->SetAction(tslAction_Random(100) < 80 ? ACT_RIE_ATTACK_UP : ACT_RIE_ATTACK_UPPER);
            m_state = 1;
            SetFlags(true, true);
        }
    } else if (m_state == 1 && !a_self->EndAction()) {
        m_state = 0;
        SetFlags(false, false);
    }
}

bool tslRieAction_ScanShortAttack(tslCChara* a_self, uint8_t* a_variant)
{
    // The high box covers both sides and is tested first, so an opponent 100 up and 50 ahead, who
    // is in both boxes, gives variant 1. When neither box matches, the variant is left untouched.
    if (any_opponent_in(a_self, around(a_self, -120, -150, 120, -80))) {
        *a_variant = 1;
        return true;
    }
    const QRect front = a_self->m_facing > 0 ? around(a_self, 0, -200, 100, 0) : around(a_self, -100, -200, 0, 0);
    if (any_opponent_in(a_self, front)) {
        *a_variant = 0;
        return true;
    }
    return false;
}

// Long attack.

void CRieActoinLongAttack::Reset()
{
    SetFlags(false, false);
    m_state = 0;
}

bool CRieActoinLongAttack::Scan(tslCChara* a_self)
{
    tslCChara* target = tslRieAction_FindLongAttackTarget(a_self);
    m_targetId = target ? target->m_id : 0;
    return target != nullptr;
}

void CRieActoinLongAttack::Execute(tslCChara* a_self)
{
    if (m_state == 0) {
        // The roll comes last, so it is drawn only when there is a target and she is free. A roll
        // below 30 just waits: the test is repeated next frame, which varies the moment of the
        // throw.
        if (Scan(a_self) && !a_self->EndAction() && tslAction_Random(100) >= 30) {
            if (tslCChara* target = tslChara_FindById(m_targetId))
                tslRieAction_FaceSign(a_self, point0_x(target) - a_self->m_pos.x);
            a_self->SetAction(ACT_RIE_ATTACK_THROW1);
            m_state = 1;
            SetFlags(true, true);
        }
    } else if (m_state == 1 && !a_self->EndAction()) {
        m_state = 0;
        SetFlags(false, false);
    }
}

tslCChara* tslRieAction_FindLongAttackTarget(tslCChara* a_self)
{
    // The list is kept between calls to reuse its storage and must be cleared each time. All
    // callers share it, so the function must not run on two threads at once.
    static std::vector<tslCChara*> s_found;
    s_found.clear();
    const QRect band = around(a_self, -600, -140, 600, -100);
    // Only the first character found is measured. If it stands within 120, the others are not
    // tried and the choice passes to the boss, who must also be more than 120 away.
    if (tslAction_ScanTargets(&s_found, opponents_of(a_self), false, false, &band)
        && std::fabs(s_found.front()->m_pos.x - a_self->m_pos.x) > 120.0f)
        return s_found.front();
    tslCChara* boss = living_boss();
    if (boss && std::fabs(boss->m_pos.x - a_self->m_pos.x) > 120.0f)
        return boss;
    return nullptr;
}

void tslRieAction_FaceSign(tslCChara* a_self, float a_d)
{
    // Unlike face_point, this keeps fractions: -0.4 still turns her left, and only an exact 0
    // passes 0.
    a_self->SetDirection(a_d < 0.0f ? -1 : (a_d > 0.0f ? 1 : 0));
}
