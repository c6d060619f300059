#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/draw.h"
#include "engine/gfx/layout.h"
#include "game/core/screen_draw.h"
#include "game/front/pause/pause_test_support.h"

namespace {

using menu_test::Input;
using pause_test::PauseTest;

// A log of text pages (88 pixels) and separators (32 pixels), 't' and 's' in order.
void fill_log(const std::string& a_rows)
{
    tslMessageLog_Clear();
    for (char row : a_rows)
        tslMessageLog.push_back({row == 't' ? std::make_unique<QLayout>() : nullptr, {}});
}

class PauseLogTest : public PauseTest {
protected:
    void SetUp() override
    {
        PauseTest::SetUp();
        tslPause_AmaviOffset = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    }
    void TearDown() override
    {
        delete m_log;
        PauseTest::TearDown();
    }
    // A page over the log, stepped until it takes input (state 3).
    tslPauseLog* opened(const std::string& a_rows)
    {
        fill_log(a_rows);
        delete m_log;
        m_log = tslPauseLog_Create();
        while (m_log->state != 3)
            log_step();
        return m_log;
    }
    void log_step(const Input& a_input = menu_test::kNone)
    {
        g_keystate = menu_test::keys(a_input);
        tslPauseLog_Step(m_log);
        tslPause_AmaviOffset.step();
        g_keystate = QKeyState{};
    }
    tslPauseLog* m_log = nullptr;
};

// Text pages are 88 pixels high, separators 32; the page opens 480 pixels below and slides up to
// the newest rows.
TEST_F(PauseLogTest, HeightsAndOpening)
{
    struct Case {
        const char* rows;
        int32_t height;
        int32_t maxScroll;
    };
    const Case cases[] = {
        {"", 0, 0}, {"tts", 208, 0}, {"ttttts", 472, 0}, {"tttttts", 560, 80}, {"ttsttsttttts", 888, 408},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        fill_log(c.rows);
        std::unique_ptr<tslPauseLog> log(tslPauseLog_Create());
        EXPECT_EQ(log->contentHeight, c.height);
        EXPECT_EQ(log->maxScroll, c.maxScroll);
        EXPECT_EQ(log->scroll, -480);
        EXPECT_EQ(log->scrollTarget, c.maxScroll);
        EXPECT_EQ(log->state, 1);
        EXPECT_TRUE(log->alive);
        for (int32_t i = 0; i < 60; ++i)
            tslPauseLog_Step(log.get());
        EXPECT_EQ(log->scroll, c.maxScroll);
    }
}

// The page fades in over 30 frames, then the hint over 10; the figure moves 70 pixels aside.
TEST_F(PauseLogTest, HintAfterTheOpening)
{
    fill_log("tts");
    m_log = tslPauseLog_Create();
    std::vector<int32_t> states;
    for (int32_t frame = 1; frame <= 41; ++frame) {
        log_step();
        states.push_back(m_log->state);
        if (frame == 31) {
            EXPECT_FLOAT_EQ(m_log->progress.m_current, 1.0f);
            EXPECT_FLOAT_EQ(tslPause_AmaviOffset.m_current, 70.0f);
            EXPECT_EQ(m_log->hintShown, 1);
        }
        if (frame == 40) {
            EXPECT_LT(m_log->hint.m_current, 255);
        }
    }
    EXPECT_EQ(m_log->hint.m_current, 255);
    EXPECT_EQ(states[0], 2);
    EXPECT_EQ(states[29], 2);
    EXPECT_EQ(states[30], 3);
}

// Cancel is read in state 3 only; closing fades out over 30 frames, and the page is no longer
// alive one frame after the fade has ended.
TEST_F(PauseLogTest, CancelOnlyOnceOpen)
{
    fill_log("t");
    m_log = tslPauseLog_Create();
    for (int32_t frame = 0; frame < 31; ++frame) {
        log_step(menu_test::kCancel);
        ASSERT_NE(m_log->state, 4);
    }
    ASSERT_EQ(m_log->state, 3);
    log_step(menu_test::kCancel);
    EXPECT_EQ(m_log->state, 4);
    log_step();
    EXPECT_EQ(m_log->state, 5);
    EXPECT_EQ(m_log->hintShown, 0);
    EXPECT_EQ(m_log->scrollTarget, -500);
    int32_t frames = 0;
    while (m_log->alive && frames < 100) {
        log_step();
        ++frames;
    }
    EXPECT_EQ(frames, 31) << "30 frames of fading, then the frame that ends the page";
    EXPECT_FLOAT_EQ(m_log->progress.m_current, 0.0f);
    EXPECT_FLOAT_EQ(tslPause_AmaviOffset.m_current, 0.0f);
}

// The scroll speed is half the vertical hold counter (a one-frame push does nothing), tripled
// while OK is held, and the target stays within 0 .. max scroll.
TEST_F(PauseLogTest, ScrollSpeedAndClamping)
{
    struct Case {
        const char* name;
        int32_t start;  // scroll target before the frame
        int16_t y;      // vertical hold counter
        bool ok;        // button 0 held
        int32_t target; // after the frame
    };
    const Case cases[] = {
        {"a push down", 100, 1, false, 100},
        {"a push up", 100, -1, false, 100},
        {"held 2 frames down", 100, 2, false, 101},
        {"held 3 frames up", 100, -3, false, 99},
        {"held 9 frames down", 100, 9, false, 104},
        {"held 9 frames down with OK", 100, 9, true, 112},
        {"OK held alone", 100, 0, true, 100},
        {"clamped at the top", 3, -20, true, 0},
        {"clamped at the bottom", 400, 20, false, 408},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened("ttsttsttttts");
        m_log->scrollTarget = c.start;
        Input input{0, c.y};
        if (c.ok) {
            input.button = 0;
            input.counter = 5;
        }
        log_step(input);
        EXPECT_EQ(m_log->scrollTarget, c.target);
    }
}

// The first frame that scrolls hides the hint and moves the figure 200 pixels aside, even in a
// log too short to scroll; a one-frame push does neither.
TEST_F(PauseLogTest, FirstScrollHidesTheHint)
{
    for (const char* rows : {"tts", "ttsttsttttts"}) {
        SCOPED_TRACE(rows);
        opened(rows);
        for (int32_t i = 0; i < 10; ++i)
            log_step();
        const int32_t target = m_log->scrollTarget;
        log_step(Input{0, 1});
        EXPECT_EQ(m_log->hintShown, 1);
        log_step(Input{0, 2});
        EXPECT_EQ(m_log->hintShown, 0);
        EXPECT_EQ(m_log->scrollTarget, std::min(target + 1, m_log->maxScroll));
        for (int32_t i = 0; i < 20; ++i)
            log_step();
        EXPECT_EQ(m_log->hint.m_current, 0);
        EXPECT_FLOAT_EQ(tslPause_AmaviOffset.m_current, 200.0f);
    }
}

// The scroll eases by ceil(30 % of the distance), so going up it can stop short of its target.
TEST_F(PauseLogTest, ScrollEasesAndStopsShortGoingUp)
{
    opened("ttsttsttttts");
    for (int32_t i = 0; i < 40; ++i)
        log_step();
    ASSERT_EQ(m_log->scroll, 408);
    m_log->scrollTarget = 0;
    log_step();
    EXPECT_EQ(m_log->scroll, 408 - 122) << "ceil(-122.4)";
    for (int32_t i = 0; i < 60; ++i)
        log_step();
    EXPECT_GT(m_log->scroll, 0);
    EXPECT_LE(m_log->scroll, 3);
}

// The scroll bar of a log taller than the screen: the track (white at 80) down the right edge
// from 16 to 464, and over it the thumb (white at 160), as tall as the share of the log the
// screen shows (448 of 888: 226 pixels), moved down the rest of the track as the log scrolls.
TEST_F(PauseLogTest, TheScrollBarsThumbShowsWhereTheScreenIsInTheLog)
{
    opened("ttsttsttttts");
    for (int32_t i = 0; i < 40; ++i)
        log_step();
    ASSERT_EQ(m_log->maxScroll, 408);
    ASSERT_FLOAT_EQ(m_log->progress.m_current, 1.0f);
    const int32_t track = 80;
    const int32_t thumb = 80 + (255 - 80) * 160 / 255;
    struct Case {
        int32_t scroll;
        int32_t top; // the thumb's first row
    };
    for (const Case& c : {Case{0, 16}, Case{204, 16 + 111}, Case{408, 16 + 222}}) {
        SCOPED_TRACE(c.scroll);
        m_log->scroll = c.scroll;
        fill(0xFF000000);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslPauseLog_DrawScrollBar(m_log);
        qvideo_close_scene(g_qvideo);
        const struct {
            int32_t y;
            int32_t grey;
        } rows[] = {{c.top - 1, c.top == 16 ? -1 : track}, {c.top, thumb}, {c.top + 225, thumb},
                    {c.top + 226, c.top + 226 == 464 ? -1 : track}};
        for (const auto& row : rows) {
            if (row.grey < 0)
                continue; // a cap's row
            EXPECT_NEAR(static_cast<int32_t>(pixel(630, row.y) & 0xFF), row.grey, 2) << "row " << row.y;
            EXPECT_EQ(pixel(620, row.y), 0xFF000000u) << "the bar is 16 wide";
        }
    }
}

} // namespace
