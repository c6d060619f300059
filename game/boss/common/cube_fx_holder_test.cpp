/*
 * Checks the burst holder's spawn rate, its mode timing and the fade of a single cell. The tests
 * set mode and counter by hand, as an owner would, and then only call the step. Draw counts on
 * both generators show that the burst leaves the stage's one alone.
 */
#include "game/boss/common/cube_fx_holder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/random.h"
#include "game/boss/common/cell_test_support.h"

namespace {

class CubeFxHolder : public cell_test::CellScene {
protected:
    void SetUp() override
    {
        CellScene::SetUp();
        tslCubeFxHolder_Init(&m_holder);
    }
    void TearDown() override
    {
        // Gives the renderer user back before the base tear-down checks for zero.
        tslCubeFxHolder_Delete(&m_holder);
        CellScene::TearDown();
    }
    tslCubeFxHolder m_holder;
};

TEST_F(CubeFxHolder, SpawnsAlongASineOfPeriodTwenty)
{
    struct Case {
        int32_t counter;
        size_t added;
    };
    // Counters 40 and 20 are whole periods, where the sine is 0 and the middle of 2 to 20 is 11; 5
    // and 15 are its top and bottom.
    for (const Case c : {Case{40, 11}, Case{20, 11}, Case{5, 20}, Case{15, 2}}) {
        // Emptied so that the size after the step is that step's spawn alone.
        m_holder.m_cells.clear();
        m_holder.m_burst.clear();
        m_holder.m_mode = 1;
        m_holder.m_counter = c.counter;
        tslCubeFxHolder_Step(&m_holder);
        EXPECT_EQ(m_holder.m_cells.size(), c.added) << c.counter;
        EXPECT_EQ(m_holder.m_counter, c.counter - 1);
    }
}

TEST_F(CubeFxHolder, BurstsFortyFramesThenTailsThirtyOnTheGlobalGenerator)
{
    const int32_t stageDraws = m_stageRand.m_draws;
    const int32_t globalDraws = g_qrand.m_draws;
    m_holder.m_angle = 0.0f;
    m_holder.m_counter = 40;
    m_holder.m_mode = 1;
    for (int32_t frame = 1; frame <= 70; ++frame) {
        tslCubeFxHolder_Step(&m_holder);
        if (frame == 40) {
            EXPECT_EQ(m_holder.m_mode, 2);
            EXPECT_EQ(m_holder.m_counter, 30);
        }
    }
    EXPECT_EQ(m_holder.m_mode, 0);
    EXPECT_NEAR(m_holder.m_angle, 70 * 0.05f, 1e-4f);
    EXPECT_EQ(m_stageRand.m_draws, stageDraws);
    EXPECT_GT(g_qrand.m_draws - globalDraws, 0);
    // A cell costs four draws, so the total must divide by 4.
    EXPECT_EQ((g_qrand.m_draws - globalDraws) % 4, 0);
    // Every cell lives its 30 frames: the last ones, spawned on frame 40, are gone by frame 70.
    EXPECT_TRUE(m_holder.m_cells.empty());
}

TEST_F(CubeFxHolder, CellsSpiralOutToTheirShellWhileFading)
{
    tslCubeFxHolder_SpawnCell(&m_holder);
    ASSERT_EQ(m_holder.m_cells.size(), 1u);
    const tslCubeFxCell burst = m_holder.m_burst[0];
    EXPECT_TRUE(burst.m_radius >= 240.0f && burst.m_radius <= 300.0f);
    EXPECT_EQ(m_holder.m_cells[0].m_alpha, 255);
    EXPECT_FLOAT_EQ(m_holder.m_cells[0].m_posX, 0.0f);
    std::vector<int32_t> alphas;
    while (!m_holder.m_cells.empty() && alphas.size() < 40) {
        tslCubeFxHolder_Step(&m_holder);
        if (!m_holder.m_cells.empty())
            alphas.push_back(m_holder.m_cells[0].m_alpha);
    }
    // Life runs from 29 to 1 while the cell is kept; the thirtieth step removes it.
    ASSERT_EQ(alphas.size(), 29u);
    EXPECT_EQ(alphas.front(), 29 * 255 / 30);
    EXPECT_EQ(alphas.back(), 255 / 30);
    // The holder stayed idle throughout: cells go on moving and fading in mode 0.
    EXPECT_EQ(m_holder.m_mode, 0);
}

} // namespace
