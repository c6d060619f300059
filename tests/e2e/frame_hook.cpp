#include "tests/e2e/frame_hook.h"

#include <memory>

#include "game/core/app.h"
#include "game/core/scene.h"
#include "game/stage/stage.h"
#include "platform/sys/window.h"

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
        if (!driver->ticking)
            driver->ticking = plat::set_timer(app->m_hwnd, kTickTimer, 1) != 0;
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

} // namespace e2e
