// Cell rings: the cells' slots, the modes and the pulse.
#include "game/boss/common/cell_ring.h"

#include <cmath>

#include "engine/app/random.h"
#include "game/stage/stage.h"

namespace {

constexpr float kTwoPi = 6.28318f;

// A tween resting at a value.
QTweenF idle_at(float a_value)
{
    // The -1 is the count of frames left; step_pulse takes a negative count to mean that the tween
    // is at rest.
    return QTweenF{a_value, a_value, a_value, a_value, -1, 0, 0};
}

// ceil(255 / (total x 0.5)): the alpha a gathering or scattering cell gains or loses a frame.
int32_t alpha_step(int32_t a_total)
{
    // A total of 80 gives 255 / 40 = 6.375, rounded up to 7, so a full alpha is used up in 37
    // frames, within the first half. The total must be above 0; step_timed sees to that by not
    // running the mode without frames left.
    return static_cast<int32_t>(std::ceil(255.0 / (static_cast<double>(a_total) * 0.5)));
}

float slot_angle(const tslCCellRingElement& a_ring, size_t a_index)
{
    // Cell 5 of 20 sits a quarter turn from cell 0, before any spin. With no cells this would
    // divide by zero, but the callers ask from inside their loops over the cells.
    return kTwoPi * static_cast<float>(a_index) / static_cast<float>(a_ring.m_cells.size());
}

} // namespace

tslCCellRingElement::tslCCellRingElement(int32_t a_cells, int32_t a_radius)
    : m_spinSpeed(idle_at(0.0f)),
      m_radiusFactor(idle_at(1.0f)),
      m_radius(static_cast<float>(a_radius)),
      m_baseRadius(static_cast<float>(a_radius))
{
    tslCell_AddUser();
    // A negative count gives an empty ring instead of a huge size.
    m_cells.resize(a_cells > 0 ? static_cast<size_t>(a_cells) : 0);
    for (tslCell& cell : m_cells)
        tslCell_Init(&cell);
}

tslCCellRingElement::~tslCCellRingElement()
{
    tslCell_DropUser();
}

float tslCellRing_RadiusFactor(const tslCCellRingElement* a_ring)
{
    float f = a_ring->m_radiusFactor.m_current;
    const int32_t c = a_ring->m_pulseCounter;
    // The last factor is eight full turns, so the sine is near zero both when the counter equals
    // the length and when it runs out: the wobble starts and ends without a jump and adds at most
    // 0.02. A counter above 0 also guards the division, as step_pulse sets it together with the
    // length.
    if (c > 0)
        f += 0.02f * std::sin(static_cast<float>(c) / static_cast<float>(a_ring->m_pulseLength) * 50.26544f);
    return f;
}

void tslCellRing_Spread(tslCCellRingElement* a_ring, int32_t a_frames, bool a_high)
{
    a_ring->m_spinAngle = 0.0f;
    a_ring->m_mode = 0;
    // With the spin at rest and the angle at 0, the home positions worked out below stay right for
    // the whole gathering, which does not recompute them.
    a_ring->m_spinSpeed = idle_at(0.0f);
    a_ring->m_radiusFactor = idle_at(1.0f);
    a_ring->m_framesLeft = a_ring->m_framesTotal = a_frames;
    a_ring->m_radius = a_ring->m_baseRadius;
    a_ring->m_pulseState = 0;
    const float f = tslCellRing_RadiusFactor(a_ring);
    for (size_t i = 0; i < a_ring->m_cells.size(); ++i) {
        tslCell& cell = a_ring->m_cells[i];
        const float theta = slot_angle(*a_ring, i);
        cell.m_homeX = std::cos(theta) * a_ring->m_radius * f;
        cell.m_homeY = std::sin(theta) * a_ring->m_radius * f;
        cell.m_homeZ = 0.0f;
        cell.m_spin = theta;
        if (a_high) {
            // Two draws a cell, x before y and in separate statements, so the generator's sequence
            // is fixed. This branch gives x from -512 to 512 and y from -500 to -300; the other
            // gives x from 0 to 100 and y from -512 to 512.
            const int32_t x = qrand_int(g_stageRand, 1025) - 512;
            cell.m_posX = static_cast<float>(x);
            cell.m_posY = static_cast<float>(qrand_int(g_stageRand, 201) - 500);
        } else {
            const int32_t x = qrand_int(g_stageRand, 101);
            cell.m_posX = static_cast<float>(x);
            cell.m_posY = static_cast<float>(qrand_int(g_stageRand, 1025) - 512);
        }
        cell.m_posZ = 0.0f;
        cell.m_alpha = 0;
        cell.m_delay = 0;
        // A ring that is used again would otherwise keep the heat of its earlier use.
        cell.m_heat = 0.0f;
    }
}

void tslCellRing_SpinUp(tslCCellRingElement* a_ring, int32_t a_frames)
{
    a_ring->m_pulseState = 0;
    a_ring->m_mode = 2;
    // Mode 2 is not timed: it lasts until another call changes the mode, so the frame counts are
    // marked unused.
    a_ring->m_framesLeft = a_ring->m_framesTotal = -1;
    a_ring->m_spinSpeed.start(0.1f, a_frames);
}

void tslCellRing_Grow(tslCCellRingElement* a_ring, int32_t a_frames)
{
    a_ring->m_mode = 3;
    // Leaves from the present factor and speed, so a widened or still ring changes smoothly. The
    // pulse is left as it is.
    a_ring->m_radiusFactor.start(1.0f, a_frames);
    a_ring->m_spinSpeed.start(0.1f, a_frames);
}

void tslCellRing_Scatter(tslCCellRingElement* a_ring, int32_t a_frames)
{
    a_ring->m_framesLeft = a_ring->m_framesTotal = a_frames;
    a_ring->m_mode = 4;
    // Delays are drawn from 0 to half - 1. Over 80 frames the last cell waits 39 and then fades
    // for 37, so it is gone by frame 76, before the mode ends. The spin dies down over the same
    // half.
    const int32_t half = a_frames / 2;
    a_ring->m_spinSpeed.start(0.0f, half);
    for (tslCell& cell : a_ring->m_cells) {
        cell.m_delay = qrand_int(g_stageRand, half);
        cell.m_alpha = 255;
    }
}

namespace {

// States 1 and 3 are requests that wait for the radius tween to come to rest, so an owner can
// start a widening and ask for the pulse at once. Both then ease the factor back to 1: state 1
// over 90 frames with the wobble, state 3 over 30 without it.
void step_pulse(tslCCellRingElement* a_ring)
{
    QTweenF& factor = a_ring->m_radiusFactor;
    const bool idle = factor.m_frames_left < 0;
    switch (a_ring->m_pulseState) {
    case 0: a_ring->m_pulseCounter = 0; break;
    case 1:
        a_ring->m_pulseCounter = 0;
        if (idle) {
            // Length and counter start equal, so the wobble's fraction runs from 1 down to 0.
            a_ring->m_pulseLength = a_ring->m_pulseCounter = 90;
            factor.start_smooth(1.0f, 90);
            a_ring->m_pulseState = 2;
        }
        break;
    case 2:
        if (a_ring->m_pulseCounter > 0)
            --a_ring->m_pulseCounter;
        else
            a_ring->m_pulseState = 0;
        break;
    case 3:
        a_ring->m_pulseCounter = 0;
        if (idle) {
            factor.start_smooth(1.0f, 30);
            a_ring->m_pulseState = 4;
        }
        break;
    case 4:
        if (idle)
            a_ring->m_pulseState = 0;
        break;
    default: break;
    }
}

// One frame of a timed mode: a_run while frames are left, else mode 5.
template <class F>
void step_timed(tslCCellRingElement* a_ring, F a_run)
{
    // The call that finds no frames left just changes the mode and moves nothing. A gathering of
    // 15 frames thus moves on steps 1 to 15, idles on 16 and is placed on 17.
    if (a_ring->m_framesLeft > 0) {
        a_run(a_ring);
        --a_ring->m_framesLeft;
    } else {
        a_ring->m_mode = 5;
    }
}

} // namespace

void tslCellRing_Step(tslCCellRingElement* a_ring)
{
    // Speed, angle, radius and pulse move on before the mode runs, so the cells are placed with
    // this frame's values.
    a_ring->m_spinSpeed.step();
    a_ring->m_spinAngle += a_ring->m_spinSpeed.m_current;
    a_ring->m_radiusFactor.step();
    step_pulse(a_ring);
    switch (a_ring->m_mode) {
    case 0: step_timed(a_ring, tslCellRing_Gather); break;
    case 1: step_timed(a_ring, tslCellRing_Place); break;
    case 2:
    case 3:
    case 5: tslCellRing_Place(a_ring); break;
    case 4: step_timed(a_ring, tslCellRing_StepScatter); break;
    default: break;
    }
}

void tslCellRing_Place(tslCCellRingElement* a_ring)
{
    const float f = tslCellRing_RadiusFactor(a_ring);
    for (size_t i = 0; i < a_ring->m_cells.size(); ++i) {
        tslCell& cell = a_ring->m_cells[i];
        const float theta = slot_angle(*a_ring, i) + a_ring->m_spinAngle;
        // Home and position are written together, so a placed cell has no gap in x or y left to
        // ease. The position's depth is not touched.
        cell.m_homeX = cell.m_posX = std::cos(theta) * a_ring->m_radius * f;
        cell.m_homeY = cell.m_posY = std::sin(theta) * a_ring->m_radius * f;
        cell.m_homeZ = 0.0f;
        cell.m_spin = theta;
    }
}

void tslCellRing_Gather(tslCCellRingElement* a_ring)
{
    const int32_t gain = alpha_step(a_ring->m_framesTotal);
    for (tslCell& cell : a_ring->m_cells) {
        // A tenth of the gap a frame leaves about a fifth after 15 frames; the first placing in
        // mode 5 closes the rest in one jump.
        cell.m_posX += (cell.m_homeX - cell.m_posX) * 0.1f;
        cell.m_posY += (cell.m_homeY - cell.m_posY) * 0.1f;
        cell.m_posZ += (cell.m_homeZ - cell.m_posZ) * 0.1f;
        cell.m_alpha = cell.m_alpha + gain > 255 ? 255 : cell.m_alpha + gain;
    }
}

void tslCellRing_StepScatter(tslCCellRingElement* a_ring)
{
    const float f = tslCellRing_RadiusFactor(a_ring);
    const int32_t loss = alpha_step(a_ring->m_framesTotal);
    for (size_t i = 0; i < a_ring->m_cells.size(); ++i) {
        tslCell& cell = a_ring->m_cells[i];
        if (cell.m_delay > 0) {
            // A waiting cell follows the ring's own factor, so it sets out from where it stands.
            cell.m_radiusFactor = f;
            --cell.m_delay;
        } else {
            // Nears twice the radius by a tenth of the gap a frame: 1, 1.1, 1.19 and so on. The
            // spin is still added below, so the cell turns with the ring as it flies out.
            cell.m_radiusFactor += (2.0f - cell.m_radiusFactor) * 0.1f;
            cell.m_alpha = cell.m_alpha - loss < 0 ? 0 : cell.m_alpha - loss;
        }
        const float theta = slot_angle(*a_ring, i) + a_ring->m_spinAngle;
        cell.m_homeX = cell.m_posX = std::cos(theta) * a_ring->m_radius * cell.m_radiusFactor;
        cell.m_homeY = cell.m_posY = std::sin(theta) * a_ring->m_radius * cell.m_radiusFactor;
        cell.m_homeZ = 0.0f;
        cell.m_spin = theta;
    }
}
