// The player's current gun as the HUD sees it: its weapon index (4 is the laser gun), its power
// and its charge ratio. The guns themselves are built with the player characters; until then a
// gun reports no power and no charge.
#pragma once

#include <cstdint>

class tslCGun {
public:
    virtual ~tslCGun() = default;
    virtual float GetPower();
    virtual float GetChargeRatio();

    int32_t m_weapon = 0; // 0 to 5
};

inline constexpr int32_t tslGun_Laser = 4;
