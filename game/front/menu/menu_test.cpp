#include "game/front/menu/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/render_state.h"
#include "engine/input/keystate.h"
#include "game/core/sound.h"
#include "game/front/menu/menu_test_support.h"
#include "game/front/menu/pad_menu.h"
#include "game/hud/gauge_test_support.h"

namespace {

using menu_test::MenuVideoTest;
using menu_test::page_grey;

// A menu of label rows 0, 1, 2, ... laid out as built.
class TestMenu : public tslCMenu {
public:
    explicit TestMenu(int32_t a_rows, const std::vector<int32_t>& a_heights = {})
    {
        for (int32_t i = 0; i < a_rows; ++i) {
            auto* row = new CDefMenuItem(i);
            if (static_cast<size_t>(i) < a_heights.size())
                row->m_rowHeight = a_heights[static_cast<size_t>(i)];
            add(row);
        }
        LayoutRows();
    }
    void step_all()
    {
        Step();
        for (size_t i = 0; i < m_items.size(); ++i)
            Row(static_cast<int32_t>(i))->Step();
    }
    // For each row, the step (1-based) after which its x first equals a_x; 0 when it never does
    // within a_limit steps.
    std::vector<int32_t> arrivals(float a_x, int32_t a_limit)
    {
        std::vector<int32_t> at(m_items.size(), 0);
        for (int32_t s = 1; s <= a_limit; ++s) {
            step_all();
            for (size_t i = 0; i < at.size(); ++i)
                if (at[i] == 0 && Row(static_cast<int32_t>(i))->m_x == a_x)
                    at[i] = s;
        }
        return at;
    }
};

std::string times_script(int32_t a_time)
{
    const std::string t = std::to_string(a_time);
    return "titlemenu_opentime = " + t + "\ntitlemenu_closetime = " + t + "\ntitlemenu_showtime = " + t
           + "\ntitlemenu_hidetime = " + t
           + "\ntitlemenu_rowheight = 20\ntitlemenu_show_rowdelay = 2\ntitlemenu_hide_rowdelay = 3\n"
             "titlemenu_cursor_off = {-20, 4}\n";
}

// Rows come in one after another and leave the last first; a time of 0 or less moves each row
// at once, but only once its delay is spent.
TEST_F(MenuVideoTest, RowsMoveAfterTheirDelaysAndAtOnceWithoutATime)
{
    struct Case {
        int32_t time;
        std::vector<int32_t> open, hide, show;
        int32_t menu_alpha_after_open; // before any step
    };
    const Case cases[] = {
        {4, {4, 6, 8}, {10, 7, 4}, {4, 6, 8}, 0},
        {0, {1, 3, 5}, {7, 4, 1}, {1, 3, 5}, 255},
        {-5, {1, 3, 5}, {7, 4, 1}, {1, 3, 5}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        title(times_script(c.time));
        TestMenu menu(3);
        menu.Open();
        EXPECT_EQ(menu.m_alpha.m_current, c.menu_alpha_after_open);
        EXPECT_EQ(menu.arrivals(0.0f, 12), c.open);
        EXPECT_EQ(menu.Row(2)->m_alpha, 255);
        menu.HideRows();
        EXPECT_EQ(menu.arrivals(-500.0f, 12), c.hide);
        EXPECT_EQ(menu.Row(0)->m_alpha, 0);
        menu.ShowRows();
        EXPECT_EQ(menu.arrivals(0.0f, 12), c.show);
        menu.Close();
        // Closing holds no row back and leaves the rows where they stand.
        const int32_t steps = c.time > 0 ? c.time + 1 : 1;
        for (int32_t s = 0; s < steps; ++s)
            menu.step_all();
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(menu.Row(i)->m_alpha, 0) << i;
            EXPECT_EQ(menu.Row(i)->m_x, 0.0f) << i;
        }
        EXPECT_EQ(menu.m_alpha.m_current, 0);
        EXPECT_EQ(menu.m_frame, 12 * 3 + steps);
    }
}

// The constructor reports each missing time and takes it as 0.
TEST_F(MenuVideoTest, MissingTimesAreReportedAndZero)
{
    title("titlemenu_opentime = 7\ntitlemenu_hidetime = 3\n");
    hud_test::ReportWatch reports;
    TestMenu menu(0);
    EXPECT_EQ(menu.m_openTime, 7);
    EXPECT_EQ(menu.m_closeTime, 0);
    EXPECT_EQ(menu.m_showTime, 0);
    EXPECT_EQ(menu.m_hideTime, 3);
    EXPECT_EQ(menu.m_cursor, -1);
    EXPECT_EQ(menu.m_subject, -1);
    // Close time, show time and the row height of the layout.
    EXPECT_EQ(reports.count(), 3);
}

// Rows stack from y 0 by their own height or the menu's; invisible rows take no place. Without
// a row height the rows still stand apart, 32 apart.
TEST_F(MenuVideoTest, LayoutStacksTheVisibleRows)
{
    struct Case {
        const char* script;
        std::vector<int32_t> heights;
        std::vector<float> ys; // -1: invisible
        float height;
        const char* report;
    };
    const Case cases[] = {
        {"titlemenu_rowheight = 30\n", {0, 50, 0, 0}, {0, 30, -1, 80}, 110, nullptr},
        {"titlemenu_rowheight = 30\n", {-4, 0, 7}, {0, -1, 30}, 37, nullptr},
        {"", {0, 0, 10}, {0, 32, 64}, 74, "qis10: [title.lua] 'titlemenu_rowheight'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        title(std::string("titlemenu_opentime = 1\ntitlemenu_closetime = 1\ntitlemenu_showtime = 1\n"
                          "titlemenu_hidetime = 1\n")
              + c.script);
        TestMenu menu(static_cast<int32_t>(c.heights.size()), c.heights);
        for (size_t i = 0; i < c.ys.size(); ++i) {
            tslCTitleMenuItem* row = menu.Row(static_cast<int32_t>(i));
            row->m_y = -1.0f;
            row->m_x = 0.0f;
            row->m_visible = c.ys[i] >= 0.0f;
        }
        hud_test::ReportWatch reports;
        menu.LayoutRows();
        for (size_t i = 0; i < c.ys.size(); ++i) {
            const tslCTitleMenuItem* row = menu.Row(static_cast<int32_t>(i));
            EXPECT_EQ(row->m_y, c.ys[i]) << i;
            EXPECT_EQ(row->m_x, c.ys[i] >= 0.0f ? 500.0f : 0.0f) << i;
            if (c.ys[i] >= 0.0f) {
                EXPECT_EQ(row->m_xTween.m_current, 500.0f) << i;
                EXPECT_EQ(row->m_xTween.m_frames_left, -1) << i;
            }
        }
        EXPECT_EQ(menu.m_height, c.height);
        EXPECT_EQ(reports.count(), c.report ? 1 : 0);
        if (c.report) {
            EXPECT_EQ(reports.last(), c.report);
        }
    }
}

// The cursor moves to the next row that can take it, wrapping; with no such row it stays.
TEST_F(MenuVideoTest, CursorSkipsRowsThatCannotTakeIt)
{
    title(times_script(1));
    struct Case {
        std::vector<int32_t> state; // per row: 0 selectable, 1 hidden, 2 disabled
        int32_t from;
        int32_t direction;
        int32_t to;
    };
    const Case cases[] = {
        {{0, 1, 0, 0}, 0, 1, 2}, {{0, 1, 0, 0}, 0, -1, 3}, {{0, 0, 2, 0}, 3, 1, 0},
        {{0, 0, 2, 0}, 3, -1, 1}, {{1, 1, 2, 2}, 2, 1, 2},  {{2, 2, 2}, 1, -1, 1},
    };
    for (const Case& c : cases) {
        TestMenu menu(static_cast<int32_t>(c.state.size()));
        ASSERT_TRUE(menu.select(c.from));
        for (size_t i = 0; i < c.state.size(); ++i) {
            menu.Row(static_cast<int32_t>(i))->m_visible = c.state[i] != 1;
            menu.Row(static_cast<int32_t>(i))->m_enabled = c.state[i] != 2;
        }
        menu.MoveCursor(c.direction);
        EXPECT_EQ(menu.m_cursor, c.to) << c.from << " " << c.direction;
        for (size_t i = 0; i < c.state.size(); ++i)
            EXPECT_EQ(menu.Row(static_cast<int32_t>(i))->m_focused, static_cast<int32_t>(i) == c.to) << i;
    }
}

class MenuDraw : public MenuVideoTest {
protected:
    void SetUp() override
    {
        MenuVideoTest::SetUp();
        settings("TitleMenuCursorBlinkInterval = 8\nTitleMenuSubjectOptionX = 40\nTitleMenuSubjectEquipX = 7\n");
        title(times_script(2));
    }
    // One frame of the menu's own drawing (no rows) on black.
    void draw(tslCMenu& a_menu)
    {
        fill(0xFF000000);
        a_menu.Draw();
        a_menu.draw_end();
    }
};

// The cursor stands at the selected row plus the offset while the menu can be seen; a closing
// menu's cursor goes with its last fade step. The rows are left to the caller.
TEST_F(MenuDraw, CursorOnlyWhileTheMenuShows)
{
    TestMenu menu(3);
    menu.m_x = 100.0f;
    menu.m_y = 50.0f;
    menu.select(1);
    menu.Open();
    for (int32_t s = 0; s < 8; ++s)
        menu.step_all();
    // Row 1 at (0, 20): the cursor's body at (80, 74), its glow at (84, 74).
    const struct {
        const char* when;
        int32_t body;
    } frames[] = {{"open", 160}, {"closing", 80}, {"closed", 0}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.when);
        draw(menu);
        EXPECT_NEAR(grey(80, 74), f.body, 1);
        EXPECT_EQ(grey(79, 74), 0);
        EXPECT_EQ(grey(80, 73), 0);
        EXPECT_EQ(grey(100, 70), 0) << "no row is drawn by the menu";
        if (f.body == 160)
            menu.Close();
        menu.step_all();
    }
    // Nothing is selected: no cursor, however visible the menu.
    menu.Open();
    for (int32_t s = 0; s < 8; ++s)
        menu.step_all();
    menu.m_cursor = -1;
    const size_t depth = g_world_stack->depth();
    draw(menu);
    EXPECT_EQ(grey(80, 74), 0);
    EXPECT_EQ(g_world_stack->depth(), depth) << "the menu's translation is popped";
}

// The heading stands at its setting's x plus the first row's x, in the first row's alpha,
// wherever the cursor is.
TEST_F(MenuDraw, HeadingFollowsTheFirstRow)
{
    TestMenu menu(3);
    menu.m_x = 100.0f;
    menu.m_y = 50.0f;
    menu.m_alpha.start(255, 0);
    menu.select(2);
    menu.Row(2)->m_x = 200.0f;
    const struct {
        int32_t subject;
        float first_x;
        int32_t first_alpha;
        int x;
        int32_t layer0;
    } cases[] = {
        {2, 30.0f, 255, 170, page_grey(2)},
        {2, -12.0f, 255, 128, page_grey(2)},
        {2, 30.0f, 128, 170, page_grey(2) * 128 / 255},
        {48, 0.0f, 255, 107, page_grey(48)},
        {9, 0.0f, 255, 100, page_grey(9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        menu.m_subject = c.subject;
        menu.Row(0)->m_x = c.first_x;
        menu.Row(0)->m_alpha = c.first_alpha;
        draw(menu);
        EXPECT_NEAR(grey(c.x, 50), c.layer0, 1);
        EXPECT_NEAR(grey(c.x + 4, 53), 250 * c.first_alpha / 255, 1) << "the highlight";
        EXPECT_EQ(grey(c.x - 1, 50), 0);
    }
    menu.m_subject = -1;
    draw(menu);
    EXPECT_EQ(grey(170, 50), 0);
}

// A label is drawn in its row's alpha, greyed while the row cannot take the cursor, with its
// highlight while focused.
TEST_F(MenuDraw, LabelShowsSelectableAndFocusedRows)
{
    TestMenu menu(2);
    tslCTitleMenuItem& row = *menu.Row(1);
    const struct {
        bool enabled;
        bool focused;
        int32_t alpha;
        int32_t label, highlight;
    } cases[] = {
        {true, false, 255, 60, 0},
        {true, true, 255, 60, 250},
        {false, false, 255, 60 * 100 / 255, 0},
        {false, true, 255, 60 * 100 / 255, 100 * 250 / 255},
        {true, true, 51, 60 / 5, 50},
    };
    for (const auto& c : cases) {
        row.m_enabled = c.enabled;
        row.m_focused = c.focused;
        row.m_alpha = c.alpha;
        fill(0xFF000000);
        tslMenu_DrawLabel(row, 10, 30.0f, 40.0f);
        EXPECT_NEAR(grey(30, 40), c.label, 1) << c.enabled << c.focused << c.alpha;
        EXPECT_NEAR(grey(37, 43), c.highlight, 1) << c.enabled << c.focused << c.alpha;
        EXPECT_EQ(grey(29, 40), 0);
    }
    // A page the art does not hold draws nothing.
    fill(0xFF000000);
    tslMenu_DrawLabel(row, 300, 30.0f, 40.0f);
    tslMenu_DrawLabel(row, -1, 30.0f, 40.0f);
    EXPECT_EQ(grey(30, 40), 0);
}

// The pad-picture row shows the "no picture" label 134 right of the row while no picture is
// chosen, and a pad picture in its place otherwise.
TEST_F(MenuDraw, ThePadPictureRowShowsNoPictureWhenNoneIsChosen)
{
    write({{"gauge.edgex", datakit::edge2_file(hud_test::gauge_sheet()), false}}); // the pad pictures
    qui::Menu owner;
    auto* row = new CPadImageMenuItem;
    owner.add(row);
    row->m_alpha = 255;
    row->m_x = 30.0f;
    row->m_y = 40.0f;
    for (const int32_t value : {-1, 0, 2}) {
        row->m_value = value;
        fill(0xFF000000);
        row->Draw();
        EXPECT_EQ(grey(164, 40), value == -1 ? page_grey(47) : 0) << value;
        EXPECT_EQ(grey(163, 40), 0) << value;
    }
}

// Digits, 'a' and other letters have their glyph pages; anything else draws page 0. A string
// sets its glyphs 16 apart.
TEST_F(MenuDraw, GlyphsAndStrings)
{
    TestMenu menu(1);
    tslCTitleMenuItem& row = *menu.Row(0);
    tslMenu_DrawString(row, "0159aAbZ-", 10.0f, 20.0f);
    const int32_t pages[] = {42, 33, 37, 41, 43, 43, 44, 44, 0};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_NEAR(grey(10 + 16 * i, 20), page_grey(pages[i]), 1) << i;
    EXPECT_EQ(grey(10 + 16 * 9, 20), 0);
}

// A press counts on its first frame only; sounds are queued for the next frame.
TEST(MenuInput, PressesCountOnTheirFirstFrame)
{
    const struct {
        int16_t x, y, ok;
        int32_t horizontal, vertical;
        bool pressed;
    } cases[] = {
        {-1, 1, 1, -1, 1, true}, {1, -1, 0, 1, -1, false}, {-2, 2, 2, 0, 0, false}, {2, -2, 5, 0, 0, false},
        {0, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        QKeyState keys{};
        keys.x = c.x;
        keys.y = c.y;
        keys.counter[0] = c.ok;
        EXPECT_EQ(tslMenu_Horizontal(keys), c.horizontal) << c.x;
        EXPECT_EQ(tslMenu_Vertical(keys), c.vertical) << c.y;
        EXPECT_EQ(tslMenu_Pressed(keys, 0), c.pressed) << c.ok;
        EXPECT_FALSE(tslMenu_Pressed(keys, 1));
    }
    tslSoundManager sound;
    sound.m_disabled = false;
    g_sound = &sound;
    tslMenu_PlaySound("@menu_ok");
    tslMenu_PlaySound("@menu_cursor");
    EXPECT_EQ(sound.m_queue, (std::set<std::string>{"@menu_ok", "@menu_cursor"}));
    g_sound = nullptr;
}

} // namespace
