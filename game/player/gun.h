// The player's current gun as the HUD sees it: its weapon index (4 is the laser gun), its power
// and its charge ratio. The guns themselves are built with the player characters; until then a
// gun reports no power and no charge.
#pragma once

#include <cstdint>

class tslCPlayer;

class tslCGun {
public:
    virtual ~tslCGun() = default;
    virtual float GetPower();
    virtual float GetChargeRatio();
    // Draws the gun at the origin of the current transform (nothing until the guns are built).
    virtual void Draw();

    int32_t m_weapon = 0; // 0 to 5
    // Where the gun is drawn relative to its owner's position: the muzzle of the current frame.
    float m_muzzleX = 0.0f;
    float m_muzzleY = 0.0f;
    // What the shot creators read: the current angle (degrees, right-facing frame), the facing
    // (-1 or 1) and the owner (not owned).
    float m_angle = 0.0f;
    int32_t m_facing = 1;
    tslCPlayer* m_owner = nullptr;
};

inline constexpr int32_t tslGun_Laser = 4;
