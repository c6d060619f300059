// The attack object: an invisible attack rectangle that takes part in exactly one attack pass, as
// a gun's muzzle makes. Its box is offered only after its first step and it ends itself at its
// second, so with the steps before the attack passes it hits in one pass and is gone the frame
// after.
#pragma once

#include <cstdint>

#include "engine/app/app.h"
#include "game/core/chara.h"

class tslCAttackObj : public tslCChara {
public:
    // a_angle in degrees; a_rect relative to (x, y). The creator sets the groups and the layer.
    tslCAttackObj(float a_angle, float a_x, float a_y, int32_t a_damage, const QRect& a_rect);
    void Step() override;
    // The attack box (kind 1, index 0) once the first step has been taken.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // Point 2 is the centre of the attack box.
    bool GetPoint(QVec2* a_point, int32_t a_id, int32_t a_space) override;
    // The hit pushes along the object's angle with its damage.
    void OnAttackHit(tslHitRecord* a_hit) override;

    QRect m_box{};
    int32_t m_damage = 0;
    int32_t m_attributes = 0x8000;
    float m_angle = 0.0f;
    int32_t m_startCount = 1;
    int32_t m_startLimit = 1;
};
