// The pad configuration menu: binding rows that take the lowest pad button pressed while they
// have the cursor, the picture row's cycle, and one frame of input from each row.
#include "game/front/menu/pad_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/input/input.h"
#include "engine/input/pad.h"
#include "game/front/menu/menu_keys_test_support.h"
#include "game/front/menu/menu_sample_test_support.h"

namespace {

using namespace menu_test;

// A pad whose hold counters the test sets.
class ScriptedPad : public QPad {
public:
    ScriptedPad()
        : QPad(nullptr)
    {
    }
    // Counters are given as button and frames held: 1 is a press that starts this frame, 2 or more
    // a button already down.
    void hold(std::initializer_list<std::pair<int32_t, int16_t>> a_counters)
    {
        // Clearing first makes unlisted buttons read 0, so nothing stays pressed from an earlier
        // call.
        m_state = {};
        for (const auto& [button, counter] : a_counters)
            m_state.counter[button] = counter;
    }
    void reset() override { clear_states(); }
    void update() override {}
    void poll() override {}
    void process() override {}
    uint32_t getbuttons() override { return 0; }
    int32_t getaxis(int32_t) override { return 0; }
    float getaxis_f(int32_t) override { return 0.0f; }
    bool has_axis(int32_t) override { return false; }
    bool has_forcefeedback() override { return false; }
    void vibrate(float, float) override {}
    void stop_vibration() override {}
};

// Runs the menu against a scripted pad and a known key table. Both live in globals that other
// tests share, so SetUp saves them and TearDown puts them back.
class PadMenu : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        std::memcpy(m_savedMap, g_button_map, sizeof m_savedMap);
        m_savedPad = g_pad;
        m_savedAll = g_use_all_pads;
        // The binding row asks for a counter by button number only, so the scripted pad has to be
        // put in through the globals.
        g_pad = &m_pad;
        g_use_all_pads = false;
        // The three entries cover a one-digit button, a two-digit one and the unbound value.
        g_button_map[0] = 3;
        g_button_map[1] = 10;
        g_button_map[2] = 0xFF; // a signed byte: -1
        tslGameFlags[19] = -1;
    }
    void TearDown() override
    {
        // m_pad dies with the fixture, so the global must stop pointing at it here.
        g_pad = m_savedPad;
        g_use_all_pads = m_savedAll;
        std::memcpy(g_button_map, m_savedMap, sizeof m_savedMap);
        MenuTest::TearDown();
    }
    // Gives null when the row is of another type, which lets a test check the type of a row as
    // well as its fields.
    static tslCKeyConfigMenuItem* binding(tslCPadMenu& a_menu, int32_t a_row)
    {
        return dynamic_cast<tslCKeyConfigMenuItem*>(a_menu.Row(a_row));
    }
    // Row 3 follows the three binding rows; a row added before it would shift this index.
    static CPadImageMenuItem* picture(tslCPadMenu& a_menu) { return dynamic_cast<CPadImageMenuItem*>(a_menu.Row(3)); }
    // One frame as the title runs it: the rows step, then the menu's input.
    int32_t frame(tslCPadMenu& a_menu, const Input& a_input)
    {
        // Input comes last, so a press reaches the row that is under the cursor at the start of
        // the frame, even if the keys then move the cursor.
        a_menu.Step();
        for (qui::MenuItem* item : a_menu.m_items)
            item->step();
        return a_menu.HandleInput(keys(a_input));
    }

    ScriptedPad m_pad;
    // Its size sets the length of both copies, so it must not be larger than the key table.
    uint8_t m_savedMap[16] = {};
    QPad* m_savedPad = nullptr;
    bool m_savedAll = false;
};

TEST_F(PadMenu, RowsStartFromTheKeyTableAndThePictureFlag)
{
    // The picture row reads the flag once, in its constructor, so the flag has to be set before
    // the menu is built. 2 differs from the -1 that SetUp leaves.
    tslGameFlags[19] = 2;
    tslCPadMenu menu;
    EXPECT_EQ(menu.m_x, 280.0f);
    EXPECT_EQ(menu.m_y, 240.0f);
    EXPECT_EQ(menu.m_subject, 23);
    EXPECT_EQ(menu.m_cursor, 0);
    EXPECT_EQ(menu.m_back, 4);
    ASSERT_EQ(menu.m_items.size(), 5u);
    // The last entry is the 0xFF of the key table read as a signed byte.
    const int32_t buttons[] = {3, 10, -1};
    const int32_t labels[] = {26, 27, 28};
    for (int32_t action = 0; action < 3; ++action) {
        tslCKeyConfigMenuItem* row = binding(menu, action);
        ASSERT_NE(row, nullptr) << action;
        EXPECT_EQ(row->m_action, action);
        EXPECT_EQ(row->m_button, buttons[action]) << action;
        EXPECT_EQ(row->m_label, labels[action]) << action;
        EXPECT_EQ(row->m_valueXOff, 200) << action;
    }
    ASSERT_NE(picture(menu), nullptr);
    EXPECT_EQ(picture(menu)->m_value, 2);
    EXPECT_EQ(picture(menu)->m_rowHeight, 64);
    auto* back = dynamic_cast<CDefMenuItem*>(menu.Row(4));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_label, 7);
    // The picture row is twice as tall as the others.
    EXPECT_EQ(back->m_y, 160.0f);
    // Three binding rows of 32 and the picture row of 64 put the back row at 160; its own 32 makes
    // 192.
    EXPECT_EQ(menu.m_height, 192.0f);
}

// The pad and the key state are set separately, as the rows read one and the menu the other. With
// 9 and 5 pushed together the row takes 5, although 9 is listed first.
TEST_F(PadMenu, TheFocusedBindingRowTakesTheLowestPadButtonPushedThisFrame)
{
    struct Case {
        int32_t row; // the row under the cursor
        std::initializer_list<std::pair<int32_t, int16_t>> pad;
        Input input; // the key state the menu reads this frame
        int32_t buttons[3];
        int32_t result;
        const char* sound;
    } cases[] = {
        {0, {{9, 1}, {5, 1}}, kNone, {5, 10, -1}, 0, "@menu_ok"},
        {0, {{2, 2}, {12, 1}}, kNone, {12, 10, -1}, 0, "@menu_ok"}, // 2 is held, not pushed
        {1, {{15, 1}}, kNone, {3, 15, -1}, 0, "@menu_ok"},
        {2, {{2, 3}}, kNone, {3, 10, -1}, 0, ""},
        {3, {{4, 1}}, kNone, {3, 10, -1}, 0, ""}, // the picture row binds nothing
        {0, {{0, 1}}, kOk, {0, 10, -1}, 0, "@menu_ok"}, // OK binds, it does not close
        {1, {{1, 1}}, kCancel, {3, 1, -1}, 0, "@menu_ok"}, // no cancel: it binds
        {0, {}, kRight, {3, 10, -1}, 1, "@menu_cursor"}, // left and right change no binding
        {2, {}, kLeft, {3, 10, -1}, 1, "@menu_cursor"},
    };
    for (const Case& c : cases) {
        // A new menu for each case starts again from the key table, so a button bound in one case
        // cannot show up in the next.
        tslCPadMenu menu;
        ASSERT_TRUE(menu.select(c.row));
        m_pad.hold(c.pad);
        // An empty list has no first element to read, so it is reported as -1.
        const std::string what = "row " + std::to_string(c.row) + " first pad button "
                                 + std::to_string(c.pad.size() ? c.pad.begin()->first : -1);
        EXPECT_EQ(frame(menu, c.input), c.result) << what;
        // All three rows are compared, which also shows that a press leaves the rows without the
        // cursor alone.
        for (int32_t action = 0; action < 3; ++action)
            EXPECT_EQ(binding(menu, action)->m_button, c.buttons[action]) << what << " action " << action;
        // For OK on a binding row the single sound comes from the row's Step; HandleInput adds
        // none, because the cursor is not on the back row.
        EXPECT_EQ(sounds(), c.sound) << what;
        EXPECT_EQ(g_button_map[0], 3) << what << ": nothing is stored before the back row's OK";
        EXPECT_EQ(menu.m_cursor, c.row) << what;
    }
}

TEST_F(PadMenu, ThePictureRowCyclesThroughNoneAndTheThreePictures)
{
    struct Case {
        Input input;
        // The cycle has four values, so the fifth press repeats the first result and proves the
        // wrap.
        int32_t values[5]; // after each of five presses from -1
    } cases[] = {
        {kRight, {0, 1, 2, -1, 0}},
        {kLeft, {2, 1, 0, -1, 2}},
    };
    for (const Case& c : cases) {
        // One menu serves all five presses, since each value builds on the one before.
        tslCPadMenu menu;
        ASSERT_TRUE(menu.select(3));
        for (int32_t press = 0; press < 5; ++press) {
            EXPECT_EQ(frame(menu, c.input), 1);
            EXPECT_EQ(picture(menu)->m_value, c.values[press]) << "x " << c.input.x << " press " << press;
            // Read after each press, so the expected text is one sound and not a growing list.
            EXPECT_EQ(sounds(), "@menu_cursor");
        }
        EXPECT_EQ(tslGameFlags[19], -1) << "stored only by the back row";
    }
}

// The rows are given values that differ from the globals, 11 against 3 and 1 against -1, so that a
// store can be told from no store.
TEST_F(PadMenu, MovingAndOkOnTheBackRowWhichStoresEveryChoice)
{
    struct Case {
        int32_t row;
        Input input;
        int32_t result;
        int32_t cursor;
        const char* sound;
    } cases[] = {
        {0, kUp, 1, 4, "@menu_cursor"},
        {4, kDown, 1, 0, "@menu_cursor"},
        {2, kDown, 1, 3, "@menu_cursor"},
        {3, kOk, 0, 3, ""},
        {4, kCancel, 0, 4, ""},
        {4, Input{0, 0, 0, 2}, 0, 4, ""},
        {4, kOk, 2, 4, "@menu_ok"},
    };
    for (const Case& c : cases) {
        // Set again for each case, because a case that stores would otherwise change what the next
        // menu starts from.
        g_button_map[0] = 3;
        tslGameFlags[19] = -1;
        tslCPadMenu menu;
        binding(menu, 0)->m_button = 11;
        picture(menu)->m_value = 1;
        ASSERT_TRUE(menu.select(c.row));
        // With no pad button down, Step cannot overwrite the 11 put into row 0.
        m_pad.hold({});
        const std::string what = describe(c.row, c.input);
        EXPECT_EQ(frame(menu, c.input), c.result) << what;
        EXPECT_EQ(menu.m_cursor, c.cursor) << what;
        EXPECT_EQ(sounds(), c.sound) << what;
        // Result 2 is the one that goes with apply_all; after the others both globals must be
        // unchanged.
        const bool stored = c.result == 2;
        EXPECT_EQ(g_button_map[0], stored ? 11 : 3) << what;
        EXPECT_EQ(g_button_map[1], 10) << what;
        // Storing covers unchanged rows too: this one holds -1, and the cast in Apply must give
        // 0xFF again.
        EXPECT_EQ(g_button_map[2], 0xFF) << what;
        EXPECT_EQ(tslGameFlags[19], stored ? 1 : -1) << what;
    }
}

using SampleMenu = menu_test::SampleMenuTest;

// The first action on pad button index 10 (shown as "11"), the others on indices 0 and 4 (shown
// as "1" and "5"), the second picture; the cursor on the picture row.
TEST_F(SampleMenu, ThePadMenuOpensOnTheSampleData)
{
    // This test uses another fixture than PadMenu, so it saves and restores the key table itself.
    uint8_t saved[16];
    std::memcpy(saved, g_button_map, sizeof saved);
    g_button_map[0] = 10;
    g_button_map[1] = 0;
    g_button_map[2] = 4;
    tslGameFlags[19] = 1;
    {
        tslCPadMenu menu;
        // A failed EXPECT does not leave the function, so the key table is still restored at the
        // end.
        EXPECT_TRUE(menu.select(3));
        expect_open_menu(menu, "menu_pad_open.png");
    }
    std::memcpy(g_button_map, saved, sizeof saved);
}

} // namespace
