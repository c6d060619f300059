// A ring of cube cells spinning about its centre. Its owner switches it between gathering from
// scattered places, spinning up, settling to the normal radius and scattering, and steps it once a
// frame; the ring only moves its cells and the owner draws them (usually the far half, its own
// body, then the near half) with the ring glow. A pulse lets the owner widen the ring for a moment
// and have it settle back with a short wobble.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "game/boss/common/cell.h"

class tslCCellRingElement {
public:
    // n cells on a ring of radius r, at the centre and transparent, in mode 5. Takes a renderer
    // user.
    tslCCellRingElement(int32_t a_cells, int32_t a_radius);
    virtual ~tslCCellRingElement();
    tslCCellRingElement(const tslCCellRingElement&) = delete;
    tslCCellRingElement& operator=(const tslCCellRingElement&) = delete;

    int32_t m_mode = 5; // 0 gather, 1 place for a time, 2 spinning up, 3 settling, 4 scatter, 5 placed
    std::vector<tslCell> m_cells;
    int32_t m_framesLeft = 0;
    int32_t m_framesTotal = 0;
    int32_t m_pulseState = 0; // 0 none, 1 pulse asked, 2 wobbling, 3 settle asked, 4 settling
    int32_t m_pulseCounter = 0;
    int32_t m_pulseLength = 0;
    float m_spinAngle = 0.0f; // radians
    QTweenF m_spinSpeed;      // radians a frame
    QTweenF m_radiusFactor;
    float m_radius = 0.0f;
    float m_baseRadius = 0.0f;
};

// Gathers the cells from random places (above the ring when a_high) over n frames (mode 0).
void tslCellRing_Spread(tslCCellRingElement* a_ring, int32_t a_frames, bool a_high);
// Spins the ring up to 0.1 radians a frame over n frames (mode 2).
void tslCellRing_SpinUp(tslCCellRingElement* a_ring, int32_t a_frames);
// Settles the radius factor to 1 and the spin to 0.1 over n frames (mode 3).
void tslCellRing_Grow(tslCCellRingElement* a_ring, int32_t a_frames);
// Sends the cells outward one after another, fading, over n frames (mode 4).
void tslCellRing_Scatter(tslCCellRingElement* a_ring, int32_t a_frames);
// One frame.
void tslCellRing_Step(tslCCellRingElement* a_ring);

// Every cell on its slot.
void tslCellRing_Place(tslCCellRingElement* a_ring);
// One frame of the gathering and of the scattering.
void tslCellRing_Gather(tslCCellRingElement* a_ring);
void tslCellRing_StepScatter(tslCCellRingElement* a_ring);
// The radius factor in use this frame, with the pulse's wobble.
float tslCellRing_RadiusFactor(const tslCCellRingElement* a_ring);
