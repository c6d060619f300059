/*
 * Chooses what a demo plays, skips ahead through its opening ticks and draws the pulsing sign. The
 * settings come from a Lua function that is passed g_demoCounter, so successive loads can pick
 * different replays.
 */
#include "game/stage/demo.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include <lua.hpp>

#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"
#include "game/core/sound.h"
#include "game/front/pause/pause.h"
#include "game/hud/gauge_layout.h"
#include "game/player/partner_follow.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage.h"

bool g_demoEnded = false;
int32_t g_demoCounter = 0;

namespace {

constexpr const char* kDemoScript = "demo.lua";
constexpr int32_t kFramesPerSecond = 60;

// The "DEMO" strip of the HUD sheet, and the engine's screen blending (1 - dest colour, one).
constexpr int32_t kSignAnimation = 26;
constexpr int32_t kSignPage = 4;
constexpr int32_t kSignLayer = 2;
constexpr int32_t kBlendScreen = 2;

// The demo script is optional: it is looked for first, so that a missing one gives the defaults
// instead of ending the program as a missing data file does.
lua_State* open_demo_script()
{
    const std::string cooked = tslData_CookedName(kDemoScript, ".luabin");
    QStream* file = nullptr;
    if (!qfs_open(cooked.c_str(), "rb", &file) || !file)
        return nullptr;
    // This stream only proves that the script exists; the script itself is read through the second
    // one.
    file->release();
    QStream* chunk = tslData_OpenLuabin(kDemoScript);
    lua_State* ls = qlua_open(chunk);
    chunk->release();
    return ls;
}

} // namespace

void tslStage_LoadDemo(tslDemoSettings* a_settings)
{
    lua_State* ls = open_demo_script();
    std::string name;
    int scene = 0;
    float fast_forward = 0.0f;
    float end = 0.0f;
    // The results land in locals, so a failed call leaves nothing half-written in the settings.
    if (ls && qlua_callf(ls, "demo", "i|siff", g_demoCounter, &name, &scene, &fast_forward, &end)) {
        a_settings->replayName = std::move(name);
        a_settings->sceneId = scene >= 1 && scene <= 89 ? 0 : scene;
        a_settings->fastForward = static_cast<int32_t>(fast_forward * kFramesPerSecond);
        a_settings->endFrame = static_cast<int32_t>(end * kFramesPerSecond);
    } else {
        a_settings->replayName = "demo_1.rep";
        a_settings->sceneId = 0;
        a_settings->fastForward = 0;
        a_settings->endFrame = 1800;
    }
    if (ls)
        lua_close(ls);
    // Counts failed loads too, so the script's next turn does not depend on this one succeeding.
    ++g_demoCounter;
}

tslCScene* tslStage_FastForward(tslCStage* a_stage, int32_t a_frames)
{
    const bool sound = g_sound && !g_sound->m_disabled;
    if (sound)
        tslSound_SEEnabled = false;
    tslCScene* next = a_stage;
    // a_frames is a target for the stage's own count, not a number of extra ticks: from 100 with a
    // target of 240, ticks run until the count reaches 240. A target already reached runs none and
    // returns a_stage.
    while (a_stage->m_worldTick < a_frames && next == a_stage)
        next = tslStage_RunTicks(a_stage);
    if (sound)
        tslSound_SEEnabled = true;
    return next;
}

int32_t tslStage_DemoSignGrey(int32_t a_frameCount, int32_t a_screenTween)
{
    // One pulse lasts 120 frames, black at 0 and full at 60. Frame 30 gives 127, which a tween of
    // 128 scales to 127 * 128 / 255 = 63.
    const float phase = 2.0f * std::numbers::pi_v<float> * static_cast<float>(a_frameCount) / 120.0f;
    const auto grey = static_cast<int32_t>(255.0f * (0.5f - 0.5f * std::cos(phase)));
    return grey * a_screenTween / 255;
}

void tslStage_DrawDemoSign(tslCStage* a_stage)
{
    if (!g_demo && !a_stage->m_replay)
        return;
    QImg* sign = tslEdgeRes_Image(kSignAnimation, kSignPage, kSignLayer);
    if (!sign)
        return;
    const auto grey =
        static_cast<uint32_t>(tslStage_DemoSignGrey(a_stage->m_frameCount, a_stage->m_screenTween.m_current));
    g_qvideo->setblend(kBlendScreen);
    // The same grey goes into all three channels under full alpha; with screen blending, black
    // leaves the picture unchanged.
    g_color = 0xFF000000u | grey << 16 | grey << 8 | grey;
    g_specular = 0;
    qvideo_drawimage_ex(g_qvideo, sign, 270, 90, 526, 106, 0, 160, 256, 176);
}
