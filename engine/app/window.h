// The small window layer under the application shell: the main window class and its window
// procedure, the message pump, caption and client-size operations, the auto-hiding mouse cursor
// and the keyboard hooks that keep system key combinations from leaving a full-screen game.
#pragma once

#include <cstdint>

#include "platform/sys/window.h"

using QWinCloseCallback = void (*)(plat::Window* a_window, uintptr_t a_user);

// Called with the window and the user word when the window is asked to close.
extern QWinCloseCallback qwin_close_callback;
extern uintptr_t qwin_close_user;
// Both true until the application clears them; while false the window procedure drops the
// system's screen-saver and display power-off requests.
extern bool qwin_allow_monitor_off;
extern bool qwin_allow_screensaver;

// The auto-hiding cursor's state.
struct QWinAutoCursor {
    uintptr_t m_hook = 0;
    plat::Window* m_window = nullptr;
    uintptr_t m_timer = 0;
    uint32_t m_delay = 1500;
};
extern QWinAutoCursor qwin_autocursor;

// The two keyboard hook handles (installed by the shell in full screen; 0 when not installed).
extern uintptr_t qwin_alttab_hook;
extern uintptr_t qwin_winkeys_hook;

// Registers the window class "tessaline" with qwin_wndproc; false (reported) on failure.
bool qwin_register_class();
// Dispatches every queued message; false when the quit message is taken. With a_wait and an
// empty queue it waits once for a message.
bool qwin_pump_messages(bool a_wait);
void qwin_set_title(plat::Window* a_window, const char* a_fmt, ...) __attribute__((format(printf, 2, 3)));
// Makes the client area a_w × a_h without moving the window.
void qwin_set_clientsize(plat::Window* a_window, int32_t a_w, int32_t a_h);
// (Re)starts the auto-hiding cursor for the window.
void qwin_autocursor_start(plat::Window* a_window);
// Removes the auto-hiding cursor's hook and timer (shut-down).
void qwin_autocursor_stop();

intptr_t qwin_wndproc(plat::Window* a_window, uint32_t a_message, uintptr_t a_wparam, intptr_t a_lparam);
void qwin_autocursor_hook(const plat::Message& a_msg);

// Keyboard-hook decisions: non-zero swallows the key event. a_code is the hook code (0: act),
// a_vk the key, a_alt_down whether Alt is held with it.
intptr_t qwin_block_winkeys_hook(int a_code, uint32_t a_vk, bool a_alt_down);
intptr_t qwin_block_alttab_hook(int a_code, uint32_t a_vk, bool a_alt_down);

// Installs the two keyboard hooks when not installed (failures are logged), and removes them.
void qwin_install_keyboard_hooks();
void qwin_remove_keyboard_hooks();
