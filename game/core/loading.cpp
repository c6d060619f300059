#include "game/core/loading.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/anim/edge.h"
#include "engine/app/log.h"
#include "engine/app/memory.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/input/keystate.h"
#include "engine/io/stream.h"
#include "game/core/app.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/hud/cutin_program_code.h"
#include "game/stage/stage.h"

std::thread tslLoading_Thread;
std::atomic<int32_t> tslLoading_Running{0};
std::atomic<int32_t> tslLoadIdle{1};
tslLoadingDisc tslLoading_Disc;
QTex* tslLoading_DiscTex[3] = {nullptr, nullptr, nullptr};

namespace {

constexpr float kPi = 3.14159265358979f;

// The scene a worker was starting when it asked the program to end (a data file was missing):
// the worker never comes back from that start, so the scene stays with it and is never deleted.
tslCScene* g_parked_scene = nullptr;

// How long the shut-down waits for a worker that is still starting its scene.
constexpr int32_t kWorkerDeadlineSeconds = 5;

enum class WorkerEnd {
    Finished,
    AskedToEnd,   // the worker asked the program to end instead: it never finishes
    NotAnswering, // still under way at the deadline (blocked in a read that does not return)
};

// Waits until the worker has finished the scene's start, or no longer: waiting for a worker that
// never finishes would hang the shut-down.
WorkerEnd wait_for_worker()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWorkerDeadlineSeconds);
    while (tslLoading_Running.load() == 1) {
        if (tslApp_RequestedExitCode() != 0)
            return WorkerEnd::AskedToEnd;
        if (std::chrono::steady_clock::now() >= deadline)
            return WorkerEnd::NotAnswering;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WorkerEnd::Finished;
}

// A tween standing still at a value.
void set_still(QTweenI& a_tween, int32_t a_value)
{
    a_tween.m_current = a_value;
    a_tween.start(a_value, 0);
}

void set_still(QTweenF& a_tween, float a_value)
{
    a_tween.m_current = a_value;
    a_tween.start(a_value, 0);
}

// A run from a value to another.
void run_from(QTweenI& a_tween, int32_t a_from, int32_t a_to, int32_t a_frames)
{
    set_still(a_tween, a_from);
    a_tween.start(a_to, a_frames);
}

void run_from(QTweenF& a_tween, float a_from, float a_to, int32_t a_frames)
{
    set_still(a_tween, a_from);
    a_tween.start(a_to, a_frames);
}

// One frame of the disc's spin: the angle moves on, the speed grows up to its maximum.
void spin_disc()
{
    tslLoadingDisc& d = tslLoading_Disc;
    d.angle += d.speed;
    d.speed = std::min(d.speed + d.accel, d.maxspeed);
}

bool button_just_pressed()
{
    return g_keystate.counter[0] == 1 || g_keystate.counter[1] == 1 || g_keystate.counter[2] == 1;
}

// Colour white with an alpha.
uint32_t white(int32_t a_alpha)
{
    return static_cast<uint32_t>(std::clamp(a_alpha, 0, 255)) << 24 | 0x00FFFFFFu;
}

// The image of a layer of a page; null when the animation, the page or the layer is missing.
QImg* layer_image(QEdge* a_edge, int32_t a_page, int32_t a_layer)
{
    if (!a_edge || a_page < 0 || static_cast<size_t>(a_page) >= a_edge->m_pages.size())
        return nullptr;
    const QEdgePage* page = a_edge->m_pages[static_cast<size_t>(a_page)];
    if (!page || a_layer < 0 || static_cast<size_t>(a_layer) >= page->m_layers.size())
        return nullptr;
    const QEdgeLayer* layer = page->m_layers[static_cast<size_t>(a_layer)];
    return layer ? layer->m_img : nullptr;
}

// The shared animation of an id with a reference of the caller's own.
QEdge* take_shared(int32_t a_id)
{
    QEdge* edge = tslEdgeRes_Get(a_id);
    if (edge)
        edge->addref();
    return edge;
}

// Drops the screen's shared animations and the pictures taken from them.
void drop_pictures(tslCLoading* a_loading)
{
    a_loading->m_tipimg = nullptr;
    a_loading->m_gaugeimg = nullptr;
    a_loading->m_buttonimg[0] = a_loading->m_buttonimg[1] = nullptr;
    for (QEdge*& edge : a_loading->m_edges)
        qref_release(edge);
}

void set_screen_for_target0()
{
    qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
}

} // namespace

tslCLoading::tslCLoading(tslCScene* a_scene)
    : m_scene(a_scene)
{
    m_tippage = qrand_int(&g_qrand, 7);
    set_still(m_promptalpha, 0);
    set_still(m_baralpha, 255);
    set_still(m_discalpha, 255);
    set_still(m_tipzoom, 1.0f);
    set_still(m_disczoom, 1.0f);
    m_disctarget = new QTexRenderTarget(640, 480);
}

tslCLoading::~tslCLoading()
{
    qref_release(m_disctarget);
    drop_pictures(this);
    // The program ended during the load: the scene the worker started is still ours.
    if (m_scene && !m_handedover) {
        if (m_scene->m_started) {
            m_scene->End();
            m_scene->m_started = false;
        }
        delete m_scene;
        m_scene = nullptr;
    }
}

void tslCLoading::Start()
{
    tslLoading_Disc = tslLoadingDisc{};
    tslGameFlags[8] = 0;
    tslLoading_MakeDiscTextures();
    tslLoading_Disc.angle = 0.0f;
    tslLoading_Disc.speed = 0.0f;
    m_bar = QRect{140, 400, 500, 416};
    set_still(m_progress, 0);
    m_state = 0;
    run_from(m_tipalpha, 0, 255, 20);
    run_from(m_tippos, 160.0f, 10.0f, 1320);
    m_wallpaper = new tslWallpaper;
    tslWallpaper_Create(m_wallpaper);
    m_deco = new tslLoadingDeco;
    tslLoadingDeco_Create(m_deco, -10.0f, -6.0f);
    // The pictures drawn later are taken now, before the worker starts: its start may load into
    // and empty the shared table while the screen draws.
    drop_pictures(this);
    m_edges[0] = take_shared(tslLoading_TipsEdge);
    m_edges[1] = take_shared(tslLoading_GaugeEdge);
    m_edges[2] = take_shared(tslLoading_ButtonEdge);
    m_tipimg = layer_image(m_edges[0], m_tippage, 0);
    m_gaugeimg = layer_image(m_edges[1], 4, 2);
    m_buttonimg[0] = layer_image(m_edges[2], 0, 0);
    m_buttonimg[1] = layer_image(m_edges[2], 1, 0);
}

tslCScene* tslCLoading::Step()
{
    m_tippos.step();
    m_tipalpha.step();
    m_promptalpha.step();
    m_baralpha.step();
    m_tipzoom.step();
    m_disczoom.step();
    m_discalpha.step();
    if (m_wallpaper)
        tslWallpaper_Step(m_wallpaper);
    if (m_deco)
        tslLoadingDeco_Step(m_deco);
    // The worker's end is the end of the load: a start that returned without reporting 100 is
    // shown as finished all the same instead of keeping the screen here for ever.
    const bool worker_done = m_state != 0 && tslLoading_Running.load() == 0;
    const int32_t progress = worker_done ? 100 : m_scene->GetProgress();
    if (progress == m_progress.m_target)
        m_progress.step();
    else
        m_progress.start(progress, 5);

    switch (m_state) {
    case 0:
        if (!tslLoading_Thread.joinable()) {
            tslLoading_Running = 1;
            qthread_start(tslLoading_Thread, "loading the stage", "loading the stage",
                          [this] { tslLoading_ThreadProc(this); });
        }
        m_state = 10;
        break;
    case 10:
        spin_disc();
        if (tslLoading_Running.load() == 0 && m_progress.m_current >= 100) {
            qthread_join(tslLoading_Thread);
            if (g_demo) {
                m_handedover = true;
                return m_scene;
            }
            tslLoadingDeco_Reset(m_deco);
            m_baralpha.start(0, 30);
            m_disczoom.start(1.8f, 30);
            m_discalpha.start(0, 30);
            m_promptalpha.start(255, 30);
            m_timer = 1200;
            m_state = 40;
        }
        break;
    case 40:
        ++m_frame;
        spin_disc();
        if (button_just_pressed() || m_timer <= 0) {
            m_tipzoom.start(2.0f, 10);
            m_tipalpha.start(0, 10);
            m_promptalpha.start(0, 10);
            m_timer = 20;
            m_state = 50;
        } else {
            --m_timer;
        }
        break;
    case 50:
        ++m_frame;
        if (m_timer > 0)
            --m_timer;
        if (m_timer == 0) {
            m_handedover = true;
            return m_scene;
        }
        break;
    default: break;
    }
    return this;
}

uint32_t tslLoading_ThreadProc(tslCLoading* a_loading)
{
    tslLoadIdle = 0;
    a_loading->m_scene->Start();
    a_loading->m_scene->m_started = true;
    tslLoadIdle = 1;
    tslLoading_Running = 0;
    return 0;
}

void tslCLoading::End()
{
    for (QTex*& tex : tslLoading_DiscTex)
        qref_release(tex);
    drop_pictures(this);
    tslWallpaper_Delete(m_wallpaper);
    m_wallpaper = nullptr;
    tslLoadingDeco_Delete(m_deco);
    m_deco = nullptr;
    if (tslLoading_Running.load() == 1) {
        qlog_puts("ロード中にアプリケーションを終了しました. ロードスレッドの終了を待っています\n");
        switch (wait_for_worker()) {
        case WorkerEnd::Finished:
            qthread_join(tslLoading_Thread);
            qlog_puts("ロードスレッドを終了しました\n");
            break;
        case WorkerEnd::AskedToEnd:
            tslLoading_Thread.detach();
            g_parked_scene = m_scene;
            m_scene = nullptr;
            break;
        case WorkerEnd::NotAnswering:
            qlog_printf("LOADING WORKER NOT ANSWERING, ending without it: the scene's start did not finish within %d s\n",
                        kWorkerDeadlineSeconds);
            tslApp_EndLeavingThread();
        }
    }
    // A worker that finished in this very frame has not been joined by a step yet.
    qthread_join(tslLoading_Thread);
    tslGameFlags[8] = 1;
}

void tslCLoading::OnDisplayChange()
{
    m_scene->OnDisplayChange();
}

void tslLoading_MakeDiscTextures()
{
    // Copies of the pictures, so the disc keeps them whatever happens to the shared table.
    for (QTex*& tex : tslLoading_DiscTex)
        qref_release(tex);
    QEdge* cd = tslEdgeRes_Get(tslLoading_DiscEdge);
    QImg* layers[4];
    for (int32_t i = 0; i < 4; ++i)
        layers[i] = layer_image(cd, 0, i);
    for (int32_t i = 0; i < 2; ++i)
        if (layers[i])
            tslLoading_DiscTex[i] = QTex::create_copyrect(layers[i], layers[i]->getwidth(), layers[i]->getheight());
    if (layers[2] && layers[2]->getwidth() > 0) {
        // The colours of layer 2 with the red of layer 3 as alpha (opaque without layer 3).
        QImg* alpha = layers[3] && layers[3]->getwidth() > 0 ? layers[3] : nullptr;
        QPic* pic = QPic::create_copy_channels(alpha, layers[2], layers[2], layers[2], 0xFF);
        tslLoading_DiscTex[2] = QTex::create_copy(pic, 0, 0);
        pic->release();
    }
}

void tslCLoading::Draw()
{
    if (m_wallpaper)
        tslWallpaper_Draw(m_wallpaper);
    if (m_deco)
        tslLoadingDeco_Draw(m_deco);
    tslLoading_DrawDisc(this);
    tslLoading_DrawBar(this);
    if (!g_demo)
        tslLoading_DrawTipAndPrompt(this);
}

void tslWallpaper_Create(tslWallpaper* a_wallpaper)
{
    a_wallpaper->m_scale = 1.0f;
    a_wallpaper->m_angle = 0.0f;
    // A missing file ends the program.
    QStream* stream = tslData_OpenRequired("tsl_wallpaper.tex");
    a_wallpaper->m_tex = QTex::create_from_stream(stream);
    stream->release();
}

void tslWallpaper_Draw(tslWallpaper* a_wallpaper)
{
    qvideo_push_transform();
    set_screen_for_target0();
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    g_qvideo->setblend(0);
    qvideo_translate(320.0f, 240.0f, 0.0f);
    qvideo_scale(a_wallpaper->m_scale, a_wallpaper->m_scale, 1.0f);
    qvideo_rotate_z(a_wallpaper->m_angle);
    if (a_wallpaper->m_tex)
        qvideo_drawimage(a_wallpaper->m_tex, -320, -240);
    qvideo_pop_transform();
}

void tslWallpaper_Step(tslWallpaper* a_wallpaper)
{
    a_wallpaper->m_scale += 0.002f;
    a_wallpaper->m_angle += 0.002f;
}

void tslWallpaper_Delete(tslWallpaper* a_wallpaper)
{
    if (!a_wallpaper)
        return;
    qref_release(a_wallpaper->m_tex);
    delete a_wallpaper;
}

void tslLoadingDeco_Create(tslLoadingDeco* a_deco, float a_first, float a_second)
{
    for (tslCCutinProgramCode*& deco : a_deco->m_deco) {
        delete deco;
        deco = nullptr;
    }
    a_deco->m_offset = 0;
    a_deco->m_deco[0] = new tslCCutinProgramCode(2, a_first);
    a_deco->m_deco[1] = new tslCCutinProgramCode(3, a_second);
    for (tslCCutinProgramCode* deco : a_deco->m_deco)
        deco->m_alpha.start(255, 30);
}

void tslLoadingDeco_Draw(tslLoadingDeco* a_deco)
{
    qvideo_push_transform();
    set_screen_for_target0();
    qvideo_translate(static_cast<float>(a_deco->m_offset), 0.0f, 0.0f);
    for (tslCCutinProgramCode* deco : a_deco->m_deco)
        if (deco)
            deco->Draw();
    qvideo_pop_transform();
}

void tslLoadingDeco_Step(tslLoadingDeco* a_deco)
{
    for (tslCCutinProgramCode* deco : a_deco->m_deco)
        if (deco)
            deco->Step();
}

void tslLoadingDeco_Delete(tslLoadingDeco* a_deco)
{
    if (!a_deco)
        return;
    for (tslCCutinProgramCode* deco : a_deco->m_deco)
        delete deco;
    delete a_deco;
}

void tslLoadingDeco_Reset(tslLoadingDeco* a_deco)
{
    if (!a_deco)
        return;
    for (tslCCutinProgramCode* deco : a_deco->m_deco)
        if (deco)
            deco->m_alpha.start(0, 30);
}

void tslLoading_DrawDisc(tslCLoading* a_loading)
{
    const tslLoadingDisc& d = tslLoading_Disc;
    qvideo_push_transform();
    qvideo_push_rendertarget(a_loading->m_disctarget);
    qvideo_set_screen(640, 480);
    qvideo_translate(d.x, d.y, d.z);
    qvideo_set_perspective(d.fov, 4.0f / 3.0f, 1.0f, 10000.0f);
    qvideo_rotate_x(d.tilt);
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    qvideo_push_transform();
    qvideo_rotate_z(d.angle);
    g_qvideo->setblend(1);
    qvideo_drawimage(tslLoading_DiscTex[2], -127, -127);
    qvideo_pop_transform();
    g_qvideo->setblend(3);
    qvideo_drawimage(tslLoading_DiscTex[1], -127, -127);
    qvideo_push_transform();
    qvideo_rotate_z(d.angle);
    g_qvideo->setblend(6);
    qvideo_drawimage(tslLoading_DiscTex[0], -127, -127);
    qvideo_pop_transform();
    qvideo_pop_rendertarget();
    qvideo_pop_transform();

    qvideo_push_transform();
    qvideo_translate(320.0f, 240.0f, 0.0f);
    qvideo_scale(a_loading->m_disczoom.m_current, a_loading->m_disczoom.m_current, 1.0f);
    g_color = white(a_loading->m_discalpha.m_current);
    g_specular = 0xFF000000;
    g_qvideo->setblend(1);
    qvideo_drawimage(a_loading->m_disctarget, -320, -240);
    qvideo_pop_transform();
}

void tslLoading_DrawBar(tslCLoading* a_loading)
{
    const int32_t alpha = a_loading->m_baralpha.m_current;
    const QRect& bar = a_loading->m_bar;
    qvideo_push_transform();
    set_screen_for_target0();
    g_qvideo->setblend(1);
    g_specular = 0;
    g_color = white(alpha * 80 / 255);
    qvideo_fill_rect(bar);
    g_color = white(alpha);
    qvideo_fill_rect(QRect{140, 400, 140 + 360 * a_loading->m_progress.m_current / 100, 416});
    qvideo_pop_transform();
}

void tslLoading_DrawTipAndPrompt(tslCLoading* a_loading)
{
    const float zoom = a_loading->m_tipzoom.m_current;
    qvideo_push_transform();
    qvideo_translate(320.0f, 240.0f, 0.0f);
    qvideo_scale(zoom, zoom, 1.0f);
    g_qvideo->setblend(3);
    g_specular = 0;
    g_color = white(a_loading->m_tipalpha.m_current);
    qvideo_translate(-320.0f, static_cast<float>(static_cast<int32_t>(a_loading->m_tippos.m_current - 240.0f)), 0.0f);
    qvideo_drawimage(a_loading->m_tipimg, 0, 0);
    qvideo_pop_transform();

    const float pulse = 0.5f * (1.0f + std::sin(2.0f * kPi * static_cast<float>(a_loading->m_frame) / 120.0f));
    qvideo_push_transform();
    qvideo_translate(320.0f, 240.0f, 0.0f);
    qvideo_scale(zoom, zoom, 1.0f);
    g_color = white(static_cast<int32_t>(static_cast<float>(a_loading->m_promptalpha.m_current) * pulse));
    qvideo_drawimage_ex(g_qvideo, a_loading->m_gaugeimg, -120, 142, 136, 158, 0, 144, 256, 160);
    g_color = white(a_loading->m_promptalpha.m_current);
    qvideo_drawimage(a_loading->m_buttonimg[(a_loading->m_frame / 20) % 2], 120, 142);
    qvideo_pop_transform();
}
