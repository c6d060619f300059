// The Tank: a large armoured enemy with no movement of its own. While it is in view it holds the
// player back 64 pixels before it in the map's direction, puffs exhaust when the player comes
// close, throws timed Chalazis upward, and reels for 30 frames when it is hurt.
#pragma once

#include <cstdint>

#include "game/enemy/enemy2.h"

class CTank : public tslCEnemy2 {
public:
    static constexpr int32_t kActStand = 0x101001;
    static constexpr int32_t kActStandDamage = 0x1414;

    // The action type is the enemy's parameter (1 fires volleys of three while the player is
    // near); colour 0 wears "tank_a.edg" and answers every hit with a Chalazi, any other colour
    // "tank_b.edg"; an attack interval of 0 switches the timed Chalazis off.
    CTank(int32_t a_actionType, int32_t a_attackInterval, int32_t a_color);

    void SetAction(int32_t a_action) override;
    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void OnLanding() override;

    // Two exhaust puffs, one to each side.
    void PuffExhaust();
    // A Chalazi thrown straight up (give or take 10 degrees) from 180 pixels above; none while
    // the script holds the Tank.
    void FireChalazi();

    int32_t m_color;
    int32_t m_attackWait = 0;
    int32_t m_attackInterval;
    int32_t m_actionFrames = 0;
    int32_t m_frames = 0;

private:
    void Think();
};
