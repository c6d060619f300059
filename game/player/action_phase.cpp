/*
 * Plays the crouch phases and answers the questions phases ask about their surroundings: who is in
 * reach, where the wall is, which way to turn. The scans form a chain, with
 * tslAction_ScanOpponents and tslAction_ScanTargets only choosing a group and flags for
 * tslAction_ScanTargetsEx, which runs the filter on each character of the group. Coordinates are
 * world coordinates with y growing downward, so subtracting from y moves up. Apart from the crouch
 * phase's state and timer, nothing here is remembered between frames.
 */
#include "game/player/action_phase.h"

#include <algorithm>
#include <cmath>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/player/action_codes.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"

namespace {

constexpr int32_t kTypePlayerShot = 3;
constexpr int32_t kTypeEnemyShot = 5;

bool is_shot(const tslCChara* a_chara)
{
    return a_chara->m_type == kTypePlayerShot || a_chara->m_type == kTypeEnemyShot;
}

// A non-empty intersection, as the phases' "meets".
bool meets(const QRect& a_a, const QRect& a_b)
{
    // Strict comparisons make touching edges a miss: a box whose bottom is 340 does not meet one
    // whose top is 340.
    return std::max(a_a.left, a_b.left) < std::min(a_a.right, a_b.right)
           && std::max(a_a.top, a_b.top) < std::min(a_a.bottom, a_b.bottom);
}

// False means the character has no such box, and a_box must then not be used.
bool world_box(tslCChara* a_chara, int32_t a_kind, QRect* a_box)
{
    if (a_chara->GetBox(a_box, a_kind, 0) == 0)
        return false;
    a_chara->TransformRect(a_box, 2);
    return true;
}

// The tests on the parameter and type come first, so a rejected character costs no box lookup. At
// least one box bit must be set, because nothing else here fills the rectangle that is compared at
// the end.
bool passes(tslCChara* a_chara, int32_t a_flags, const QRect& a_view, const QRect* a_rect)
{
    if ((a_flags & TSL_SCAN_PARAM56_CLEAR) && a_chara->GetParam(56) != 0.0f)
        return false;
    if ((a_flags & TSL_SCAN_NO_SHOTS) && is_shot(a_chara))
        return false;
    if ((a_flags & TSL_SCAN_SHOTS) && !is_shot(a_chara))
        return false;
    QRect box;
    if ((a_flags & TSL_SCAN_ATTACK_BOX) && !world_box(a_chara, TSL_BOX_ATTACK, &box))
        return false;
    // Writes over the attack box when both bits are set; the attack box then merely has to exist.
    if ((a_flags & TSL_SCAN_DAMAGE_BOX) && !world_box(a_chara, TSL_BOX_DAMAGE, &box))
        return false;
    // The view and the rectangle are tested separately, so a box may meet them at different
    // places.
    return meets(box, a_view) && (!a_rect || meets(box, *a_rect));
}

} // namespace

// State 0 waits for a sighting and starts the crouch action once; state 10 holds it without
// setting the action again. The exclusive flag stays clear, so the selection is not locked. If
// another phase takes over, Reset drops the state without playing ACT_CROUCH_END.
template <class Base>
void tslCrouchPhase<Base>::Execute(tslCChara* a_self)
{
    if (m_state == 0) {
        if (this->Scan(a_self)) {
            this->m_active = 1;
            a_self->SetAction(ACT_CROUCH);
            m_timer = 60;
            m_state = 10;
        }
    } else if (m_state == 10) {
        if (this->Scan(a_self)) {
            // A new sighting restarts the full hold. Without one the timer goes from 60 to 0 and
            // the crouch ends on the sixtieth call in a row, which already reports the phase
            // inactive.
            m_timer = 60;
        } else if (--m_timer <= 0) {
            m_timer = 0;
            a_self->SetAction(ACT_CROUCH_END);
            m_state = 0;
            this->m_active = 0;
        }
    }
}

// Execute's body is visible only here, so it must be instantiated for both bases; a further base
// used elsewhere would fail to link without its own line.
template class tslCrouchPhase<tslCActionPhase>;
template class tslCrouchPhase<tslCPhase>;

bool tslAction_CrouchBand(tslCChara* a_self, QRect* a_band)
{
    const QRect view = tslCamera_GetViewRect();
    // The band starts a little above the character's feet, so an opponent reaching over the
    // crouching height makes it crouch wherever it stands in the map.
    const int32_t top = std::max(tslTrunc(a_self->m_pos.y) - 60, view.top);
    *a_band = {view.left, top, view.right, view.bottom};
    // With a view bottom of 480, feet at 400 give a top of 340, while feet at 540 give 480 and an
    // empty band. a_band is written in both cases.
    return top < view.bottom;
}

bool CActionCrouch::Scan(tslCChara* a_self)
{
    QRect band;
    if (!tslAction_CrouchBand(a_self, &band))
        return false;
    return tslAction_ScanTargetsEx(nullptr, tslChara_OpposingGroup(a_self->m_collGroup),
                                   TSL_SCAN_PARAM56_CLEAR | TSL_SCAN_NO_SHOTS | TSL_SCAN_ATTACK_BOX, &band);
}

bool CRieActionCrouch::Scan(tslCChara* a_self)
{
    QRect band;
    if (!tslAction_CrouchBand(a_self, &band))
        return false;
    return tslAction_ScanTargets(nullptr, tslChara_OpposingGroup(a_self->m_collGroup), false, false, &band);
}

float tslAction_WallDistanceAhead(tslCChara* a_self)
{
    QVectorMap* world = tslStageMap_World();
    if (!world)
        return 0.0f;
    QVec2 p;
    a_self->GetPoint(&p, 1, TSL_SPACE_WORLD);
    p.y -= 8.0f;
    float distance = 0.0f;
    if (!world->hit_segment(p, {static_cast<float>(a_self->m_facing), 0.0f}, 1.0f, 1024.0f, &distance, nullptr))
        return 0.0f;
    return distance;
}

bool tslAction_IsWallAhead(tslCChara* a_self, float a_limit)
{
    const float distance = tslAction_WallDistanceAhead(a_self);
    // Without the first comparison, the 0 that stands for no wall would pass as a wall within any
    // positive limit.
    return distance != 0.0f && distance <= a_limit;
}

bool tslAction_ScanTargetsEx(std::vector<tslCChara*>* a_out, int32_t a_group, int32_t a_flags, const QRect* a_rect)
{
    // Without a manager the answer is the same as for an empty group: whatever a_out already held
    // decides.
    if (!g_charaManager)
        return a_out && !a_out->empty();
    const QRect view = tslCamera_GetViewRect();
    int32_t count = 0;
    tslCChara** run = g_charaManager->m_byCollGroup->GetGroupRange(a_group, &count);
    for (int32_t i = 0; run && i < count; ++i) {
        if (!passes(run[i], a_flags, view, a_rect))
            continue;
        if (!a_out)
            return true;
        a_out->push_back(run[i]);
    }
    return a_out && !a_out->empty();
}

bool tslAction_ScanTargets(std::vector<tslCChara*>* a_out, int32_t a_group, bool a_shotsOnly, bool a_attackBox,
                           const QRect* a_rect)
{
    // Sets exactly one shot bit and one box bit, so the filter has a box to compare. The parameter
    // 56 test cannot be asked for through this function.
    const int32_t flags = (a_shotsOnly ? TSL_SCAN_SHOTS : TSL_SCAN_NO_SHOTS)
                          | (a_attackBox ? TSL_SCAN_ATTACK_BOX : TSL_SCAN_DAMAGE_BOX);
    return tslAction_ScanTargetsEx(a_out, a_group, flags, a_rect);
}

bool tslAction_ScanOpponents(std::vector<tslCChara*>* a_out, int32_t a_side, const QRect* a_rect)
{
    return tslAction_ScanTargets(a_out, tslChara_OpposingGroup(a_side), false, false, a_rect);
}

bool tslAction_IsRunningAction(int32_t a_code)
{
    return a_code == ACT_RUN || a_code == ACT_RUN_LOOP || a_code == ACT_RUN_END || a_code == ACT_AMAVI_DASH_END
           || a_code == ACT_AMAVI_DASH;
}

bool tslAction_HasPassed(tslCChara* a_self, float a_x)
{
    // A facing of 0 counts as facing right, here and in tslAction_IsBeyondBounds.
    return a_self->m_facing >= 0 ? a_x < a_self->m_pos.x : a_x > a_self->m_pos.x;
}

bool tslAction_IsBeyondBounds(tslCChara* a_self, int32_t a_left, int32_t a_right)
{
    return a_self->m_facing >= 0 ? a_self->m_pos.x > static_cast<float>(a_right)
                                 : a_self->m_pos.x < static_cast<float>(a_left);
}

bool tslRieAction_IsTargetInJumpReach(tslCChara* a_self)
{
    const float vy = a_self->m_vel.y;
    const int32_t ground = tslTrunc(tslGround_GetHeightBelow(a_self->m_pos.x, a_self->m_pos.y));
    // No ground below reads as 0 and falls under the same limit. A rising character, with negative
    // vy, skips this test.
    if (vy >= 0.0f && ground <= 20)
        return false;
    // Offsets from the feet for a character facing right. Below a vertical speed of 2 the box is
    // 102 high; from 2 on it is a strip of 10.
    QRect box = std::fabs(vy) >= 2.0f ? QRect{0, -110, 194, -100} : QRect{0, -166, 194, -64};
    if (a_self->m_facing < 0)
        box = {-box.right, box.top, -box.left, box.bottom};
    const int32_t x = tslTrunc(a_self->m_pos.x);
    const int32_t y = tslTrunc(a_self->m_pos.y);
    box = {box.left + x, box.top + y, box.right + x, box.bottom + y};
    return tslAction_ScanOpponents(nullptr, a_self->m_collGroup, &box);
}

int32_t tslAction_Random(int32_t a_n)
{
    return tslStageRand_Int(a_n);
}

void tslAction_FaceShot(tslCChara* a_self, const tslCChara* a_shot)
{
    // For a moving shot only its velocity counts, even if it has already passed the character.
    if (a_shot->m_vel.x != 0.0f)
        a_self->SetDirection(tslMath_SignF(-a_shot->m_vel.x));
    else
        a_self->SetDirection(a_self->m_pos.x - a_shot->m_pos.x >= 0.0f ? 1 : -1);
}

tslCChara* tslAction_NearestAlongX(tslCChara* a_self, const std::vector<tslCChara*>& a_candidates)
{
    // Needs a non-empty list. Height is ignored: a candidate 10 away along x but far above wins
    // over one 20 away at the same height.
    tslCChara* nearest = a_candidates.front();
    for (tslCChara* c : a_candidates)
        if (std::fabs(c->m_pos.x - a_self->m_pos.x) < std::fabs(nearest->m_pos.x - a_self->m_pos.x))
            nearest = c;
    return nearest;
}
