// The Slime: a ground enemy whose script ("slime.lua") decides when it attacks and how it moves.
// The Slime itself supplies gravity with a small bounce, the attack animation and the shot it
// fires, its boxes and its picture. Touching the player spends it.
#pragma once

#include <cstdint>

#include "game/enemy/enemy2.h"

class CSlime : public tslCEnemy2 {
public:
    // The action type is the script's parameter 5, the attack interval its variable 30. The
    // position is set by the creator afterwards, so the script's "init" sees (0, 0).
    CSlime(int32_t a_actionType, int32_t a_attackInterval, int32_t a_colour);

    void OnCommand(const char* a_command) override;
    void Step() override;
    void Draw() override;
    // 0x1046 plays the attack frames (after the standing loop) once; ACT_STAND loops the standing
    // frames; any other code is only stored.
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    void OnLanding() override;
};
