// Rie as a computer-controlled character: the partner who fights beside the player and a scripted
// Rie placed by a map. She reads no pad; her commander picks her actions each frame. In ordinary
// play she reacts to hits without losing life and has a damage box only during a boss fight; while
// the StellarClocks boss is about, or in protect mode, only particular attackers reach her and she
// is healed at once. The creator is CRieNPC_Create (map_npcs.h).
#pragma once

#include <cstdint>
#include <memory>

#include "game/player/rie.h"

class tslCRieNPCCom;

// The id of the partner in protect mode, 0 when none. An enemy wave attack aims at it.
extern int32_t tslProtectorId;

// Flag-word bit that takes a character out of its own control: the commander leaves her alone.
inline constexpr uint32_t TSL_RIE_NPC_HELD = 0x4000000;

class CRieNPC : public tslCRie {
public:
    CRieNPC();
    ~CRieNPC() override;

    // 1200: protect mode on (a value truncating to non-zero) or off; 1201: the chasing mode.
    void SetParam(int32_t a_id, float a_value) override;
    // No damage box outside boss fights, nor in protect mode after 40 counted hits.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    // The commander steers first (unless she is held), then Rie's own control runs.
    void Control() override;
    // Always the neutral record.
    tslInputRecord* GetInputRecord() override;

    std::unique_ptr<tslCRieNPCCom> m_commander;
    uint8_t m_protectMode = 0;
    uint8_t m_chaseMode = 0;
    int32_t m_protectHits = 0; // hits counted since protect mode was switched on

private:
    // Rie's damage handling on a copy of the hit that cannot be guarded, then back to full life
    // and no invincibility.
    bool TakeHealedHit(const tslHitRecord& a_hit, int32_t a_extraAttributes);
};
