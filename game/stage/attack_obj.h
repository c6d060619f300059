// The attack object: an invisible attack rectangle that lives for one attack pass, as a gun's
// muzzle makes. Until the stage's attack objects are built it holds its fields and ends itself
// after its first step, so the objects a gun makes do not pile up.
#pragma once

#include <cstdint>

#include "engine/app/app.h"
#include "game/core/chara.h"

class tslCAttackObj : public tslCChara {
public:
    // a_angle in degrees; a_rect relative to (x, y).
    tslCAttackObj(float a_angle, float a_x, float a_y, int32_t a_damage, const QRect& a_rect);
    void Step() override;

    QRect m_box{};
    int32_t m_damage = 0;
    int32_t m_attributes = 0x8000;
    float m_angle = 0.0f;
    int32_t m_startCount = 1;
    int32_t m_startLimit = 1;
};
