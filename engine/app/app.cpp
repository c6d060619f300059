/*
 * Drives the game: QApp::run pumps window messages and calls frame(), which asks QFrameTimer
 * whether a frame is due, counts it in QFpsMeter, applies a pending video mode request and then
 * steps and draws, or skips the draw when late. The meter publishes its count from a thread of its
 * own, so its counters are handled under a lock. A mode change runs before_reset, the device
 * reset, update_draw_area and after_reset in that order, because each relies on the window and
 * mode state left by the one before. g_app must be set before run() is called.
 */
#include "engine/app/app.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

#include "engine/app/diag.h"
#include "engine/app/log.h"
#include "engine/app/memory.h"
#include "engine/app/video_base.h"
#include "engine/app/window.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/window.h"

QApp* g_app = nullptr;
// Null means there is no device: frames end in video_not_ready, mode changes fail and the render
// target counts as 0 x 0.
QVideoBase* g_qvideo_base = nullptr;

namespace {

// The window's top-left corner, or (0, 0) when there is no window to ask.
void store_window_corner(plat::Window* a_hwnd, int32_t a_pos[2])
{
    plat::Rect rect;
    const bool known = a_hwnd && a_hwnd->window_rect(&rect);
    a_pos[0] = known ? rect.left : 0;
    a_pos[1] = known ? rect.top : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Frames-per-second meter

QFpsMeter::QFpsMeter()
    : m_second_end(qtime_get_ms() + 1000)
{
    // Both counts start at zero here, before the thread runs, so no frame counted by the main
    // thread right after construction is lost.
    m_running = true;
    // m_running has to be true by now: the thread tests it first and would otherwise end at once.
    qthread_start(m_thread, "starting the frame-rate meter", "measuring the frame rate", [this] { thread_proc(this); });
}

QFpsMeter::~QFpsMeter()
{
    // The thread must be joined before m_thread is destroyed, since destroying a joinable
    // std::thread terminates the program.
    stop();
}

void QFpsMeter::thread_proc(QFpsMeter* a_meter)
{
    // The lock is held except during wait_for, which releases it so that count_frame and stop can
    // get in.
    std::unique_lock<std::mutex> lock(a_meter->m_lock);
    while (a_meter->m_running) {
        const int64_t left_ns = qtime_ns_until_ms(a_meter->m_second_end);
        if (left_ns > 0) {
            // The manual clock of tests moves without waking anybody: look at it every 10 ms.
            const int64_t wait_ns = plat::manual_clock_installed() ? std::min<int64_t>(left_ns, 10000000) : left_ns;
            a_meter->m_wake.wait_for(lock, std::chrono::nanoseconds(wait_ns));
            // A wake-up proves nothing by itself, so both the stop flag and the time left are
            // looked at again.
            continue;
        }
        a_meter->m_last = a_meter->m_count.load();
        a_meter->m_count = 0;
        // Stepping from the old end, not from the current time, keeps a late wake-up from shifting
        // later seconds.
        a_meter->m_second_end += 1000;
        // A whole second behind (the process was stopped): the next second starts now.
        const uint32_t now = qtime_get_ms();
        // With an end of 8000 seen at 8003, the new end 9000 stands. Seen only at 9500, 9000 has
        // passed too, and the next end becomes 10500. The signed difference also holds when the
        // clock wraps.
        if (static_cast<int32_t>(now - a_meter->m_second_end) >= 0)
            a_meter->m_second_end = now + 1000;
    }
}

void QFpsMeter::count_frame()
{
    // The count is atomic, but the lock is still needed: an increment between the thread's copy
    // and its reset to zero would be lost.
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_count;
}

void QFpsMeter::stop()
{
    // Makes a second call harmless; ~QApp calls stop() and the meter's destructor then calls it
    // again.
    if (!m_running || !m_thread.joinable())
        return;
    qlog_printf("FPS計測スレッドの終了要求を出しました\n");
    {
        // Clearing the flag under the lock keeps the thread from testing it, missing the
        // notification and then sleeping on. The lock is released before the join because the
        // thread needs it to leave its wait.
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = false;
    }
    m_wake.notify_all();
    m_thread.join();
    qlog_printf("FPS計測スレッドを終了しました\n");
}

// ---------------------------------------------------------------------------------------------
// Frame timer

QFrameTimer::QFrameTimer()
    : m_base(qtime_get_ms())
{
}

void QFrameTimer::restart(int a_fps)
{
    m_base = qtime_get_ms();
    m_fps = a_fps;
    m_index = 0;
}

uint32_t QFrameTimer::due() const
{
    // Each time is computed from the base, so rounding never adds up: at 60 frames a second the
    // offsets are 0, 16, 33 and so on to 983. A rate of zero or less turns pacing off.
    return m_fps <= 0 ? m_base : m_base + static_cast<uint32_t>(m_index * 1000 / m_fps);
}

// A result of 0 or -1 consumes the frame and moves the schedule on, so the caller must run a frame
// for it. A positive result changes nothing and may be asked for again.
int QFrameTimer::wait()
{
    if (m_fps <= 0)
        return 0;
    const uint32_t now = qtime_get_ms();
    // Differences are taken in signed 32 bits so the schedule survives the clock's wrap.
    const uint32_t due = this->due();
    const int32_t early = static_cast<int32_t>(due - now);
    if (early > 0)
        return early;
    if (m_index < m_fps - 1) {
        // A frame is on time until the next one is due. At 60 a second, frame 1 may start from 16
        // to 32 ms after the base; at 33 it is late, and the schedule restarts at the current time
        // with frame 0 due at once.
        const uint32_t next = m_base + static_cast<uint32_t>((m_index * 1000 + 1000) / m_fps);
        if (static_cast<int32_t>(now - next) < 0) {
            ++m_index;
            return 0;
        }
        m_base = now;
        m_index = 0;
        return -1;
    }
    // The last frame of a second has until base + 1000. Moving the base by exactly 1000 avoids
    // drift.
    if (static_cast<int32_t>(now - (m_base + 1000)) < 0) {
        m_base += 1000;
        m_index = 0;
        return 0;
    }
    m_base = now;
    m_index = 0;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Application

QApp::QApp()
{
    int width = 0;
    int height = 0;
    plat::desktop_size(&width, &height);
    m_screensize[0] = width;
    m_screensize[1] = height;
    m_fpsmeter = new QFpsMeter;
    m_frametimer = new QFrameTimer;
}

QApp::~QApp()
{
    if (m_fpsmeter) {
        m_fpsmeter->stop();
        delete m_fpsmeter;
        m_fpsmeter = nullptr;
    }
    delete m_frametimer;
    m_frametimer = nullptr;
}

void QApp::run()
{
    QApp* app = g_app;
    // Memory (or room for a thread) that runs out on this thread ends the program with a message
    // saying so, never with an abort.
    const char* doing = "starting the game";
    try {
        // A false result skips the loop but still reaches exit(), so an override of exit() must
        // cope with a start that stopped halfway.
        if (app->init(0, 0)) {
            doing = "running the game";
            while (qwin_pump_messages(app->m_waitmessage) && !app->m_quit)
                app->frame();
        }
        doing = "ending the game";
        app->exit();
    } catch (const std::bad_alloc&) {
        qerr_out_of_memory(doing);
    } catch (const std::system_error& e) {
        // Other system errors pass through unchanged; only a lack of room for a thread is reported
        // as memory running out.
        if (!qthread_out_of_room(e))
            throw;
        qerr_out_of_memory(doing);
    }
}

void QApp::frame()
{
    bool late = false;
    if (m_frametimer) {
        const int wait = m_frametimer->wait();
        if (wait > 0) {
            // Early: sleep until the frame is due instead of spinning through the pump, so an
            // idle game leaves the processor alone. The pump runs again before the frame.
            if (m_busywait)
                qtime_sleep_until_ms(m_frametimer->due());
            return;
        }
        late = wait < 0;
    }
    if (m_fpsmeter)
        m_fpsmeter->count_frame();
    // A failed change leaves the request in place, so it is tried again on the next frame that
    // runs.
    if (m_moderequest != 0 && change_video_mode(m_moderequest))
        m_moderequest = 0;
    if (!g_qvideo_base || !g_qvideo_base->is_ready()) {
        video_not_ready();
        return;
    }
    update_input();
    step();
    // At most four draws in a row are dropped: of five late frames the fifth is drawn and clears
    // the count, so the picture keeps moving on a slow machine. step() runs either way.
    if (late && m_allowskip && m_skipcount < 4) {
        ++m_skipcount;
        skip_frame();
    } else {
        m_skipcount = 0;
        draw();
    }
    if (m_framehook)
        m_framehook(this);
    end_frame();
}

bool QApp::change_video_mode(int a_request)
{
    qlog_puts("[ビデオモードを変更]\n");
    qlog_indent();
    const char* const kFull = "フルスクリーンモード";
    const char* const kWindow = "ウィンドウモード";
    qlog_printf("現在のビデオモード: %s\n", m_fullscreen ? kFull : kWindow);
    // 1 is full screen, 0 is a window, and -1, for any other request, passes a size of 0 x 0 to
    // the reset and leaves m_fullscreen as it was.
    int choice = -1;
    switch (a_request) {
    case 2: choice = 1; break;
    case 3: choice = 0; break;
    case 4: choice = m_fullscreen ? 0 : 1; break;
    default: choice = -1; break;
    }
    qlog_printf("モードを選択: %d\n", choice);
    int width = 0;
    int height = 0;
    if (choice == 0) {
        width = m_size[0];
        height = m_size[1];
    } else if (choice == 1) {
        if (m_pickmode) {
            const int32_t aspect[2] = {m_screensize[0], m_screensize[1]};
            qdisplay_pick_mode(m_size[0], m_size[1], m_keepaspect, aspect, &width, &height);
        } else {
            width = m_screensize[0];
            height = m_screensize[1];
        }
    }
    qlog_printf("サイズを選択: %d x %d\n", width, height);
    // Must come before the reset and before m_fullscreen changes, because it saves the window's
    // corner only while still in window mode. When the reset fails, after_reset is not called, and
    // a retry calls before_display_change again.
    before_reset();
    if (!g_qvideo_base || g_qvideo_base->reset(width, height, choice) < 0) {
        qlog_printf("リセットに失敗しました\n");
        qlog_unindent();
        return false;
    }
    qlog_printf("デバイスをリセットしました\n");
    if (choice == 0)
        m_fullscreen = false;
    else if (choice == 1)
        m_fullscreen = true;
    qlog_printf("現在のビデオモード: %s\n", m_fullscreen ? kFull : kWindow);
    // Needs both the new render target size and the new m_fullscreen, and so follows them.
    update_draw_area();
    after_reset();
    qlog_unindent();
    return true;
}

void QApp::update_draw_area()
{
    int width = 0;
    int height = 0;
    if (g_qvideo_base)
        g_qvideo_base->rendertarget_size(&width, &height);
    if (m_keepaspect && m_fullscreen) {
        // Compares the two shapes by cross-multiplying, which avoids fractions. For 640 x 480 on
        // 1920 x 1080, 921600 >= 691200, so the height is filled and the width is 640 * 1080 / 480
        // = 1440. On 1280 x 1024 the width is filled and the height is 960.
        if (m_size[1] * width >= m_size[0] * height) {
            m_drawsize[0] = m_size[0] * height / m_size[1];
            m_drawsize[1] = height;
        } else {
            m_drawsize[0] = width;
            m_drawsize[1] = m_size[1] * width / m_size[0];
        }
        qlog_printf("描画領域を更新します（アスペクト比固定）ディスプレイサイズ: %dx%d 描画領域: %dx%d\n", width,
                    height, m_drawsize[0], m_drawsize[1]);
    } else {
        m_drawsize[0] = width;
        m_drawsize[1] = height;
        qlog_printf("描画領域を更新します（フィット）ディスプレイサイズ: %dx%d\n", width, height);
    }
}

void QApp::get_draw_rect(QRect* a_rect) const
{
    int width = 0;
    int height = 0;
    if (g_qvideo_base)
        g_qvideo_base->rendertarget_size(&width, &height);
    // Splits the unused space evenly: 1440 wide in 1920 leaves 240 on the left, so the area runs
    // from 240 to 1680.
    a_rect->left = (width - m_drawsize[0]) / 2;
    a_rect->top = (height - m_drawsize[1]) / 2;
    a_rect->right = a_rect->left + m_drawsize[0];
    a_rect->bottom = a_rect->top + m_drawsize[1];
}

void QApp::before_reset()
{
    qlog_printf("リセット開始\n");
    if (!m_fullscreen)
        store_window_corner(m_hwnd, m_winpos);
    before_display_change();
}

void QApp::after_reset()
{
    if (m_fullscreen) {
        store_window_corner(m_hwnd, m_fullpos);
        m_fullpos_valid = true;
        if (m_hwnd) {
            m_hwnd->show(plat::SW_SHOWMAXIMIZED);
            m_hwnd->set_style(plat::WS_POPUP | plat::WS_VISIBLE);
        }
        plat::show_cursor(false);
        qwin_install_keyboard_hooks();
        qlog_printf("フルスクリーンでリセット\n");
    } else {
        if (m_hwnd) {
            m_hwnd->set_style(plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_CAPTION | plat::WS_SYSMENU
                              | plat::WS_MINIMIZEBOX);
            m_hwnd->show(plat::SW_RESTORE);
            if (m_fullpos_valid)
                m_hwnd->set_position(m_fullpos[0], m_fullpos[1]);
        }
        plat::show_cursor(true);
        if (m_hwnd) {
            // This position is the one that lasts, replacing the full-screen corner set above. The
            // client size comes after the style change because the caption and borders take their
            // share of the outer size.
            m_hwnd->set_position(m_winpos[0], m_winpos[1]);
            qwin_set_clientsize(m_hwnd, m_size[0], m_size[1]);
        }
        qwin_remove_keyboard_hooks();
        qlog_printf("ウィンドウでリセット\n");
    }
    adjust_window();
    qlog_printf("リセット完了\n");
}
