// The partner follow controller: plays player 2's pad so that the partner keeps near the player,
// turns toward enemies behind it, shoots enemies in front of it standing or crouching and jumps
// when it runs against an obstacle.
#pragma once

#include <cstdint>

#include "engine/app/app.h"

struct QKeyState;
class tslCChara;

// The follow state (0 idle, 1 walk to the leader, 2 shoot, 3 crouch watch, 4 crouch down,
// 5 crouch shot, 6 wait) and the frames spent in it; 0 at program start.
extern int32_t tslPartner_FollowState;
extern int32_t tslPartner_FollowFrames;

// Where the controller looks for enemies, in the follower's coordinates relative to its feet and
// facing forward: the upper and the lower half of the area in front of it.
inline constexpr QRect TSL_PARTNER_UPPER_FRONT{0, -120, 120, -60};
inline constexpr QRect TSL_PARTNER_LOWER_FRONT{0, -60, 120, 0};

// One tick: writes the keys of the follower's pad. Buttons A (fire), B (jump) and C start each
// call released; the x and y hold counters carry on from the previous call.
void tslPartner_AutoControl(tslCChara* a_leader, tslCChara* a_follower, QKeyState* a_keys);
// Back to idle with no frames counted: the partner's control switched back on, or the partner
// placed anew.
void tslPartner_ResetFollow();
