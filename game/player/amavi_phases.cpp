// The companion Amavi's own action phases: following the player or the nearest enemy, guarding,
// the two attacks and the scripted guide.
#include <algorithm>
#include <vector>

#include "game/core/chara.h"
#include "game/core/chara_query.h"
#include "game/player/action_codes.h"
#include "game/player/amavi.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_step.h"

namespace {

// Scan selections: damage boxes, skipping characters with GetParam(56) set, with or without shots.
constexpr int32_t kDamageBoxes = TSL_SCAN_PARAM56_CLEAR | TSL_SCAN_DAMAGE_BOX;
constexpr int32_t kDamageBoxesNoShots = kDamageBoxes | TSL_SCAN_NO_SHOTS;

// Worked out from the collision group on each call, so the phases hold no side of their own.
int32_t opponents_of(tslCChara* a_self)
{
    return tslChara_OpposingGroup(a_self->m_collGroup);
}

// A box given around the feet, moved to the character's integer position.
QRect around(tslCChara* a_self, int32_t a_left, int32_t a_top, int32_t a_right, int32_t a_bottom)
{
    // The position is truncated before the offsets are added, so the box keeps its exact size at
    // fractional positions.
    const int32_t x = tslTrunc(a_self->m_pos.x);
    const int32_t y = tslTrunc(a_self->m_pos.y);
    return {a_left + x, a_top + y, a_right + x, a_bottom + y};
}

// One frame of the follow machine when the target is too near or too far: the phase is active
// then, and exclusive while the machine jumps.
void follow_if_needed(tslCActionPhase* a_phase, tslCChara* a_self, tslFollowState* a_follow)
{
    // Asked again each frame, so the phase goes idle by itself once the distance suits. Both flags
    // are cleared then, which also ends an exclusive hold.
    if (!tslAction_FollowNeedsMove(a_follow, a_self)) {
        a_phase->SetFlags(false, false);
        return;
    }
    a_phase->m_active = 1;
    tslAction_StepFollow(a_self, a_follow);
    // Read after the step, so a jump that began in this frame already makes the phase exclusive.
    a_phase->m_exclusive = a_follow->inJump;
}

// The player camera's view, where the guide stops and looks for enemies.
const tslCCamera* player_camera()
{
    return g_cameraHolder ? g_cameraHolder->playerCamera : nullptr;
}

// 80 short of the player camera's right edge.
float guide_target_x()
{
    const tslCCamera* camera = player_camera();
    const float x = camera ? camera->position.x : 0.0f;
    // The net offset is 240 right of the camera's position: 500.7 gives 820 after truncation, then
    // 740. With no camera the result is 240.
    return static_cast<float>(tslTrunc(x + 320.0f) - 80);
}

// Until EndAction gives false the phase waits; then back to its idle state without flags.
template <class Phase>
void finish_when_ended(Phase* a_phase, tslCChara* a_self)
{
    // EndAction is called each frame until it gives false. The flags stay set meanwhile, so the
    // attack or jump guard keeps its hold until the action has run out.
    if (!a_self->EndAction()) {
        a_phase->m_state = 0;
        a_phase->SetFlags(false, false);
    }
}

} // namespace

// Follow the player.

CActionFollowPlayer::CActionFollowPlayer()
{
    m_follow.target = g_player;
    // Between the two distances she is left where she is, so small steps by the player do not set
    // her running.
    m_follow.nearDist = 80.0f;
    m_follow.farDist = 140.0f;
    m_follow.margin = 30.0f;
}

void CActionFollowPlayer::Reset()
{
    tslFollowState_Reset(&m_follow);
}

bool CActionFollowPlayer::Scan(tslCChara* a_self)
{
    return tslAction_FollowNeedsMove(&m_follow, a_self);
}

void CActionFollowPlayer::Execute(tslCChara* a_self)
{
    follow_if_needed(this, a_self, &m_follow);
}

// Follow the nearest enemy.

CActionFollowNearestEnemy::CActionFollowNearestEnemy()
{
    m_follow.nearDist = 30.0f;
    m_follow.farDist = 32.0f;
    m_follow.margin = 30.0f;
}

void CActionFollowNearestEnemy::Reset()
{
    tslFollowState_Reset(&m_follow);
    m_targetId = 0;
}

bool CActionFollowNearestEnemy::Scan(tslCChara* a_self)
{
    m_candidates.clear();
    // 0 stands for no target and is set before the search, so a failed scan leaves no stale id
    // behind.
    m_targetId = 0;
    tslAction_ScanTargetsEx(&m_candidates, opponents_of(a_self), kDamageBoxesNoShots, nullptr);
    tslCChara* boss = tslStage_GetBoss();
    // Added separately from the scan. Should the scan have found the boss too, the double entry
    // does not change which target is nearest.
    if (boss && !boss->IsDead())
        m_candidates.push_back(boss);
    // Must come before the nearest is taken, since its result is dereferenced at once.
    if (m_candidates.empty())
        return false;
    m_targetId = tslAction_NearestAlongX(a_self, m_candidates)->m_id;
    return true;
}

void CActionFollowNearestEnemy::Execute(tslCChara* a_self)
{
    // Searches anew each frame, so she may switch targets as enemies move or die, and the follow
    // state gets a freshly looked-up pointer.
    if (!Scan(a_self)) {
        SetFlags(false, false);
        return;
    }
    m_follow.target = tslChara_FindById(m_targetId);
    follow_if_needed(this, a_self, &m_follow);
}

// Guard.

void CActionGuard::Reset()
{
    SetFlags(false, false);
    m_state = 0;
    m_holdTimer = 0;
    m_turnCooldown = 0;
    m_shots.clear();
}

bool CActionGuard::Scan(tslCChara* a_self)
{
    m_shots.clear();
    // The same box as tslCAmavi_CollectShotsToDelete, so she guards against the shots her
    // DeleteEnemyShot command can remove.
    const QRect box = around(a_self, -42, -150, 42, 0);
    return tslAction_ScanTargets(&m_shots, opponents_of(a_self), true, true, &box);
}

void CActionGuard::Execute(tslCChara* a_self)
{
    auto stand = [this, a_self] {
        a_self->SetAction(ACT_STAND);
        m_state = 0;
        SetFlags(false, false);
    };
    // 0 waits for a shot, 1 holds the guard on the ground, 2 waits for the guard jump to end.
    switch (m_state) {
    case 0:
        if (!Scan(a_self))
            break;
        // In the air the guard starts at once. On the ground it has to wait until EndAction gives
        // false, and the scan is repeated on each frame of that wait.
        if (a_self->GetParam(17) != 0.0f) {
            a_self->SetAction(ACT_JUMP_GUARD);
            m_state = 2;
            SetFlags(true, true);
        } else if (!a_self->EndAction()) {
            a_self->SetAction(ACT_GUARD);
            // Zero lets her turn to the first shot seen in state 1 without delay.
            m_turnCooldown = 0;
            m_state = 1;
            SetFlags(true, true);
            m_holdTimer = 30;
        }
        break;
    case 1:
        // Something else has replaced the guard, CheckFall for instance, so the phase lets go
        // instead of counting on.
        if (a_self->GetAction() != ACT_GUARD) {
            stand();
        } else if (Scan(a_self)) {
            // Counts only on frames with a shot in the box. After a turn, 30 such frames pass and
            // the next one turns her again, which keeps her from flipping between shots on both
            // sides.
            if (m_turnCooldown > 0) {
                --m_turnCooldown;
            } else {
                tslAction_FaceShot(a_self, m_shots.front());
                m_turnCooldown = 30;
            }
            m_holdTimer = 30;
        } else if (m_holdTimer > 0) {
            // With the hold at 30, thirty frames without a shot bring it to 0 and the following
            // one stands her up. A new shot in between restores the full 30.
            --m_holdTimer;
        } else {
            stand();
        }
        break;
    case 2: finish_when_ended(this, a_self); break;
    default: break;
    }
}

// Short attack.

void CActionShortAttack::Reset()
{
    SetFlags(false, false);
    m_state = 0;
}

bool CActionShortAttack::Scan(tslCChara* a_self)
{
    // Matches the attack box in tslCAmavi::GetBox, so the attack starts only when something is
    // within its reach. Shots count as targets here, unlike in the throw, and no list is taken
    // because only the yes or no matters.
    const QRect box = around(a_self, -120, -150, 120, -80);
    return tslAction_ScanTargetsEx(nullptr, opponents_of(a_self), kDamageBoxes, &box);
}

void CActionShortAttack::Execute(tslCChara* a_self)
{
    if (m_state == 0) {
        // The scan is repeated while the running action winds down, so the attack is dropped if
        // the target leaves in the meantime.
        if (Scan(a_self) && !a_self->EndAction()) {
            a_self->SetAction(ACT_AMAVI_ATTACK);
            m_state = 1;
            SetFlags(true, true);
        }
    } else if (m_state == 1) {
        finish_when_ended(this, a_self);
    }
}

// Long attack.

void CActoinLongAttack::Reset()
{
    SetFlags(false, false);
    m_state = 0;
}

bool CActoinLongAttack::Scan(tslCChara* a_self)
{
    m_candidates.clear();
    return tslAction_ScanTargetsEx(&m_candidates, opponents_of(a_self), kDamageBoxesNoShots, nullptr);
}

void CActoinLongAttack::Execute(tslCChara* a_self)
{
    if (m_state == 0) {
        if (Scan(a_self) && !a_self->EndAction()) {
            // Stored before the throw starts, because CreateShots reads the id only when the
            // animation reaches its command. An id is kept and not a pointer, since the target may
            // be gone by then.
            a_self->SetParam(18, static_cast<float>(m_candidates.front()->m_id));
            tslCChara* target = tslChara_FindById(m_candidates.front()->m_id);
            // For a dead or missing target she keeps her present direction.
            if (target && !target->IsDead())
                a_self->SetDirection(tslMath_SignF(target->m_pos.x - a_self->m_pos.x));
            a_self->SetAction(ACT_AMAVI_THROW);
            m_state = 1;
            SetFlags(true, true);
        }
    } else if (m_state == 1) {
        finish_when_ended(this, a_self);
    }
}

// Guide.

void CActionGuide::Reset()
{
    // Leaves the flags alone, unlike the Reset of the guard and attack phases; state 0 sets them
    // again on the next Execute.
    m_state = 0;
    m_timer = 0;
}

void CActionGuide::Execute(tslCChara* a_self)
{
    // Runs down in all states, including while a throw is still playing.
    if (m_timer > 0)
        --m_timer;
    // Follows the camera, so the goal moves while she runs or waits.
    const float target = guide_target_x();
    // The usual path is 0 take control, 1 choose a direction, 2 run, 3 let the run end, 4 face the
    // player, 5 wait and throw. State 5 goes back to 0 when the camera has moved on.
    switch (m_state) {
    case 0:
        SetFlags(true, true);
        m_state = 1;
        break;
    case 1:
        if (a_self->EndAction())
            break;
        m_targetX = target;
        // With a target of 740 she runs right from 700 and left from 900; only exactly 720 skips
        // the run.
        if (a_self->m_pos.x < target - 20.0f) {
            a_self->SetDirection(1);
            a_self->SetAction(ACT_RUN);
            m_state = 2;
        } else if (a_self->m_pos.x > target - 20.0f) {
            a_self->SetDirection(-1);
            a_self->SetAction(ACT_RUN);
            m_state = 2;
        } else {
            m_state = 3;
        }
        break;
    case 2:
        // The goal only grows during a run: a camera moving right pushes it on, one moving back
        // does not pull it in.
        m_targetX = std::max(m_targetX, target);
        // Tested before arrival, so being stuck wins if both hold in one frame. State 6 has no
        // case, which keeps the flags set and her place held.
        if (a_self->GetWatcherResult(1) == 1)
            m_state = 6;
        else if (tslAction_HasPassed(a_self, m_targetX))
            m_state = 3;
        break;
    case 3:
        if (!a_self->EndAction())
            m_state = 4;
        break;
    case 4: {
        // Without a player the difference is 0 and she faces right.
        const float px = g_player ? g_player->m_pos.x : a_self->m_pos.x;
        a_self->SetDirection(px - a_self->m_pos.x >= 0.0f ? 1 : -1);
        m_timer = 60;
        m_state = 5;
        break;
    }
    case 5: {
        if (a_self->EndAction())
            break;
        m_targetX = target;
        // At 740 with the target moved on to 761, 740 is not above 741, so the cycle starts over
        // and state 1 runs her right.
        if (a_self->m_pos.x <= target - 20.0f) {
            m_state = 0;
        } else if (m_timer == 0) {
            const QRect view = tslCamera_GetViewRectOf(player_camera());
            std::vector<tslCChara*> found;
            // The first throw can come on the sixtieth frame after she turned. If nobody is in
            // view the timer stays at 0 and the search repeats each frame. She is not turned
            // toward the opponent, unlike in the long attack.
            if (tslAction_ScanOpponents(&found, a_self->m_collGroup, &view)) {
                a_self->SetParam(18, static_cast<float>(found.front()->m_id));
                a_self->SetAction(ACT_AMAVI_THROW);
                // Shorter than the first wait of 60. The next throw also needs EndAction to give
                // false, so a long throw motion can stretch the gap.
                m_timer = 40;
            }
        }
        break;
    }
    default: break; // 6: blocked, held until the script deletes the phase
    }
}
