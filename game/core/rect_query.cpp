/*
 * Answers rectangle queries by turning the rectangle into a one-entry box list and overlapping it
 * with boxes collected from the characters. The damage and attack queries differ only in the
 * collector they hand to the shared helper. The look-ahead builds its rectangle from feet and
 * facing, then runs the damage query over the manager's group 2.
 */
#include "game/core/rect_query.h"

#include <utility>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/collision_pass.h"

namespace {

constexpr int32_t kEnemyGroup = 2;

using Collector = void (*)(tslBarrierRectList*, tslCChara* const*, int32_t);

int32_t find_in_rect(Collector a_collect, const QRect* a_rect, tslCChara* const* a_charas, int32_t a_count,
                     tslCChara** a_out)
{
    const tslBarrierRectList probe = {{0, static_cast<float>(a_rect->left), static_cast<float>(a_rect->top),
                                       static_cast<float>(a_rect->right), static_cast<float>(a_rect->bottom),
                                       nullptr}};
    tslBarrierRectList boxes;
    a_collect(&boxes, a_charas, a_count);
    // The capacity given here caps the listing, so a_out needs that much room however large
    // a_count is.
    tslCharaIdList out{a_out, 0, TSL_RECT_QUERY_MAX};
    qcoll_overlap_rectlists(&probe, &out, &boxes);
    return out.count;
}

} // namespace

int32_t tslCollision_FindDamageBoxesInRect(const QRect* a_rect, tslCChara* const* a_charas, int32_t a_count,
                                           tslCChara** a_out)
{
    return find_in_rect(tslCollision_CollectDamageRects, a_rect, a_charas, a_count, a_out);
}

int32_t tslCollision_FindAttackBoxesInRect(const QRect* a_rect, tslCChara* const* a_charas, int32_t a_count,
                                           tslCChara** a_out)
{
    return find_in_rect(tslCollision_CollectAttackRects, a_rect, a_charas, a_count, a_out);
}

bool tslChara_AnyGroup2InRect(tslCChara* a_chara, const QRect* a_template, int32_t a_side)
{
    // Facing left (-1) and looking behind (-1) multiply to +1, so the template then extends to the
    // right.
    const int32_t mirror = a_chara->m_facing * a_side;
    QVec2 feet;
    a_chara->GetPoint(&feet, 1, TSL_SPACE_WORLD);
    const int32_t x = tslTrunc(feet.x);
    const int32_t y = tslTrunc(feet.y);
    QRect rect{a_template->left * mirror + x, a_template->top + y, a_template->right * mirror + x,
               a_template->bottom + y};
    // A mirror of -1 reverses the edges: 0 and 120 at x 1000 become 1000 and 880, swapped to
    // 880..1000.
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);

    if (!g_charaManager)
        return false;
    tslCCharaList* list = g_charaManager->m_byCollGroup;
    int32_t count = 0;
    tslCChara** run = list->GetGroupRange(kEnemyGroup, &count);
    if (!run)
        return false;
    tslCChara* found[TSL_RECT_QUERY_MAX];
    const bool any = tslCollision_FindDamageBoxesInRect(&rect, run, count, found) > 0;
    // Released only once the query has finished reading run; a null run returns earlier without an
    // Unlock.
    list->Unlock();
    return any;
}
