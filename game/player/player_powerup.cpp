// The player's power-ups: the state machine its Step runs (a download delay, a 30-frame flash,
// then an active countdown that pauses while the HUD is held), what a power-up gives when its
// download ends (a gun, a barrier or the attack boost), how items and scripts start and end one,
// the return to the standard gun, and the HUD's ratio of the power-up's progress.
#include <algorithm>

#include "engine/app/mathutil.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/hud/gauge.h"
#include "game/player/barrier.h"
#include "game/player/player.h"

namespace {

// Item kinds of the power-ups that give a barrier or the boost.
enum : int32_t {
    kItemRepulsion = 8,     // released at the end unless game flag 13 keeps it
    kItemProtection = 9,    // released at the end
    kItemRepulsionKept = 13, // survives the end
    kItemAttackBoost = 14,
};

// Game flag that makes the repulsion barrier outlive the power-ups.
constexpr int32_t kFlagKeepRepulsion = 13;

// Frames of the flash between the download and the countdown.
constexpr int32_t kFlashFrames = 30;

bool repulsion_kept()
{
    return tslGameFlags[kFlagKeepRepulsion] != 0;
}

// A new standard gun on the player's mana store with its muzzle-glow scale.
void give_standard_gun(tslCPlayer* a_player)
{
    a_player->m_gun.reset();
    tslSound_Play(1, "@change_weapon");
    a_player->m_gun.reset(CStandardGun_Create(a_player));
    a_player->m_gun->SetMeter(a_player->m_mana.get());
    a_player->m_gun->SetMuzzleEffectScale(a_player->m_params.MUZZLE_EFF_MINSCALING,
                                          a_player->m_params.MUZZLE_EFF_MAXSCALING);
}

void give_repulsion_barrier(tslCPlayer* a_player)
{
    qref_release(a_player->m_repulsionBarrier);
    a_player->m_repulsionBarrier = new CRepulsionBarrier;
}

void give_protection_barrier(tslCPlayer* a_player)
{
    qref_release(a_player->m_protectionBarrier);
    a_player->m_protectionBarrier = new CProtectionBarrier;
}

} // namespace

void tslCPlayer::StepPowerUp()
{
    switch (m_powerUpState) {
    case 1:
        if (m_powerUpTimer > 0) {
            --m_powerUpTimer;
            return;
        }
        m_powerUpTimer = kFlashFrames;
        m_powerUpState = 2;
        tslGauge_OnDownloadDone();
        m_attackBoost = false;
        if (m_powerUpWeapon >= 0) {
            m_gun.reset();
            m_gun.reset(tslShot_CreatePlayerGun(this, m_powerUpWeapon));
            if (!repulsion_kept())
                qref_release(m_repulsionBarrier);
            return;
        }
        if (m_powerUpItem == kItemProtection) {
            give_protection_barrier(this);
            if (!repulsion_kept())
                qref_release(m_repulsionBarrier);
        }
        if (m_powerUpItem == kItemRepulsion || m_powerUpItem == kItemRepulsionKept)
            give_repulsion_barrier(this);
        if (m_powerUpItem == kItemAttackBoost)
            m_attackBoost = true;
        return;
    case 2:
        if (m_powerUpTimer > 0) {
            --m_powerUpTimer;
            return;
        }
        m_powerUpState = 3;
        m_powerUpTimer = m_powerUpDuration;
        return;
    case 3:
        // A negative timer never runs out; the countdown waits while a cut-in or an event holds
        // the HUD.
        if (m_powerUpTimer > 0) {
            if (tslGauge_IsRunning())
                --m_powerUpTimer;
        } else if (m_powerUpTimer == 0) {
            ResetPowerUp();
            tslGauge_HideWeaponPanel();
        }
        return;
    default: return;
    }
}

void tslCPlayer::ResetPowerUp()
{
    CancelShot();
    if (m_powerUpItem == kItemRepulsion && !repulsion_kept())
        qref_release(m_repulsionBarrier);
    if (m_powerUpItem == kItemProtection)
        qref_release(m_protectionBarrier);
    m_attackBoost = false;
    give_standard_gun(this);
    m_powerUpDuration = 0;
    m_powerUpStartDelay = 0;
    m_powerUpItem = 0;
    m_powerUpState = 0;
    m_powerUpIcon = -1;
    m_powerUpTimer = -1;
    m_powerUpWeapon = -1;
}

void tslCPlayer::ResetToStandardGun()
{
    give_standard_gun(this);
    m_powerUpTimer = -1;
    m_powerUpIcon = -1;
    m_powerUpState = 0;
    m_attackBoost = false;
    tslGauge_HideWeaponPanel();
}

void tslCPlayer::GiveRepulsionBarrier()
{
    give_repulsion_barrier(this);
}

float tslPlayer_GetGunGaugeRatio()
{
    const tslCPlayer* p = g_player;
    if (!p)
        return 0.0f;
    switch (p->m_powerUpState) {
    case 1: {
        // A download of no length (or a negative one) has nothing left to wait for.
        if (p->m_powerUpStartDelay <= 0)
            return 1.0f;
        const int32_t timer = std::clamp(p->m_powerUpTimer, 0, p->m_powerUpStartDelay);
        return 1.0f - static_cast<float>(timer) / static_cast<float>(p->m_powerUpStartDelay);
    }
    case 2: return 1.0f;
    case 3:
        if (p->m_powerUpDuration > 0)
            return qmath_range_normalize_i(p->m_powerUpTimer, p->m_powerUpDuration);
        return 1.0f;
    default: return 0.0f;
    }
}

void tslPlayer_GrantItemPowerUp(const tslItemGrantInfo* a_info)
{
    tslCPlayer* p = g_player;
    if (!p || !a_info)
        return;
    p->ResetPowerUp();
    p->m_powerUpItem = a_info->itemId;
    p->m_powerUpWeapon = a_info->weapon;
    p->m_powerUpIcon = a_info->icon;
    p->m_powerUpStartDelay = a_info->download;
    p->m_powerUpDuration = a_info->duration;
    p->m_powerUpTimer = a_info->download;
    p->m_powerUpState = 1;
    tslGauge_StartDownloadRings();
}

void tslPlayer_ResetPowerUpTimed(int32_t a_frames)
{
    tslCPlayer* p = g_player;
    if (!p)
        return;
    p->ResetPowerUp();
    p->m_attackBoost = false;
    p->m_powerUpIcon = -1;
    p->m_powerUpDuration = a_frames;
    p->m_powerUpTimer = a_frames;
    p->m_powerUpState = 3;
}
