// The title's root menu: its rows with the hidden second one, and one frame of input from each
// row.
#include "game/front/menu/root_menu.h"

#include <gtest/gtest.h>

#include "game/front/menu/menu_keys_test_support.h"
#include "game/front/menu/menu_sample_test_support.h"

namespace {

using namespace menu_test;

using RootMenu = MenuTest;

// The hidden row is still in the list and counts as an index, so the rows after it keep their
// numbers; it only takes no space.
TEST_F(RootMenu, HoldsFiveRowsWithTheSecondHiddenAndTakingNoHeight)
{
    tslCTitleRootMenu menu;
    EXPECT_EQ(menu.m_x, 320.0f);
    EXPECT_EQ(menu.m_y, 300.0f);
    EXPECT_EQ(menu.m_subject, -1);
    EXPECT_EQ(menu.m_cursor, 0);
    const int32_t labels[] = {0, 48, 2, 23, 3};
    // Rows are 32 apart. Row 2 starts at 32 and not 64 because row 1 adds nothing.
    const float tops[] = {0.0f, 0.0f, 32.0f, 64.0f, 96.0f};
    ASSERT_EQ(menu.m_items.size(), 5u);
    for (int32_t i = 0; i < 5; ++i) {
        auto* row = dynamic_cast<CDefMenuItem*>(menu.Row(i));
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->m_label, labels[i]) << i;
        EXPECT_EQ(row->m_visible, i != 1) << i;
        // The position of the hidden row is left unchecked, so its entry in tops has no effect.
        if (i != 1) {
            EXPECT_EQ(row->m_y, tops[i]) << i;
        }
    }
    // Four visible rows of 32.
    EXPECT_EQ(menu.m_height, 128.0f);
}

// From row 0, down lands on 2 and from row 2, up lands on 0. OK on row 3 gives 4, so 0 can only
// mean that nothing was chosen.
TEST_F(RootMenu, InputMovesAroundTheHiddenRowAndOkGivesTheRowPlusOne)
{
    struct Case {
        int32_t row;
        Input input;
        int32_t result;
        int32_t cursor;
        const char* sound;
    } cases[] = {
        {0, kUp, 0, 4, "@menu_cursor"}, // wraps to the last row
        {0, kDown, 0, 2, "@menu_cursor"}, // skips the hidden row
        {2, kUp, 0, 0, "@menu_cursor"},
        {4, kDown, 0, 0, "@menu_cursor"},
        {3, kDown, 0, 4, "@menu_cursor"},
        {0, kOk, 1, 0, "@menu_ok"},
        {2, kOk, 3, 2, "@menu_ok"},
        {3, kOk, 4, 3, "@menu_ok"},
        {4, kOk, 5, 4, "@menu_ok"},
        {2, kCancel, 0, 2, ""}, // no cancel
        {2, kLeft, 0, 2, ""},
        {2, Input{0, -2}, 0, 2, ""}, // a held direction repeats nothing
        {2, Input{0, 0, 0, 2}, 0, 2, ""},
        {2, kNone, 0, 2, ""},
    };
    for (const Case& c : cases) {
        tslCTitleRootMenu menu;
        ASSERT_TRUE(menu.select(c.row));
        // Throws away anything recorded before the frame, so the check below sees only the sounds
        // of this input.
        sounds();
        const std::string what = describe(c.row, c.input);
        // The rows are not stepped first, as the result here depends on the keys and the cursor
        // alone.
        EXPECT_EQ(menu.HandleInput(keys(c.input)), c.result) << what;
        EXPECT_EQ(menu.m_cursor, c.cursor) << what;
        EXPECT_EQ(sounds(), c.sound) << what;
    }
}

using SampleMenu = menu_test::SampleMenuTest;

// Opens on the constructor's own selection, row 0, with no further set-up.
TEST_F(SampleMenu, TheRootMenuOpensOnTheSampleData)
{
    tslCTitleRootMenu menu;
    expect_open_menu(menu, "menu_root_open.png");
}

} // namespace
