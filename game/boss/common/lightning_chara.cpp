#include "game/boss/common/lightning_chara.h"

#include "game/core/hit_record.h"

tslCLightningChara::tslCLightningChara()
{
    tslLightning_Init(&m_lightning);
}

tslCLightningChara::~tslCLightningChara()
{
    tslLightning_Release(&m_lightning);
}

void tslCLightningChara::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 10;
    a_hit->attributes = 0;
}

bool tslLightning_BoltBox(const tslLightning* a_block, const tslCChara* a_owner, int32_t a_index, int32_t a_height,
                          QRect* a_box)
{
    QVec2 end;
    if (!tslLightning_GetBoltEnd(a_block, a_index, &end))
        return false;
    float dx = end.x - a_owner->m_pos.x;
    if (a_owner->m_facing < 0)
        dx = -dx;
    const auto ex = static_cast<int32_t>(dx);
    const auto ey = static_cast<int32_t>(end.y - a_owner->m_pos.y);
    *a_box = QRect{ex - 16, ey - a_height, ex + 16, ey};
    return true;
}
