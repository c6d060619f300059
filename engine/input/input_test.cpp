/*
 * Checks the merge of keyboard, mouse and pads into the global key state with injected keys and,
 * where pad values matter, fake pads. The fixture loads the joystick fallback for a headless
 * active window; tests then inject virtual keys and step qin_update one frame at a time. A fake
 * pad ignores update, so the counters a test gives it survive until the merge reads them. Other
 * tests call process directly to exercise the counting that QPad itself provides.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/app/log.h"
#include "platform/sys/debug.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tools/datakit/keyscript.h"

namespace {

// A pad whose key state the test sets directly; process() advances from the buttons it is given.
class FakePad : public QPad {
public:
    FakePad()
        : QPad(nullptr)
    {
    }
    // Starts from a cleared state, so buttons missing from the list read 0 whatever an earlier
    // call set.
    void set(int16_t a_x, int16_t a_y, std::initializer_list<std::pair<int, int16_t>> a_counters = {})
    {
        m_state = {};
        m_state.x = a_x;
        m_state.y = a_y;
        for (const auto& [i, v] : a_counters)
            m_state.counter[i] = v;
    }
    void reset() override { clear_states(); }
    void update() override {} // the test sets the state
    void poll() override {}
    // Feeds the chosen direction and button mask to the base class, which does the counting; one
    // call stands for one frame.
    void process() override { advance(m_side_x, 0, m_buttons); }
    uint32_t getbuttons() override { return m_buttons; }
    int32_t getaxis(int32_t) override { return 0; }
    float getaxis_f(int32_t) override { return 0.0f; }
    bool has_axis(int32_t) override { return false; }
    bool has_forcefeedback() override { return false; }
    void vibrate(float, float) override {}
    void stop_vibration() override {}

    int m_side_x = 0;
    uint32_t m_buttons = 0;
};

class FakePads : public QPads {
public:
    std::vector<std::unique_ptr<FakePad>> pads;
    int32_t getcount() override { return static_cast<int32_t>(pads.size()); }
    // Answers null outside the list, which the code under test relies on when it asks for pad 0 of
    // an empty list.
    QPad* get(int32_t a_index) override { return a_index >= 0 && a_index < getcount() ? pads[a_index].get() : nullptr; }
};

// A headless window with the input loaded on the joystick fallback, keys injected by the test.
class InputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qerr_flags = 0;
        plat::set_message_box_hook(
            [this](const std::string&, const std::string& a_text) { m_boxes.push_back(a_text); });
        plat::WindowClass wc;
        wc.name = "input_test";
        plat::register_window_class(wc);
        m_window = plat::Window::create("input_test", "input", plat::WS_OVERLAPPED, 0, 0, 640, 480);
        ASSERT_TRUE(m_window);
        plat::set_active_window(m_window.get());
        // Keys injected earlier are dropped before the load, so no key starts out held.
        plat::clear_injected_keys();
        qin_load(m_window.get(), false);
    }
    // With fakes in use, the list is owned by m_fake_owner. Both globals are nulled first,
    // otherwise qin_unload would delete the same list a second time. Without fakes the globals are
    // left alone and qin_unload frees the loaded list.
    void TearDown() override
    {
        if (g_pads == m_fake) {
            // The fake list belongs to the test.
            m_fake_owner.reset();
            g_pads = nullptr;
            g_pad = nullptr;
        }
        qin_unload();
        g_use_all_pads = false;
        plat::clear_injected_keys();
        plat::set_active_window(nullptr);
        m_window.reset();
        plat::set_message_box_hook(nullptr);
    }

    // Replaces the pad list with fake pads.
    FakePads* use_fake_pads(int a_count)
    {
        // The loaded list has no other owner once g_pads is replaced. Deleting it leaves g_pad
        // dangling until it is set to the first fake below.
        delete g_pads;
        m_fake_owner = std::make_unique<FakePads>();
        m_fake = m_fake_owner.get();
        for (int i = 0; i < a_count; ++i)
            m_fake->pads.push_back(std::make_unique<FakePad>());
        g_pads = m_fake;
        g_pad = m_fake->get(0);
        return m_fake;
    }

    // Holds a_vk (or releases it) and runs a_frames frames.
    void hold(int a_vk, bool a_down, int a_frames = 0)
    {
        // With no frames given, only the key changes, so several keys can be pressed before any of
        // them is counted.
        plat::inject_key(a_vk, a_down);
        frames(a_frames);
    }
    void frames(int a_count)
    {
        for (int i = 0; i < a_count; ++i)
            qin_update();
    }

    std::unique_ptr<plat::Window> m_window;
    std::unique_ptr<FakePads> m_fake_owner;
    FakePads* m_fake = nullptr;
    std::vector<std::string> m_boxes;
};

TEST_F(InputFixture, OppositeDirectionsTheLongerHeldWinsATieGoesRightOrDown)
{
    struct Case {
        int first, second; // virtual keys, the first pressed earlier
        int first_frames, second_frames;
        int16_t x, y;
    };
    const Case cases[] = {
        {plat::VK_LEFT, plat::VK_RIGHT, 5, 3, -5, 0}, {plat::VK_RIGHT, plat::VK_LEFT, 5, 3, 5, 0},
        {plat::VK_LEFT, plat::VK_RIGHT, 3, 3, 3, 0},  {plat::VK_UP, plat::VK_DOWN, 4, 2, 0, -4},
        {plat::VK_UP, plat::VK_DOWN, 2, 2, 0, 2},
    };
    for (const Case& c : cases) {
        qin_reset();
        // The first key is held alone for the difference, then both together. For 5 and 3 that is
        // 2 frames plus 3, so the counts end at 5 and 3.
        hold(c.first, true, c.first_frames - c.second_frames);
        hold(c.second, true, c.second_frames);
        EXPECT_EQ(g_keystate.x, c.x) << c.first << "/" << c.second;
        EXPECT_EQ(g_keystate.y, c.y) << c.first << "/" << c.second;
        hold(c.first, false);
        // One frame after both releases is enough, as a count falls to 0 at once.
        hold(c.second, false, 1);
        EXPECT_EQ(g_keystate.x, 0);
        EXPECT_EQ(g_keystate.y, 0);
    }
}

TEST_F(InputFixture, KeyboardButtonsFollowTheButtonMap)
{
    // Pressed without a frame, so Z and D start counting together and both reach 2. They are
    // source buttons 0 and 5 in the key table.
    hold('Z', true);
    hold('D', true, 2);
    EXPECT_EQ(g_keystate.counter[0], 2);
    EXPECT_EQ(g_keystate.counter[5], 2);
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(g_keystate.counter[i], 0) << "game button " << i;

    g_button_map[0] = 5;   // game button 0 reads the D key
    g_button_map[1] = 200; // a bad setting reads nothing instead of past the table
    g_button_map[2] = 9;   // no key for source button 9
    frames(1);
    // The count belongs to the key and not to the game button: D already stood at 2, so button 0
    // shows 3 right after the remapping.
    EXPECT_EQ(g_keystate.counter[0], 3);
    EXPECT_EQ(g_keystate.counter[1], 0);
    EXPECT_EQ(g_keystate.counter[2], 0);
}

TEST_F(InputFixture, PadsMergeWithTheKeyboardTheLargerWinning)
{
    FakePads* pads = use_fake_pads(2);
    hold(plat::VK_RIGHT, true);
    hold('Z', true, 7); // keyboard x 7, button 0 held 7
    struct Case {
        int16_t pad_x;
        int16_t pad_button0;
        bool all_pads;
        int16_t second_pad_button0;
        int16_t x, button0;
    };
    const Case cases[] = {
        {-7, 3, false, 0, 7, 7},  // a tie keeps the keyboard's value
        {-8, 9, false, 0, -8, 9}, // longer on the pad wins
        {0, 0, false, 20, 7, 7},  // the second pad is out of scope
        {0, 0, true, 20, 7, 20},  // ...unless every pad is merged
    };
    for (const Case& c : cases) {
        g_use_all_pads = c.all_pads;
        // The keyboard counts afresh to 7 frames; the pads hold what the case gives them.
        qin_reset();
        // The keys are still injected, so after the reset the keyboard climbs from 0 to 6 here and
        // to 7 in the frame that merges the new pad values.
        frames(6);
        pads->pads[0]->set(c.pad_x, 0, {{0, c.pad_button0}});
        pads->pads[1]->set(0, 0, {{0, c.second_pad_button0}});
        frames(1);
        EXPECT_EQ(g_keystate.x, c.x);
        EXPECT_EQ(g_keystate.counter[0], c.button0);
    }

    g_use_all_pads = false;
    hold('Z', false);
    hold(plat::VK_RIGHT, false);
    // Pad button 5 reaches game button 0 through the map with its count of 4; button 6 keeps its
    // identity mapping.
    pads->pads[0]->set(0, 0, {{5, 4}, {6, 2}});
    g_button_map[0] = 5;   // game button 0 reads pad button 5
    g_button_map[1] = 250; // out of range reads nothing
    frames(1);
    EXPECT_EQ(g_keystate.counter[0], 4);
    EXPECT_EQ(g_keystate.counter[1], 0);
    EXPECT_EQ(g_keystate.counter[6], 2); // pads reach the buttons the keyboard has no key for
}

TEST_F(InputFixture, PadCounterIsTheLargestOverPadsInScope)
{
    FakePads* pads = use_fake_pads(2);
    pads->pads[0]->set(0, 0, {{3, 2}});
    pads->pads[1]->set(0, 0, {{3, 9}});
    // No update is needed, since the counter is read straight from the pads: 2 from the current
    // pad, then 9 as the larger of 2 and 9.
    EXPECT_EQ(qin_pad_counter(3), 2);
    g_use_all_pads = true;
    EXPECT_EQ(qin_pad_counter(3), 9);
    EXPECT_EQ(qin_pad_counter(16), 0);
    // A pad would take -2 as its horizontal direction, but as a button number it has to give 0.
    EXPECT_EQ(qin_pad_counter(-2), 0);
}

TEST_F(InputFixture, SetStateOverwritesOnlyTheCurrentState)
{
    hold(plat::VK_LEFT, true, 3);
    const QKeyState prev = g_keystate_prev;
    const QKeyState live = g_keystate_live;
    QKeyState replayed = {};
    replayed.counter[2] = 5;
    qin_set_state(&replayed);
    EXPECT_EQ(g_keystate.x, 0);
    EXPECT_EQ(g_keystate.counter[2], 5);
    qin_set_state(nullptr);
    EXPECT_EQ(qin_keystate_pack(g_keystate), 0u);
    EXPECT_EQ(g_keystate_prev.x, prev.x);
    EXPECT_EQ(g_keystate_live.x, live.x);
    // Three frames of left were merged before the override, and the live copy still shows them.
    EXPECT_EQ(g_keystate_live.x, -3);
}

TEST_F(InputFixture, InactiveWindowReadsNoKeysUnlessInBackground)
{
    hold('X', true, 2);
    EXPECT_EQ(g_keystate.counter[1], 2);
    // With no active window the keys read as up, so the count falls from 2 to 0 although X stays
    // injected. Background reading then starts it again at 1.
    plat::set_active_window(nullptr);
    frames(1);
    EXPECT_EQ(g_keystate.counter[1], 0);
    g_keyboard->m_background = true;
    frames(1);
    EXPECT_EQ(g_keystate.counter[1], 1);
}

TEST_F(InputFixture, LongHoldsStayAtTheCounterMaximum)
{
    hold(plat::VK_LEFT, true);
    hold('C', true);
    // Seeding the counters avoids thousands of frames. Two more give 40002, clamped to 32767 and
    // negated for left, and 32768, clamped to 32767.
    g_keyboard->m_counter[plat::VK_LEFT] = 40000;
    g_keyboard->m_counter['C'] = 32766;
    frames(2);
    EXPECT_EQ(g_keystate.x, -32767);
    EXPECT_EQ(g_keystate.counter[2], 32767);

    FakePad pad;
    pad.m_side_x = 1;
    pad.m_buttons = 1;
    // Runs three frames past the maximum of 32767; a counter that wrapped would turn negative and
    // no longer count as pressed.
    for (int i = 0; i < 32770; ++i)
        pad.process();
    EXPECT_EQ(pad.getcounter(-2), 32767);
    EXPECT_EQ(pad.getcounter(0), 32767);
    EXPECT_TRUE(pad.pressed(0));
}

TEST_F(InputFixture, PushedPressedReleasedFollowTheCounters)
{
    FakePad pad;
    struct Step {
        bool down;
        bool pushed, pressed, released;
    };
    // Pushed holds only in the first frame down and released only in the first frame up, so the
    // second idle frame after a release shows neither.
    const Step steps[] = {
        {false, false, false, false}, {true, true, true, false},    {true, false, true, false},
        {false, false, false, true},  {false, false, false, false}, {true, true, true, false},
    };
    for (const Step& s : steps) {
        pad.m_buttons = s.down ? 1u << 4 : 0;
        pad.process();
        EXPECT_EQ(pad.pushed(4), s.pushed);
        EXPECT_EQ(pad.pressed(4), s.pressed);
        EXPECT_EQ(pad.released(4), s.released);
    }
    EXPECT_FALSE(pad.pressed(16));
    EXPECT_FALSE(pad.released(-1));
}

TEST_F(InputFixture, MouseCountsItsButtons)
{
    // Mouse buttons are virtual keys too, so the same injection drives them.
    hold(plat::VK_LBUTTON, true, 3);
    EXPECT_EQ(g_mouse->m_left_count, 3);
    EXPECT_EQ(g_mouse->m_right_count, 0);
    hold(plat::VK_LBUTTON, false, 1);
    EXPECT_EQ(g_mouse->m_left_count, 0);
}

TEST_F(InputFixture, KeyScriptsDriveTheKeyboardAsTheEngineCounts)
{
    // The script is expanded into one entry per frame, and the expected counts are computed by the
    // script tool separately from the engine. Comparing the two keeps both sets of counting rules
    // in step.
    const auto held = datakit::parse_keyscript("right*3 right+left*2 left+z*2 -, up+down*2 DOWN+X+c s+d+a");
    const auto expected = datakit::keyscript_frames(held);
    ASSERT_EQ(held.size(), expected.size());
    for (size_t i = 0; i < held.size(); ++i) {
        // All script keys go up before this frame's keys go down, with no update between, so a key
        // held across frames keeps counting.
        for (int vk : datakit::keyscript_virtual_keys())
            plat::inject_key(vk, false);
        for (int vk : datakit::held_virtual_keys(held[i]))
            plat::inject_key(vk, true);
        qin_update();
        EXPECT_EQ(g_keystate.x, expected[i].x) << "frame " << i;
        EXPECT_EQ(g_keystate.y, expected[i].y) << "frame " << i;
        EXPECT_EQ(std::memcmp(g_keystate.counter, expected[i].counter, sizeof(g_keystate.counter)), 0) << "frame " << i;
    }
    // Malformed scripts have to throw: a repeat count that is no number, an unknown key name, and
    // a plus with nothing after it.
    EXPECT_THROW(datakit::parse_keyscript("right*x"), std::invalid_argument);
    EXPECT_THROW(datakit::parse_keyscript("jump"), std::invalid_argument);
    EXPECT_THROW(datakit::parse_keyscript("left+"), std::invalid_argument);
}

// SetUp has already loaded the input, so this load trips the assertion. The statement runs in a
// child process, which keeps the debug output setting away from other tests.
TEST_F(InputFixture, SecondLoadIsFatal)
{
    // The box text reaches standard error through the debugger channel.
    EXPECT_DEATH(
        {
            plat::set_debug_output_enabled(true);
            qin_load(m_window.get(), false);
        },
        "g_pads == NULL");
}

} // namespace
