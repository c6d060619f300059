// The application base: the paced frame loop, the frames-per-second meter, the frame timer and
// the video-mode state of the main window. A program derives one class, stores the instance in
// g_app and calls QApp::run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace plat {
class Window;
}

struct QRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Counts the frames run in the current second; a thread copies the count when each second of
// the clock (qtime_get_ms) ends, so a steady 60 frames a second read 60.
class QFpsMeter {
public:
    QFpsMeter();
    ~QFpsMeter();
    QFpsMeter(const QFpsMeter&) = delete;
    QFpsMeter& operator=(const QFpsMeter&) = delete;

    void stop();
    void count_frame();
    int last() const { return m_last; }

    std::mutex m_lock;
    std::condition_variable m_wake; // ends the thread's wait when it is asked to stop
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_last{0};
    std::atomic<int> m_count{0};
    uint32_t m_second_end = 0; // qtime_get_ms time at which the current second ends

private:
    static void thread_proc(QFpsMeter* a_meter);
};

// Schedules frame i of a second at base + i * 1000 / fps milliseconds.
class QFrameTimer {
public:
    QFrameTimer();
    // Milliseconds early (positive), 0 to run now, -1 when late.
    int wait();
    // The qtime_get_ms time at which the next frame is due.
    uint32_t due() const;
    void restart(int a_fps);

    uint32_t m_base = 0;
    int m_fps = 60;
    int m_index = 0;
};

class QApp {
public:
    QApp();
    virtual ~QApp();
    QApp(const QApp&) = delete;
    QApp& operator=(const QApp&) = delete;

    virtual bool init(int a_arg0, int a_arg1) = 0;
    virtual void update_input() {}
    virtual void step() {}
    virtual void draw() {}
    virtual void end_frame() {}
    virtual void skip_frame() {}
    virtual void video_not_ready() {}
    virtual void exit() {}
    virtual void before_display_change() {}
    virtual void adjust_window() {}

    static void run();
    void frame();
    bool change_video_mode(int a_request);
    void update_draw_area();
    void get_draw_rect(QRect* a_rect) const;
    void before_reset();
    void after_reset();

    int32_t m_winpos[2] = {0, 0};
    bool m_keepaspect = true;
    bool m_pickmode = false;
    int32_t m_screensize[2] = {0, 0};
    int32_t m_size[2] = {640, 480};
    int32_t m_drawsize[2] = {640, 480};
    bool m_busywait = true; // an early frame sleeps until it is due instead of returning at once
    bool m_waitmessage = false;
    bool m_fullscreen = false;
    std::atomic<bool> m_quit{false};
    bool m_allowskip = true;
    int m_skipcount = 0;
    int m_moderequest = 0;
    QFpsMeter* m_fpsmeter = nullptr;
    QFrameTimer* m_frametimer = nullptr;
    plat::Window* m_hwnd = nullptr;
    // Test hook: called in every frame that stepped, after its draw (or its skip) and before
    // end_frame, with the app. Null (the default) calls nothing.
    void (*m_framehook)(QApp* a_app) = nullptr;
    bool m_fullpos_valid = false;
    int32_t m_fullpos[2] = {0, 0};
};

extern QApp* g_app;
