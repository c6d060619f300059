#include "game/player/rie_npc.h"

#include <new>

#include "game/player/input_record.h"
#include "game/player/map_npcs.h"
#include "game/player/rie_npc_com.h"
#include "game/stage/stage_step.h"

int32_t tslProtectorId = 0;

namespace {

// After this many counted hits in protect mode a hit carries attribute 0x2 and the damage box is
// gone.
constexpr int32_t kProtectHitLimit = 40;

// The StellarClocks boss's hands of type 32 reach her while their phase (bits 4 to 7 of
// parameter 53) is 5 or 6.
bool is_clock_hand_hit(const tslHitRecord& a_hit)
{
    tslCChara* attacker = a_hit.attacker;
    if (!attacker || attacker->m_type != 32)
        return false;
    const int32_t phase = tslTrunc(attacker->GetParam(53)) & 0xF0;
    return phase == 0x50 || phase == 0x60;
}

} // namespace

tslCChara* CRieNPC_Create(float a_x, float a_y, int32_t a_xdir)
{
    CRieNPC* rie = new (std::nothrow) CRieNPC();
    if (!rie)
        return nullptr;
    rie->m_pos = {a_x, a_y};
    rie->SetDirection(a_xdir);
    return rie;
}

CRieNPC::CRieNPC()
    : m_commander(std::make_unique<tslCRieNPCCom>())
{
    m_flags = (m_flags & ~TSL_PLAYER_MOVABLE) | TSL_CHARA_DAMAGEABLE | TSL_CHARA_MAP_BOUND;
    m_type = 2;
    m_collGroup = 1;
    m_updateGroup = 1;
    m_drawLayer = 14;
}

CRieNPC::~CRieNPC() = default;

void CRieNPC::SetParam(int32_t a_id, float a_value)
{
    switch (a_id) {
    case 1200:
        if (tslTrunc(a_value) != 0) {
            m_protectHits = 0;
            m_protectMode = 1;
            tslProtectorId = m_id;
        } else {
            m_protectMode = 0;
            // Another partner's protect mode stays on.
            if (tslProtectorId == m_id)
                tslProtectorId = 0;
        }
        break;
    case 1201: m_chaseMode = tslTrunc(a_value) != 0 ? 1 : 0; break;
    default: tslCChara::SetParam(a_id, a_value); break;
    }
}

int32_t CRieNPC::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind == TSL_BOX_DAMAGE) {
        if (m_protectMode ? m_protectHits > kProtectHitLimit : tslStage_GetBoss() == nullptr)
            return 0;
    }
    return tslCPlayer::GetBox(a_rect, a_kind, a_index);
}

bool CRieNPC::TakeHealedHit(const tslHitRecord& a_hit, int32_t a_extraAttributes)
{
    tslHitRecord copy = a_hit;
    copy.attributes |= 0x20000 | a_extraAttributes;
    const bool damaged = tslCRie::OnDamaged(&copy);
    SetParam(2, 100.0f);
    return damaged;
}

bool CRieNPC::OnDamaged(tslHitRecord* a_hit)
{
    // The boss is looked up by id, so a boss deleted since the commander last ran reads as gone.
    if (tslStellarClocksRef != 0 && tslChara_FindById(tslStellarClocksRef)) {
        if (!is_clock_hand_hit(*a_hit))
            return false;
        const bool damaged = TakeHealedHit(*a_hit, 0);
        m_invincibleTimer = 0;
        return damaged;
    }
    if (m_protectMode) {
        if (!a_hit->attacker || a_hit->attacker->m_type != 37)
            return false;
        ++m_protectHits;
        const bool damaged = TakeHealedHit(*a_hit, m_protectHits > kProtectHitLimit ? 0x2 : 0);
        m_flags |= TSL_RIE_NPC_HELD;
        m_invincibleTimer = 0;
        return damaged;
    }
    tslHitRecord harmless = *a_hit;
    harmless.damage = 0;
    return tslCRie::OnDamaged(&harmless);
}

void CRieNPC::Control()
{
    if (!(m_flags & TSL_RIE_NPC_HELD))
        m_commander->Step(this, m_protectMode != 0, m_chaseMode != 0);
    tslCRie::Control();
}

tslInputRecord* CRieNPC::GetInputRecord()
{
    return &g_neutralInput;
}
