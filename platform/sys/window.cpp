/*
 * Gives the program a message-driven window layer on top of SDL. collect turns process signals,
 * SDL events and due timers into messages on one queue; peek_message and get_message take them
 * off, and dispatch_message passes them through send_message to the window's procedure. SDL video
 * starts on first need in detail::ensure_video, and the reason for a failure is kept for
 * video_failure. The queue and the failure text have locks and the signal state is atomic, but the
 * window, class, timer and hook tables have none, so calls that touch those must not overlap
 * between threads. A class has to be registered before Window::create can use its name.
 */
#include "platform/sys/window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/internal.h"
#include "platform/sys/keymap.h"
#include "platform/sys/keys.h"

namespace plat {

// A null sdl is what marks a window as destroyed; the Window object itself lives on until its
// owner deletes it, so methods test sdl before they call SDL.
struct Window::Impl {
    SDL_Window* sdl = nullptr;
    // Copied at creation, so it can still be read after the SDL window is gone.
    uint32_t id = 0;
    std::string class_name;
    // Kept without WS_VISIBLE; style() adds that bit from the real state of the SDL window, so the
    // two cannot disagree.
    uint32_t style = 0;
    bool fullscreen = false;
    std::vector<uint32_t> icon; // what the last accepted set_icon gave
    int32_t icon_width = 0;
    int32_t icon_height = 0;
};

namespace {

// ---- video subsystem ----------------------------------------------------------------------

std::mutex g_video_lock;
// Guarded by g_video_lock. It is set before the attempt, so a start that failed is not tried again
// and later callers get the first outcome.
bool g_video_tried = false;
std::atomic<bool> g_video_ok{false}; // read from any thread (message boxes, key state)
// Set when neither SDL's own choice nor a display named in the environment worked; headless_driver
// then answers true without looking further.
std::atomic<bool> g_no_display{false};
// The wish of the program, kept here because it may be set before video runs; ensure_video applies
// it once SDL is up.
bool g_screensaver_allowed = true;
std::mutex g_failure_lock;
std::string g_video_failure; // why the last window could not be made

void set_video_failure(const std::string& a_text)
{
    std::lock_guard<std::mutex> guard(g_failure_lock);
    g_video_failure = a_text;
}

// Collects the errors SDL sets while it lives. A failed start of the video subsystem sets more
// errors as it tears down what it had started, so SDL_GetError no longer tells why; the first
// error set does.
class SdlErrors {
public:
    // The old output and priority are read before they are replaced: the destructor puts them
    // back, and collect passes on to the old output what is not an SDL error.
    SdlErrors()
    {
        SDL_LogGetOutputFunction(&m_output, &m_output_data);
        m_priority = SDL_LogGetPriority(SDL_LOG_CATEGORY_ERROR);
        SDL_LogSetOutputFunction(&SdlErrors::collect, this);
        // SDL hands every error it sets to its log at this priority.
        SDL_LogSetPriority(SDL_LOG_CATEGORY_ERROR, SDL_LOG_PRIORITY_DEBUG);
    }
    // The priority goes back first, so that debug-level error lines let through for the collecting
    // do not spill into the old output in between.
    ~SdlErrors()
    {
        SDL_LogSetPriority(SDL_LOG_CATEGORY_ERROR, m_priority);
        SDL_LogSetOutputFunction(m_output, m_output_data);
    }
    // SDL holds the address of this object as its log data, and a copy would restore the log
    // settings a second time.
    SdlErrors(const SdlErrors&) = delete;
    SdlErrors& operator=(const SdlErrors&) = delete;

    // The first error set; "" when there was none.
    std::string first() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_errors.empty() ? std::string() : m_errors.front();
    }

private:
    static void SDLCALL collect(void* a_self, int a_category, SDL_LogPriority a_priority, const char* a_message)
    {
        // SDL takes a plain function with a data pointer, so the object comes back through a_self
        // as it was given in the constructor.
        auto* self = static_cast<SdlErrors*>(a_self);
        // Another thread's errors may come here too while this one waits for SDL.
        if (a_category == SDL_LOG_CATEGORY_ERROR && a_priority == SDL_LOG_PRIORITY_DEBUG) {
            std::lock_guard<std::mutex> guard(self->m_lock);
            if (a_message && *a_message)
                self->m_errors.emplace_back(a_message);
        } else if (self->m_output) {
            self->m_output(self->m_output_data, a_category, a_priority, a_message);
        }
    }

    SDL_LogOutputFunction m_output = nullptr;
    void* m_output_data = nullptr;
    SDL_LogPriority m_priority = SDL_LOG_PRIORITY_CRITICAL;
    mutable std::mutex m_lock;
    std::vector<std::string> m_errors;
};

// Video drivers that show nothing to a person.
bool headless_name(const char* a_driver)
{
    // A null name, as SDL gives when no driver runs, becomes an empty string and does not count as
    // headless.
    const std::string driver = a_driver ? a_driver : "";
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Starts the video and events subsystems with the driver (SDL's own choice when null). False
// with SDL's reason when it cannot.
bool start_video(const char* a_driver, std::string* a_reason)
{
    if (a_driver)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, a_driver);
    bool ok = false;
    {
        // The collector lives just for the start, and the first error is read before it goes. The
        // reason can be filled on success too, when a driver SDL tried earlier had failed.
        SdlErrors errors;
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (a_reason)
            *a_reason = errors.first();
    }
    // The forced driver must not stay behind as the choice for a later start.
    if (a_driver)
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return ok;
}

// Without a driver chosen in SDL_VIDEODRIVER, SDL falls back to one that shows nothing when no
// display answers, and the game would play unseen. Tries the displays the environment names,
// each with its own driver, for SDL's reason; true when one answers after all. *a_failure then
// names every display and why it could not be opened (a_fallback_reason, SDL's first error of
// the fallback, when the environment names none).
bool open_named_display(const std::string& a_fallback_reason, std::string* a_failure)
{
    // Tried in this order, X11 first. With DISPLAY=":0" refused for reason R and WAYLAND_DISPLAY
    // unset, the text becomes: No display could be opened (DISPLAY=":0": R, WAYLAND_DISPLAY is not
    // set).
    static const struct {
        const char* variable;
        const char* driver;
    } displays[] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};
    std::string named;
    bool any = false;
    for (const auto& d : displays) {
        if (!named.empty())
            named += ", ";
        const char* value = std::getenv(d.variable);
        if (!value || !*value) {
            named += std::string(d.variable) + " is not set";
            continue;
        }
        // Counts as named even if the start below fails; the fallback reason is added at the end
        // only when no variable named a display.
        any = true;
        std::string reason;
        if (start_video(d.driver, &reason))
            return true;
        named += std::string(d.variable) + "=\"" + value + "\": " + (reason.empty() ? "no reason given" : reason);
    }
    *a_failure = "No display could be opened (" + named + ")";
    if (!any && !a_fallback_reason.empty())
        *a_failure += ": " + a_fallback_reason;
    return false;
}

void apply_screensaver()
{
    if (g_screensaver_allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

// ---- windows, classes, timers, hooks ------------------------------------------------------

struct Timer {
    Window* window = nullptr;
    uintptr_t id = 0;
    uint32_t interval = 0;
    // A time_ms value that may wrap around zero, so it is compared by signed difference and not
    // with a plain less-than.
    uint32_t due = 0;
};

std::map<std::string, WindowClass> g_classes;
// The pointers are not owned. A destroyed window stays listed until its destructor runs, so
// readers also test destroyed().
std::vector<Window*> g_windows; // creation order; the first live one is the main window
// Each window gets a copy of its class's procedure at creation, so unregistering the class leaves
// existing windows working.
std::map<Window*, WindowProc> g_procs;
Window* g_active = nullptr;
std::vector<Timer> g_timers;
// Ordered by handle, and handles count upwards, so hooks run in the order they were set.
std::map<uintptr_t, MessageHook> g_hooks;
uintptr_t g_next_hook = 1;
uintptr_t g_next_block_hook = 1;

std::mutex g_queue_lock;
std::condition_variable g_queue_signal;
// Guarded by g_queue_lock, which is not held while hooks or window procedures run, so both may
// post messages.
std::deque<Message> g_queue;

bool g_display_override = false;
std::vector<ScreenMode> g_override_modes;
int32_t g_override_desktop_w = 0;
int32_t g_override_desktop_h = 0;

// ---- termination signals ------------------------------------------------------------------

std::atomic<int> g_signal_pending{0};
std::once_flag g_signal_once;
std::atomic<int> g_stop_holds{0}; // StopHold objects alive
std::atomic<int> g_held_stop{0};  // the signal of a stop for real that waits for them, or 0

// Ends the process as the signal's default action does. Safe in a signal handler.
void stop_for_real(int sig)
{
    // The default action must be back before raise, or the signal would land in
    // on_terminate_signal again. Inside that signal's own handler it is blocked, so the process
    // ends as the handler returns.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Takes the stop that waits, if any, and carries it out.
void carry_out_held_stop()
{
    // The exchange lets one caller alone take the signal, whether the alarm, the last StopHold or
    // hold_stop gets here first.
    if (const int sig = g_held_stop.exchange(0))
        stop_for_real(sig);
}

void on_stop_hold_expired(int)
{
    carry_out_held_stop();
}

// Keeps a stop for real until the last hold ends; the alarm ends the wait when a write does not
// come back. The alarm is set only here, so the process's own use of it is left alone otherwise.
void hold_stop(int sig)
{
    // A zero before the exchange means this is the first held stop, which starts the alarm. A
    // later signal replaces the one to be raised but does not lengthen the wait.
    if (g_held_stop.exchange(sig) == 0) {
        struct sigaction expire {};
        expire.sa_handler = on_stop_hold_expired;
        sigemptyset(&expire.sa_mask);
        sigaction(SIGALRM, &expire, nullptr);
        alarm(kStopHoldSeconds);
    }
    // The last hold may have ended on another thread in the meantime: nothing is left to wait for.
    if (g_stop_holds.load() == 0)
        carry_out_held_stop();
}

void on_terminate_signal(int sig)
{
    // The first signal is only noted, and collect turns it into a close request and clears it. Two
    // Ctrl+C with a collect between them are two polite requests; two without one mean the program
    // is stuck, and the second ends it.
    if (g_signal_pending.exchange(sig) == 0)
        return;
    // A second request while the first is still unanswered: stop for real, once the files being
    // written are whole.
    if (g_stop_holds.load() > 0)
        hold_stop(sig);
    else
        stop_for_real(sig);
}

void install_signal_handlers()
{
    // Runs once per process, so the callers (Window::create, collect and handle_process_signals)
    // need not agree on who comes first.
    std::call_once(g_signal_once, [] {
        // The zeroed flags leave SA_RESTART off, so a blocking system call that one of these
        // signals interrupts can return early with EINTR.
        struct sigaction action {};
        action.sa_handler = on_terminate_signal;
        sigemptyset(&action.sa_mask);
        // Ctrl+C, a kill, and the terminal the program was started from going away.
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
        // Standard output may be a pipe whose reader has gone (a pager that was left, a tee ended
        // by the same Ctrl+C): a write there fails and the line is dropped, the program goes on.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    });
}

// The pointer is looked up in the list before it is dereferenced; with the tests in another order,
// a pointer to a deleted window would be read.
bool alive(const Window* window)
{
    return window && std::find(g_windows.begin(), g_windows.end(), window) != g_windows.end() && !window->destroyed();
}

// When the first window is destroyed, the next live one in creation order takes over as main
// window and receives the close requests.
Window* main_window()
{
    for (Window* w : g_windows)
        if (!w->destroyed())
            return w;
    return nullptr;
}

// Null for an id that belongs to no live window, which happens when SDL still has events for a
// window that was just destroyed.
Window* window_from_sdl_id(uint32_t id)
{
    for (Window* w : g_windows)
        if (w->id() == id && !w->destroyed())
            return w;
    return nullptr;
}

void enqueue(const Message& msg)
{
    {
        std::lock_guard<std::mutex> guard(g_queue_lock);
        g_queue.push_back(msg);
    }
    // Signalled after the lock is released, so the woken waiter does not run straight into it.
    g_queue_signal.notify_all();
}

// A null window is allowed and is how WM_QUIT travels; forget_window on a real window leaves such
// messages in the queue.
void post(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    Message msg;
    msg.window = window;
    msg.message = message;
    msg.wparam = wparam;
    msg.lparam = lparam;
    msg.time = time_ms();
    enqueue(msg);
}

// A close request from outside (signal, session end): like the close button of the main window.
void request_close()
{
    // The message is queued, not sent, so the window procedure can still ask or refuse. With no
    // live window there is no one to ask, and the loop is told to quit with code 0.
    if (Window* w = main_window())
        post(w, WM_CLOSE, 0, 0);
    else
        post_quit(0);
}

// x goes into the low 16 bits and y into the next 16: 800 by 600 gives 0x02580320. Negative values
// keep their low 16 bits, so x = -5, y = 10 gives 0x000AFFFB, and a reader must sign-extend each
// half.
intptr_t pack_xy(int x, int y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

void translate_sdl_event(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT: request_close(); break;
    case SDL_KEYMAPCHANGED: detail::refresh_keymap(); break;
    case SDL_WINDOWEVENT: {
        Window* w = window_from_sdl_id(e.window.windowID);
        if (!w)
            break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: post(w, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Set while the event is translated, so active_window already names this window when
            // WM_ACTIVATE is dispatched.
            g_active = w;
            post(w, WM_ACTIVATE, 1, 0);
            post(w, WM_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Another window may have gained the focus before this loss arrives; its claim must
            // not be wiped.
            if (g_active == w)
                g_active = nullptr;
            post(w, WM_ACTIVATE, 0, 0);
            post(w, WM_KILLFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: post(w, WM_SIZE, 0, pack_xy(e.window.data1, e.window.data2)); break;
        default: break;
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        Window* w = window_from_sdl_id(e.key.windowID);
        // A key event whose id matches no live window goes to the active window; it is dropped if
        // there is none, or if the key has no virtual key code.
        if (!w)
            w = g_active;
        const int vk = detail::vk_for_scancode(e.key.keysym.scancode);
        if (!w || vk == 0)
            break;
        // The Alt key itself is tested as well, because its own release may come with the modifier
        // already cleared and must still be a system key message.
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
        const bool down = e.type == SDL_KEYDOWN;
        uint32_t message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        // Starts as a repeat count of 1. Bit 29 tells that Alt is down and bit 30 that the key was
        // down before, as it is for repeats and releases: a first press gives 1, a plain release
        // 0x40000001, a repeat with Alt 0x60000001.
        intptr_t lparam = 1;
        if (alt)
            lparam |= intptr_t{1} << 29;
        if (e.key.repeat || !down)
            lparam |= intptr_t{1} << 30;
        post(w, message, static_cast<uintptr_t>(vk), lparam);
        break;
    }
    case SDL_MOUSEMOTION: {
        if (Window* w = window_from_sdl_id(e.motion.windowID))
            post(w, WM_MOUSEMOVE, 0, pack_xy(e.motion.x, e.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        Window* w = window_from_sdl_id(e.button.windowID);
        if (!w)
            break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Stays 0 for buttons other than left, right and middle, and those events are dropped.
        uint32_t message = 0;
        if (e.button.button == SDL_BUTTON_LEFT)
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        if (message)
            post(w, message, 0, pack_xy(e.button.x, e.button.y));
        break;
    }
    default: break;
    }
}

bool is_tick_of(const Message& m, const Window* window, uintptr_t id)
{
    return m.message == WM_TIMER && m.window == window && m.wparam == id;
}

// Keeps a timer to one waiting tick, so a slow program does not find a pile of them in the queue.
bool timer_message_queued(const Timer& t)
{
    std::lock_guard<std::mutex> guard(g_queue_lock);
    return std::any_of(g_queue.begin(), g_queue.end(),
                       [&t](const Message& m) { return is_tick_of(m, t.window, t.id); });
}

// Drops a timer's tick that is queued but not yet taken.
void drop_queued_tick(const Window* window, uintptr_t id)
{
    std::lock_guard<std::mutex> guard(g_queue_lock);
    g_queue.erase(
        std::remove_if(g_queue.begin(), g_queue.end(), [&](const Message& m) { return is_tick_of(m, window, id); }),
        g_queue.end());
}

// Moves signals, window-system events and due timers into the queue.
void collect()
{
    // Done here too, so that a message loop works with signals even before a window exists.
    install_signal_handlers();
    // Several signals noted since the last call become one close request, and clearing the value
    // makes the next signal a first one again.
    if (g_signal_pending.exchange(0) != 0)
        request_close();
    if (detail::video_running()) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            translate_sdl_event(e);
    }
    const uint32_t now = time_ms();
    for (Timer& t : g_timers) {
        // The signed difference survives the wrap of the 32-bit clock: due 0xFFFFFFF0 and now 0x10
        // give 32, so the tick is due; due 5 and now 0xFFFFFFFB give -10, so it is not. This holds
        // for intervals below 2^31 ms, about 24 days.
        if (static_cast<int32_t>(now - t.due) >= 0 && !timer_message_queued(t)) {
            post(t.window, WM_TIMER, t.id, 0);
            // Counted from now, not from the old due time, so missed ticks are not made up: with
            // interval 100 and due 1000, a collect at 1350 posts one tick and sets 1450.
            t.due = now + t.interval;
        }
    }
}

bool queue_empty()
{
    std::lock_guard<std::mutex> guard(g_queue_lock);
    return g_queue.empty();
}

// Removes the timers and queued messages that name the window but leaves g_windows and g_procs
// alone, since destroy still has to reach the procedure with WM_DESTROY.
void forget_window(Window* window)
{
    g_timers.erase(
        std::remove_if(g_timers.begin(), g_timers.end(), [window](const Timer& t) { return t.window == window; }),
        g_timers.end());
    {
        std::lock_guard<std::mutex> guard(g_queue_lock);
        g_queue.erase(
            std::remove_if(g_queue.begin(), g_queue.end(), [window](const Message& m) { return m.window == window; }),
            g_queue.end());
    }
    if (g_active == window)
        g_active = nullptr;
}

} // namespace

// ---- internal services ----------------------------------------------------------------------

namespace detail {

bool ensure_video()
{
    std::lock_guard<std::mutex> guard(g_video_lock);
    if (!g_video_tried) {
        g_video_tried = true;
        // Hints have to be set before SDL starts. Without this one SDL would put its own handlers
        // on SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Otherwise closing the last window would bring an SDL_QUIT, and request_close would act
        // on it although the program may want to go on.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        std::string reason;
        bool ok = start_video(nullptr, &reason);
        // A driver the user chose is taken as it is, even one that shows nothing, and its failure
        // is reported without trying another.
        if (chosen && *chosen) {
            if (!ok)
                set_video_failure("The video driver \"" + std::string(chosen)
                                  + "\" chosen in SDL_VIDEODRIVER could not be started: "
                                  + (reason.empty() ? "no reason given" : reason));
        } else if (!ok || headless_name(SDL_GetCurrentVideoDriver())) {
            // SDL must be shut down first: starting a subsystem that already runs only raises its
            // use count and would keep the headless driver.
            if (ok)
                SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            std::string failure;
            ok = open_named_display(reason, &failure);
            if (!ok) {
                g_no_display = true;
                set_video_failure(failure);
            }
        }
        g_video_ok = ok;
        if (g_video_ok) {
            // These come after g_video_ok is set, because apply_cursor_visibility does nothing
            // while it is false.
            refresh_keymap();
            apply_screensaver();
            apply_cursor_visibility();
        }
    }
    return g_video_ok;
}

bool video_running()
{
    return g_video_ok;
}

// Answers without starting video. A running driver outweighs SDL_VIDEODRIVER, and before a start
// the environment has to do: no chosen driver and no display variable count as headless.
bool headless_driver()
{
    if (g_no_display)
        return true;
    const char* configured = std::getenv("SDL_VIDEODRIVER");
    std::string driver = configured ? configured : "";
    if (g_video_ok && SDL_GetCurrentVideoDriver())
        driver = SDL_GetCurrentVideoDriver();
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev")
        return true;
    if (driver.empty() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return true;
    return false;
}

void apply_cursor_visibility()
{
    // The cursor shows while the count is zero or more, so one hide from a count of 0 makes it -1
    // and hides the cursor.
    if (g_video_ok)
        SDL_ShowCursor(cursor_display_count() >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace detail

bool video_available()
{
    // Not a mere query: the first call starts SDL video, later ones return that result.
    return detail::ensure_video();
}

// Returns a copy made under the lock. A later success does not clear the text, so it means
// something only after a failure.
std::string video_failure()
{
    std::lock_guard<std::mutex> guard(g_failure_lock);
    return g_video_failure;
}

void handle_process_signals()
{
    install_signal_handlers();
}

StopHold::StopHold()
{
    g_stop_holds.fetch_add(1);
}

StopHold::~StopHold()
{
    // fetch_sub gives the count before the subtraction, so 1 means this was the last hold.
    // hold_stop checks the count again after storing its signal, so a stop noted just as the last
    // hold ends is still carried out.
    if (g_stop_holds.fetch_sub(1) == 1)
        carry_out_held_stop();
}

// ---- classes ------------------------------------------------------------------------------

intptr_t default_window_proc(Window* window, uint32_t message, uintptr_t, intptr_t)
{
    // Destroying the window does not end the message loop; a procedure that wants that calls
    // post_quit when WM_DESTROY arrives.
    if (message == WM_CLOSE && window)
        window->destroy();
    return 0;
}

bool register_window_class(const WindowClass& window_class)
{
    if (window_class.name.empty()) {
        set_last_error(ERR_INVALID_PARAMETER);
        return false;
    }
    // A second registration under the same name fails and leaves the first one as it was.
    if (g_classes.count(window_class.name)) {
        set_last_error(ERR_ALREADY_EXISTS);
        return false;
    }
    g_classes[window_class.name] = window_class;
    return true;
}

bool unregister_window_class(const std::string& name)
{
    return g_classes.erase(name) > 0;
}

// ---- windows ------------------------------------------------------------------------------

Window::Window(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

// The caller owns the result, and deleting it closes the window. A null result comes with
// set_last_error, and the class name is checked first so that a wrong one does not start SDL.
std::unique_ptr<Window> Window::create(const std::string& class_name, const std::string& caption, uint32_t style,
                                       int32_t x, int32_t y, int32_t width, int32_t height)
{
    install_signal_handlers();
    const auto cls = g_classes.find(class_name);
    if (cls == g_classes.end()) {
        set_last_error(ERR_INVALID_PARAMETER);
        return nullptr;
    }
    // The cause stays in video_failure: no display, or a driver that cannot be started.
    if (!detail::ensure_video()) {
        set_last_error(ERR_NOT_READY);
        return nullptr;
    }
    // Created hidden and shown at the end, once the window is in the tables that events and
    // messages are looked up in.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!(style & WS_CAPTION))
        flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    const int sx = x == USE_DEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
    const int sy = y == USE_DEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
    // Each side falls back on its own: width 0 with height 600 gives 640 by 600.
    const int sw = width == USE_DEFAULT || width <= 0 ? 640 : width;
    const int sh = height == USE_DEFAULT || height <= 0 ? 480 : height;
    SDL_Window* sdl = SDL_CreateWindow(caption.c_str(), sx, sy, sw, sh, flags);
    if (!sdl) {
        const char* error = SDL_GetError();
        const std::string reason = error ? error : "";
        // SDL reports failures as text without a code, and this is the exact text it sets when
        // memory runs out.
        set_last_error(reason == "Out of memory" ? ERR_NOT_ENOUGH_MEMORY : ERR_NOT_READY);
        set_video_failure("The window system refused the window: " + (reason.empty() ? "no reason given" : reason));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->sdl = sdl;
    impl->id = SDL_GetWindowID(sdl);
    impl->class_name = class_name;
    impl->style = style & ~WS_VISIBLE;
    std::unique_ptr<Window> window(new Window(std::move(impl)));
    g_windows.push_back(window.get());
    g_procs[window.get()] = cls->second.proc;
    if (style & WS_VISIBLE)
        window->show(SW_SHOW);
    return window;
}

Window::~Window()
{
    // Closing the object does not run the window procedure: whoever deletes it is done with it.
    if (m_impl->sdl)
        SDL_DestroyWindow(m_impl->sdl);
    // From here destroyed() is true. The destructor also serves a window that destroy has closed
    // already, and then just clears the tables.
    m_impl->sdl = nullptr;
    forget_window(this);
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
    g_procs.erase(this);
}

const std::string& Window::class_name() const
{
    return m_impl->class_name;
}

void Window::set_caption(const std::string& text)
{
    if (m_impl->sdl)
        SDL_SetWindowTitle(m_impl->sdl, text.c_str());
}

// argb must hold width times height pixels, row after row without gaps. The icon stored for icon()
// changes only once a surface could be made.
bool Window::set_icon(const uint32_t* argb, int32_t width, int32_t height)
{
    if (!m_impl->sdl || !argb || width <= 0 || height <= 0)
        return false;
    // The surface borrows the caller's pixels, with width * 4 bytes to a row (128 for a width of
    // 32). SDL_SetWindowIcon makes its own copy, so the surface can be freed right after.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return false;
    SDL_SetWindowIcon(m_impl->sdl, surface);
    SDL_FreeSurface(surface);
    m_impl->icon.assign(argb, argb + static_cast<size_t>(width) * static_cast<size_t>(height));
    m_impl->icon_width = width;
    m_impl->icon_height = height;
    return true;
}

// Gives a copy of the pixels; before a set_icon has succeeded that is an empty vector with size 0
// by 0.
std::vector<uint32_t> Window::icon(int32_t* width, int32_t* height) const
{
    if (width)
        *width = m_impl->icon_width;
    if (height)
        *height = m_impl->icon_height;
    return m_impl->icon;
}

std::string Window::caption() const
{
    return m_impl->sdl ? SDL_GetWindowTitle(m_impl->sdl) : "";
}

void Window::set_client_size(int32_t width, int32_t height)
{
    if (m_impl->sdl && width > 0 && height > 0)
        SDL_SetWindowSize(m_impl->sdl, width, height);
}

// Gives 0 by 0 once the window is destroyed; either pointer may be null.
void Window::client_size(int32_t* width, int32_t* height) const
{
    int w = 0;
    int h = 0;
    if (m_impl->sdl)
        SDL_GetWindowSize(m_impl->sdl, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

namespace {
// Not every window system tells its border sizes; zeros then make the outer rectangle equal to the
// client area.
void border_sizes(SDL_Window* sdl, int* top, int* left, int* bottom, int* right)
{
    *top = *left = *bottom = *right = 0;
    if (SDL_GetWindowBordersSize(sdl, top, left, bottom, right) != 0)
        *top = *left = *bottom = *right = 0;
}
} // namespace

// SDL gives position and size of the client area, and the borders are added around it. A client
// area at 100,130 of 640 by 480 with a top border of 30 and 4 on the other sides gives 96,100 to
// 744,614.
bool Window::window_rect(Rect* out) const
{
    if (!m_impl->sdl || !out)
        return false;
    int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(m_impl->sdl, &x, &y);
    SDL_GetWindowSize(m_impl->sdl, &w, &h);
    border_sizes(m_impl->sdl, &top, &left, &bottom, &right);
    out->left = x - left;
    out->top = y - top;
    out->right = x + w + right;
    out->bottom = y + h + bottom;
    return true;
}

// x and y are the corner of the frame, as window_rect reports it, so the borders are added to get
// SDL's client position: 96,100 with borders 4 and 30 becomes 100,130.
void Window::set_position(int32_t x, int32_t y)
{
    if (!m_impl->sdl)
        return;
    int top = 0, left = 0, bottom = 0, right = 0;
    border_sizes(m_impl->sdl, &top, &left, &bottom, &right);
    SDL_SetWindowPosition(m_impl->sdl, x + left, y + top);
}

// Adds to the values passed in, so they must be set before the call; for a destroyed window they
// stay unchanged.
void Window::client_to_screen(int32_t* x, int32_t* y) const
{
    int wx = 0, wy = 0;
    if (m_impl->sdl)
        SDL_GetWindowPosition(m_impl->sdl, &wx, &wy);
    if (x)
        *x += wx;
    if (y)
        *y += wy;
}

void Window::show(int command)
{
    SDL_Window* sdl = m_impl->sdl;
    if (!sdl)
        return;
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(sdl);
        if (g_active == this)
            g_active = nullptr;
        return;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        SDL_ShowWindow(sdl);
        SDL_MinimizeWindow(sdl);
        // Returns instead of breaking, so a minimized window is not made the active one below.
        return;
    case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(sdl);
        SDL_MaximizeWindow(sdl);
        break;
    case SW_RESTORE:
        SDL_ShowWindow(sdl);
        SDL_RestoreWindow(sdl);
        break;
    default: SDL_ShowWindow(sdl); break;
    }
    // Taken as active at once, without waiting for SDL's focus event; WM_ACTIVATE is posted only
    // when that event arrives.
    g_active = this;
    detail::apply_cursor_visibility();
}

bool Window::visible() const
{
    return m_impl->sdl && (SDL_GetWindowFlags(m_impl->sdl) & SDL_WINDOW_SHOWN) != 0
           && (SDL_GetWindowFlags(m_impl->sdl) & SDL_WINDOW_HIDDEN) == 0;
}

bool Window::minimized() const
{
    return m_impl->sdl && (SDL_GetWindowFlags(m_impl->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

void Window::set_style(uint32_t style)
{
    if (!m_impl->sdl)
        return;
    m_impl->style = style & ~WS_VISIBLE;
    SDL_SetWindowBordered(m_impl->sdl, (style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(m_impl->sdl, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    // Visibility is touched only when it differs, because show would also make an already visible
    // window the active one.
    if (style & WS_VISIBLE) {
        if (!visible())
            show(SW_SHOW);
    } else if (visible()) {
        show(SW_HIDE);
    }
}

uint32_t Window::style() const
{
    return m_impl->style | (visible() ? WS_VISIBLE : 0);
}

// A size that is missing or equal to the desktop gives desktop fullscreen with no mode change. On
// a 1920 by 1080 desktop, 640 by 480 asks for a real mode switch, and falls back to desktop
// fullscreen when no mode fits.
bool Window::set_fullscreen(bool on, int32_t width, int32_t height)
{
    SDL_Window* sdl = m_impl->sdl;
    if (!sdl)
        return false;
    if (!on) {
        if (SDL_SetWindowFullscreen(sdl, 0) != 0)
            return false;
        m_impl->fullscreen = false;
        return true;
    }
    int32_t dw = 0, dh = 0;
    desktop_size(&dw, &dh);
    bool exclusive = false;
    if (width > 0 && height > 0 && (width != dw || height != dh)) {
        SDL_DisplayMode wanted{};
        wanted.w = width;
        wanted.h = height;
        SDL_DisplayMode closest{};
        // SDL returns a negative index when it cannot tell the display; the first one is used
        // then.
        const int display = std::max(0, SDL_GetWindowDisplayIndex(sdl));
        if (SDL_GetClosestDisplayMode(display, &wanted, &closest) && SDL_SetWindowDisplayMode(sdl, &closest) == 0)
            exclusive = true;
    }
    if (SDL_SetWindowFullscreen(sdl, exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        return false;
    // Changed only after SDL has agreed, so fullscreen() keeps the old answer when a switch fails.
    m_impl->fullscreen = true;
    return true;
}

bool Window::fullscreen() const
{
    return m_impl->fullscreen;
}

bool Window::on_display() const
{
    Rect r;
    if (!window_rect(&r))
        return false;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect b{};
        if (SDL_GetDisplayBounds(i, &b) != 0)
            continue;
        // One shared pixel is enough, but touching edges are not: on a display from 0 to 1920, a
        // window whose left edge is 1920 is off it.
        if (r.left < b.x + b.w && r.right > b.x && r.top < b.y + b.h && r.bottom > b.y)
            return true;
    }
    return false;
}

// WM_DESTROY is sent while sdl is still set, so the procedure can use the window one last time. It
// must not delete the object, which is used again after the call. Messages it posts to this window
// are dropped later by dispatch_message.
void Window::destroy()
{
    if (!m_impl->sdl)
        return;
    SDL_Window* sdl = m_impl->sdl;
    forget_window(this);
    send_message(this, WM_DESTROY, 0, 0);
    m_impl->sdl = nullptr;
    SDL_DestroyWindow(sdl);
}

bool Window::destroyed() const
{
    return m_impl->sdl == nullptr;
}

void* Window::native() const
{
    return m_impl->sdl;
}

uint32_t Window::id() const
{
    return m_impl->id;
}

// ---- the queue ----------------------------------------------------------------------------

bool peek_message(Message* out, bool remove)
{
    // Runs even when nothing is removed, so a mere look also takes in signals, SDL events and due
    // timers.
    collect();
    Message msg;
    {
        std::lock_guard<std::mutex> guard(g_queue_lock);
        if (g_queue.empty())
            return false;
        msg = g_queue.front();
        if (remove)
            g_queue.pop_front();
    }
    if (remove) {
        // Hooks run only for a message that is taken, so once for each. They run from a copy of
        // the table and without the queue lock, so a hook may remove itself or post; one removed
        // during this round still sees this message.
        std::vector<MessageHook> hooks;
        for (const auto& [handle, hook] : g_hooks)
            hooks.push_back(hook);
        for (const auto& hook : hooks)
            hook(msg);
    }
    if (out)
        *out = msg;
    return true;
}

// Blocks until a message comes. WM_QUIT is also copied to out, with the exit code in wparam,
// before false is returned.
bool get_message(Message* out)
{
    Message msg;
    while (!peek_message(&msg, true))
        wait_message();
    if (out)
        *out = msg;
    return msg.message != WM_QUIT;
}

// Returns once the queue holds something but takes nothing from it. Under the manual clock it does
// not sleep for timers but moves the clock on.
void wait_message()
{
    for (;;) {
        collect();
        if (!queue_empty())
            return;
        if (manual_clock_installed() && !g_timers.empty()) {
            // Waiting for a timer under the manual clock: let the time pass at once.
            uint32_t now = time_ms();
            int32_t soonest = INT32_MAX;
            // With now at 1000 and timers due at 1250 and 1100 the clock moves on by 100, and the
            // collect of the next round posts the tick. A timer already due gives zero or less,
            // and no time passes.
            for (const Timer& t : g_timers)
                soonest = std::min(soonest, static_cast<int32_t>(t.due - now));
            if (soonest > 0)
                advance_manual_clock(static_cast<uint32_t>(soonest));
            continue;
        }
        if (detail::video_running()) {
            // The null event leaves what arrives in SDL's own queue for collect to read. The wait
            // is cut into 10 ms pieces because due timers and messages posted to g_queue do not
            // wake SDL.
            SDL_WaitEventTimeout(nullptr, 10);
        } else {
            std::unique_lock<std::mutex> lock(g_queue_lock);
            // Signals and due timers do not notify g_queue_signal, so this wait is short as well.
            g_queue_signal.wait_for(lock, std::chrono::milliseconds(10), [] { return !g_queue.empty(); });
        }
    }
}

void translate_message(const Message&)
{
}

intptr_t dispatch_message(const Message& msg)
{
    // The window may have been destroyed after the message was taken, and WM_QUIT has none; both
    // give 0 without a call.
    if (!alive(msg.window))
        return 0;
    return send_message(msg.window, msg.message, msg.wparam, msg.lparam);
}

// Calls the procedure directly, past the queue and its hooks, and returns its result. A destroyed
// window is still reached until its object is deleted.
intptr_t send_message(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    const auto it = g_procs.find(window);
    if (!window || it == g_procs.end())
        return 0;
    // Copied because the procedure may delete the window, which erases this map entry while the
    // call is still running.
    WindowProc proc = it->second;
    if (proc)
        return proc(window, message, wparam, lparam);
    return default_window_proc(window, message, wparam, lparam);
}

void post_message(Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    post(window, message, wparam, lparam);
}

void post_quit(int exit_code)
{
    // Queued behind what is already waiting, so earlier messages are handled first.
    post(nullptr, WM_QUIT, static_cast<uintptr_t>(exit_code), 0);
}

bool pump_messages(bool wait)
{
    Message msg;
    // Looks without removing, so the hooks run once, in get_message. On WM_QUIT the call returns
    // false at once and leaves later messages in the queue.
    while (peek_message(nullptr, false)) {
        if (!get_message(&msg))
            return false;
        translate_message(msg);
        dispatch_message(msg);
    }
    // The message that ends this wait is not dispatched here; the next call does that.
    if (wait)
        wait_message();
    return true;
}

// Returns 0 on failure, which is why 0 is refused as an id. Timers are told apart by window and id
// together, so two windows may use the same id.
uintptr_t set_timer(Window* window, uintptr_t id, uint32_t ms)
{
    if (!alive(window) || id == 0)
        return 0;
    const uint32_t due = time_ms() + ms;
    for (Timer& t : g_timers) {
        if (t.window == window && t.id == id) {
            // A tick of the old setting must not arrive early: a 50 ms timer set again at 1040
            // with 200 next fires at 1240.
            drop_queued_tick(window, id);
            t.interval = ms;
            t.due = due;
            return id;
        }
    }
    g_timers.push_back(Timer{window, id, ms, due});
    return id;
}

bool kill_timer(Window* window, uintptr_t id)
{
    const auto before = g_timers.size();
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                  [&](const Timer& t) { return t.window == window && t.id == id; }),
                   g_timers.end());
    // After this the window gets no further tick from the queue, even if one was already waiting.
    // The result tells only whether the timer existed.
    drop_queued_tick(window, id);
    return g_timers.size() != before;
}

uintptr_t set_message_hook(MessageHook hook)
{
    // Handles start at 1, which leaves 0 free for callers to mean no hook.
    const uintptr_t handle = g_next_hook++;
    g_hooks[handle] = std::move(hook);
    return handle;
}

bool remove_message_hook(uintptr_t handle)
{
    return g_hooks.erase(handle) > 0;
}

uintptr_t set_keyboard_block_hook()
{
    return g_next_block_hook++;
}

bool remove_keyboard_block_hook(uintptr_t handle)
{
    return handle != 0;
}

Window* active_window()
{
    // g_active is a bare pointer that set_active_window takes unchecked, so it is tested against
    // the live windows before it is handed out.
    return alive(g_active) ? g_active : nullptr;
}

void set_active_window(Window* window)
{
    // Only the record changes: SDL's focus stays where it is and no WM_ACTIVATE is posted.
    g_active = window;
}

// ---- displays -----------------------------------------------------------------------------

void desktop_size(int32_t* width, int32_t* height)
{
    // The answer when there is neither an override nor a readable display, so callers get a usable
    // size in any case.
    int32_t w = 640;
    int32_t h = 480;
    // Both sizes must be positive; an override of the modes alone leaves the real desktop size in
    // force. The other branch may start SDL video.
    if (g_display_override && g_override_desktop_w > 0 && g_override_desktop_h > 0) {
        w = g_override_desktop_w;
        h = g_override_desktop_h;
    } else if (detail::ensure_video()) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            w = mode.w;
            h = mode.h;
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

std::vector<ScreenMode> display_modes()
{
    // An override with an empty list is returned as it is and does not fall through to the real
    // modes.
    if (g_display_override)
        return g_override_modes;
    std::vector<ScreenMode> modes;
    if (!detail::ensure_video())
        return modes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            continue;
        // Entries come from the first display, in SDL's order; the same size can appear more than
        // once with other depths or refresh rates.
        modes.push_back(
            ScreenMode{mode.w, mode.h, static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate});
    }
    return modes;
}

void override_display_modes(bool on, const std::vector<ScreenMode>& modes, int32_t desktop_width,
                            int32_t desktop_height)
{
    g_display_override = on;
    // Turning the override off also clears its values, so none of them return when it is turned on
    // again.
    g_override_modes = on ? modes : std::vector<ScreenMode>{};
    g_override_desktop_w = on ? desktop_width : 0;
    g_override_desktop_h = on ? desktop_height : 0;
}

void set_screensaver_allowed(bool allowed)
{
    g_screensaver_allowed = allowed;
    // Before video runs the wish is only stored, and ensure_video applies it at the start.
    if (detail::video_running())
        apply_screensaver();
}

bool screensaver_allowed()
{
    // While video runs SDL is asked for the real state; otherwise the stored wish is the answer.
    if (detail::video_running())
        return SDL_IsScreenSaverEnabled() == SDL_TRUE;
    return g_screensaver_allowed;
}

} // namespace plat
