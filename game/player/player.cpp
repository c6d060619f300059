#include "game/player/player.h"

#include "engine/app/mathutil.h"
#include "game/hud/gauge.h"
#include "game/player/input_record.h"

tslCPlayer* g_player = nullptr;

tslCPlayer::tslCPlayer() = default;

tslCStillPlayer::tslCStillPlayer() = default;

tslInputRecord* tslCStillPlayer::GetInputRecord()
{
    return &g_neutralInput;
}

float tslPlayer_GetGunGaugeRatio()
{
    tslCPlayer* p = g_player;
    if (!p)
        return 0.0f;
    switch (p->m_powerUpState) {
    case 1: {
        // A negative start delay has no progress to show: the download counts as done.
        if (p->m_powerUpStartDelay <= 0)
            return 1.0f;
        int32_t timer = p->m_powerUpTimer < 1 ? 0 : p->m_powerUpTimer;
        if (timer >= p->m_powerUpStartDelay)
            timer = p->m_powerUpStartDelay;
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

bool tslPlayer_HasRepulsionBarrier()
{
    return false;
}

void tslPlayer_GrantItemPowerUp(const tslItemGrantInfo* a_info)
{
    tslCPlayer* p = g_player;
    if (!p || !a_info)
        return;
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
    p->m_powerUpItem = 0;
    p->m_powerUpWeapon = -1;
    p->m_powerUpStartDelay = 0;
    p->m_powerUpIcon = -1;
    p->m_powerUpDuration = a_frames;
    p->m_powerUpTimer = a_frames;
    p->m_powerUpState = 3;
}

void tslCPlayer::RefillMana()
{
    m_mana->amount = m_mana->maximum;
    m_mana->emptied = false;
}

void tslCPlayer::ResetToStandardGun()
{
    m_gun = std::make_unique<tslCGun>();
    m_gun->m_weapon = 0;
}

void tslCPlayer::ReleaseBarriers()
{
}

void tslCPlayer::GiveRepulsionBarrier()
{
}

void tslCPlayer::ClearMapPowerUpValues()
{
}

tslCPlayer* tslPlayer_CreateBare(int32_t a_type)
{
    auto* player = new tslCStillPlayer;
    player->m_type = a_type;
    player->m_collGroup = 1;
    player->m_updateGroup = 1;
    player->m_drawLayer = 14;
    player->m_flags = TSL_CHARA_LANDS | TSL_CHARA_TERRAIN;
    return player;
}
