// The beam set's parts start their first aims exactly as far apart as their delays: 60 steps
// between neighbours, in the first run and in a run after a reset, whose slots have moved on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "game/boss/izuminus/izuminus_beam.h"
#include "game/boss/izuminus/izuminus_test_support.h"

namespace {

class IzuminusBeamStart : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        tslIzuminusBeam_Init(&m_beam, 500.0f, 200.0f);
    }
    void TearDown() override
    {
        tslIzuminusBeam_Release(&m_beam);
        IzuminusScene::TearDown();
    }

    tslIzuminusBeam m_beam;
};

TEST_F(IzuminusBeamStart, ThePartsFireTheirFirstBeamsSixtyStepsApart)
{
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::array<int32_t, 3> delay = {-1, -1, -1};
        std::array<int32_t, 3> aimAt = {-1, -1, -1};  // the step that ends the delay
        std::array<int32_t, 3> beamAt = {-1, -1, -1}; // the first step of the first beam
        for (int32_t step = 0; step < 1000 && std::count(beamAt.begin(), beamAt.end(), -1) > 0; ++step) {
            tslIzuminusBeam_Step(&m_beam);
            for (size_t i = 0; i < 3; ++i) {
                const tslIzuminusBeamPart* part = m_beam.m_parts[i];
                if (step == 0) {
                    ASSERT_EQ(part->m_state, TSL_IBEAM_DELAY);
                    delay[i] = part->m_counter;
                }
                if (part->m_state == TSL_IBEAM_AIM && aimAt[i] < 0)
                    aimAt[i] = step;
                if (part->m_state == TSL_IBEAM_BEAM && beamAt[i] < 0)
                    beamAt[i] = step;
            }
        }
        std::array<int32_t, 3> sorted = delay;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::array<int32_t, 3>{0, 60, 120}));
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_GE(beamAt[i], 0);
            // The part without a delay aims in the step after the one that set it up.
            EXPECT_EQ(aimAt[i], 1 + delay[i]);
            for (size_t j = 0; j < 3; ++j)
                EXPECT_EQ(beamAt[i] - beamAt[j], delay[i] - delay[j]) << "against part " << j;
        }
        for (int32_t step = 0; step < 3000 && !tslIzuminusBeam_AllDone(&m_beam); ++step)
            tslIzuminusBeam_Step(&m_beam);
        ASSERT_TRUE(tslIzuminusBeam_AllDone(&m_beam));
        tslIzuminusBeam_Reset(&m_beam);
    }
}

} // namespace
