/*
 * Draws one stage frame back to front: the scene layers, signs and messages, fades, then the
 * overlays that stay above a fade. Draw makes the off-screen screen copy when a draw mode first
 * needs it, and DrawScene picks the composition from the mode flag. Modes 1 and 2, and mode 3
 * between its end levels, render one scene into that copy, replace the copy's alpha with light
 * shapes, and blend it over a second scene so that it shows only where light fell. The helpers
 * share the global colour, blend mode, world stack and render-target stack, so pushes and pops
 * must stay balanced and colour writes must be restored.
 */
#include "game/stage/stage_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/transition.h"
#include "engine/gfx/video.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/screen_draw.h"
#include "game/front/screens/gameover.h"
#include "game/front/pause/pause.h"
#include "game/hud/effects.h"
#include "game/hud/message/message.h"
#include "game/hud/message/signs.h"
#include "game/hud/noise.h"
#include "game/hud/ui_draw.h"
#include "game/player/formatter_cutin.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/demo.h"
#include "game/stage/fade_screen.h"
#include "game/stage/map_data.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_start.h"
#include "game/stage/stage_step.h"

namespace {

// Owned here. It can be non-null while its m_d3dtex is null, after a failed creation, so code that
// draws into it has to check both.
QTexRenderTarget* s_screenCopy = nullptr;

// Game flags of the draw modes.
constexpr int32_t kFlagDrawMode = 20;
constexpr int32_t kFlagShotLights = 22;
constexpr int32_t kFlagDoubleMask = 23;

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

constexpr int32_t kBlendAlpha = 1;
constexpr int32_t kBlendAdd = 3;

uint32_t white_at(int32_t a_alpha)
{
    // The mask wraps rather than clamps: 255 gives full alpha, but 256 would give 0. Callers must
    // keep the value within 0..255.
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0x00FFFFFF;
}

// Limits colour writes to alpha (the light masks) or gives all four channels back.
void alpha_writes_only(bool a_on)
{
    // Masking out the colours lets the lights shape the copy's alpha without touching the scene
    // already drawn there. Each call with true needs a later call with false, or the following
    // layers would leave no colour.
    const uint32_t mask
        = a_on ? plat::color_write::alpha
               : plat::color_write::red | plat::color_write::green | plat::color_write::blue | plat::color_write::alpha;
    const plat::GpuResult hr = g_qvideo->m_device->set_render_state(plat::rs::color_write_enable, mask);
    if (plat::gpu_failed(hr))
        qerr_printf_win32(hr, "stage: colour writes could not be set\n");
}

// The mask texture centred on the origin moved to (x, y), turned and scaled, added at an
// intensity.
void draw_mask(float a_x, float a_y, float a_angle, float a_scale, int32_t a_intensity)
{
    if (!g_stageMaskTex)
        return;
    g_world_stack->push();
    // The transform set last acts on the vertices first, so the mask is scaled and turned about
    // its own centre before it moves to (x, y).
    qvideo_translate(a_x, a_y, 0.0f);
    qvideo_rotate_z(a_angle);
    qvideo_scale(a_scale, a_scale, 1.0f);
    g_qvideo->setblend(kBlendAdd);
    // The additive blend weights the source by its own alpha, so the alpha gained is the square of
    // the intensity over 255: an intensity of 100 adds about 39 where the texture is opaque.
    g_color = white_at(a_intensity);
    g_stageMaskTex->draw(-g_stageMaskTex->getwidth() / 2, -g_stageMaskTex->getheight() / 2);
    qvideo_pop_world();
}

// The mask drawing, with its mirror turned the other way when the double mask is on.
void draw_mask_pair(float a_x, float a_y, float a_angle, float a_scale, int32_t a_intensity)
{
    draw_mask(a_x, a_y, a_angle, a_scale, a_intensity);
    if (tslGameFlags[kFlagDoubleMask] != 0)
        draw_mask(a_x, a_y, -a_angle, a_scale, a_intensity);
}

// A shot light: the screen-flash image at a screen point, scaled.
void draw_shot_light(float a_x, float a_y, float a_scale, int32_t a_intensity)
{
    g_world_stack->push();
    qvideo_translate(a_x, a_y, 0.0f);
    qvideo_scale(a_scale, a_scale, 1.0f);
    tslEffect_DrawScreenFlash(a_intensity);
    qvideo_pop_world();
}

// Every alpha of the screen copy to 0, before the lights are added.
void clear_copy_alpha()
{
    // Call this only after alpha_writes_only(true); with colour writes on, the fill would also
    // wipe the scene in the copy to black.
    g_qvideo->setblend(0);
    g_color = 0x00000000;
    g_qvideo->settexture(nullptr);
    qvideo_fill_rect(QRect{0, 0, kScreenWidth, kScreenHeight});
}

// Runs a_each on the characters of one collision group while the manager's list is held; without a
// manager nothing happens.
template <class F>
void for_group(int32_t a_group, F a_each)
{
    if (!g_charaManager)
        return;
    tslCCharaList* list = g_charaManager->m_byCollGroup;
    int32_t count = 0;
    tslCChara** run = list->GetGroupRange(a_group, &count);
    for (int32_t i = 0; i < count; ++i)
        a_each(run[i]);
    // Unlock is paired with a GetGroupRange that returned a run; a null run has nothing to give
    // back.
    if (run)
        list->Unlock();
}

// The player's light, then the shot lights (draw modes 1 and 2).
void draw_light_mask_12()
{
    alpha_writes_only(true);
    clear_copy_alpha();
    QVec2 p;
    // The light sits 80 pixels above the player's point 1 on screen, but its strength comes from
    // the player's world x, so scrolling the camera does not change it.
    if (g_player && g_player->GetPoint(&p, 1, TSL_SPACE_SCREEN))
        draw_mask_pair(p.x, p.y - 80.0f, g_drawMode.maskPhase, 2.0f, tslStage_LightIntensity(g_player->m_pos.x));
    if (tslGameFlags[kFlagShotLights] != 0) {
        if (!g_drawMode.trailOn) {
            for_group(1, [](tslCChara* a_chara) {
                QVec2 q;
                if (a_chara->m_type == 3 && a_chara->GetPoint(&q, 0, TSL_SPACE_SCREEN))
                    draw_shot_light(q.x, q.y, 2.0f, tslStage_LightIntensity(a_chara->m_pos.x));
            });
        } else {
            // Trail records keep world positions, so they are projected again each frame and stay
            // in place in the world as the camera moves.
            for (const tslShotLight& light : g_drawMode.trail) {
                int32_t sx = 0;
                int32_t sy = 0;
                tslStage_WorldToScreen(light.x, light.y, QVec2{1.0f, 1.0f}, &sx, &sy);
                // Multiplying before dividing keeps the integer fade smooth: full light with half
                // its frames left gives 127, and a record with 0 frames left adds nothing.
                const int32_t intensity = tslStage_LightIntensity(light.x) * light.framesLeft / kShotLightFrames;
                draw_shot_light(static_cast<float>(sx), static_cast<float>(sy), 1.5f, intensity);
            }
        }
    }
    alpha_writes_only(false);
}

// Three mask drawings about the mode-3 light centre, grown by the draw-mode level.
void draw_light_mask_3(float a_level)
{
    alpha_writes_only(true);
    clear_copy_alpha();
    const int32_t intensity = g_player ? tslStage_LightIntensity(g_player->m_pos.x) : 255;
    // The level is used as an angle in radians, so growth starts slowly: level 0.5 gives s of
    // about 1.22 and a mask scale of 4.9, and just below level 1 the scale nears 18.4.
    const float s = (0.5f - 0.5f * std::cos(a_level)) * 20.0f;
    const float phase = g_drawMode.maskPhase;
    // The overlapping copies add up, so the light saturates sooner than a single mask would. The
    // double-mask flag plays no part here.
    for (float angle : {phase, -phase, phase})
        draw_mask(g_drawMode.mode3Light.x, g_drawMode.mode3Light.y, angle, 4.0f * s, intensity);
    alpha_writes_only(false);
}

// The screen copy over what is on screen, alpha blended in white.
void draw_copy()
{
    g_qvideo->setblend(kBlendAlpha);
    g_color = 0xFFFFFFFF;
    s_screenCopy->draw(0, 0);
}

// Layer 33, layers 8 to 22, 24 and 25: the second scene of mode 3.
void draw_other_scene()
{
    tslStage_DrawLayersInView(33, 33);
    tslStage_DrawLayersInView(8, 22);
    tslStage_DrawLayersInView(24, 25);
}

// Layer 33 shows through the lights over layers 0 to 13; layers 14 to 25 come after the copy and
// so are never covered by it.
void draw_mode_1()
{
    qvideo_push_rendertarget(s_screenCopy);
    tslStage_DrawLayersInView(33, 33);
    draw_light_mask_12();
    qvideo_pop_rendertarget();
    g_qvideo->clear(kOpaqueBlack);
    tslStage_DrawLayersInView(0, 13);
    draw_copy();
    tslStage_DrawLayersInView(14, 25);
}

// The reverse of mode 1: layers 0 to 6 are what the lights reveal, over layer 33, and layers 7 to
// 25 go on top of both.
void draw_mode_2()
{
    qvideo_push_rendertarget(s_screenCopy);
    tslStage_DrawLayersInView(0, 6);
    draw_light_mask_12();
    qvideo_pop_rendertarget();
    g_qvideo->clear(kOpaqueBlack);
    tslStage_DrawLayersInView(33, 33);
    draw_copy();
    tslStage_DrawLayersInView(7, 25);
}

void draw_mode_3()
{
    // The comparisons are exact: only a level of precisely 0 or 1 draws a single scene straight to
    // the screen. Anything else draws both, so layers 8 to 22, 24 and 25 have their Draw run twice
    // in that frame.
    const float t = g_drawMode.level.m_current;
    if (t == 0.0f) {
        tslStage_DrawLayersInView(0, 25);
    } else if (t == 1.0f) {
        draw_other_scene();
    } else {
        qvideo_push_rendertarget(s_screenCopy);
        draw_other_scene();
        draw_light_mask_3(t);
        qvideo_pop_rendertarget();
        g_qvideo->clear(kOpaqueBlack);
        tslStage_DrawLayersInView(0, 13);
        tslStage_DrawLayersInView(14, 25);
        draw_copy();
    }
}

// One appear-guide label: the pad glyph over an underline, and a line from its nearer end that
// fades out towards the character.
void draw_guide(tslCChara* a_chara)
{
    if (!(a_chara->m_flags & TSL_CHARA_APPEAR_GUIDE))
        return;
    const int32_t alpha = a_chara->m_guideAlpha.m_current;
    const int32_t glyph = tslStage_GuideGlyph(a_chara->m_type, a_chara->m_collGroup);
    QVec2 p;
    // GetPoint comes last, so p is filled only for a label that will be drawn.
    if (alpha <= 0 || glyph == 0 || !a_chara->GetPoint(&p, 0, TSL_SPACE_WORLD))
        return;
    int32_t sx = 0;
    int32_t sy = 0;
    tslStage_WorldToScreen(p.x, p.y, a_chara->m_scroll, &sx, &sy);
    const tslGuideLabel label = tslStage_PlaceGuideLabel(glyph, sx, sy);
    g_qvideo->setblend(kBlendAdd);
    g_color = white_at(alpha);
    tslUI_DrawPadIcon(label.x, label.y - 16, glyph);
    g_qvideo->settexture(nullptr);
    g_color = white_at(alpha);
    const auto x = static_cast<float>(label.x);
    const auto y = static_cast<float>(label.y);
    qvideo_moveto(x, y);
    qvideo_lineto(x + static_cast<float>(label.width), y);
    // Compares the character with the label's midpoint: at sx 100 the label spans 132 to 180 with
    // its middle at 156, so the line leaves from the left end.
    const bool right = sx >= (2 * label.x + label.width) / 2;
    QVertex line[2];
    qvideo_init_vertices(line, 2, white_at(alpha), g_specular);
    line[0].x = right ? x + static_cast<float>(label.width) : x;
    line[0].y = y;
    line[1].x = static_cast<float>(sx);
    line[1].y = static_cast<float>(sy);
    // White with zero alpha: interpolation along the line thins the additive light to nothing at
    // the character.
    line[1].diffuse = 0x00FFFFFF;
    qvideo_draw_untextured(plat::prim::line_list, 1, line);
}

} // namespace

QTexRenderTarget* tslStage_ScreenCopy()
{
    return s_screenCopy;
}

bool tslStage_EnsureScreenCopy()
{
    if (!s_screenCopy) {
        // The object is kept even if its texture could not be made, so later frames do not try
        // again until tslStage_ReleaseScreenCopy clears the pointer.
        s_screenCopy = new QTexRenderTarget(kScreenWidth, kScreenHeight);
        if (!s_screenCopy->m_d3dtex) {
            static bool reported = false;
            if (!reported) {
                reported = true;
                qerr_printf("stage: the screen copy could not be made; the draw modes show no scene\n");
            }
        }
    }
    return s_screenCopy->m_d3dtex != nullptr;
}

void tslStage_ReleaseScreenCopy()
{
    qref_release(s_screenCopy);
}

int32_t tslStage_LightIntensity(float a_x)
{
    // Any two equal anchors count as an empty range, not only zeros. Otherwise x is truncated
    // first: with anchors 100 and 355, x 227.9 becomes 227 and gives 127.
    if (g_anotherWorldLeftX == g_anotherWorldRightX)
        return 255;
    return qmath_map_range_i(tslTrunc(a_x), g_anotherWorldLeftX, g_anotherWorldRightX, 0, 255);
}

void tslStage_SetViewTransform()
{
    if (!g_world_stack)
        return;
    // This overwrites the top of the world stack, so callers push first. Read the steps from last
    // to first: the half-pixel shift, the screen centre moved to the origin, the turn, then the
    // flip to y up.
    g_world_stack->load_identity();
    qvideo_scale(1.0f, -1.0f, 1.0f);
    qvideo_rotate_z(g_stageViewAngle);
    qvideo_translate(-320.0f, -240.0f, 0.0f);
    qvideo_translate(-0.5f, -0.5f, 0.0f);
}

void tslStage_DrawLayersInView(int32_t a_first, int32_t a_last)
{
    if (!g_world_stack)
        return;
    g_world_stack->push();
    tslStage_SetViewTransform();
    tslStage_DrawLayers(a_first, a_last);
    qvideo_pop_world();
}

void tslStage_WorldToScreen(float a_x, float a_y, const QVec2& a_factor, int32_t* a_sx, int32_t* a_sy)
{
    const tslCCamera* camera = tslCamera_Current();
    const QVec2 cam = tslCamera_DrawnCentre(camera);
    // Truncating before the turn keeps whole-pixel offsets. With the camera at (1000, 500) and
    // factor 1, the point (1080.5, 560.9) becomes (80, 60), which lands on (400, 300) unturned and
    // about (260, 320) after a quarter turn.
    const auto zx = static_cast<float>(tslTrunc(a_factor.x * a_x - cam.x));
    const auto zy = static_cast<float>(tslTrunc(a_factor.y * a_y - cam.y));
    const float c = std::cos(g_stageViewAngle);
    const float s = std::sin(g_stageViewAngle);
    *a_sx = tslTrunc(zx * c - zy * s + 320.0f);
    *a_sy = tslTrunc(zx * s + zy * c + 240.0f);
}

int32_t tslStage_GuideGlyph(int32_t a_type, int32_t a_coll_group)
{
    // The type is checked before the group: 8 and 9 get their glyph in any group, and 20 gets none
    // even in group 2.
    switch (a_type) {
    case 8: return 32;
    case 9: return 33;
    case 20: return 0;
    default: return a_coll_group == 2 ? 31 : 0;
    }
}

tslGuideLabel tslStage_PlaceGuideLabel(int32_t a_glyph, int32_t a_sx, int32_t a_sy)
{
    tslGuideLabel label;
    label.glyph = a_glyph;
    label.width = a_glyph == 31 ? 48 : a_glyph == 32 ? 64 : a_glyph == 33 ? 112 : 0;
    // The label goes on the side towards the screen centre, 32 pixels clear of the character: at
    // sx 500 with width 48 it starts at 420.
    label.x = a_sx < 320 ? a_sx + 32 : a_sx - label.width - 32;
    const int32_t y = a_sy < 240 ? a_sy + 32 : a_sy - 32;
    // Keeps labels of characters far off screen visible: sy -300 gives -268, held at 64.
    label.y = std::clamp(y, 64, 416);
    return label;
}

void tslStage_DrawScene()
{
    if (!g_qvideo)
        return;
    const int32_t mode = tslGameFlags[kFlagDrawMode];
    // A mode outside 0 to 3, or a missing copy, draws no layers, yet the guide labels below still
    // appear.
    if (mode == 0)
        tslStage_DrawLayersInView(0, 25);
    else if (mode >= 1 && mode <= 3 && s_screenCopy && s_screenCopy->m_d3dtex) {
        if (mode == 1)
            draw_mode_1();
        else if (mode == 2)
            draw_mode_2();
        else
            draw_mode_3();
    }
    for (int32_t group : {0, 7, 2})
        for_group(group, draw_guide);
}

void tslCStage::Draw()
{
    if (!g_qvideo)
        return;
    // Tests the pointer and not the texture, so a failed creation is not repeated every frame.
    if (tslGameFlags[kFlagDrawMode] > 0 && !s_screenCopy)
        tslStage_EnsureScreenCopy();
    tslDraw_SetScreenTransform();
    if (!tslPause_IsShown()) {
        tslStage_DrawScene();
        if (m_noise)
            m_noise->Draw();
        if (g_goSign)
            g_goSign->Draw();
        if (g_jumpSign)
            g_jumpSign->Draw();
        if (g_world_stack) {
            g_world_stack->push();
            qvideo_reset_screen();
            tslFormatterCutin_Draw();
            qvideo_pop_world();
        }
        if (tslMessageHost* host = tslMessage_StageHost(); host && host->window)
            tslMessage_Draw(host->window, host->bodyFont, host->rubyFont);
        // Drawn without the view transform, so these layers do not turn with the stage view angle;
        // coming before m_fade, they are covered by it.
        tslStage_DrawLayers(26, 30);
        if (m_fade)
            m_fade->Draw();
        if (m_gameover)
            m_gameover->Draw();
        if (g_stageClear)
            g_stageClear->Draw();
    } else {
        tslPause_Draw();
    }
    // Outside the pause branch: layer 31 and what follows are drawn over the pause screen as well
    // as over the running stage.
    tslStage_DrawLayers(31, 31);
    if (g_stageStart)
        tslStageStart_Draw();
    if (tslStage_CurrentFadeMode() == 0 && g_qtransition_active)
        qtransition_draw();
    if (g_demo || m_replay)
        tslStage_DrawDemoSign(this);
}
