#include "game/core/app.h"

#include <cstdlib>
#include <ctime>

#include "engine/app/log.h"
#include "engine/app/diag.h"
#include "engine/app/window.h"
#include "engine/app/random.h"
#include "engine/gfx/video.h"
#include "platform/sys/window.h"

namespace {

constexpr const char* kTitle = "Tessaline";

} // namespace

tslCApp::tslCApp()
{
    m_busywait = true;
    m_allowskip = true;
    m_size[0] = 640;
    m_size[1] = 480;
    m_pickmode = true;
}

tslCApp::~tslCApp() = default;

bool tslCApp::init(int, int)
{
    const auto now = static_cast<uint32_t>(std::time(nullptr));
    std::srand(now);
    qrand_init(&g_qrand, now);
    g_qrand.m_draws = 0;
    if (!ReadWindowIni())
        return false;
    qwin_allow_screensaver = false;
    qwin_allow_monitor_off = false;
    plat::set_screensaver_allowed(false);
    qsys_report_display();
    if (g_qvideo)
        qassert_fail("qvideo_load", "g_qvideo==NULL", 1541, "Direct3D は既に生成されています");
    g_qvideo = QVideo::create_from_windowsize(m_window.get());
    if (!g_qvideo)
        return false;
    m_window->show(plat::SW_SHOW);
    qwin_autocursor_start(m_window.get());
    if (!m_windowed)
        change_video_mode(2);
    ApplyWindowSize();
    if (m_frametimer)
        m_frametimer->restart(60);
    return true;
}

bool tslCApp::ReadWindowIni()
{
    if (!qwin_register_class())
        return false;
    m_window = plat::Window::create("tessaline", "", plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX,
                                    plat::USE_DEFAULT, plat::USE_DEFAULT, plat::USE_DEFAULT, plat::USE_DEFAULT);
    if (!m_window)
        return false;
    m_hwnd = m_window.get();
    m_fullpos_valid = false;
    m_fullpos[0] = 0;
    m_fullpos[1] = 0;
    qwin_set_clientsize(m_hwnd, 640, 480);
    qwin_close_callback = &tslCApp::OnClose;
    qwin_close_user = 0;
    m_window->set_position(0, 0);
    m_pickmode = !m_keepaspect;
    return true;
}

void tslCApp::OnClose(plat::Window*, uintptr_t)
{
}

void tslCApp::ApplyWindowSize()
{
    if (g_qvideo)
        m_bars = m_drawsize[0] < g_qvideo->m_width || m_drawsize[1] < g_qvideo->m_height;
    if (m_fullscreen || !m_hwnd)
        return;
    int32_t desktop_w = 0;
    int32_t desktop_h = 0;
    plat::desktop_size(&desktop_w, &desktop_h);
    if (m_doublesize && desktop_w >= 1280 && desktop_h >= 960)
        qwin_set_clientsize(m_hwnd, 1280, 960);
    else
        qwin_set_clientsize(m_hwnd, 640, 480);
}

void tslCApp::adjust_window()
{
    ApplyWindowSize();
}

void tslCApp::update_input()
{
}

void tslCApp::step()
{
}

void tslCApp::draw()
{
    g_qvideo->clear(0xFF000000);
    g_qvideo->present();
}

void tslCApp::end_frame()
{
    if (m_frame % 60 == 0) {
        const int fps = m_fpsmeter ? m_fpsmeter->last() : 0;
        qwin_set_title(m_hwnd, "%s - FPS %d/%d", kTitle, fps - m_skipped, fps);
        m_skipped = 0;
    }
    ++m_frame;
}

void tslCApp::skip_frame()
{
    ++m_skipped;
}

void tslCApp::video_not_ready()
{
    if (m_hwnd)
        qwin_set_title(m_hwnd, "ビデオを再設定しています...");
}

void tslCApp::exit()
{
    qwin_autocursor_stop();
    qref_release(g_qvideo);
    m_hwnd = nullptr;
    m_window.reset();
}

void tslCApp_Run()
{
    auto* app = new tslCApp;
    g_app = app;
    QApp::run();
    delete app;
    g_app = nullptr;
}
