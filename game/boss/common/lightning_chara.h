// What the lightning characters of the bosses share (the Setsu fight's lightning cloud, Matsurika's
// lightning spheres): a character around one lightning emitter whose bolts are its only danger.
#pragma once

#include <cstdint>

#include "game/boss/common/lightning.h"
#include "game/core/chara.h"

class tslCLightningChara : public tslCChara {
public:
    // The emitter is initialised, not armed.
    tslCLightningChara();
    // Releases the emitter.
    ~tslCLightningChara() override;
    tslCLightningChara(const tslCLightningChara&) = delete;
    tslCLightningChara& operator=(const tslCLightningChara&) = delete;

    // A bolt deals 10 with no attribute bits.
    void OnAttackHit(tslHitRecord* a_hit) override;

    // One step of the strikes: the emitter follows the character's point 1 and strikes straight
    // down (+1); then the life counts down, and the step after it ran out the character kills
    // itself (it lives one step more than its life).
    void StepStrikes();
    // The glow, page 3 of shared animation 8 scaled by a_glow in additive blending (in white when
    // a_white is set; nothing at scale 0 or less), then the bolts.
    void DrawStrikes(float a_glow, bool a_white);

    tslLightning m_lightning;
    int32_t m_life = 20; // steps left
};

// The attack box of live bolt a_index of a_block owned by a_owner: a_height tall and 32 wide,
// standing on the bolt's end point, relative to the owner (x mirrored when it faces left).
// False past the last bolt (a_box untouched).
bool tslLightning_BoltBox(const tslLightning* a_block, const tslCChara* a_owner, int32_t a_index, int32_t a_height,
                          QRect* a_box);
