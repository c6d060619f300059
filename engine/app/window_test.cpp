/*
 * Drives the window layer through real windows and posted messages, with a manual clock in place
 * of real time. The fixture gives each test a new window and a temporary log file, and puts the
 * shared globals, the message queue and the cursor count back afterwards, since all of them
 * outlive a test. Tests post a message, run the pump and then check the cursor, the window or the
 * text written to the log. The keyboard hook tests need no window and stand outside the fixture.
 */
#include "engine/app/window.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "engine/app/log.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/keys.h"

namespace {

// What record_close saw last. Tests that count calls set the counter to 0 first, because it
// carries over from one test to the next.
plat::Window* g_closed_window = nullptr;
uintptr_t g_closed_user = 0;
int g_close_calls = 0;

void record_close(plat::Window* a_window, uintptr_t a_user)
{
    g_closed_window = a_window;
    g_closed_user = a_user;
    ++g_close_calls;
}

// Brings the cursor display count back to 0 (visible).
void reset_cursor()
{
    // The display count moves by one with each call, so loops bring it to 0 from either side.
    while (plat::cursor_display_count() < 0)
        plat::show_cursor(true);
    while (plat::cursor_display_count() > 0)
        plat::show_cursor(false);
}

class QWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The class is registered once for the whole suite, because a second registration under
        // the same name fails.
        if (plat::video_available()) {
            ASSERT_TRUE(qwin_register_class());
        }
    }
    static void TearDownTestSuite() { plat::unregister_window_class("tessaline"); }

    void SetUp() override
    {
        // The skip leaves SetUp at once, but TearDown still runs, so the clean-up there has to
        // cope with a missing window, log and path.
        if (!plat::video_available())
            GTEST_SKIP() << "no video driver";
        char pattern[] = "/tmp/tsl-win-XXXXXX";
        // mkstemp creates the file to reserve a unique name; the descriptor is closed because the
        // log is opened by its path.
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        m_path = pattern;
        m_saved_flags = qerr_flags;
        qerr_flags = 0;
        // From here on time moves only through advance_manual_clock, which makes the cursor delay
        // exact to the millisecond.
        plat::install_manual_clock(1000);
        qlog_open(m_path.c_str());
        // Opening the log may already write text; its size is noted so that written() returns only
        // what the test itself caused.
        m_report_size = read_log().size();
        m_window = plat::Window::create("tessaline", "", plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX,
                                        plat::USE_DEFAULT, plat::USE_DEFAULT, plat::USE_DEFAULT, plat::USE_DEFAULT);
        ASSERT_NE(m_window, nullptr);
        qwin_set_clientsize(m_window.get(), 640, 480);
        reset_cursor();
    }
    void TearDown() override
    {
        // The cursor has to be stopped while the window still exists, as its timer is killed
        // through the window pointer.
        qwin_autocursor_stop();
        qwin_close_callback = nullptr;
        qwin_close_user = 0;
        qwin_allow_monitor_off = true;
        qwin_allow_screensaver = true;
        m_window.reset();
        plat::Message msg;
        // Removes whatever is still queued, such as a quit message, so that the next test's pump
        // does not end early.
        while (plat::peek_message(&msg, true)) {
        }
        if (g_qlog) {
            qlog_close(g_qlog);
            delete g_qlog;
            g_qlog = nullptr;
        }
        plat::remove_manual_clock();
        qerr_flags = m_saved_flags;
        reset_cursor();
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    std::string read_log() const
    {
        std::ifstream in(m_path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The file is read again on each call, and everything up to the size noted in SetUp is left
    // out.
    std::string written() const { return read_log().substr(m_report_size); }
    // Lets time pass on the manual clock and handles what it brings.
    void pass(uint32_t a_ms)
    {
        // Advancing by 0 is useful too: it only dispatches the messages already posted.
        plat::advance_manual_clock(a_ms);
        EXPECT_TRUE(qwin_pump_messages(false));
    }

    std::string m_path;
    size_t m_report_size = 0;
    uint32_t m_saved_flags = 0;
    std::unique_ptr<plat::Window> m_window;
};

TEST_F(QWindow, ClassIsRegisteredOnlyOnce)
{
    // SetUpTestSuite has registered the name already, so this attempt must be refused.
    EXPECT_FALSE(qwin_register_class());
}

TEST_F(QWindow, CaptionAndClientSize)
{
    qwin_set_title(m_window.get(), "%s - FPS %d/%d", "Tessaline", 58, 60);
    EXPECT_EQ(m_window->caption(), "Tessaline - FPS 58/60");
    // The caption buffer holds 256 bytes, so 300 characters come out as 255.
    qwin_set_title(m_window.get(), "%s", std::string(300, 'x').c_str());
    EXPECT_EQ(m_window->caption(), std::string(255, 'x'));
    int32_t w = 0, h = 0;
    m_window->client_size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    qwin_set_clientsize(m_window.get(), 1280, 960);
    m_window->client_size(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
}

TEST_F(QWindow, CloseRunsTheCallbackThenEndsTheLoop)
{
    qwin_close_callback = record_close;
    qwin_close_user = 77;
    g_close_calls = 0;
    plat::post_message(m_window.get(), plat::WM_CLOSE, 0, 0);
    // One pump call covers the whole way: WM_CLOSE runs the callback, the default procedure
    // destroys the window, and WM_DESTROY posts the quit that gives false.
    EXPECT_FALSE(qwin_pump_messages(false));
    EXPECT_EQ(g_close_calls, 1);
    EXPECT_EQ(g_closed_window, m_window.get());
    EXPECT_EQ(g_closed_user, 77u);
    // Destroyed means the system side is gone; the object itself still belongs to m_window and can
    // be asked.
    EXPECT_TRUE(m_window->destroyed());
    EXPECT_EQ(written(), "WM_DESTROY によるアプリケーション終了\n");
}

TEST_F(QWindow, TerminationSignalTakesTheClosePath)
{
    qwin_close_callback = record_close;
    g_close_calls = 0;
    // The signal must come out of the queue as an ordinary close, with the callback run once,
    // instead of ending the process.
    std::raise(SIGTERM);
    EXPECT_FALSE(qwin_pump_messages(false));
    EXPECT_EQ(g_close_calls, 1);
}

TEST_F(QWindow, PowerRequestsAreDroppedOnlyWhileForbidden)
{
    struct Case {
        uintptr_t command;
        bool allow_monitor_off;
        bool allow_screensaver;
        const char* logged;
    };
    // The row with 0x2 added checks that the low bits are ignored. Rows that forbid only the other
    // request expect no log text, which shows that the window procedure treats the two switches
    // separately.
    const Case cases[] = {
        {plat::SC_MONITORPOWER, false, true,
         "ディスプレイのオートパワーオフを抑制: WM_SYSCOMMAND (SC_MONITORPOWER) メッセージを無視しました\n"},
        {plat::SC_MONITORPOWER | 0x2, false, true,
         "ディスプレイのオートパワーオフを抑制: WM_SYSCOMMAND (SC_MONITORPOWER) メッセージを無視しました\n"},
        {plat::SC_MONITORPOWER, true, false, ""},
        {plat::SC_SCREENSAVE, true, false,
         "スクリーンセーバを抑制: WM_SYSCOMMAND (SC_SCREENSAVE) メッセージを無視しました\n"},
        {plat::SC_SCREENSAVE, false, true, ""},
    };
    std::string expected;
    for (const Case& c : cases) {
        qwin_allow_monitor_off = c.allow_monitor_off;
        qwin_allow_screensaver = c.allow_screensaver;
        // Dropped and passed-on requests both give 0, so only the log tells them apart.
        EXPECT_EQ(qwin_wndproc(m_window.get(), plat::WM_SYSCOMMAND, c.command, 0), 0);
        expected += c.logged;
    }
    EXPECT_EQ(written(), expected);
    EXPECT_FALSE(m_window->destroyed());
}

TEST_F(QWindow, PumpHandsTheScreenSaverSwitchToTheSystem)
{
    qwin_allow_screensaver = false;
    // The switch is handed over inside the pump, so each change needs a pump call before it can be
    // seen.
    qwin_pump_messages(false);
    EXPECT_FALSE(plat::screensaver_allowed());
    qwin_allow_screensaver = true;
    qwin_pump_messages(false);
    EXPECT_TRUE(plat::screensaver_allowed());
}

TEST_F(QWindow, CursorHides1500MillisecondsAfterTheLastMovement)
{
    m_window->show(plat::SW_SHOW);
    qwin_autocursor_start(m_window.get());
    // The delay is 1500 ms: after 1499 the cursor must still be visible, and one more millisecond
    // hides it.
    pass(1499);
    EXPECT_GE(plat::cursor_display_count(), 0);
    pass(1);
    EXPECT_EQ(plat::cursor_display_count(), -1);
    plat::post_message(m_window.get(), plat::WM_MOUSEMOVE, 0, 0);
    pass(0);
    EXPECT_EQ(plat::cursor_display_count(), 0);
    pass(1000);
    plat::post_message(m_window.get(), plat::WM_MOUSEMOVE, 0, 0); // restarts the delay
    pass(0);
    // This is 2000 ms after the first movement but only 1000 after the second, so the cursor stays
    // visible; 500 more complete the restarted delay.
    pass(1000);
    EXPECT_EQ(plat::cursor_display_count(), 0);
    pass(500);
    EXPECT_EQ(plat::cursor_display_count(), -1);
    pass(5000); // the timer is gone: nothing more happens
    EXPECT_EQ(plat::cursor_display_count(), -1);
}

TEST_F(QWindow, StartingTheCursorTwiceKeepsOneHookAndOneTimer)
{
    qwin_autocursor_start(m_window.get());
    const uintptr_t first = qwin_autocursor.m_hook;
    qwin_autocursor_start(m_window.get());
    EXPECT_NE(qwin_autocursor.m_hook, 0u);
    EXPECT_FALSE(plat::remove_message_hook(first)); // the first hook is gone already
    EXPECT_EQ(qwin_autocursor.m_delay, 1500u);
    // With two hooks or timers at work the count could fall further, but it has to stop at -1.
    pass(1500);
    EXPECT_EQ(plat::cursor_display_count(), -1);
    qwin_autocursor_stop();
    EXPECT_EQ(qwin_autocursor.m_hook, 0u);
    EXPECT_EQ(qwin_autocursor.m_window, nullptr);
    EXPECT_EQ(qwin_autocursor.m_timer, 0u);
}

TEST_F(QWindow, MovementOverOtherWindowsIsIgnored)
{
    qwin_autocursor_start(m_window.get());
    // The other window shares the class and window procedure, so only the hook's comparison with
    // m_window keeps its movement from showing the cursor.
    auto other = plat::Window::create("tessaline", "", plat::WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(other, nullptr);
    pass(1500);
    ASSERT_EQ(plat::cursor_display_count(), -1);
    plat::post_message(other.get(), plat::WM_MOUSEMOVE, 0, 0);
    pass(0);
    EXPECT_EQ(plat::cursor_display_count(), -1);
}

TEST(QWinKeyboardHooks, SwallowOnlyTheSystemCombinations)
{
    struct Case {
        const char* what;
        int code;
        uint32_t vk;
        bool alt;
        bool control;
        intptr_t winkeys;
        intptr_t alttab;
    };
    // The last two columns are the expected results of the two hooks. Esc shows the split: with
    // Ctrl it belongs to the first hook, with Alt to the second, and alone to neither.
    const Case cases[] = {
        {"left Windows key", 0, plat::VK_LWIN, false, false, 1, 0},
        {"right Windows key", 0, plat::VK_RWIN, false, false, 1, 0},
        {"Ctrl+Esc", 0, plat::VK_ESCAPE, false, true, 1, 0},
        {"Esc alone", 0, plat::VK_ESCAPE, false, false, 0, 0},
        {"Alt+Tab", 0, plat::VK_TAB, true, false, 0, 1},
        {"Alt+Esc", 0, plat::VK_ESCAPE, true, false, 0, 1},
        {"Tab alone", 0, plat::VK_TAB, false, false, 0, 0},
        {"Alt alone still reaches the game", 0, plat::VK_MENU, true, false, 0, 0},
        {"Alt+Enter", 0, plat::VK_RETURN, true, false, 0, 0},
        {"other hook codes pass", 1, plat::VK_LWIN, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Ctrl is not a parameter of the hooks but is read from the key state, so it is set or
        // released anew for each row.
        plat::inject_key(plat::VK_CONTROL, c.control);
        EXPECT_EQ(qwin_block_winkeys_hook(c.code, c.vk, c.alt), c.winkeys) << c.what;
        EXPECT_EQ(qwin_block_alttab_hook(c.code, c.vk, c.alt), c.alttab) << c.what;
    }
    // Injected keys would otherwise stay down for later tests.
    plat::clear_injected_keys();
}

TEST(QWinKeyboardHooks, InstalledOnceAndRemoved)
{
    qwin_install_keyboard_hooks();
    const uintptr_t alttab = qwin_alttab_hook;
    const uintptr_t winkeys = qwin_winkeys_hook;
    EXPECT_NE(alttab, 0u);
    EXPECT_NE(winkeys, 0u);
    // Unchanged handles after the second call show that nothing was installed twice; a new hook
    // would have replaced the stored handle.
    qwin_install_keyboard_hooks();
    EXPECT_EQ(qwin_alttab_hook, alttab);
    EXPECT_EQ(qwin_winkeys_hook, winkeys);
    qwin_remove_keyboard_hooks();
    EXPECT_EQ(qwin_alttab_hook, 0u);
    EXPECT_EQ(qwin_winkeys_hook, 0u);
}

} // namespace
