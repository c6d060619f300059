// The panels of the Izuminus core's swarm: each one's own course from its entry or from the exit
// the swarm gives it, frame by frame, until its step reports the end.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/boss/izuminus/izuminus_core.h"
#include "game/boss/izuminus/izuminus_test_support.h"

namespace {

class IzuminusPanel : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        write(izuminus_test::core_art());
        tslIzuminusFx_Init(&m_panel);
    }
    void TearDown() override
    {
        tslIzuminusPanel_Release(&m_panel);
        IzuminusScene::TearDown();
    }

    tslIzuminusPanel m_panel;
};

// The states a panel passes through, each with the number of steps that leave it there, and the
// scale after every step. A delay holds the panel in its state until the delay has counted
// down, and the next state is taken in that same step.
TEST_F(IzuminusPanel, EachCourseRunsItsStatesForTheirFramesAndEnds)
{
    using Runs = std::vector<std::pair<int32_t, int>>;
    struct Case {
        const char* what;
        int32_t state;
        int32_t delay;
        int32_t next;
        Runs runs;       // the state after each step, and for how many steps in a row
        int shrinkSteps; // the steps the scale takes from 1.0 to 0 once its shrink has begun
    };
    const Case cases[] = {
        {"grows, holds, plays for its life, shrinks on the second still", 1, -1, 0,
         Runs{{2, 13}, {3, 11}, {4, 1}, {5, 31}, {6, 1}, {7, 21}}, 20},
        {"the wave's exit: the second still", 5, 3, 6, Runs{{5, 2}, {7, 21}}, 20},
        {"the opening action's exit: the third still", 5, 3, 8, Runs{{5, 2}, {9, 21}}, 10},
        {"the full swarm holds until the exit", 10, 4, 8, Runs{{10, 3}, {9, 21}}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tslIzuminusPanel_Release(&m_panel);
        m_panel = tslIzuminusPanel{};
        tslIzuminusFx_Init(&m_panel);
        m_panel.m_life = 30;
        m_panel.m_state = c.state;
        m_panel.m_delay = c.delay;
        m_panel.m_nextState = c.next;
        if (c.state != 1) {
            m_panel.m_scale.m_current = 1.0f;
            m_panel.m_counter = 100;
        }
        Runs runs;
        std::vector<float> scales;
        bool ended = false;
        for (int frame = 0; frame < 200 && !ended; ++frame) {
            ended = tslIzuminusPanel_Step(&m_panel);
            if (ended)
                break;
            if (runs.empty() || runs.back().first != m_panel.m_state)
                runs.push_back({m_panel.m_state, 0});
            ++runs.back().second;
            scales.push_back(m_panel.m_scale.m_current);
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(runs, c.runs);
        int total = 0;
        for (const auto& run : c.runs)
            total += run.second;
        ASSERT_EQ(scales.size(), static_cast<size_t>(total));
        // Grown to 1.2 over 12 steps, back to 1.0 over 10, held at 1.0 for its life.
        if (c.state == 1) {
            EXPECT_FLOAT_EQ(scales[12], 1.2f);
            EXPECT_GT(scales[11], 1.0f);
            EXPECT_LT(scales[11], 1.2f);
            EXPECT_GT(scales[22], 1.0f);
        }
        // Then the shrink: the scale falls from 1.0 step by step and is 0 after its last step.
        size_t start = 0;
        while (start < scales.size() && !(scales[start] == 1.0f && start + 1 < scales.size() && scales[start + 1] < 1.0f))
            ++start;
        ASSERT_LT(start, scales.size());
        EXPECT_EQ(start, static_cast<size_t>(total - c.runs.back().second)) << "the shrink starts with its state";
        for (size_t i = c.state == 1 ? 23 : 0; i <= start; ++i)
            EXPECT_FLOAT_EQ(scales[i], 1.0f) << i;
        const size_t end = start + static_cast<size_t>(c.shrinkSteps);
        ASSERT_LT(end, scales.size());
        for (size_t i = start + 1; i < end; ++i) {
            EXPECT_GT(scales[i], 0.0f) << i;
            EXPECT_LT(scales[i], scales[i - 1]) << i;
        }
        for (size_t i = end; i < scales.size(); ++i)
            EXPECT_FLOAT_EQ(scales[i], 0.0f) << i;
    }
}

} // namespace
