/*
 * Drives the window layer through its public calls: a WindowTest case makes a window whose
 * procedure records what reaches it, causes an event (a posted message, a signal, a step of the
 * manual clock) and pumps the queue to see the effect. Queue, clock, class names and signal
 * handling belong to the whole process, so the fixture empties or resets what a case leaves
 * behind. The stop by a second signal ends the process, so it is tried in child processes. The
 * display and keyboard hook cases need no window and run without the fixture.
 */
#include "platform/sys/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "platform/sys/clock.h"

namespace {

// The procedure captures the fixture and writes to m_seen and m_timers, so the window must not
// outlive them. m_window is declared first and would be destroyed last, which is why TearDown
// deletes it explicitly.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here leaves out the test body, but TearDown still runs, so it has to cope with
        // a null window and an unregistered class.
        if (!plat::video_available())
            GTEST_SKIP() << "no video driver";
        plat::WindowClass window_class;
        window_class.name = "tsl-test";
        window_class.proc = [this](plat::Window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
            m_seen.push_back(m);
            if (m == plat::WM_TIMER)
                m_timers.push_back(wp);
            // WM_CLOSE falls through to the default procedure, which destroys the window and
            // thereby calls this procedure again with WM_DESTROY. The quit posted here is what
            // then makes the pump return false.
            if (m == plat::WM_DESTROY) {
                plat::post_quit(3);
                return 0;
            }
            return plat::default_window_proc(w, m, wp, lp);
        };
        ASSERT_TRUE(plat::register_window_class(window_class));
        m_window = plat::Window::create("tsl-test", "test", plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX,
                                        plat::USE_DEFAULT, plat::USE_DEFAULT, plat::USE_DEFAULT, plat::USE_DEFAULT);
        ASSERT_NE(m_window, nullptr);
        // Messages queued by the creation are taken out without being dispatched, so they cannot
        // turn up in m_seen in the middle of a test.
        drain();
    }
    // The window goes before its class. The last drain also takes a WM_QUIT that a closed window
    // left, which would otherwise make the first pump of the next test return false.
    void TearDown() override
    {
        m_window.reset();
        plat::unregister_window_class("tsl-test");
        plat::remove_manual_clock();
        drain();
    }
    // Empties the queue, quit messages included.
    static void drain()
    {
        plat::Message msg;
        // peek_message returns true for WM_QUIT as well, where get_message returns false, so this
        // loop runs on past a quit to the end of the queue.
        while (plat::peek_message(&msg, true)) {
        }
    }
    bool seen(uint32_t message) const
    {
        for (uint32_t m : m_seen)
            if (m == message)
                return true;
        return false;
    }
    std::unique_ptr<plat::Window> m_window;
    std::vector<uint32_t> m_seen;
    std::vector<uintptr_t> m_timers;
};

TEST_F(WindowTest, HeadlessWindowWithThe640x480ClientArea)
{
    m_window->set_client_size(640, 480);
    m_window->set_caption("Tessaline - FPS 0/0");
    m_window->show(plat::SW_SHOW);
    int32_t w = 0, h = 0;
    m_window->client_size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(m_window->caption(), "Tessaline - FPS 0/0");
    EXPECT_TRUE(m_window->visible());
    EXPECT_EQ(plat::active_window(), m_window.get());
    EXPECT_NE(m_window->native(), nullptr);
    EXPECT_EQ(m_window->class_name(), "tsl-test");
    plat::Rect r;
    ASSERT_TRUE(m_window->window_rect(&r));
    // window_rect gives the outer rectangle. How much the frame adds depends on the window system,
    // so the client size is only a lower bound.
    EXPECT_GE(r.right - r.left, 640);
    EXPECT_GE(r.bottom - r.top, 480);
    // set_style replaces the whole style, so the WS_CAPTION given at creation has to be gone
    // afterwards.
    m_window->set_style(plat::WS_POPUP | plat::WS_VISIBLE);
    EXPECT_EQ(m_window->style() & (plat::WS_POPUP | plat::WS_VISIBLE), plat::WS_POPUP | plat::WS_VISIBLE);
    EXPECT_EQ(m_window->style() & plat::WS_CAPTION, 0u);
}

TEST_F(WindowTest, UnknownClassGivesNoWindow)
{
    EXPECT_EQ(plat::Window::create("no-such-class", "", 0, 0, 0, 10, 10), nullptr);
}

TEST_F(WindowTest, PumpReturnsFalseOnQuit)
{
    EXPECT_TRUE(plat::pump_messages(false));
    plat::post_quit(0);
    EXPECT_FALSE(plat::pump_messages(false));
    // The quit was consumed by the call before, so it ends one pump only and does not stick.
    EXPECT_TRUE(plat::pump_messages(false));
}

TEST_F(WindowTest, CloseRequestDestroysThroughTheProcedureAndQuits)
{
    plat::post_message(m_window.get(), plat::WM_CLOSE, 0, 0);
    // One call covers the whole chain: WM_CLOSE is dispatched, the window is destroyed, WM_DESTROY
    // posts WM_QUIT, and the same pump takes it. Messages queued during a dispatch must therefore
    // still be handled before the pump returns.
    EXPECT_FALSE(plat::pump_messages(false));
    EXPECT_TRUE(seen(plat::WM_CLOSE));
    EXPECT_TRUE(seen(plat::WM_DESTROY));
    // Only the native window is gone; the Window object stays valid until its owner deletes it.
    EXPECT_TRUE(m_window->destroyed());
    EXPECT_EQ(m_window->native(), nullptr);
}

TEST_F(WindowTest, TerminationSignalClosesTheMainWindow)
{
    // raise returns after the handler has run, so the request is already pending when the pump
    // starts. Creating the window in SetUp has installed the handlers.
    std::raise(SIGINT);
    EXPECT_FALSE(plat::pump_messages(false));
    EXPECT_TRUE(seen(plat::WM_CLOSE));
    EXPECT_TRUE(seen(plat::WM_DESTROY));
    // Without a window left: a plain quit, also when the terminal went away.
    for (const int sig : {SIGTERM, SIGHUP}) {
        // Each signal has to be answered by get_message before the next is raised, because a
        // second one still unanswered would stop the test program itself.
        std::raise(sig);
        plat::Message msg;
        EXPECT_FALSE(plat::get_message(&msg)) << sig;
        EXPECT_EQ(msg.message, plat::WM_QUIT) << sig;
    }
}

// A second termination request while the first is unanswered stops the program at once; while
// files that must come out whole are written it waits until the last hold ends (holds nest), or
// for the time limit when a write never comes back. It is the same stop either way.
TEST(StopHold, AStopForRealWaitsForTheFilesBeingWritten)
{
    using ::testing::AllOf;
    using ::testing::HasSubstr;
    using ::testing::Not;
    // This style starts the test binary anew for each child, which walks the loop again up to its
    // own case, so the cases must come in the same order every time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum class Writes { None, Ending, Nested, NeverEnding };
    // The matcher in said is applied to what the child wrote to stderr; the markers printed there
    // show how far it got before it was stopped.
    const struct {
        const char* name;
        Writes writes;
        ::testing::Matcher<const std::string&> said;
    } cases[] = {
        {"nothing being written: at once", Writes::None, Not(HasSubstr("written"))},
        {"files being written: once they are", Writes::Ending, AllOf(HasSubstr("<written>"), Not(HasSubstr("after")))},
        {"nested holds: once the outer one ends", Writes::Nested,
         AllOf(HasSubstr("<written><outer>"), Not(HasSubstr("after")))},
        {"a write that never comes back: after the limit", Writes::NeverEnding, Not(HasSubstr("after"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto say = [](const char* a_text) {
            std::fputs(a_text, stderr);
            // A process killed by a signal does not flush its streams, so each marker is pushed
            // out at once.
            std::fflush(stderr);
        };
        const auto two_requests = [] {
            std::raise(SIGINT);
            std::raise(SIGINT);
        };
        // The child must die of SIGINT itself. A normal exit, even with code 0, fails the case.
        EXPECT_EXIT(
            {
                plat::handle_process_signals();
                if (c.writes == Writes::None) {
                    // With no hold the second raise does not return, so the marker after it must
                    // be missing.
                    two_requests();
                    say("<written>");
                } else if (c.writes == Writes::Nested) {
                    const plat::StopHold outer;
                    {
                        const plat::StopHold inner;
                        // The end of the inner hold must not release the stop: <outer> is still
                        // printed, and the process ends with the outer hold, before "after".
                        two_requests();
                        say("<written>");
                    }
                    say("<outer>");
                } else if (c.writes == Writes::Ending) {
                    const plat::StopHold hold;
                    two_requests();
                    say("<written>");
                } else {
                    const plat::StopHold hold;
                    two_requests();
                    // Six times the limit, and then an end that is no stop.
                    for (int i = 0; i < static_cast<int>(plat::kStopHoldSeconds) * 60; ++i)
                        usleep(100 * 1000);
                    say("after");
                    // _Exit runs no destructors or exit handlers, so the hold never ends and
                    // cannot cause a late stop that would pass for the time limit.
                    std::_Exit(0);
                }
                say("after");
                std::exit(0);
            },
            ::testing::KilledBySignal(SIGINT), c.said);
    }
}

TEST_F(WindowTest, WaitBlocksUntilAMessageAndLeavesItQueued)
{
    plat::install_manual_clock(0);
    plat::set_timer(m_window.get(), 9, 250);
    EXPECT_TRUE(plat::pump_messages(true)); // waits; the manual clock jumps to the timer
    EXPECT_EQ(plat::time_ms(), 250u);
    // The waiting call returns with the tick queued but not dispatched; the next pump delivers it.
    EXPECT_TRUE(m_timers.empty());
    EXPECT_TRUE(plat::pump_messages(false));
    ASSERT_EQ(m_timers.size(), 1u);
    EXPECT_EQ(m_timers[0], 9u);
    plat::kill_timer(m_window.get(), 9);
}

TEST_F(WindowTest, TimersFireOnTheClockAndRestartWhenSetAgain)
{
    // Set at 100, the timer is due at 1600, and the first step stops at 1599. The restart there
    // moves it to 3099, so 3098 is still silent and the last millisecond fires it.
    plat::install_manual_clock(100);
    EXPECT_EQ(plat::set_timer(m_window.get(), 7, 1500), 7u);
    plat::advance_manual_clock(1499);
    plat::pump_messages(false);
    EXPECT_TRUE(m_timers.empty());
    plat::set_timer(m_window.get(), 7, 1500); // restart
    plat::advance_manual_clock(1499);
    plat::pump_messages(false);
    EXPECT_TRUE(m_timers.empty());
    plat::advance_manual_clock(1);
    plat::pump_messages(false);
    EXPECT_EQ(m_timers.size(), 1u);
    // The clock goes from 3099 to 8099, past the ticks of 4599, 6099 and 7599, yet a single
    // message is expected.
    plat::advance_manual_clock(5000); // late: one message, not a backlog
    plat::pump_messages(false);
    EXPECT_EQ(m_timers.size(), 2u);
    EXPECT_TRUE(plat::kill_timer(m_window.get(), 7));
    plat::advance_manual_clock(5000);
    plat::pump_messages(false);
    EXPECT_EQ(m_timers.size(), 2u);
    EXPECT_FALSE(plat::kill_timer(m_window.get(), 7));
}

TEST_F(WindowTest, RestartingATimerDropsItsQueuedTick)
{
    plat::install_manual_clock(0);
    plat::set_timer(m_window.get(), 4, 100);
    plat::advance_manual_clock(100);
    // Peeking is what moves a due timer into the queue. Without it the restart would find no
    // queued tick to drop.
    EXPECT_TRUE(plat::peek_message(nullptr, false)); // the tick is queued now
    plat::set_timer(m_window.get(), 4, 100);
    plat::pump_messages(false);
    EXPECT_TRUE(m_timers.empty());
    plat::advance_manual_clock(100);
    plat::pump_messages(false);
    EXPECT_EQ(m_timers.size(), 1u);
}

TEST_F(WindowTest, MessageHooksSeeTakenMessages)
{
    std::vector<uint32_t> hooked;
    const uintptr_t hook = plat::set_message_hook([&](const plat::Message& m) { hooked.push_back(m.message); });
    ASSERT_NE(hook, 0u);
    plat::post_message(m_window.get(), plat::WM_MOUSEMOVE, 0, 0);
    plat::Message peeked;
    EXPECT_TRUE(plat::peek_message(&peeked, false));
    // Looking at a message without removing it must not call the hook; the pump below takes it and
    // does.
    EXPECT_TRUE(hooked.empty());
    plat::pump_messages(false);
    EXPECT_EQ(hooked, std::vector<uint32_t>{plat::WM_MOUSEMOVE});
    EXPECT_TRUE(plat::remove_message_hook(hook));
    EXPECT_FALSE(plat::remove_message_hook(hook));
    plat::post_message(m_window.get(), plat::WM_MOUSEMOVE, 0, 0);
    plat::pump_messages(false);
    EXPECT_EQ(hooked.size(), 1u);
}

TEST_F(WindowTest, DeletedWindowsLeaveNoMessagesBehind)
{
    plat::post_message(m_window.get(), plat::WM_MOUSEMOVE, 0, 0);
    plat::set_timer(m_window.get(), 1, 0);
    // Queue and timers refer to the window by plain pointer, so deleting it has to remove both, or
    // the pump would dispatch to a dead window.
    m_window.reset();
    EXPECT_TRUE(plat::pump_messages(false));
    // An empty list also shows that deleting the window, unlike destroy(), does not send
    // WM_DESTROY; the pump above saw no quit either.
    EXPECT_TRUE(m_seen.empty());
}

TEST(Displays, OverriddenModesAndDesktop)
{
    const std::vector<plat::ScreenMode> modes = {{800, 600, 32, 60}, {640, 480, 16, 60}};
    plat::override_display_modes(true, modes, 1920, 1080);
    ASSERT_EQ(plat::display_modes().size(), 2u);
    EXPECT_EQ(plat::display_modes()[1].bits, 16);
    int32_t w = 0, h = 0;
    plat::desktop_size(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    plat::override_display_modes(false, {});
    plat::desktop_size(&w, &h);
    // The real size depends on the machine, but the fallback without a display keeps it above
    // zero.
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
}

TEST(KeyboardBlockHooks, InstallAndRemoveAlwaysSucceed)
{
    const uintptr_t a = plat::set_keyboard_block_hook();
    const uintptr_t b = plat::set_keyboard_block_hook();
    EXPECT_NE(a, 0u);
    // Handles differ so that each installation can be removed by itself.
    EXPECT_NE(a, b);
    EXPECT_TRUE(plat::remove_keyboard_block_hook(a));
    EXPECT_TRUE(plat::remove_keyboard_block_hook(b));
}

} // namespace
