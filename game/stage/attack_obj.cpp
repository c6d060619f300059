#include "game/stage/attack_obj.h"

tslCAttackObj::tslCAttackObj(float a_angle, float a_x, float a_y, int32_t a_damage, const QRect& a_rect)
    : m_box(a_rect)
    , m_damage(a_damage)
    , m_angle(a_angle)
{
    m_type = 23;
    m_pos = {a_x, a_y};
}

void tslCAttackObj::Step()
{
    if (m_startCount > 0)
        --m_startCount;
    else
        Kill();
}
