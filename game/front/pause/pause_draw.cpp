// The pause screen's picture: the stage copied once when the pause opens (sharp and blurred),
// the live top layers of the stage, the fading blurred copy, then the decorations, the menus,
// the logo, the message log page and the options over it.
#include <cmath>

#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/blur.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/core/data_limits.h"
#include "game/core/params.h"
#include "game/front/logo.h"
#include "game/front/menu/option_menu.h"
#include "game/front/pause/pause.h"
#include "game/front/pause/pause_decor.h"
#include "game/front/pause/pause_log.h"
#include "game/front/pause/pause_menu.h"
#include "game/front/pause/pause_state.h"
#include "game/hud/items/mana_particle.h"
#include "game/stage/stage_draw.h"
#include "game/stage/stage_step.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr int32_t kBlendCopy = 0;
constexpr int32_t kBlendAlpha = 1;
// Each blur pass halves and doubles the whole screen once; the picture stops changing long
// before this many.
constexpr int32_t kMaxBlurPasses = 64;

// Each failure is reported on its first frame only: a device that cannot make a screen copy
// would otherwise report every frame of the pause.
bool s_copyReported = false;
bool s_stateReported = false;

uint32_t grey_at(int32_t a_alpha, int32_t a_grey)
{
    const uint32_t g = static_cast<uint32_t>(a_grey) & 0xFF;
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | (g << 16) | (g << 8) | g;
}

// Makes the missing screen copies; false (reported once) while either cannot be made.
bool ensure_copies()
{
    for (QTex** copy : {&g_pause.sharp, &g_pause.blurred})
        if (!*copy)
            *copy = QTex::create_screen_target();
    if (g_pause.sharp && g_pause.blurred)
        return true;
    if (!s_copyReported)
        qerr_printf("pause: no screen copy could be made; the stage picture is left out\n");
    s_copyReported = true;
    return false;
}

void set_color_writes(uint32_t a_mask)
{
    const plat::GpuResult hr = g_qvideo->m_device->set_render_state(plat::rs::color_write_enable, a_mask);
    if (plat::gpu_failed(hr) && !s_stateReported) {
        qerr_printf_win32(hr, "pause: colour writes could not be set\n");
        s_stateReported = true;
    }
}

// The stage's picture into the sharp copy, its alpha made opaque; the blurred copy from it.
void capture()
{
    qvideo_push_rendertarget(g_pause.sharp);
    tslStageManaSuppress = true;
    tslStage_DrawScene();
    tslStageManaSuppress = false;
    g_qvideo->setblend(kBlendCopy);
    set_color_writes(plat::color_write::alpha);
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    g_qvideo->settexture(nullptr);
    qvideo_fill_rect(QRect{0, 0, 640, 480});
    set_color_writes(plat::color_write::all);
    qvideo_pop_rendertarget();
    qimg_draw_blurred(g_pause.blurred, g_pause.sharp, tslPause_BlurPasses());
    g_pause.capturePending = false;
}

void draw_figure(int32_t a_hint_alpha)
{
    g_world_stack->push();
    qvideo_translate(g_pause.figure->x + tslPause_AmaviOffset.m_current, g_pause.figure->y, 0.0f);
    g_pause.figure->Draw(a_hint_alpha);
    qvideo_pop_world();
}

void draw_options(tslCOptionMenuInPause* a_menu)
{
    g_world_stack->push();
    qvideo_translate(0.0f, 0.0f, 0.0f);
    a_menu->Draw();
    for (qui::MenuItem* item : a_menu->m_items)
        if (item->m_visible)
            item->draw();
    a_menu->draw_end();
    qvideo_pop_world();
}

} // namespace

int32_t tslPause_BlurPasses()
{
    return tslData_LimitCount(tslParams_Pause.blur, kMaxBlurPasses, "pause.lua", "blur");
}

void tslPause_Draw()
{
    if (!g_qvideo)
        return;
    const int32_t f = tslPause_FadeAlpha();
    const bool copies = ensure_copies();
    if (copies && g_pause.capturePending)
        capture();
    g_qvideo->clear(kOpaqueBlack);
    g_qvideo->setblend(kBlendCopy);
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    if (copies)
        g_pause.sharp->draw(0, 0);
    tslStage_DrawLayers(26, 30);
    if (copies) {
        g_qvideo->setblend(kBlendAlpha);
        g_color = grey_at(f, tslParams_Pause.bg_bright);
        g_pause.blurred->draw(0, 0);
    }
    if (g_pause.particles)
        tslManaParticleLayer_Draw(g_pause.particles);
    if (g_pause.backdrop) {
        tslPauseBackdrop_DrawOverlay(g_pause.backdrop);
        tslPauseBackdrop_DrawBelt(g_pause.backdrop);
    }
    if (!g_pause.log && g_pause.figure)
        draw_figure(0);
    const float p = g_pause.log ? g_pause.log->progress.m_current : 0.0f;
    const int32_t menu_alpha = 255 - static_cast<int32_t>(p * 255.0f);
    for (tslPauseMenu* menu : {g_pause.mainMenu, g_pause.confirm})
        if (menu)
            tslPauseMenu_Draw(menu, menu_alpha);
    if (g_pause.logo) {
        g_color = 0xFFFFFFFF;
        tslLogo_Draw(static_cast<int32_t>(g_pause.logo->x), static_cast<int32_t>(g_pause.logo->y));
    }
    if (g_pause.log) {
        tslPauseLog_DrawShade(g_pause.log);
        tslPauseLog_DrawEntries(g_pause.log);
        tslPauseLog_DrawScrollBar(g_pause.log);
        if (g_pause.figure)
            draw_figure(g_pause.log->hint.m_current);
    }
    if (tslPause_OptionMenu)
        draw_options(tslPause_OptionMenu);
}

void tslPause_ReleaseTextures()
{
    qref_release(g_pause.sharp);
    qref_release(g_pause.blurred);
    g_pause.capturePending = true;
}

void tslPause_OnDisplayChange()
{
    tslPause_ReleaseTextures();
}
