// The water effect: a ring of water thrown up around a point on the ground, a textured band whose
// foot and rim spread outwards while its height collapses, with two glowing discs on the ground
// under it. A value object that its owner steps and draws, in two halves (the far half before
// the owner's body, the near half after it) or whole.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"

class QEdgePlayer;

struct tslWater {
    QEdgePlayer* m_anim = nullptr; // "folmyne_water.edg", looping; owned (its one reference)
    QTweenF m_inner;               // radius of the band's foot
    QTweenF m_outer;               // radius of the band's rim
    QTweenF m_height;              // height of the rim above the ground
    QTweenI m_alpha;               // opacity of the ground glow
    int32_t m_framesLeft = 0;      // 0: over
    int32_t m_offsetX = 0;         // where the owner draws the centre, from its own origin
    int32_t m_offsetY = 0;
};

// Idle tweens at 0, over, offset 0; opens "folmyne_water.edg" (a missing file ends the program)
// and plays it whole and looping.
void tslWater_Init(tslWater* a_water);
// Deletes the animation player (the owner calls it before dropping the water).
void tslWater_Release(tslWater* a_water);
// Starts the ring over a_frames frames. Fewer than 1 frame sets every tween at its end and
// leaves the water over at once.
void tslWater_Start(tslWater* a_water, int32_t a_frames);
void tslWater_Step(tslWater* a_water);
// Where the owner puts its hit boxes: 0.7 of the inner radius, -1 once the water is over.
int32_t tslWater_GetReach(const tslWater* a_water);
// The band and the ground glow. a_side +1 draws one half, -1 the other, 0 the whole ring.
void tslWater_DrawWall(tslWater* a_water, int32_t a_side);
void tslWater_DrawGlow(const tslWater* a_water, int32_t a_side);
// Whether segment a_index (1..32) of the band belongs to the half a_side draws.
bool tslWater_DrawsSegment(int32_t a_side, int32_t a_index);
