// The Rie partner's commander: each frame it picks one action phase and lets it start actions on
// the partner. Until its phases are built it only tracks the StellarClocks boss and starts nothing.
#pragma once

#include <cstdint>

class tslCChara;

// The id of the StellarClocks boss the commander found this frame, 0 when none. An id, not a
// pointer: readers look the boss up with tslChara_FindById, so a deleted boss reads as gone.
extern int32_t tslStellarClocksRef;

class tslCRieNPCCom {
public:
    tslCRieNPCCom();
    virtual ~tslCRieNPCCom();
    tslCRieNPCCom(const tslCRieNPCCom&) = delete;
    tslCRieNPCCom& operator=(const tslCRieNPCCom&) = delete;

    // One frame of decisions for a_owner. a_runRight is the partner's protect mode (run to the
    // right edge of the view), a_chase its enemy-chasing mode.
    void Step(tslCChara* a_owner, bool a_runRight, bool a_chase);
};
