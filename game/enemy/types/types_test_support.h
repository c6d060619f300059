// What the ordinary enemies' tests share: the enemy layer drawn over a plain background, and a
// hit record from the left (its direction points right).
#pragma once

#include "engine/gfx/video.h"
#include "game/core/hit_record.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_test_support.h"
#include "game/stage/stage_step.h"

namespace enemy_test {

inline constexpr uint32_t kBackground = 0xFF203040;

// The stage's drawing of layer 14 (where the enemies are) over the background.
inline void DrawEnemyLayer()
{
    g_qvideo->clear(kBackground);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
}

inline tslHitRecord HitFromLeft(int32_t a_damage, int32_t a_attributes = 0)
{
    tslHitRecord hit;
    hit.damage = a_damage;
    hit.attributes = a_attributes;
    hit.direction = {1.0f, 0.0f};
    return hit;
}

} // namespace enemy_test
