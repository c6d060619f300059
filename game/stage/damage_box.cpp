/*
 * Makes a character out of a world rectangle: the constructor centres it there, GetBox reports its
 * attack box, and OnAttackHit fills each hit with the stored values.
 */
#include "game/stage/damage_box.h"

tslCDamageBox::tslCDamageBox(int32_t a_attr, int32_t a_damage, const QRect& a_world)
    : m_damage(a_damage)
    , m_attributes(a_attr)
{
    m_type = 0;
    m_collGroup = 2; // the enemy side, so that it hurts the player side
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_pos = {static_cast<float>((a_world.left + a_world.right) / 2),
             static_cast<float>((a_world.top + a_world.bottom) / 2)};
    // The box is kept relative to m_pos: left 10 and right 21 give centre 15 and a box from -5 to
    // 6.
    const int32_t dx = tslFloor(-m_pos.x);
    const int32_t dy = tslFloor(-m_pos.y);
    m_box = {a_world.left + dx, a_world.top + dy, a_world.right + dx, a_world.bottom + dy};
}

int32_t tslCDamageBox::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind != TSL_BOX_ATTACK || a_index != 0)
        return 0;
    if (a_rect)
        *a_rect = m_box;
    return 1;
}

void tslCDamageBox::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = m_damage;
    a_hit->attributes = m_attributes;
}
