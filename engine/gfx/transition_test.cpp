/*
 * Checks the screen transition on a real render target by arming runs, setting the frame count by
 * hand and reading pixels back. The fixture points the active pointer at the cleared global state,
 * and arm then calls init and start and writes the two bounds in the owner's order. The tests go
 * from the grid to the cell delays, the drawn coverage, the end of a run, and run lengths that
 * strain the arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/transition.h"

namespace {

using gfx_test::VideoFixture;

class Transition : public VideoFixture {
protected:
    void SetUp() override
    {
        // The video must exist before arm can size a grid for its target. The state is a global,
        // so it is cleared here and again in TearDown to keep one test's delays out of the next.
        VideoFixture::SetUp();
        qtransition_clear(&g_qtransition);
        g_qtransition_active = &g_qtransition;
    }
    void TearDown() override
    {
        g_qtransition_active = nullptr;
        qtransition_clear(&g_qtransition);
        VideoFixture::TearDown();
    }
    // Armed as the owner does it.
    void arm(int32_t a_frames, float a_from, float a_to)
    {
        qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
        qtransition_init();
        qtransition_start(a_frames);
        g_qtransition.m_from = a_from;
        g_qtransition.m_to = a_to;
    }
    int delay(int a_col, int a_row) const
    {
        // Cells lie row by row: on the 16 x 12 grid, cell (15, 11) is at 11 * 16 + 15 = 191, the
        // last of 192. arm has to have filled the vector first.
        return g_qtransition.m_delays[size_t(a_row * g_qtransition.m_cols + a_col)];
    }
    int black_in_cell(int a_col, int a_row)
    {
        int n = 0;
        for (int y = a_row * 40; y < a_row * 40 + 40; ++y)
            for (int x = a_col * 40; x < a_col * 40 + 40; ++x)
                n += pixel(x, y) == 0xFF000000u;
        return n;
    }
};

TEST_F(Transition, GridCoversTheRenderTarget)
{
    arm(20, 0, 1);
    EXPECT_EQ(g_qtransition.m_cols, 16);
    EXPECT_EQ(g_qtransition.m_rows, 12);
    EXPECT_EQ(g_qtransition.m_cellsize, 40);
    EXPECT_EQ(g_qtransition.m_rect.right, 640);
    EXPECT_EQ(g_qtransition.m_rect.bottom, 480);
    EXPECT_EQ(g_qtransition.m_delays.size(), 192u);
    EXPECT_EQ(g_qtransition.m_quad[0].diffuse, 0xFF000000u);
    EXPECT_EQ(g_qtransition.m_quad[3].nz, -1.0f);
    // Part cells at the edges count as whole ones: 650 / 40 = 16.25 gives 17 columns and 470 / 40
    // = 11.75 gives 12 rows.
    make_video(650, 470);
    g_qtransition_active = &g_qtransition;
    arm(20, 0, 1);
    EXPECT_EQ(g_qtransition.m_cols, 17);
    EXPECT_EQ(g_qtransition.m_rows, 12);
}

TEST_F(Transition, DelaysRunAlongTheDiagonal)
{
    // A delay is (frames - 10) * (col + row) / 28 + 10, where 28 is 16 columns plus 12 rows. Cell
    // (15, 11) in 20 frames: 10 * 26 / 28 = 9, plus 10 is 19. In 4 frames the division truncates
    // toward zero: -156 / 28 = -5, giving 5.
    const struct {
        int frames, col, row, delay;
    } cases[] = {
        {20, 0, 0, 10}, {20, 15, 11, 19}, {20, 8, 6, 15}, {4, 15, 11, 5}, {4, 0, 0, 10}, {60, 15, 11, 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, cell " << c.col << "," << c.row);
        arm(c.frames, 0, 1);
        EXPECT_EQ(g_qtransition.m_total, c.frames);
        EXPECT_EQ(g_qtransition.m_frames_left, c.frames);
        EXPECT_EQ(delay(c.col, c.row), c.delay);
    }
    arm(20, 0, 1);
    g_qtransition.m_frames_left = 19;
    EXPECT_FLOAT_EQ(qtransition_progress(g_qtransition, 0, 0), 1.0f / 10);
    EXPECT_FLOAT_EQ(qtransition_progress(g_qtransition, 15, 11), 1.0f / 19);
    // 18 frames done against a delay of 10 would be 1.8, so the result is capped at 1.
    g_qtransition.m_frames_left = 2;
    EXPECT_EQ(qtransition_progress(g_qtransition, 0, 0), 1.0f);
}

// Each cell covers the share of its square that the delay formula gives for the frames done.
TEST_F(Transition, CellCoverageFollowsTheDelayAtChosenFrames)
{
    const int cells[][2] = {{0, 0}, {8, 6}, {15, 11}, {3, 9}};
    for (int done : {1, 5, 10, 15, 19}) {
        SCOPED_TRACE(testing::Message() << done << " frames done");
        fill(0xFFFFFFFF);
        arm(20, 0, 1);
        g_qtransition.m_frames_left = 20 - done;
        qtransition_draw();
        for (const auto& cell : cells) {
            const int d = (20 - 10) * (cell[0] + cell[1]) / 28 + 10;
            const float s = std::min(1.0f, float(done) / float(d));
            EXPECT_NEAR(black_in_cell(cell[0], cell[1]), s * 1600.0f, 45.0f) << "cell " << cell[0] << "," << cell[1];
        }
    }
    EXPECT_EQ(g_color, 0xFF000000u);
    EXPECT_EQ(g_specular, 0u);
    EXPECT_EQ(g_qvideo->m_blend, 0);

    // Uncovering runs the other way.
    fill(0xFFFFFFFF);
    arm(20, 1, 0);
    // 5 of 20 frames done: the first cell (delay 10) is half uncovered, the last (delay 19) keeps
    // 1 - 5 / 19, about 1179 pixels.
    g_qtransition.m_frames_left = 15;
    qtransition_draw();
    EXPECT_NEAR(black_in_cell(0, 0), 0.5f * 1600.0f, 45.0f);
    EXPECT_NEAR(black_in_cell(15, 11), (1.0f - 5.0f / 19.0f) * 1600.0f, 45.0f);
}

TEST_F(Transition, HalfCoverageMovesTheInnerCornersAQuarterIn)
{
    arm(20, 0, 1);
    // Cell (2, 1) starts at (80, 40). Corners 0 and 3 each move 10 pixels inward on both axes
    // while 1 and 2 stay put, which leaves half of the area: 800 of 1600 pixels.
    qtransition_draw_cell(2, 1, 0.5f);
    EXPECT_EQ(g_qtransition.m_quad[0].x, 90.0f);
    EXPECT_EQ(g_qtransition.m_quad[0].y, 50.0f);
    EXPECT_EQ(g_qtransition.m_quad[1].x, 120.0f);
    EXPECT_EQ(g_qtransition.m_quad[1].y, 40.0f);
    EXPECT_EQ(g_qtransition.m_quad[2].x, 80.0f);
    EXPECT_EQ(g_qtransition.m_quad[2].y, 80.0f);
    EXPECT_EQ(g_qtransition.m_quad[3].x, 110.0f);
    EXPECT_EQ(g_qtransition.m_quad[3].y, 70.0f);
}

TEST_F(Transition, AnEndedRunStaysBlackOnlyWhenItCovered)
{
    fill(0xFFFFFFFF);
    arm(20, 0, 1);
    g_qtransition.m_frames_left = 0;
    qtransition_draw();
    int white = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            white += pixel(x, y) != 0xFF000000u;
    EXPECT_EQ(white, 0);

    fill(0xFFFFFFFF);
    arm(20, 1, 0);
    g_qtransition.m_frames_left = 0;
    const uint64_t before = qvideo_draw_calls();
    qtransition_draw();
    EXPECT_EQ(qvideo_draw_calls(), before);
    EXPECT_EQ(pixel(320, 240), 0xFFFFFFFFu);
}

// Runs of any length, down to the most negative count, keep their delays between the count and
// 10 without overflowing on the way.
TEST_F(Transition, DelaysOfVeryLongAndVeryNegativeRunsDoNotOverflow)
{
    // The products need 64 bits: 99999990 * 26 is already above the 32-bit limit, and INT32_MIN -
    // 10 does not fit even before multiplying. The delays themselves fit again.
    const struct {
        int32_t frames;
        int64_t last;
    } cases[] = {
        {INT32_MAX, (int64_t{INT32_MAX} - 10) * 26 / 28 + 10},
        {INT32_MIN, (int64_t{INT32_MIN} - 10) * 26 / 28 + 10},
        {100000000, (int64_t{100000000} - 10) * 26 / 28 + 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        arm(c.frames, 0, 1);
        EXPECT_EQ(delay(0, 0), 10);
        EXPECT_EQ(delay(15, 11), c.last);
    }
    // One frame into the longest run: the top-left cell has done 1/10 of its way.
    arm(INT32_MAX, 0, 1);
    g_qtransition.m_frames_left = INT32_MAX - 1;
    EXPECT_FLOAT_EQ(qtransition_progress(g_qtransition, 0, 0), 0.1f);
}

// A run far shorter than 10 frames gives cells a delay of zero or less; they count as done.
TEST_F(Transition, CellsWithoutAPositiveDelayAreNeverDividedBy)
{
    arm(-18, 0, 1);
    ASSERT_EQ(delay(15, 11), -16);
    ASSERT_EQ(delay(4, 6), 0);
    // Changing the total after start keeps the delays of the -18 run but makes 5 - 3 = 2 frames
    // done, so a plain division would be 2 by -16 and 2 by 0.
    g_qtransition.m_total = 5;
    g_qtransition.m_frames_left = 3;
    EXPECT_EQ(qtransition_progress(g_qtransition, 15, 11), 1.0f);
    EXPECT_EQ(qtransition_progress(g_qtransition, 4, 6), 1.0f);
    fill(0xFFFFFFFF);
    qtransition_draw();
    EXPECT_EQ(black_in_cell(15, 11), 1600);
    EXPECT_EQ(black_in_cell(4, 6), 1600);
}

} // namespace
