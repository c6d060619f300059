// A fixed attack rectangle of the map that hurts the player side (damage and kill areas).
#pragma once
#include <cstdint>
#include "engine/app/app.h"
#include "game/core/chara.h"

class tslCDamageBox : public tslCChara {
public:
    // a_attr is written into each hit (1 makes it lethal); a_world in world units.
    tslCDamageBox(int32_t a_attr, int32_t a_damage, const QRect& a_world);

    // The attack box (kind 1, index 0) and nothing else.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;

    QRect m_box{};
    int32_t m_damage = 0;
    int32_t m_attributes = 0;
};
