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

    tslLightning m_lightning;
};

// The attack box of live bolt a_index of a_block owned by a_owner: a_height tall and 32 wide,
// standing on the bolt's end point, relative to the owner (x mirrored when it faces left).
// False past the last bolt (a_box untouched).
bool tslLightning_BoltBox(const tslLightning* a_block, const tslCChara* a_owner, int32_t a_index, int32_t a_height,
                          QRect* a_box);
