#include "game/stage/attack_obj.h"

#include <cmath>

tslCAttackObj::tslCAttackObj(float a_angle, float a_x, float a_y, int32_t a_damage, const QRect& a_rect)
    : m_box(a_rect)
    , m_damage(a_damage)
    , m_angle(a_angle)
{
    m_type = 23;
    m_pos = {a_x, a_y};
}

// The first step opens the box and ends the object at once: it still takes part in this frame's
// attack pass and leaves the lists at the end of the frame.
void tslCAttackObj::Step()
{
    if (m_startCount > 0)
        --m_startCount;
    if (m_startCount == 0)
        Kill();
}

int32_t tslCAttackObj::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind != TSL_BOX_ATTACK || a_index != 0 || m_startCount >= m_startLimit)
        return 0;
    if (a_rect)
        *a_rect = m_box;
    return 1;
}

bool tslCAttackObj::GetPoint(QVec2* a_point, int32_t a_id, int32_t a_space)
{
    if (a_id != 2)
        return tslCChara::GetPoint(a_point, a_id, a_space);
    QRect box = m_box;
    TransformRect(&box, a_space);
    *a_point = {static_cast<float>(box.left + box.right) * 0.5f, static_cast<float>(box.top + box.bottom) * 0.5f};
    return true;
}

void tslCAttackObj::OnAttackHit(tslHitRecord* a_hit)
{
    const float radians = m_angle * 3.14159f / 180.0f;
    a_hit->vector = {std::cos(radians), std::sin(radians)};
    a_hit->damage = m_damage;
    a_hit->attributes = 0x8000;
}
