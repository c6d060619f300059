#include "tests/e2e/frame_hook.h"

#include <lua.hpp>

#include <memory>

#include "engine/app/ref.h"
#include "engine/gfx/tex.h"
#include "game/core/app.h"
#include "game/core/scene.h"
#include "game/front/title/title.h"
#include "game/hud/noise.h"
#include "game/stage/stage.h"
#include "game/stage/stage_script.h"
#include "platform/gpu/surface.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_record.h"
#include "tools/datakit/png_image.h"
#include "tools/datakit/wave_writer.h"

namespace e2e {

namespace {
constexpr uintptr_t kTickTimer = 0x7E57;
} // namespace

void run_each_frame(std::function<bool(tslCApp* a_app)> a_step)
{
    // The window may call a copy of the hook, so the step and its flags live in one shared place.
    struct Driver {
        std::function<bool(tslCApp*)> step;
        bool ticking = false;
        bool done = false;
    };
    auto driver = std::make_shared<Driver>();
    driver->step = std::move(a_step);
    plat::set_message_hook([driver](const plat::Message&) {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        if (!app || !app->m_hwnd || driver->done)
            return;
        if (!driver->ticking) {
            driver->ticking = plat::set_timer(app->m_hwnd, kTickTimer, 1) != 0;
            watch_frames(app);
        }
        if (!driver->step(app)) {
            driver->done = true;
            plat::kill_timer(app->m_hwnd, kTickTimer);
        }
    });
}

void replace_scene(tslCApp* a_app, tslCScene* a_scene)
{
    tslCScene* old = a_app->m_scene;
    old->End();
    delete old;
    a_app->m_scene = a_scene;
    a_scene->m_started = true;
}

namespace {

class ToStage : public tslCScene {
public:
    tslCScene* Step() override { return new tslCStage(0, 0); }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

} // namespace

void start_stage_zero(tslCApp* a_app)
{
    replace_scene(a_app, new ToStage);
}

tslCStage* enter_stage(tslCApp* a_app, bool* a_pressed)
{
    if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
        start_stage_zero(a_app);
        return nullptr;
    }
    auto* stage = dynamic_cast<tslCStage*>(a_app->m_scene);
    if (!stage) {
        *a_pressed = a_app->m_frame % 20 < 2;
        plat::inject_key('Z', *a_pressed);
        return nullptr;
    }
    if (*a_pressed) {
        *a_pressed = false;
        plat::inject_key('Z', false);
    }
    // Once in the stage the run is the same each time (see restart_generators).
    static bool seeded = false;
    restart_generators(&seeded);
    return stage;
}

void reseed_generators()
{
    tslApp_SeedRandom(1);
    qref_release(tslNoise_Texture);
    tslNoise_Texture = tslNoise_CreateTexture();
}

void restart_generators(bool* a_done)
{
    if (*a_done)
        return;
    *a_done = true;
    // A stage that followed the loading screen had its generators started again before its
    // first step, which this hook, run before a step, may have missed.
    if (!g_app || !stage_reseeded_on_entry(static_cast<tslCApp*>(g_app)->m_scene))
        reseed_generators();
    // From here on the run is the same each time: what it shows and plays is recorded.
    start_frame_record();
}

int32_t PlayFrames::next(tslCApp* a_app, bool a_ready)
{
    tslCStage* stage = enter_stage(a_app, &m_pressed);
    if (!stage)
        return -1;
    restart_generators(&m_seeded);
    if (stage->m_state != 24 || !a_ready)
        return -1;
    // The 30 frames are counted as frames, not as calls: how often the step runs within a frame
    // depends on the machine's load, and the frame play starts on must not.
    if (a_app->m_frame != m_heldFrame) {
        m_heldFrame = a_app->m_frame;
        ++m_held;
    }
    if (m_held < 30)
        return -1;
    if (m_start < 0)
        m_start = a_app->m_frame;
    if (a_app->m_frame - m_start == m_play)
        return -1;
    m_play = a_app->m_frame - m_start;
    return m_play;
}

std::vector<std::string> script_calls_since(tslCStageScript** a_host, int* a_noted)
{
    std::vector<std::string> out;
    if (!g_stageScript || !g_stageScript->state())
        return out;
    if (g_stageScript != *a_host)
        *a_noted = 0;
    *a_host = g_stageScript;
    lua_State* ls = g_stageScript->state();
    lua_getglobal(ls, "called");
    if (lua_istable(ls, -1)) {
        const int count = static_cast<int>(lua_objlen(ls, -1));
        // A shorter table: a new script at the old one's address.
        if (count < *a_noted)
            *a_noted = 0;
        for (int i = *a_noted + 1; i <= count; ++i) {
            lua_rawgeti(ls, -1, i);
            if (const char* text = lua_tostring(ls, -1))
                out.emplace_back(text);
            lua_pop(ls, 1);
        }
        *a_noted = count;
    }
    lua_pop(ls, 1);
    return out;
}

bool save_frame(tslCApp* a_app, const std::filesystem::path& a_png)
{
    if (!a_app->m_rendertarget || !a_app->m_rendertarget->m_d3dtex)
        return false;
    plat::Surface* surface = nullptr;
    if (a_app->m_rendertarget->m_d3dtex->get_surface_level(0, &surface) != plat::gpu_ok || !surface)
        return false;
    datakit::PngPicture picture;
    picture.width = surface->width();
    picture.height = surface->height();
    for (uint32_t y = 0; y < picture.height; ++y)
        picture.argb.insert(picture.argb.end(), surface->row32(y), surface->row32(y) + picture.width);
    surface->release();
    return datakit::write_bytes(a_png.string(), datakit::png_encode(picture));
}

void KeyTapper::frame(int32_t a_frame)
{
    m_frame = a_frame;
    if (m_release == a_frame)
        plat::inject_key(m_key, false);
}

void KeyTapper::tap(int a_key)
{
    m_key = a_key;
    m_release = m_frame + 2;
    plat::inject_key(a_key, true);
}

} // namespace e2e
