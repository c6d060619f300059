#include "game/core/app.h"

#include "engine/anim/layout_objects.h"
#include "engine/gfx/layout.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "engine/app/diag.h"
#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/app/window.h"
#include "engine/gfx/bounds.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/texpack.h"
#include "engine/gfx/video.h"
#include "engine/input/input.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/loading.h"
#include "game/core/params.h"
#include "game/core/save_store.h"
#include "game/core/scene.h"
#include "game/core/snapshot.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/core/user_dir.h"
#include "game/front/title/title.h"
#include "game/player/motion_ani_set.h"
#include "game/player/vibration.h"
#include "platform/sys/debug.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"

QKeyboard* tslApp_Keyboard = nullptr;
tslCScene* (*tslApp_FirstSceneHook)() = nullptr;
QMouse* tslApp_Mouse = nullptr;

namespace {

constexpr const char* kTitle = "Tessaline";

// Hold counter of a button: one more while it is down, 0 once it is up.
int32_t hold_count(int32_t a_count, uint8_t a_down)
{
    return a_down ? a_count + 1 : 0;
}

// Ends and deletes a scene that was current.
void end_scene(tslCScene*& a_scene)
{
    a_scene->End();
    a_scene->m_started = false;
    delete a_scene;
    a_scene = nullptr;
}

} // namespace

tslCApp::tslCApp()
{
    m_busywait = true;
    m_allowskip = true;
    m_size[0] = 640;
    m_size[1] = 480;
    m_pickmode = true;
    g_use_all_pads = true;
    qbound_base_unit = 8;
    qbound_max_cells = 32;
    qlayout_glyph_mode = 3;
    qanim_register_layout_objects();
}

tslCApp::~tslCApp() = default;

void tslApp_SeedRandom(uint32_t a_seconds)
{
    qcrt_srand(a_seconds);
    qrand_init(&g_qrand, a_seconds);
    g_qrand.m_draws = 0;
}

bool tslCApp::init(int, int)
{
    tslApp_SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
    qfs_add_path(".");
    qfs_add_path("./data_t.dat");
    // A kill while the ini, the save store or a snapshot was being written leaves the temporary
    // file it was written through; a new run clears what earlier runs left.
    tslUserDir_RemoveStaleTemporaries({tslApp_IniName, tslSaveStore_FileName});
    tslSnapshot_RemoveStaleTemporaries();
    tslSnapshot_ContinueNumbering();
    tslData_ClearLuabinCache();
    tslData_ClearXmlCache();
    tslEdgeRes_Clear();
    tslMotionAni_ClearBoth();
    tslGameFlags_Reset();
    tslSettings_Load();
    if (!ReadWindowIni()) {
        // The window system's cause (no display, a driver that cannot be started) under the
        // message, and its code in the log.
        const int32_t code = plat::last_error();
        const std::string cause = plat::video_failure();
        qlog_printf("FailedToCreateWindow: %s\n", qerr_code_text(code).c_str());
        qlog_message_box("ウィンドウを作成できません\n%s", cause.empty() ? "" : (cause + "\n").c_str());
        m_exitcode = 1;
        return false;
    }
    qwin_allow_screensaver = false;
    qwin_allow_monitor_off = false;
    plat::set_screensaver_allowed(false);
    qsys_report_display();
    if (g_qvideo)
        qassert_fail("qvideo_load", "g_qvideo==NULL", 1541, "Direct3D は既に生成されています");
    g_qvideo = QVideo::create_from_windowsize(m_window.get());
    if (!g_qvideo) {
        // Without a video device nothing can be shown: say so and end with a failure code.
        qlog_message_box("ビデオデバイスを作成できません\n");
        m_exitcode = 1;
        return false;
    }
    m_rendertarget = new QTexRenderTarget(640, 480);
    ReadSoundIni();
    ReadGameIni();
    ReadInputIni();
    g_charaManager = new tslCharaManager;
    // The texture-pack index; without the file the registry stays empty.
    QStream* pack = nullptr;
    qfs_open("_imgpack.imgs", "rb", &pack);
    qtexpack_load(pack);
    if (pack)
        pack->release();
    m_window->show(plat::SW_SHOW);
    qwin_autocursor_start(m_window.get());
    if (!m_windowed)
        change_video_mode(2);
    ApplyWindowSize();
    m_sequence = new tslStageSequence;
    m_sequence->m_doc = tslData_LoadXmlbin(tslStageSeq_FileName);
    m_scene = tslApp_FirstSceneHook ? tslApp_FirstSceneHook() : new tslCTitle;
    m_scene->Start();
    m_scene->m_started = true;
    if (m_frametimer)
        m_frametimer->restart(60);
    tslGameFlags[8] = 1;
    return true;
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

void tslCApp::before_display_change()
{
    if (m_scene)
        m_scene->OnDisplayChange();
}

void tslCApp::update_input()
{
    if (tslApp_Mouse) {
        qmouse_poll(tslApp_Mouse);
        tslApp_Mouse->m_left_count = hold_count(tslApp_Mouse->m_left_count, tslApp_Mouse->m_left);
        tslApp_Mouse->m_right_count = hold_count(tslApp_Mouse->m_right_count, tslApp_Mouse->m_right);
        tslApp_Mouse->m_middle_count = hold_count(tslApp_Mouse->m_middle_count, tslApp_Mouse->m_middle);
    }
    if (!tslApp_Keyboard)
        return;
    qkeyboard_update(tslApp_Keyboard);
    // Alt+Enter switches between window and full screen, on the frame Enter goes down. While a
    // scene loads (flag 8 clear) it is ignored, not kept for later.
    const int32_t* counter = tslApp_Keyboard->m_counter;
    if (counter[plat::VK_MENU] >= 1 && counter[plat::VK_RETURN] == 1 && tslGameFlags[8] != 0) {
        m_windowed = !m_windowed;
        m_moderequest = m_windowed ? 3 : 2;
    }
}

void tslCApp::step()
{
    tslSound_FlushSE();
    ReadSnapshotKey();
    qin_update();
    m_next = m_scene ? m_scene->Step() : nullptr;
}

void tslCApp::draw()
{
    if (m_snapshot & 1)
        DrawSnapshotFrame();
    else
        DrawFrame();
    qvideo_open_scene(g_qvideo);
    tslSnapshot_DrawFlash();
    qvideo_close_scene(g_qvideo);
    // A failed present resets the device at the next frame, but only while display changes are
    // allowed; during a load nothing is requested.
    if (g_qvideo->present() < 0 && tslGameFlags[8] != 0)
        m_moderequest = 1;
}

void tslCApp::DrawFrame()
{
    g_qvideo->clear(0xFF000000);
    qvideo_open_scene(g_qvideo);
    // The scene draws into the 640 x 480 target (a target whose surface cannot be taken is
    // reported and the scene then draws where drawing goes already).
    qvideo_push_rendertarget(m_rendertarget);
    qvideo_set_screen(640, 480);
    if (m_scene)
        m_scene->Draw();
    qvideo_pop_rendertarget();
    if (m_bars)
        DrawLetterbox();
    // The target, scaled into the draw area of the back buffer.
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    g_qvideo->setblend(0);
    QRect dst;
    get_draw_rect(&dst);
    if (g_world_stack)
        g_world_stack->push();
    qvideo_set_screen(g_qvideo->m_width, g_qvideo->m_height);
    if (m_rendertarget)
        m_rendertarget->drawrect(dst, QRect{0, 0, 640, 480});
    if (g_world_stack)
        qvideo_pop_world();
    qvideo_close_scene(g_qvideo);
}

void tslCApp::DrawLetterbox()
{
    const int32_t width = g_qvideo->m_width;
    const int32_t height = g_qvideo->m_height;
    g_color = 0xFF000000;
    g_qvideo->setblend(0);
    qvideo_set_screen(width, height);
    if (width > m_drawsize[0]) {
        qvideo_fill_rect(QRect{0, 0, (width - m_drawsize[0]) / 2, height});
        qvideo_fill_rect(QRect{(width + m_drawsize[0]) / 2, 0, width, height});
    } else {
        qvideo_fill_rect(QRect{0, 0, width, (height - m_drawsize[1]) / 2});
        qvideo_fill_rect(QRect{0, (height + m_drawsize[1]) / 2, width, height});
    }
}

void tslCApp::end_frame()
{
    if (m_frame % 60 == 0) {
        // The meter's count is atomic: the meter's thread writes it once a second.
        const int fps = m_fpsmeter ? m_fpsmeter->last() : 0;
        qwin_set_title(m_hwnd, "%s - FPS %d/%d", kTitle, fps - m_skipped, fps);
        m_skipped = 0;
    }
    if (m_next != m_scene) {
        if (m_scene) {
            m_scene->End();
            m_scene->m_started = false;
        }
        tslVib_Release();
        tslMotionAni_ClearBoth();
        delete m_scene;
        m_scene = nullptr;
        if (!m_next) {
            m_quit = true;
            return;
        }
        m_scene = m_next;
        if (!m_scene->m_started) {
            // A scene that wants loading is wrapped in the loading scene, which starts it on its
            // worker and hands it back started.
            if (m_scene->m_wantsloading)
                m_scene = new tslCLoading(m_scene);
            m_scene->Start();
            m_scene->m_started = true;
        }
        m_next = nullptr;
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
    if (m_exited)
        return;
    m_exited = true;
    qwin_autocursor_stop();
    // A start-up that stopped before the whole ini was read (no window, no video device, a
    // missing data file) would put defaults over the player's settings.
    if (m_iniread)
        SaveIni();
    if (m_scene)
        end_scene(m_scene);
    tslData_ClearXmlCache();
    tslEdgeRes_Clear();
    tslMotionAni_ClearBoth();
    tslData_ClearLuabinCache();
    if (m_sequence) {
        if (m_sequence->m_doc)
            m_sequence->m_doc->clear();
        delete m_sequence;
        m_sequence = nullptr;
    }
    tslVib_Release();
    if (g_sound) {
        tslSound_Exit(g_sound);
        delete g_sound;
        g_sound = nullptr;
    }
    delete g_charaManager;
    g_charaManager = nullptr;
    qref_release(m_rendertarget);
    qref_release(g_qvideo);
    delete tslApp_Mouse;
    tslApp_Mouse = nullptr;
    delete tslApp_Keyboard;
    tslApp_Keyboard = nullptr;
    qin_unload();
    tslSettings_Release();
    m_hwnd = nullptr;
    m_window.reset();
}

namespace {

std::thread::id g_main_thread;
// The exit code asked for by a missing data file on another thread; 0 when none.
std::atomic<int32_t> g_requested_exit{0};
// The exit code of a shut-down for a missing data file on the main thread; 0 when none.
std::atomic<int32_t> g_ending_exit{0};
// Held by a thread that asks for the exit while it reaches the application, and by the main
// thread while it lets go of the application: the request never meets a deleted one.
std::mutex g_request_lock;

// The application's exit (which runs once, also when it is under way already) and deletion.
void shut_down_app()
{
    QApp* app = g_app;
    if (!app)
        return;
    app->exit();
    {
        std::lock_guard hold(g_request_lock);
        g_app = nullptr;
    }
    delete app;
}

// The data layer's exit for a missing file. On the main thread the normal shut-down runs at once
// and the process ends with the code (the program's own exit handlers close the log). Any other
// thread (the loading worker) must not tear down the window and the devices under the main
// thread's feet: it asks the main thread to end its loop, which then shuts down (not waiting for
// this thread) and returns the code, and waits here for the process to end.
void exit_for_missing_file(int32_t a_code)
{
    if (std::this_thread::get_id() != g_main_thread) {
        {
            std::lock_guard hold(g_request_lock);
            g_requested_exit.store(a_code);
            if (g_app)
                g_app->m_quit = true;
        }
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    g_ending_exit = a_code;
    shut_down_app();
    std::exit(a_code);
}

} // namespace

void tslApp_EndLeavingThread()
{
    int32_t code = g_requested_exit.load();
    if (code == 0)
        code = g_ending_exit.load();
    if (code == 0) {
        std::lock_guard hold(g_request_lock);
        if (auto* app = dynamic_cast<tslCApp*>(g_app))
            code = app->m_exitcode;
    }
    // Every log line is flushed as it is written; the log file is whole.
    std::fflush(nullptr);
    std::_Exit(code);
}

int32_t tslApp_RequestedExitCode()
{
    return g_requested_exit.load();
}

int tslCApp_Run()
{
    g_main_thread = std::this_thread::get_id();
    g_requested_exit = 0;
    g_ending_exit = 0;
    auto* app = new tslCApp;
    g_app = app;
    tslData_SetExitHandler(&exit_for_missing_file);
    QApp::run();
    int code = app->m_exitcode;
    tslData_SetExitHandler(nullptr);
    shut_down_app();
    if (const int32_t requested = g_requested_exit.load())
        code = requested;
    return code;
}
