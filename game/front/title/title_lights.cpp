/*
 * Lets the title script decide when flares and glow lights exist. A flare asks the script at
 * construction and again in each step whether it may live, and hands its drawing to the script
 * too; the generator polls two check functions per step and queues a light for each that agrees.
 * Flares and generator hold a reference on the script until they are destroyed, and the
 * generator's destructor finds the lights again by their collision group.
 */
#include "game/front/title/title_lights.h"

#include <lua.hpp>

#include "engine/gfx/render_state.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "engine/script/matrixlib.h"
#include "game/core/chara_manager.h"
#include "game/front/title/title_objects.h"
#include "game/hud/effects.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_support.h"

namespace {

constexpr int32_t kTitleLightGroup = 5;
constexpr const char* kGeneratorContext = "tslCTitleBlurredPointLightGenerator::Step";

// Calls the check function with the frame; on a true result queues a light made by the create
// function on a_layer. A failing check is reported and makes nothing.
void check_and_create(lua_State* a_ls, const char* a_check, const char* a_create, int32_t a_frame, int32_t a_layer)
{
    // Starting from an empty stack, and clearing it on each way out, keeps one call per frame from
    // piling up values in the state.
    lua_settop(a_ls, 0);
    lua_getglobal(a_ls, a_check);
    lua_pushnumber(a_ls, a_frame);
    if (qlua_pcall(a_ls, 1, 1) != 0) {
        qlua_report_error(a_ls, "%s\n", kGeneratorContext);
        lua_settop(a_ls, 0);
        return;
    }
    const bool wanted = lua_toboolean(a_ls, -1) != 0;
    lua_settop(a_ls, 0);
    if (!wanted)
        return;
    auto* light = new tslCTitleMoyaLight(a_ls, a_create);
    light->m_collGroup = kTitleLightGroup;
    light->m_updateGroup = 0;
    light->m_drawLayer = a_layer;
    tslEffect_Queue(light);
}

} // namespace

int l_drawflare(lua_State*)
{
    tslEffect_SetWhite(255);
    tslEffect_SetBlend(3);
    tslEffect_DrawFirstImage(8, 1);
    return 0;
}

void tslTitle_RegisterLightFunctions(lua_State* a_ls)
{
    qlua::open_matrixlib(a_ls);
    lua_register(a_ls, "l_drawflare", l_drawflare);
}

tslCTitleFlare::tslCTitleFlare(QLua* a_script, int32_t a_kind)
    : m_script(a_script)
    , m_kind(a_kind)
{
    tslTitle_InitChara(this, 10);
    if (m_script)
        m_script->addref();
    AskToLive();
}

tslCTitleFlare::~tslCTitleFlare()
{
    qref_release(m_script);
}

// A missing or failing function reads as false: the flare ends.
void tslCTitleFlare::AskToLive()
{
    int32_t alive = 0;
    if (!m_script || !m_script->callf("__flare_step", "ii|b", m_kind, m_frame, &alive) || !alive)
        Kill();
}

void tslCTitleFlare::Step()
{
    // The frame advances before the question, so the first step asks about frame 1; the
    // constructor has already asked about frame 0.
    ++m_frame;
    AskToLive();
}

void tslCTitleFlare::Draw()
{
    // The script moves the origin as it likes; the push and pop keep that from shifting whatever
    // is drawn next.
    tslEffect_PushWorld();
    tslEffect_SetWhite(255);
    if (m_script)
        m_script->callf("__flare_draw", "ii", m_kind, m_frame);
    tslEffect_PopWorld();
}

tslCTitleBlurredPointLightGenerator::tslCTitleBlurredPointLightGenerator(QLua* a_script)
    : m_script(a_script)
{
    tslTitle_InitChara(this, -1);
    if (m_script)
        m_script->addref();
}

tslCTitleBlurredPointLightGenerator::~tslCTitleBlurredPointLightGenerator()
{
    if (g_charaManager) {
        tslCharaIter it;
        // The cast skips other characters that may share the group.
        for (tslCharaIter_Begin(g_charaManager, kTitleLightGroup, &it); it.current; tslCharaIter_Next(&it))
            if (auto* light = dynamic_cast<tslCTitleMoyaLight*>(it.current))
                light->FadeOut(30);
    }
    qref_release(m_script);
}

void tslCTitleBlurredPointLightGenerator::Step()
{
    if (lua_State* ls = m_script ? m_script->state() : nullptr) {
        check_and_create(ls, "__moya_light_behind_check", "__moya_light_behind_create", m_frame, 1);
        check_and_create(ls, "__moya_light_top_check", "__moya_light_top_create", m_frame, 6);
    }
    // Counts without a Lua state too. Both checks of a step see the same frame, starting at 0.
    ++m_frame;
}
