// Which characters' boxes lie in a world rectangle: the enemy look-ahead of the partner's follow
// controller and of the automatic slash, and the strike area of the player's barriers.
#pragma once

#include <cstdint>

#include "engine/app/app.h"

class tslCChara;

// The most characters one query lists.
inline constexpr int32_t TSL_RECT_QUERY_MAX = 32;

// Lists into a_out (room for TSL_RECT_QUERY_MAX) the given characters whose damage box 0 in world
// coordinates overlaps the rectangle; returns how many.
int32_t tslCollision_FindDamageBoxesInRect(const QRect* a_rect, tslCChara* const* a_charas, int32_t a_count,
                                           tslCChara** a_out);
// The same over every attack box of the characters.
int32_t tslCollision_FindAttackBoxesInRect(const QRect* a_rect, tslCChara* const* a_charas, int32_t a_count,
                                           tslCChara** a_out);

// Whether a damage box of the enemy side (collision group 2) overlaps the template rectangle laid
// at the character's feet: its left and right mirrored by the character's facing and by the side
// (+1 in front, -1 behind), moved to point 1 in world coordinates (truncated) and put in order.
bool tslChara_AnyGroup2InRect(tslCChara* a_chara, const QRect* a_template, int32_t a_side);
