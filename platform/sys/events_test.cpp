// Window-system events as the window procedure sees them, and the key table behind them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/sys/keymap.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"

namespace {

// One call of the window procedure, without the window it was for.
struct Seen {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

// Runs a real window whose procedure records each message. Tests queue SDL events with the push
// helpers, then call pumped() to deliver them and get the resulting messages in order.
class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs, so it has to cope with a
        // window that was never created.
        if (!plat::video_available())
            GTEST_SKIP() << "no video driver";
        plat::WindowClass window_class;
        window_class.name = "tsl-events";
        // Records before passing the message on: default handling of WM_CLOSE leads to WM_DESTROY,
        // which could otherwise be listed ahead of its cause.
        window_class.proc = [this](plat::Window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
            m_seen.push_back({m, wp, lp});
            return plat::default_window_proc(w, m, wp, lp);
        };
        ASSERT_TRUE(plat::register_window_class(window_class));
        m_window = plat::Window::create("tsl-events", "", plat::WS_CAPTION, 0, 0, 640, 480);
        ASSERT_NE(m_window, nullptr);
        m_window->show(plat::SW_SHOW);
        // Creating and showing the window causes messages of its own. They are delivered and
        // dropped here.
        plat::pump_messages(false);
        m_seen.clear();
    }
    void TearDown() override
    {
        // The window goes first, while its class and m_seen still exist, because its procedure
        // records into this fixture. The queue is emptied last, so that no leftover message
        // reaches the next test.
        m_window.reset();
        plat::unregister_window_class("tsl-events");
        plat::Message msg;
        while (plat::peek_message(&msg, true)) {
        }
    }
    void push_key(bool down, SDL_Scancode scancode, uint16_t mod, bool repeat = false)
    {
        // Fields not set below stay 0, including the key symbol, so the key can be recognised only
        // by its scancode. Alt has to be given in mod, since a pushed event does not change SDL's
        // keyboard state.
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = m_window->id();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void push_window_event(SDL_WindowEventID event)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = m_window->id();
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    std::vector<Seen> pumped()
    {
        // Drops what was recorded before, so the result holds only this pump's messages. It is
        // returned as a copy, which a later call does not change.
        m_seen.clear();
        plat::pump_messages(false);
        return m_seen;
    }
    std::unique_ptr<plat::Window> m_window;
    std::vector<Seen> m_seen;
};

TEST_F(Events, KeysArriveWithTheirVirtualCodesAndAltMakesThemSystemKeys)
{
    // Seven events go in and six messages come out, as F13 yields none.
    push_key(true, SDL_SCANCODE_LALT, KMOD_LALT);
    push_key(true, SDL_SCANCODE_RETURN, KMOD_LALT);
    push_key(true, SDL_SCANCODE_RETURN, KMOD_LALT, true);
    push_key(false, SDL_SCANCODE_RETURN, KMOD_LALT);
    push_key(true, SDL_SCANCODE_Z, KMOD_NONE);
    push_key(false, SDL_SCANCODE_Z, KMOD_NONE);
    push_key(true, SDL_SCANCODE_F13, KMOD_NONE); // no virtual key: not reported
    const std::vector<Seen> seen = pumped();
    // The checks below index into the list, so a wrong count must end the test here.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].message, plat::WM_SYSKEYDOWN);
    EXPECT_EQ(seen[0].wparam, static_cast<uintptr_t>(plat::VK_MENU));
    EXPECT_EQ(seen[1].message, plat::WM_SYSKEYDOWN);
    EXPECT_EQ(seen[1].wparam, static_cast<uintptr_t>(plat::VK_RETURN));
    // Bit 30 of lparam tells whether the key was already down: 0 for the first press, 1 for the
    // repeat.
    EXPECT_EQ(seen[1].lparam & (1 << 30), 0); // just pressed
    EXPECT_NE(seen[2].lparam & (1 << 30), 0); // held: a repeat
    EXPECT_EQ(seen[3].message, plat::WM_SYSKEYUP);
    EXPECT_EQ(seen[4].message, plat::WM_KEYDOWN);
    EXPECT_EQ(seen[4].wparam, static_cast<uintptr_t>('Z'));
    EXPECT_EQ(seen[5].message, plat::WM_KEYUP);
}

TEST_F(Events, MouseMovesCloseButtonAndFocus)
{
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = m_window->id();
    move.motion.x = 321;
    move.motion.y = 123;
    SDL_PushEvent(&move);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    const std::vector<Seen> seen = pumped();
    // At least two, not exactly two: further messages may follow the ones checked.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, plat::WM_MOUSEMOVE);
    // The position is packed into lparam, x in the low 16 bits and y in the next 16: 321 and 123
    // give 123 * 65536 + 321 = 8061249.
    EXPECT_EQ(seen[0].lparam & 0xFFFF, 321);
    EXPECT_EQ((seen[0].lparam >> 16) & 0xFFFF, 123);
    EXPECT_EQ(seen[1].message, plat::WM_ACTIVATE);
    // A wparam of 0 means that the window lost activation, and after that no window counts as
    // active.
    EXPECT_EQ(seen[1].wparam, 0u);
    EXPECT_EQ(plat::active_window(), nullptr);

    // One close event gives two messages, because the recording procedure passes WM_CLOSE on to
    // the default one, which destroys the window.
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    const std::vector<Seen> closing = pumped();
    ASSERT_GE(closing.size(), 2u);
    EXPECT_EQ(closing[0].message, plat::WM_CLOSE);
    EXPECT_EQ(closing[1].message, plat::WM_DESTROY);
    // The Window object outlives its destruction: m_window still owns it and can be asked.
    EXPECT_TRUE(m_window->destroyed());
}

TEST_F(Events, FullScreenSwitchAndDisplayPlacement)
{
    EXPECT_TRUE(m_window->on_display());
    // Stops on a failed switch, as the way back would then prove nothing.
    ASSERT_TRUE(m_window->set_fullscreen(true, 0, 0));
    EXPECT_TRUE(m_window->fullscreen());
    ASSERT_TRUE(m_window->set_fullscreen(false, 0, 0));
    EXPECT_FALSE(m_window->fullscreen());
}

TEST(KeyTable, ScancodesMapToTheClassicCodes)
{
    struct Case {
        SDL_Scancode scancode;
        int vk;
    };
    // Left and right Alt, left and right Shift, and both Enter keys each share one code, so the
    // side is lost in this direction. A scancode without a code gives 0, as F13 does.
    const Case cases[] = {
        {SDL_SCANCODE_LEFT, plat::VK_LEFT},
        {SDL_SCANCODE_UP, plat::VK_UP},
        {SDL_SCANCODE_RIGHT, plat::VK_RIGHT},
        {SDL_SCANCODE_DOWN, plat::VK_DOWN},
        {SDL_SCANCODE_Z, 'Z'},
        {SDL_SCANCODE_X, 'X'},
        {SDL_SCANCODE_C, 'C'},
        {SDL_SCANCODE_A, 'A'},
        {SDL_SCANCODE_S, 'S'},
        {SDL_SCANCODE_D, 'D'},
        {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_0, '0'},
        {SDL_SCANCODE_LALT, plat::VK_MENU},
        {SDL_SCANCODE_RALT, plat::VK_MENU},
        {SDL_SCANCODE_LSHIFT, plat::VK_SHIFT},
        {SDL_SCANCODE_RSHIFT, plat::VK_SHIFT},
        {SDL_SCANCODE_RCTRL, plat::VK_CONTROL},
        {SDL_SCANCODE_RETURN, plat::VK_RETURN},
        {SDL_SCANCODE_KP_ENTER, plat::VK_RETURN},
        {SDL_SCANCODE_PRINTSCREEN, plat::VK_SNAPSHOT},
        {SDL_SCANCODE_ESCAPE, plat::VK_ESCAPE},
        {SDL_SCANCODE_F1, plat::VK_F1},
        {SDL_SCANCODE_F12, plat::VK_F12},
        {SDL_SCANCODE_KP_9, plat::VK_NUMPAD0 + 9},
        {SDL_SCANCODE_LGUI, plat::VK_LWIN},
        {SDL_SCANCODE_F13, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::detail::vk_for_scancode(c.scancode), c.vk) << SDL_GetScancodeName(c.scancode);
    // The way back gives a list: the general Shift code stands for both keys, left before right,
    // while VK_LSHIFT names the left one alone. Codes without a key, even ones far out of range
    // such as 999, give an empty list.
    EXPECT_EQ(plat::detail::scancodes_for_vk(plat::VK_SHIFT),
              (std::vector<int>{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}));
    EXPECT_EQ(plat::detail::scancodes_for_vk(plat::VK_LSHIFT), std::vector<int>{SDL_SCANCODE_LSHIFT});
    EXPECT_TRUE(plat::detail::scancodes_for_vk(0x07).empty());
    EXPECT_TRUE(plat::detail::scancodes_for_vk(999).empty());
}

} // namespace
