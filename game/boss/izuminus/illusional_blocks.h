// Illusional blocks: four concentric rings of lit cubes that Izuminus shows at its core while it
// throws the player back. The rings appear over 10 frames, turn slowly, and after 30 frames grow
// to four times their size while they fade over 20 frames. The boss keeps the only reference,
// steps and draws it itself at the core point and releases it; it is never queued, has no boxes.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

// The rings as (radius, cube count), innermost first; 134 cubes in all.
struct tslIllusionRing {
    float m_radius;
    int32_t m_count;
};
inline constexpr tslIllusionRing tslIllusionalBlocks_Rings[4] = {{60.0f, 16}, {100.0f, 28}, {140.0f, 40}, {180.0f, 50}};

class CIllusionalBlocks : public tslCChara {
public:
    // Takes one cube-cell renderer user; the destructor drops it.
    CIllusionalBlocks();
    ~CIllusionalBlocks() override;

    void Step() override;
    // The rings about the current world origin (the boss has moved it to its core point).
    void Draw() override;

    float m_angle = 0.0f; // turn of the whole figure, radians
    QTweenF m_scale;
    QTweenI m_alpha;
    int32_t m_counter = 30; // frames left shown before the vanishing
    int32_t m_state = 0;    // 0 shown, 1 vanishing
};
