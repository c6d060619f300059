// The repulsion field: a flat ring of light that Izuminus sends from its core while it pushes the
// player away. The ring eases down toward the ground below where it was made (30 pixels under
// the floor line, so it never quite arrives), flattening as it goes; once within 40 pixels of
// that point it spreads slowly and fades over 240 frames, then removes itself. No boxes.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class QEdge;

enum : int32_t { TSL_REPULSION_SINKING = 0, TSL_REPULSION_FADING = 10, TSL_REPULSION_DONE = 20 };

class CRepulsionField : public tslCChara {
public:
    // Finds its ground below (x, y) and holds a reference to the shared glow animation.
    CRepulsionField(float a_x, float a_y);
    ~CRepulsionField() override;

    void Step() override;
    void Draw() override;

    QEdge* m_image = nullptr; // shared animation 5, one reference held
    QTweenI m_alpha;
    float m_ground = 0.0f; // the floor below the creation point + 30
    float m_scale = 0.0f;  // horizontal size factor
    int32_t m_state = TSL_REPULSION_SINKING;
};
