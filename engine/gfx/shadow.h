// Character shadows: a shadow picture drawn under a character, either flat (stretched to the
// drawer's size around the world origin) or projected onto the collision lines below the
// character's feet, piece by piece, so that it follows slopes and steps. Its opacity fades with
// the distance from the feet down to the ground.
#pragma once

#include <cstdint>

#include "engine/app/mathutil.h"

class QImg;
class QVectorMap;
struct QVertex;

class QShadowDrawer {
public:
    QShadowDrawer() = default;
    // Releases the image.
    virtual ~QShadowDrawer();
    QShadowDrawer(const QShadowDrawer&) = delete;
    QShadowDrawer& operator=(const QShadowDrawer&) = delete;

    // The current drawer's image covering its width x height from (-width / 2, -height / 2) of
    // the world origin. An image of exactly that size is drawn as an image, so its own origin
    // moves it further up and left; a stretched one ignores its origin.
    static void draw_flat();
    // The current drawer's shadow for a character whose feet are at the position, laid onto the
    // map's lines below it. Nothing without a map or a position.
    static void draw_projected(QVectorMap* a_map, const QVec2* a_position);
    // One piece of a projected shadow from (x0, y0) to (x1, y1) (points on the ground), of the
    // drawer's height centred on that line, with texture u from u0 to u1; a_vertices receives
    // the four vertices drawn.
    static void draw_segment(QVertex* a_vertices, QShadowDrawer* a_drawer, float a_feet_y, float a_u0, float a_u1,
                             float a_x0, float a_y0, float a_x1, float a_y1);

    int32_t m_alpha_near = 255; // alpha with the ground at the feet
    int32_t m_alpha_far = 0;    // alpha at the distance limit and beyond
    int32_t m_dist_limit = 100; // pixels below the feet where the alpha reaches m_alpha_far
    int32_t m_width = 16;
    int32_t m_height = 32;
    QImg* m_image = nullptr; // owned reference
    int32_t m_blend = 1;
};

// The drawer the draw functions use; the stage sets it.
extern QShadowDrawer* g_shadow_drawer;
