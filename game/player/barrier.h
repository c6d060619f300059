// The player's two barriers: the protection barrier, which keeps every damage off while it lasts,
// and the repulsion barrier. Each is held by the player as one counted reference, stepped after
// the player's control and drawn after the player's body. Their effects are not built yet: a
// barrier does nothing and draws nothing.
#pragma once

#include <cstdint>

#include "engine/app/ref.h"

class tslCPlayer;

class CProtectionBarrier : public QRef {
public:
    // One frame of the barrier around its owner; a_frames is the power-up time left, -1 when the
    // barrier does not run out.
    virtual void Step(tslCPlayer* a_owner, int32_t a_frames);
    virtual void Draw();
};

class CRepulsionBarrier : public QRef {
public:
    virtual void Step(tslCPlayer* a_owner, int32_t a_frames);
    virtual void Draw();
};
