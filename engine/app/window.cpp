/*
 * Runs the window side of the application: messages are taken from the queue, passed to the window
 * procedure and, for one chosen window, watched by a hook that hides an idle cursor. Closing goes
 * through the close callback and the default procedure to the destroy message, which posts the
 * quit that makes the pump return false. The power switches are plain globals read on every pump
 * and every system command, so a change takes effect without a further call. The cursor and
 * keyboard hooks keep their handles in globals, where 0 means not installed.
 */
#include "engine/app/window.h"

#include <cstdarg>
#include <cstdio>

#include "engine/app/log.h"
#include "platform/sys/debug.h"
#include "platform/sys/keys.h"

QWinCloseCallback qwin_close_callback = nullptr;
uintptr_t qwin_close_user = 0;
bool qwin_allow_monitor_off = true;
bool qwin_allow_screensaver = true;
QWinAutoCursor qwin_autocursor;
uintptr_t qwin_alttab_hook = 0;
uintptr_t qwin_winkeys_hook = 0;

namespace {

constexpr uintptr_t kAutoCursorTimer = 0x5143;

// Hands the two "allow" switches to the window system, which suppresses the screen saver and
// the display's power saving itself.
void apply_power_switches()
{
    // The last state handed over; -1 matches neither 0 nor 1, so the first call goes through and
    // later ones only on a change.
    static int applied = -1;
    // The window system takes a single switch, so forbidding either request suppresses both there.
    const int allowed = (qwin_allow_screensaver && qwin_allow_monitor_off) ? 1 : 0;
    if (allowed != applied) {
        plat::set_screensaver_allowed(allowed != 0);
        applied = allowed;
    }
}

} // namespace

bool qwin_register_class()
{
    plat::WindowClass window_class;
    window_class.name = "tessaline";
    window_class.style = plat::CS_HREDRAW | plat::CS_VREDRAW | plat::CS_DBLCLKS;
    window_class.proc = qwin_wndproc;
    if (!plat::register_window_class(window_class)) {
        qerr_printf_win32(plat::last_error(), "FailedToRegisterClassEx\n");
        return false;
    }
    return true;
}

bool qwin_pump_messages(bool a_wait)
{
    apply_power_switches();
    plat::Message msg;
    // The peek leaves the message queued and get_message takes it, which lets the quit message be
    // seen as a false result. Whatever is queued behind it is then left undispatched.
    while (plat::peek_message(nullptr, false)) {
        if (!plat::get_message(&msg))
            return false;
        plat::translate_message(msg);
        plat::dispatch_message(msg);
    }
    if (a_wait)
        plat::wait_message();
    return true;
}

void qwin_set_title(plat::Window* a_window, const char* a_fmt, ...)
{
    // Longer captions are cut to 255 characters by vsnprintf.
    char buffer[256];
    va_list args;
    va_start(args, a_fmt);
    std::vsnprintf(buffer, sizeof buffer, a_fmt, args);
    va_end(args);
    if (a_window)
        a_window->set_caption(buffer);
}

void qwin_set_clientsize(plat::Window* a_window, int32_t a_w, int32_t a_h)
{
    if (a_window)
        a_window->set_client_size(a_w, a_h);
}

void qwin_autocursor_start(plat::Window* a_window)
{
    // A restart must remove the old hook and timer while m_window still names the window they were
    // set for; overwriting the fields first would lose the handles.
    if (qwin_autocursor.m_hook) {
        plat::remove_message_hook(qwin_autocursor.m_hook);
        plat::kill_timer(qwin_autocursor.m_window, qwin_autocursor.m_timer);
        qwin_autocursor.m_hook = 0;
        qwin_autocursor.m_timer = 0;
    }
    qwin_autocursor.m_window = a_window;
    qwin_autocursor.m_delay = 1500;
    qwin_autocursor.m_hook = plat::set_message_hook(qwin_autocursor_hook);
    // With no hook there is nobody to act on the timer, so none is set, and m_hook stays 0 so that
    // a later stop does nothing.
    if (!qwin_autocursor.m_hook) {
        qlog_printf_win32(plat::last_error(), "■%s\n", "qwin_autocursor_start");
        return;
    }
    qwin_autocursor.m_timer = plat::set_timer(a_window, kAutoCursorTimer, qwin_autocursor.m_delay);
}

void qwin_autocursor_stop()
{
    if (!qwin_autocursor.m_hook)
        return;
    plat::remove_message_hook(qwin_autocursor.m_hook);
    plat::kill_timer(qwin_autocursor.m_window, qwin_autocursor.m_timer);
    qwin_autocursor.m_hook = 0;
    qwin_autocursor.m_window = nullptr;
    qwin_autocursor.m_timer = 0;
}

void qwin_autocursor_hook(const plat::Message& a_msg)
{
    if (!a_msg.window || a_msg.window != qwin_autocursor.m_window)
        return;
    if (a_msg.message == plat::WM_MOUSEMOVE) {
        // Showing and hiding move a counter, and the cursor is visible from 0 up, so one call may
        // not be enough; the loop runs until the sign has changed.
        while (plat::cursor_display_count() < 0)
            plat::show_cursor(true);
        // Setting the timer again under the same id restarts the delay, so the cursor hides only
        // after a full m_delay without movement.
        plat::set_timer(qwin_autocursor.m_window, kAutoCursorTimer, qwin_autocursor.m_delay);
    } else if (a_msg.message == plat::WM_TIMER && qwin_autocursor.m_timer != 0
               && a_msg.wparam == qwin_autocursor.m_timer) {
        while (plat::cursor_display_count() >= 0)
            plat::show_cursor(false);
        // The timer has done its work until the next movement sets it again. m_timer keeps the id,
        // because the test above compares against it when that timer fires.
        plat::kill_timer(qwin_autocursor.m_window, qwin_autocursor.m_timer);
    }
}

intptr_t qwin_wndproc(plat::Window* a_window, uint32_t a_message, uintptr_t a_wparam, intptr_t a_lparam)
{
    switch (a_message) {
    case plat::WM_SYSCOMMAND: {
        // The low four bits of a system command are used by the system itself and have to be
        // masked off before comparing.
        const uintptr_t command = a_wparam & ~uintptr_t{0xF};
        if (command == plat::SC_MONITORPOWER && !qwin_allow_monitor_off) {
            qlog_printf(
                "ディスプレイのオートパワーオフを抑制: WM_SYSCOMMAND (SC_MONITORPOWER) メッセージを無視しました\n");
            // Returning here keeps the request from the default procedure, which is what drops it.
            return 0;
        }
        if (command == plat::SC_SCREENSAVE && !qwin_allow_screensaver) {
            qlog_printf("スクリーンセーバを抑制: WM_SYSCOMMAND (SC_SCREENSAVE) メッセージを無視しました\n");
            return 0;
        }
        break;
    }
    case plat::WM_DESTROY:
        qlog_printf("WM_DESTROY によるアプリケーション終了\n");
        plat::post_quit(0);
        return 0;
    case plat::WM_CLOSE:
        // The callback returns nothing and so cannot refuse the close: the message still goes on
        // to the default procedure afterwards.
        if (qwin_close_callback)
            qwin_close_callback(a_window, qwin_close_user);
        break;
    default: break;
    }
    return plat::default_window_proc(a_window, a_message, a_wparam, a_lparam);
}

intptr_t qwin_block_winkeys_hook(int a_code, uint32_t a_vk, bool a_alt_down)
{
    if (a_code != 0)
        return 0;
    // The high bit of the key state means the key is down now. Esc alone must reach the game, so
    // it is swallowed only together with Ctrl.
    const bool control = (plat::async_key_state(plat::VK_CONTROL) & 0x8000) != 0;
    if (a_vk == plat::VK_LWIN || a_vk == plat::VK_RWIN || (a_vk == plat::VK_ESCAPE && control))
        return 1;
    return 0;
}

intptr_t qwin_block_alttab_hook(int a_code, uint32_t a_vk, bool a_alt_down)
{
    if (a_code != 0)
        return 0;
    if (a_alt_down && (a_vk == plat::VK_TAB || a_vk == plat::VK_ESCAPE))
        return 1;
    return 0;
}

void qwin_install_keyboard_hooks()
{
    // Each handle is tested by itself, so a repeated call does not install a second hook and
    // retries only one that failed before.
    if (!qwin_alttab_hook) {
        qwin_alttab_hook = plat::set_keyboard_block_hook();
        if (!qwin_alttab_hook)
            qlog_printf_win32(plat::last_error(), "■%s\n", "qwin_allow_taskkey");
    }
    if (!qwin_winkeys_hook) {
        qwin_winkeys_hook = plat::set_keyboard_block_hook();
        if (!qwin_winkeys_hook)
            qlog_printf_win32(plat::last_error(), "■%s\n", "qwin_allow_windowskey");
    }
}

void qwin_remove_keyboard_hooks()
{
    // The handle is cleared only when the removal succeeds; otherwise it is kept, and a later call
    // can try again.
    if (qwin_alttab_hook && plat::remove_keyboard_block_hook(qwin_alttab_hook))
        qwin_alttab_hook = 0;
    if (qwin_winkeys_hook && plat::remove_keyboard_block_hook(qwin_winkeys_hook))
        qwin_winkeys_hook = 0;
}
