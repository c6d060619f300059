// The player characters as the character framework sees them: the class and the current player
// character (player 1). Null while no stage runs.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/input/keystate.h"
#include "game/core/chara.h"
#include "game/hud/items/item_grant.h"
#include "game/player/gun.h"
#include "game/player/mana_meter.h"

class tslCPlayer : public tslCChara {
public:
    virtual bool IsRie();
    // The key state the character obeys as its pad; the neutral (all-zero) state in the base.
    virtual QKeyState GetPad();

    std::unique_ptr<tslManaMeter> m_mana = std::make_unique<tslManaMeter>();
    std::unique_ptr<tslCGun> m_gun; // null while none
    int32_t m_powerUpItem = 0;      // item id of the power-up
    int32_t m_powerUpWeapon = -1;   // weapon index it gives; -1 for none
    int32_t m_powerUpState = 0;     // 0 none, 1 download delay, 2 download flash, 3 active countdown
    int32_t m_powerUpIcon = -1;     // the weapon panel's picture; negative: none
    int32_t m_powerUpStartDelay = 0;
    int32_t m_powerUpDuration = 0;
    int32_t m_powerUpTimer = -1;
    uint8_t m_standRecovery = 0; // set while an item stand heals the player (its body pulses)
    QVec2 m_prevFeet;            // point 1 in world coordinates at the end of the previous Step

    // What the stage does to its player between maps and on a continue. Until the player
    // classes are built the player has no barriers and no damage accounting to clear.
    // Fills the mana store and clears its emptied flag.
    void RefillMana();
    // Replaces the gun by the standard gun (weapon index 0).
    void ResetToStandardGun();
    // Releases the protection and the repulsion barrier.
    void ReleaseBarriers();
    // Gives a new repulsion barrier.
    void GiveRepulsionBarrier();
    // Clears the values of the power-up handling that a map change resets.
    void ClearMapPowerUpValues();
};

// A player with the type code (1 Nao, 2 Rie) that stands still: collision and update group 1,
// draw layer 14, landing and colliding with the terrain. The players' creators use it until the
// player classes are built.
tslCPlayer* tslPlayer_CreateBare(int32_t a_type);

extern tslCPlayer* g_player;

// The HUD's power-up ratio of g_player: the download's progress in state 1, 1.0 in state 2, the
// share of the active countdown left in state 3, 0.0 otherwise (and without a player).
float tslPlayer_GetGunGaugeRatio();
// Whether player 1 holds a repulsion barrier (false while no player exists).
bool tslPlayer_HasRepulsionBarrier();
// Starts the download of an item's power-up on player 1: its item id, weapon index, icon,
// download and duration frames; the timer counts the download down (state 1) and the HUD's
// download rings go on. Nothing without a player.
void tslPlayer_GrantItemPowerUp(const tslItemGrantInfo* a_info);
// Ends player 1's power-up and starts an active countdown of a_frames with no icon and no weapon
// (state 3). Nothing without a player.
void tslPlayer_ResetPowerUpTimed(int32_t a_frames);
