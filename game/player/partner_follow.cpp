/*
 * Plays the partner's pad from a small state machine kept in two globals. Each call releases the
 * three buttons, reads the leader's distance and the follower's neutral parameter, lets the
 * current state write keys and pick the next state, then updates the frame count. A newly chosen
 * state therefore first acts on the following call. A standing shot goes from idle to shoot and
 * back; a low enemy leads through crouch down, crouch shot and wait to crouch watch, which repeats
 * the round or returns to idle.
 */
#include "game/player/partner_follow.h"

#include <algorithm>
#include <cmath>

#include "engine/input/keystate.h"
#include "game/core/chara.h"
#include "game/core/rect_query.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"

int32_t tslPartner_FollowState = 0;
int32_t tslPartner_FollowFrames = 0;

namespace {

enum : int32_t {
    kIdle = 0,
    kWalk = 1,
    kShoot = 2,
    kCrouchWatch = 3,
    kCrouchDown = 4,
    kCrouchShot = 5,
    kWait = 6,
};

constexpr int32_t kButtonFire = 0;
constexpr int32_t kButtonJump = 1;
constexpr int32_t kButtonC = 2;
constexpr int32_t kParamNeutral = 15;
// The gap between the two distances keeps the walk from switching on and off: at 100 an idle
// follower stays idle and a walking one goes on.
constexpr float kStartWalkDistance = 180.0f;
constexpr float kStopWalkDistance = 30.0f;
constexpr float kStuckDistance = 1e-5f;

// A hold counter moved by one step; it stops at the counters' limit instead of wrapping round to
// the other direction.
int16_t add_hold(int16_t a_count, int32_t a_step)
{
    return static_cast<int16_t>(std::clamp(a_count + a_step, -int32_t{QIN_COUNTER_MAX}, int32_t{QIN_COUNTER_MAX}));
}

bool enemy_in(tslCChara* a_follower, const QRect& a_template, int32_t a_side)
{
    return tslChara_AnyGroup2InRect(a_follower, &a_template, a_side);
}

// Whether the follower stands where it stood at the end of its previous step.
bool stuck(tslCChara* a_follower)
{
    // A follower that is not a tslCPlayer has no previous feet point to compare, so it never
    // counts as stuck.
    const tslCPlayer* player = dynamic_cast<const tslCPlayer*>(a_follower);
    return player && std::fabs(a_follower->m_pos.x - player->m_prevFeet.x) <= kStuckDistance;
}

} // namespace

void tslPartner_AutoControl(tslCChara* a_leader, tslCChara* a_follower, QKeyState* a_keys)
{
    a_keys->counter[kButtonFire] = 0;
    a_keys->counter[kButtonJump] = 0;
    a_keys->counter[kButtonC] = 0;

    const float dx = a_leader->m_pos.x - a_follower->m_pos.x;
    const int32_t behind = -a_follower->m_facing;
    const bool neutral = a_follower->GetParam(kParamNeutral) != 0.0f;
    const int32_t before = tslPartner_FollowState;
    int32_t& state = tslPartner_FollowState;

    switch (state) {
    case kIdle:
        a_keys->x = 0;
        a_keys->y = 0;
        // Outside the neutral stance enemies are ignored here and only the leader's distance can
        // end idle.
        if (neutral) {
            if (enemy_in(a_follower, TSL_PARTNER_UPPER_FRONT, 1)) {
                state = kShoot;
                break;
            }
            if (enemy_in(a_follower, TSL_PARTNER_LOWER_FRONT, 1)) {
                state = kCrouchDown;
                break;
            }
            if (enemy_in(a_follower, TSL_PARTNER_UPPER_FRONT, -1) ||
                enemy_in(a_follower, TSL_PARTNER_LOWER_FRONT, -1)) {
                // Breaking here skips the distance check, so an enemy behind holds the follower
                // back even with the leader 300 away.
                a_keys->x = static_cast<int16_t>(behind);
                break;
            }
        }
        if (std::fabs(dx) > kStartWalkDistance)
            state = kWalk;
        break;
    case kWalk:
        if (enemy_in(a_follower, TSL_PARTNER_UPPER_FRONT, 1) || enemy_in(a_follower, TSL_PARTNER_LOWER_FRONT, 1) ||
            enemy_in(a_follower, TSL_PARTNER_UPPER_FRONT, -1) || enemy_in(a_follower, TSL_PARTNER_LOWER_FRONT, -1) ||
            std::fabs(dx) <= kStopWalkDistance) {
            // The x count is left as it is in this call; the idle branch clears it on the next.
            state = kIdle;
            break;
        }
        a_keys->x = add_hold(a_keys->x, dx > 0.0f ? 1 : -1);
        if (a_follower->GetAction() == ACT_RUN_LOOP && stuck(a_follower))
            a_keys->counter[kButtonJump] = 1;
        break;
    case kShoot:
        // The call that entered this state zeroed the count, so fire is pressed once, even when
        // the stance is already neutral.
        if (tslPartner_FollowFrames == 0)
            a_keys->counter[kButtonFire] = 1;
        if (neutral)
            state = kIdle;
        break;
    case kCrouchWatch:
        a_keys->y = add_hold(a_keys->y, 1);
        if (enemy_in(a_follower, TSL_PARTNER_LOWER_FRONT, 1))
            state = kCrouchDown;
        else if (enemy_in(a_follower, TSL_PARTNER_LOWER_FRONT, -1))
            a_keys->x = static_cast<int16_t>(behind);
        else
            state = kIdle;
        break;
    case kCrouchDown:
        a_keys->y = add_hold(a_keys->y, 1);
        if (neutral)
            state = kCrouchShot;
        break;
    case kCrouchShot:
        a_keys->y = add_hold(a_keys->y, 1);
        a_keys->counter[kButtonFire] = 1;
        // The state lasts one call, so the next call's clearing releases fire.
        state = kWait;
        break;
    case kWait:
        a_keys->y = add_hold(a_keys->y, 1);
        if (neutral)
            state = kCrouchWatch;
        break;
    default: break;
    }

    if (state != before)
        tslPartner_FollowFrames = 0;
    else
        ++tslPartner_FollowFrames;
}

void tslPartner_ResetFollow()
{
    tslPartner_FollowState = 0;
    tslPartner_FollowFrames = 0;
}
