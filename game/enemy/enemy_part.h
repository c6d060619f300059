// A small floating enemy: a released orbit satellite flung from a dying preset enemy, or a part of
// the boss, which enters with its own animation and is materialised. All parts share the
// parameters of "enemypart.lua" and the orbit animation.
#pragma once

#include <cstdint>

#include "game/enemy/enemy.h"

class QLua;

class tslCEnemyPart : public tslCEnemy {
public:
    tslCEnemyPart(float a_x, float a_y, float a_vx, float a_vy, uint32_t a_colour, bool a_withEnter,
                  bool a_materialised);
    ~tslCEnemyPart() override;

    void Draw() override;
    // A materialised part drops gems by chance; a released satellite drops as any enemy does.
    void DropItem() override;
    void SpawnDefeatEffects(const QVec2*) override {}
    // Floats while the player is within 512 pixels horizontally.
    void StepActive() override;

    uint32_t m_colour;
    uint8_t m_materialised;
    QLua* m_partParams = nullptr; // counted reference to the "enemypart.lua" state
};
