// The partner follow controller: plays player 2's pad so that the partner keeps near the player.
// Until it is built it presses nothing and only keeps its state, which the stage resets when it
// places the partner.
#pragma once

#include <cstdint>

struct tslInputRecord;
class tslCChara;

// The follow state (0..6) and the frames spent in it; 0 at program start.
extern int32_t tslPartner_FollowState;
extern int32_t tslPartner_FollowFrames;

// One tick: fills player 2's record so that the follower follows the leader (nothing yet).
void tslPartnerFollow_Control(tslInputRecord* a_record, tslCChara* a_leader, tslCChara* a_follower);
// Zeroes the follow state and its frame count.
void tslPartnerFollow_Reset();
