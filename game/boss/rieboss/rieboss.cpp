#include "game/boss/rieboss/rieboss.h"

#include <new>

#include "game/boss/boss_creators.h"
#include "game/hud/gauge.h"
#include "game/player/action_codes.h"

namespace {

// The enemy-side flag bits the boss adds to Rie's: map-bound plus two boss bits.
constexpr uint32_t kBossFlags = 0xa000002;
constexpr int32_t kLife = 100;
constexpr int32_t kScore = 40000;
// Frames of invincibility after each hit she takes.
constexpr int32_t kHitInvincibility = 10;
// Frames without timed attacks after a hit landed while the player floats.
constexpr int32_t kNoAttackFrames = 90;
// Extra width of her damage box on each side.
constexpr int32_t kDamageBoxWidening = 16;
// Action-code bit of the damage actions.
constexpr int32_t kDamageGroupBit = 0x400;

// The actions in which she has no damage box.
bool is_dodging_action(int32_t a_action)
{
    switch (a_action) {
    case ACT_RUN:
    case ACT_SLIDING:
    case ACT_SLIDING_END:
    case ACT_CROUCH:
    case ACT_CROUCH_END:
    case ACT_CROUCH_TURN:
    case ACT_VERTJUMP:
    case ACT_VERTJUMP_AGAIN:
    case ACT_HIGHJUMP:
    case ACT_FRONTJUMP:
    case ACT_FRONTJUMP_END: return true;
    default: return false;
    }
}

} // namespace

tslCChara* tslRieBoss_Create()
{
    return new (std::nothrow) tslCRieBoss();
}

tslCRieBoss::tslCRieBoss()
{
    // The record stays as constructed: a 30-frame window, no commands and no key held.
    m_input.key = {};
    m_type = 2;
    m_collGroup = 2;
    m_flags = (m_flags & ~TSL_PLAYER_MOVABLE) | kBossFlags;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_ai.m_state = 0;
    SetParam(4, static_cast<float>(kLife));
    SetParam(3, static_cast<float>(kLife));
    m_input.key = {};
    m_singleKnife = 1;
    m_ai = tslRieBossAI{};
    SetParam(14, static_cast<float>(kScore));
    tslCRie::SetAction(ACT_TALK);
}

tslCRieBoss::~tslCRieBoss() = default;

void tslCRieBoss::SetAction(int32_t a_action)
{
    if (a_action & kDamageGroupBit) {
        tslCRie::SetAction(a_action);
        m_ai.m_state = 2;
        return;
    }
    switch (a_action) {
    case tslRieBoss_ActHold:
    case tslRieBoss_ActHold2: m_ai.m_state = 1; break;
    case tslRieBoss_ActRelease: m_ai.m_state = 0; break;
    default: tslCRie::SetAction(a_action); break;
    }
}

int32_t tslCRieBoss::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    const int32_t found = tslCPlayer::GetBox(a_rect, a_kind, a_index);
    if (a_kind != TSL_BOX_DAMAGE)
        return found;
    if (is_dodging_action(m_action))
        return 0;
    // Only a rectangle the base filled in is widened.
    if (found && a_rect) {
        a_rect->left -= kDamageBoxWidening;
        a_rect->right += kDamageBoxWidening;
    }
    return found;
}

bool tslCRieBoss::OnDamaged(tslHitRecord* a_hit)
{
    if (g_player && g_player->GetParam(17) != 0.0f)
        m_ai.m_noAttackTimer = kNoAttackFrames;
    if (!tslCRie::OnDamaged(a_hit))
        return false;
    SetInvincibleNoBlink(kHitInvincibility);
    return true;
}

void tslCRieBoss::SetTimedAction(int32_t a_action)
{
    if (m_ai.m_noAttackTimer <= 0)
        SetAction(a_action);
}

void tslCRieBoss::SetInvincibleNoBlink(int32_t a_frames)
{
    m_invincibleTimer = a_frames;
    m_blink = 0;
}

bool tslCRieBoss::IgnoresKnockback(tslCChara*)
{
    return false;
}

void tslCRieBoss::Control()
{
    if (tslGauge_IsRunning() && GetParam(4) > 0.0f)
        tslRieBoss_StepAI(this);
    tslCRie::Control();
    if (m_ai.m_noAttackTimer > 0)
        --m_ai.m_noAttackTimer;
}

tslInputRecord* tslCRieBoss::GetInputRecord()
{
    return GetParam(4) > 0.0f ? &m_input : &g_neutralInput;
}
