/*
 * Steps rings of cells without drawing them and checks their modes, positions, alphas and use of
 * the play generator. A table of cases drives the first test: each case starts a mode, reports how
 * many random draws that should cost, and is checked after every step. The later tests follow
 * single cells through a scatter, compare its delays with a copy of the generator, and watch the
 * pulse settle. The draw counts matter because a changed number or order of draws would shift the
 * values later users of the same generator receive.
 */
#include "game/boss/common/cell_ring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/boss/common/cell_test_support.h"

namespace {

class CellRing : public cell_test::CellScene {};

// One row of the table. Checks that belong to the moment of starting sit inside start, so a case
// may have 0 steps and an empty check.
struct RingCase {
    const char* name;
    int32_t cells;
    // Puts the ring into the mode under test; returns the draws it should take from the play
    // generator.
    std::function<int32_t(tslCCellRingElement&)> start;
    int32_t steps;
    // Checked after every step (1-based).
    std::function<void(const tslCCellRingElement&, int32_t)> check;
};

// Works out the slots afresh from the ring's angle instead of calling the ring's own code. An
// empty ring fails, since the loop would otherwise pass without checking a thing; the case with no
// cells therefore does not use it.
void expect_on_slots(const tslCCellRingElement& a_ring, float a_radius)
{
    const size_t n = a_ring.m_cells.size();
    EXPECT_NE(n, 0u) << "no cells to place";
    for (size_t i = 0; i < n; ++i) {
        const float theta = 6.28318f * static_cast<float>(i) / static_cast<float>(n) + a_ring.m_spinAngle;
        EXPECT_NEAR(a_ring.m_cells[i].m_posX, std::cos(theta) * a_radius, 1e-3f) << i;
        EXPECT_NEAR(a_ring.m_cells[i].m_posY, std::sin(theta) * a_radius, 1e-3f) << i;
        EXPECT_NEAR(a_ring.m_cells[i].m_spin, theta, 1e-5f) << i;
    }
}

TEST_F(CellRing, ModesStepAsTheOwnersUseThem)
{
    const std::vector<RingCase> cases = {
        {"spread(15, high) on 20 cells: gathers 15 steps, idles on 16, placed on 17", 20,
         [](tslCCellRingElement& r) {
             // Heat is put in first, so that the colour check below fails if the spread stops
             // clearing it.
             for (tslCell& c : r.m_cells)
                 c.m_heat = 200.0f; // a ring heated by hits before
             tslCellRing_Spread(&r, 15, true);
             const int32_t mode = tslCell_ColorMode;
             tslCell_ColorMode = 0; // heat shows: white when cool, redder as it heats
             for (const tslCell& c : r.m_cells) {
                 EXPECT_TRUE(c.m_posX >= -512.0f && c.m_posX <= 512.0f);
                 EXPECT_TRUE(c.m_posY >= -500.0f && c.m_posY <= -300.0f);
                 EXPECT_EQ(c.m_alpha, 0);
                 EXPECT_EQ(tslCell_Color(c), 0x00FFFFFFu) << "spread cells start cool";
             }
             tslCell_ColorMode = mode;
             // Two draws for each of the 20 cells.
             return 40;
         },
         17,
         [](const tslCCellRingElement& r, int32_t step) {
             if (step <= 15) {
                 EXPECT_EQ(r.m_mode, 0);
                 // 255 / 7.5 = 34 a step, so the cap is reached on step 8, where 272 becomes 255.
                 EXPECT_EQ(r.m_cells[3].m_alpha, std::min(255, 34 * step));
             }
             if (step == 16) {
                 EXPECT_EQ(r.m_mode, 5);
                 // Step 16 has changed the mode but not moved the cells, so this one is still
                 // short of its home.
                 EXPECT_GT(std::fabs(r.m_cells[5].m_posX - r.m_cells[5].m_homeX), 1.0f);
             }
             if (step == 17)
                 expect_on_slots(r, 100.0f);
         }},
        {"spread low draws x in 0..100 and y in -512..512", 20,
         [](tslCCellRingElement& r) {
             tslCellRing_Spread(&r, 4, false);
             for (const tslCell& c : r.m_cells) {
                 EXPECT_TRUE(c.m_posX >= 0.0f && c.m_posX <= 100.0f);
                 EXPECT_TRUE(c.m_posY >= -512.0f && c.m_posY <= 512.0f);
             }
             return 40;
         },
         0, [](const tslCCellRingElement&, int32_t) {}},
        {"scatter(80): delays 0..39, spin stops at 40, -7 alpha a frame, idle on 81", 20,
         [](tslCCellRingElement& r) {
             // A spin-up over 0 frames reaches full speed on the next step, so the scatter has a
             // turning ring to slow down.
             tslCellRing_SpinUp(&r, 0);
             tslCellRing_Step(&r);
             tslCellRing_Scatter(&r, 80);
             for (const tslCell& c : r.m_cells)
                 EXPECT_TRUE(c.m_delay >= 0 && c.m_delay < 40);
             return 20;
         },
         81,
         [](const tslCCellRingElement& r, int32_t step) {
             if (step == 40) {
                 EXPECT_FLOAT_EQ(r.m_spinSpeed.m_current, 0.0f);
             }
             if (step == 80) {
                 EXPECT_EQ(r.m_mode, 4);
                 // Even a delay of 39 leaves time for the 37 fading steps before step 80.
                 for (const tslCell& c : r.m_cells)
                     EXPECT_EQ(c.m_alpha, 0);
             }
             if (step == 81) {
                 EXPECT_EQ(r.m_mode, 5);
             }
         }},
        {"one cell sits at the spin angle", 1,
         [](tslCCellRingElement& r) {
             tslCellRing_SpinUp(&r, 10);
             // Spinning up takes no random numbers. A single cell's slot angle is 0, so its
             // position shows the spin angle alone, checked on each step of the speeding up and
             // just after.
             return 0;
         },
         12, [](const tslCCellRingElement& r, int32_t) { expect_on_slots(r, 100.0f); }},
        {"no cells", 0,
         [](tslCCellRingElement& r) {
             tslCellRing_Spread(&r, 3, true);
             return 0;
         },
         4,
         [](const tslCCellRingElement& r, int32_t step) {
             // Three timed steps do nothing to the empty ring, and the fourth changes the mode.
             if (step == 4) {
                 EXPECT_EQ(r.m_mode, 5);
             }
         }},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        tslCCellRingElement ring(c.cells, 100);
        // Read after the ring is built, so the difference counts the draws of start alone.
        const int32_t draws = m_stageRand.m_draws;
        const int32_t want = c.start(ring);
        EXPECT_EQ(m_stageRand.m_draws - draws, want);
        for (int32_t step = 1; step <= c.steps; ++step) {
            tslCellRing_Step(&ring);
            c.check(ring, step);
        }
    }
}

TEST_F(CellRing, ScatteredCellWithoutDelayFadesBySevenAndFliesOut)
{
    tslCCellRingElement ring(20, 100);
    tslCellRing_Scatter(&ring, 80);
    // Replaces the drawn delays with known ones, so the alphas below can be worked out by hand.
    ring.m_cells[0].m_delay = 0;
    ring.m_cells[1].m_delay = 10;
    std::vector<int32_t> alphas;
    for (int32_t i = 0; i < 37; ++i) {
        tslCellRing_Step(&ring);
        alphas.push_back(ring.m_cells[0].m_alpha);
    }
    EXPECT_EQ(alphas[0], 248);
    // 36 steps of 7 take 252 from 255 and leave 3; the next would go below zero and is held at 0.
    EXPECT_EQ(alphas[35], 3);
    EXPECT_EQ(alphas[36], 0);
    // Ten of the 37 steps go on the delay, which leaves 27 that fade: 255 - 189 = 66.
    EXPECT_EQ(ring.m_cells[1].m_alpha, 255 - 7 * 27);
    EXPECT_GT(ring.m_cells[0].m_radiusFactor, 1.9f);
    // The distance from the centre does not depend on the spin, so it shows the cell's own factor
    // directly.
    EXPECT_NEAR(std::hypot(ring.m_cells[0].m_posX, ring.m_cells[0].m_posY), 100.0f * ring.m_cells[0].m_radiusFactor,
                1e-3f);
}

// The scatter spreads the cells' starts and the spin's slowdown over half its frames: each delay is
// the play generator's next draw below n / 2, and the spin still turns on step n / 2 - 1 and has
// stopped on step n / 2. The lengths are those of the Izuminus rings and beams (80) and of Setsu's
// lightning ring (50), and an odd one.
TEST_F(CellRing, ScatterSpreadsTheStartsAndTheSlowdownOverHalfItsFrames)
{
    for (const int32_t frames : {80, 50, 15}) {
        SCOPED_TRACE(frames);
        const int32_t half = frames / 2;
        tslCCellRingElement ring(20, 100);
        tslCellRing_SpinUp(&ring, 0);
        tslCellRing_Step(&ring);
        // A copy taken just before the scatter predicts its draws without advancing the real
        // generator.
        QRandom expected = m_stageRand;
        tslCellRing_Scatter(&ring, frames);
        for (const tslCell& c : ring.m_cells)
            EXPECT_EQ(c.m_delay, qrand_int(&expected, half));
        std::vector<float> spins;
        for (int32_t step = 1; step <= half; ++step) {
            tslCellRing_Step(&ring);
            spins.push_back(ring.m_spinSpeed.m_current);
        }
        // Index half - 2 is step half - 1, where one share of the even slowdown is left: 0.1 / 40
        // = 0.0025 for 80 frames. For 15 frames half is 7, as the division drops the remainder.
        EXPECT_NEAR(spins[static_cast<size_t>(half - 2)], 0.1f / static_cast<float>(half), 1e-5f);
        EXPECT_FLOAT_EQ(spins.back(), 0.0f);
    }
}

TEST_F(CellRing, PulseSettlesFromAWidenedRingWithASmallWobble)
{
    tslCCellRingElement ring(20, 100);
    // A tween at rest on 1.2, so the pulse asked for below starts on the first step.
    ring.m_radiusFactor = QTweenF{1.2f, 1.2f, 1.2f, 1.2f, -1, 0, 0};
    ring.m_pulseState = 1;
    float widest = 0.0f;
    // Step 1 starts the pulse at 90, step 91 brings the counter to 0 and step 92 clears the state,
    // so 95 steps cover it with a few to spare.
    for (int32_t i = 0; i < 95; ++i) {
        tslCellRing_Step(&ring);
        // Taking away the tween's own value leaves the sine part, which is tested against its
        // limit of 0.02.
        const float wobble = tslCellRing_RadiusFactor(&ring) - ring.m_radiusFactor.m_current;
        widest = std::max(widest, std::fabs(wobble));
        EXPECT_LE(std::fabs(wobble), 0.02f + 1e-6f) << i;
    }
    // Guards against a wobble that is missing or too weak, which the upper limit alone would let
    // through.
    EXPECT_GT(widest, 0.015f);
    EXPECT_EQ(ring.m_pulseState, 0);
    EXPECT_FLOAT_EQ(ring.m_radiusFactor.m_current, 1.0f);
    expect_on_slots(ring, 100.0f);
}

} // namespace
