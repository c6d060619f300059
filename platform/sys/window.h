// Top-level windows, their classes and procedures, and the message queue with its pump, timers
// and message hooks. Window-system events (close button, focus, keys, mouse movement) arrive as
// messages with the classic desktop numbers, so window procedures keep their familiar shape.
// SIGINT, SIGTERM and SIGHUP are turned into a close request of the main window (or a quit message
// when there is no window), so a terminated program still shuts down normally; a second one while
// the first is still unanswered stops the program for real, once the files being written under a
// StopHold are whole.
// SIGPIPE is ignored, so a write to a pipe whose reader has gone fails instead of ending the
// program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/rect.h"

namespace plat {

class Window;

// Message numbers.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006; // wparam: 1 activated, 0 deactivated
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;    // wparam: exit code
constexpr uint32_t WM_KEYDOWN = 0x0100; // wparam: virtual key; lparam bit 30: key was already down
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104; // key pressed while Alt is held (or Alt itself)
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCOMMAND = 0x0112; // wparam: SC_* command
constexpr uint32_t WM_TIMER = 0x0113;      // wparam: timer id
constexpr uint32_t WM_MOUSEMOVE = 0x0200;  // lparam: x in the low 16 bits, y in the high 16 (client)
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;

// System commands (WM_SYSCOMMAND).
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t SC_SCREENSAVE = 0xF140;
constexpr uint32_t SC_MONITORPOWER = 0xF170;

// Window styles.
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;

// Class styles (kept for the record; the window system redraws as it likes).
constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
constexpr uint32_t CS_DBLCLKS = 0x0008;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// A position that lets the window system choose.
constexpr int32_t USE_DEFAULT = static_cast<int32_t>(0x80000000u);

struct Message {
    Window* window = nullptr; // null for thread messages (WM_QUIT)
    uint32_t message = WM_NULL;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    uint32_t time = 0; // time_ms when queued
};

using WindowProc = std::function<intptr_t(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam)>;

// The default handling: WM_CLOSE destroys the window (which sends WM_DESTROY to its procedure);
// everything else is ignored. Returns 0.
intptr_t default_window_proc(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

struct WindowClass {
    std::string name;
    uint32_t style = 0;
    WindowProc proc; // null: default_window_proc
};

// Registers a class by name; false (last_error ERR_ALREADY_EXISTS) when the name is taken.
bool register_window_class(const WindowClass& window_class);
bool unregister_window_class(const std::string& name);

class Window {
public:
    // Creates a hidden window of a registered class. x, y, width, height may be USE_DEFAULT;
    // width and height are the outer size (use set_client_size for the client area). Null when
    // the class is unknown (last_error ERR_INVALID_PARAMETER) or the window system fails
    // (ERR_NOT_READY, or ERR_NOT_ENOUGH_MEMORY when it ran out of memory; video_failure says why).
    static std::unique_ptr<Window> create(const std::string& class_name, const std::string& caption, uint32_t style,
                                          int32_t x, int32_t y, int32_t width, int32_t height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& class_name() const;

    void set_caption(const std::string& text); // UTF-8
    // The window's icon from 32-bit ARGB pixels, rows from the top. False when it is refused.
    bool set_icon(const uint32_t* argb, int32_t width, int32_t height);
    // The pixels and size the last accepted set_icon gave (none, 0 x 0, before one): the window
    // system keeps its copy to itself.
    std::vector<uint32_t> icon(int32_t* width, int32_t* height) const;
    std::string caption() const;

    // Client area size.
    void set_client_size(int32_t width, int32_t height);
    void client_size(int32_t* width, int32_t* height) const;
    // Outer rectangle in screen coordinates (frame included where the window system reports it).
    bool window_rect(Rect* out) const;
    // Moves the outer rectangle's top-left corner.
    void set_position(int32_t x, int32_t y);
    // Converts client coordinates to screen coordinates.
    void client_to_screen(int32_t* x, int32_t* y) const;

    // SW_* commands. Showing a window makes it the active window.
    void show(int command);
    bool visible() const;
    bool minimized() const;

    // WS_* style: WS_CAPTION gives a frame with a title bar, WS_POPUP alone a bare window,
    // WS_VISIBLE shows it.
    void set_style(uint32_t style);
    uint32_t style() const;

    // Exclusive full screen at width × height (the desktop's size when either is 0, or when the
    // mode cannot be set), or back to a window. False when the window system refuses.
    bool set_fullscreen(bool on, int32_t width, int32_t height);
    bool fullscreen() const;

    // True when some part of the window lies on a display.
    bool on_display() const;

    // Destroys the native window now; its procedure receives WM_DESTROY. Further calls are no-ops.
    void destroy();
    bool destroyed() const;

    // The native handle (an SDL_Window*) for the presenter; null once destroyed.
    void* native() const;
    uint32_t id() const;

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The message queue of the program (there is one thread of windows).
// Collects window-system events and due timers into the queue. Returns true when a message is
// queued; with remove the first one is taken out into *out (out may be null without remove).
bool peek_message(Message* out, bool remove);
// Takes the next message, waiting for one when the queue is empty; false when it is WM_QUIT.
bool get_message(Message* out);
// Blocks until a message is queued (or a timer is due).
void wait_message();
// Turns key messages into their system forms where Alt is held (kept for the pump's shape).
void translate_message(const Message& msg);
// Calls the procedure of the message's window (nothing for thread messages). Returns its result.
intptr_t dispatch_message(const Message& msg);
// Sends a message straight to a window's procedure (not through the queue).
intptr_t send_message(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Appends a message to the queue.
void post_message(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Appends WM_QUIT.
void post_quit(int exit_code = 0);

// The whole pump in one call: dispatches every queued message; false when WM_QUIT is taken.
// With wait and an empty queue it blocks once until a message arrives (not dispatching it).
bool pump_messages(bool wait);

// Timers: a WM_TIMER message with the id for the window every ms milliseconds (on time_ms, so
// the manual clock drives them). Setting an existing id restarts it. Returns the id, 0 on failure.
uintptr_t set_timer(Window* window, uintptr_t id, uint32_t ms);
bool kill_timer(Window* window, uintptr_t id);

// Message hooks see every message taken from the queue (by get_message or a removing
// peek_message) before it is dispatched. Returns a handle (never 0).
using MessageHook = std::function<void(const Message& msg)>;
uintptr_t set_message_hook(MessageHook hook);
bool remove_message_hook(uintptr_t handle);

// Low-level keyboard hooks that would keep system key combinations from the desktop. This
// window system gives a program no such hook, so installing always succeeds with a handle that
// does nothing, and removing it succeeds.
uintptr_t set_keyboard_block_hook();
bool remove_keyboard_block_hook(uintptr_t handle);

// The window that has the keyboard focus (or was last shown), or null. Test hook: set it.
Window* active_window();
void set_active_window(Window* window);

// Size of the primary display's desktop (640 × 480 when there is no display).
void desktop_size(int32_t* width, int32_t* height);

struct ScreenMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;    // colour depth
    int32_t refresh = 0; // Hz, 0 unknown
};
// The primary display's modes in the window system's order; empty without a display.
std::vector<ScreenMode> display_modes();
// Test hook: replaces the reported modes (and desktop size when nonzero); an empty list with
// on = false restores the real ones.
void override_display_modes(bool on, const std::vector<ScreenMode>& modes, int32_t desktop_width = 0,
                            int32_t desktop_height = 0);

// Allows or forbids the screen saver and the display's power saving while the program runs.
void set_screensaver_allowed(bool allowed);
bool screensaver_allowed();

// True when windows can be shown (a video driver could be started). Unless SDL_VIDEODRIVER
// chooses a driver, a driver that shows nothing (offscreen, dummy) does not count: without a
// display that answers, windows cannot be shown.
bool video_available();
// Why windows cannot be shown, or why the last window could not be made: a sentence that names
// the cause (no display, naming DISPLAY and WAYLAND_DISPLAY; the chosen driver) and the window
// system's reason. "" while nothing failed.
std::string video_failure();

// Takes over the signals above for the whole process. Creating a window and pumping messages do
// it too; a program calls it first, so that nothing it writes before its window is up can end it.
void handle_process_signals();

// How long a stop for real waits for the files being written, at most (a disk that does not
// answer).
inline constexpr unsigned kStopHoldSeconds = 5;

// Lives while files are written that must come out whole (the player's settings and progress,
// which also the shut-down writes). A stop for real requested meanwhile (the signals above, one
// more while the last is still unanswered) waits until the last hold ends, kStopHoldSeconds at
// most, and then stops the program as it would have at once. Holds nest; any thread may hold.
class StopHold {
public:
    StopHold();
    ~StopHold();
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;
};

} // namespace plat
