/*
 * Animates and draws what surrounds the pause menus: a backdrop, made of a scrolling glow and a
 * belt, and a figure that slides in and may give off steam. The step functions advance positions,
 * fades and the belt's height; the draw functions only show the result, so stepping sets the
 * speed. The glow is first composed in an off-screen target and then laid over the screen as one
 * picture. The backdrop holds references to its target, script and overlay sheet until its
 * release, but only borrows the particle sprite. The figure owns its steam puffs and steps them
 * itself.
 */
#include "game/front/pause/pause_decor.h"

#include <cmath>
#include <cstdlib>

#include "engine/anim/edge.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/front/menu/menu.h"
#include "game/front/title/title_objects.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/hud/gauge.h"
#include "platform/gpu/gpu_types.h"

namespace {

constexpr int32_t kOverlaySheet = 15; // "title_tex00.edg"
constexpr int32_t kSteamAnim = 22;    // "effect08.edg"
constexpr int32_t kPauseSheet = 78;   // "pause.edg"
constexpr int32_t kFigureAnim = 94;   // "amavi_a_pause.edg"
constexpr int32_t kBeltPage = 0;
constexpr int32_t kHintPage = 9;
constexpr int32_t kCostumeFlag = 15; // 2: the figure wears its last pose
constexpr int32_t kPuffLife = 60;
constexpr int32_t kTargetW = 640, kTargetH = 480;

// The picture of a layer of a page, or null when any of them is missing.
QImg* layer_image(QEdge* a_edge, int32_t a_page, int32_t a_layer)
{
    // Negative indices are refused before the casts to size_t. The figure's pose can be -1 when
    // its sheet has no pages, and then simply nothing is drawn.
    if (!a_edge || a_page < 0 || static_cast<size_t>(a_page) >= a_edge->m_pages.size())
        return nullptr;
    QEdgePage* page = a_edge->m_pages[static_cast<size_t>(a_page)];
    if (!page || a_layer < 0 || static_cast<size_t>(a_layer) >= page->m_layers.size() || !page->m_layers[a_layer])
        return nullptr;
    return page->m_layers[static_cast<size_t>(a_layer)]->m_img;
}

// The overlay's picture when it is a texture at least one pixel wide; the width repeats the
// tiling and the wrap, so any other picture is neither drawn nor wrapped (said once).
QImg* overlay_image(tslPauseBackdrop* a_bd)
{
    QImg* img = layer_image(a_bd->overlay, 0, 0);
    // A width of 0 would divide by zero in the step and keep the tiling loop of the drawing from
    // ever ending.
    if (img && (img->m_kind & QIMG_KIND_TEXTURE_BIT) && img->getwidth() > 0)
        return img;
    if (!a_bd->overlayReported)
        qerr_printf(
            "pause: no overlay texture (the first image of title_tex00.edg is missing, not a texture or empty)\n");
    a_bd->overlayReported = true;
    return nullptr;
}

uint32_t white(int32_t a_alpha)
{
    // The alpha goes into the top byte over full white: 128 gives 0x80FFFFFF. Only the low eight
    // bits count, so 256 would turn into 0, not 255.
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0x00FFFFFFu;
}

void set_color_writes(uint32_t a_mask)
{
    // The mask stays in force for all later drawing until it is set again.
    if (g_qvideo)
        g_qvideo->m_device->set_render_state(plat::rs::color_write_enable, a_mask);
}

void draw_particles(const tslPauseBackdrop& a_bd)
{
    QImg* sprite = a_bd.particleSprite;
    if (!sprite)
        return;
    g_color = 0xFFFFFFFFu;
    g_qvideo->setblend(3);
    const int32_t w = sprite->getwidth(), h = sprite->getheight();
    for (const tslPauseParticle& p : a_bd.particles) {
        // Pushed and popped for each particle, so one particle's position and scale do not carry
        // over to the next.
        tslEffect_PushWorld();
        qvideo_translate(p.x, p.y, 0.0f);
        qvideo_scale(p.scale, p.scale, 1.0f);
        // Drawn around its own centre, so the scale grows it evenly about (x, y).
        qvideo_drawimage(sprite, -w / 2, -h / 2);
        tslEffect_PopWorld();
    }
}

} // namespace

tslPauseBackdrop* tslPauseBackdrop_Create()
{
    const tslParamsPause& prm = tslParams_Pause;
    auto* bd = new tslPauseBackdrop;
    bd->target = new QTexRenderTarget(kTargetW, kTargetH);
    bd->total = bd->countdown = prm.open_time;
    bd->overlayFadeTime = prm.overlay_fadein_time;
    bd->overlayFade.start(255, bd->overlayFadeTime);
    // Released with the backdrop without an addref here, so the call is taken to hand over a
    // reference. The overlay sheet below is only borrowed from the resources and needs its own.
    bd->title = tslMenu_TitleScript();
    bd->overlay = tslEdgeRes_Get(kOverlaySheet);
    if (bd->overlay)
        bd->overlay->addref();
    for (tslPauseParticle& p : bd->particles) {
        // Particles start at x -1280 to 0, at or beyond the left edge, and drift in from there.
        // Speeds run from 0.5 to 5 in steps of 0.5, scales from 0.4 to 2.0 in steps of 0.1.
        p.x = static_cast<float>(qrand_int(&g_qrand, 1281) - 1280);
        p.y = static_cast<float>(qrand_int(&g_qrand, 481));
        p.speed = static_cast<float>(qrand_int(&g_qrand, 10) + 1) * 0.5f;
        p.scale = static_cast<float>(qrand_int(&g_qrand, 17) + 4) * 0.1f;
    }
    return bd;
}

void tslPauseBackdrop_Release(tslPauseBackdrop* a_bd)
{
    if (!a_bd)
        return;
    qref_release(a_bd->overlay);
    qref_release(a_bd->title);
    qref_release(a_bd->target);
    delete a_bd;
}

void tslPauseBackdrop_Step(tslPauseBackdrop* a_bd)
{
    if (!a_bd)
        return;
    if (a_bd->countdown > 0)
        --a_bd->countdown;
    for (tslPauseParticle& p : a_bd->particles) {
        p.x += p.speed;
        // A particle past 1280 jumps back by 1920, so 1281 becomes -639 and it enters again from
        // the left.
        if (p.x > 1280.0f)
            p.x -= 1920.0f;
    }
    a_bd->overlayX += tslTitle_ScriptFloat(a_bd->title, "overlay_speed_x");
    if (QImg* img = overlay_image(a_bd)) {
        const int32_t w = img->getwidth();
        // The target's width rounded up to whole tiles: a 256-pixel picture gives 3 tiles, 768. A
        // jump by whole tiles cannot be seen, and an offset between -span and 0 leaves no gap at
        // the left edge.
        const float span = static_cast<float>((kTargetW + w - 1) / w * w);
        a_bd->overlayX = qmath_wrap_f(a_bd->overlayX, -span, 0.0f, span);
    }
    a_bd->overlayFade.step();
    // Follows the countdown: beltStart while it equals total, beltEnd once it is 0.
    a_bd->beltHeight = qmath_map_range_i(a_bd->countdown, a_bd->total, 0, a_bd->beltStart, a_bd->beltEnd);
}

void tslPauseBackdrop_StartClose(tslPauseBackdrop* a_bd)
{
    if (!a_bd)
        return;
    a_bd->total = a_bd->countdown = tslParams_Pause.close_time;
    // Starts from the height the belt has now, so a close that begins before the belt is fully
    // open does not make it jump.
    a_bd->beltStart = a_bd->beltHeight;
    a_bd->beltEnd = 0;
    // The glow is gone after half the closing time, while the belt takes all of it.
    a_bd->overlayFade.start(0, tslParams_Pause.close_time / 2);
}

void tslPauseBackdrop_DrawOverlay(tslPauseBackdrop* a_bd)
{
    if (!a_bd || !g_qvideo)
        return;
    // Without the target's surface the glow is skipped for the frame (said once); nothing is
    // pushed then, so the stacks stay as they were.
    if (!tslHud_BeginTarget(a_bd->target, &a_bd->targetReported))
        return;
    g_qvideo->setblend(0);
    g_color = 0xFFFFFFFFu;
    if (QImg* img = overlay_image(a_bd)) {
        const int32_t w = img->getwidth();
        // With a width of 256 and an offset of -100 the tiles lie at -100, 156 and 412, which
        // covers all 640 pixels. Rounding down keeps the tiles exactly one width apart on both
        // sides of 0, where a plain cast would round towards 0.
        for (float x = a_bd->overlayX; x <= static_cast<float>(kTargetW); x += static_cast<float>(w))
            qvideo_drawimage(img, static_cast<int32_t>(std::floor(x)), 0);
    }
    // The particles become the alpha of the target: cleared first, then each glows into it.
    set_color_writes(plat::color_write::alpha);
    g_color = 0x00000000u;
    g_qvideo->settexture(nullptr);
    // Only alpha is being written, so the fill clears the alpha and leaves the overlay's colours
    // just drawn.
    qvideo_fill_rect(QRect{0, 0, kTargetW, kTargetH});
    draw_particles(*a_bd);
    // All channels have to be back on before anything else is drawn, or it would change alpha
    // alone.
    set_color_writes(plat::color_write::red | plat::color_write::green | plat::color_write::blue
                     | plat::color_write::alpha);
    tslHud_EndTarget();

    // Set anew because the clearing left the colour at 0, and it stays so when there is no
    // particle sprite. The fade scales the whole glow.
    g_color = white(a_bd->overlayFade.m_current);
    g_qvideo->setblend(3);
    qvideo_drawimage(a_bd->target, 0, 0);
}

void tslPauseBackdrop_DrawBelt(tslPauseBackdrop* a_bd)
{
    if (!a_bd)
        return;
    QImg* img = layer_image(tslEdgeRes_Get(kPauseSheet), kBeltPage, 0);
    if (!img)
        return;
    const int32_t h = a_bd->beltHeight;
    g_color = 0xFFFFFFFFu;
    tslEffect_SetBlend(6);
    tslEffect_PushWorld();
    // Moved up by half the height, so the belt opens and closes evenly about its centre line: a
    // height of 100 starts 50 above it. The scale below makes a picture 256 pixels high exactly h
    // high.
    qvideo_translate(0.0f, static_cast<float>(tslParams_Pause.belt_center_y - h / 2), 0.0f);
    qvideo_scale(2.5f, static_cast<float>(h) / 256.0f, 1.0f);
    qvideo_drawimage(img, 0, 0);
    tslEffect_PopWorld();
}

// ---- the figure -----------------------------------------------------------------------------

CPauseAmavi::CPauseAmavi()
{
    const tslParamsPause& prm = tslParams_Pause;
    targetX = static_cast<float>(prm.amavi_x1);
    targetY = static_cast<float>(prm.amavi_y1);
    motionRate = prm.amavi_motion_rate_in;
    x = static_cast<float>(prm.amavi_x0);
    y = static_cast<float>(prm.amavi_y0);
    QEdge* poses = tslEdgeRes_Get(kFigureAnim);
    const int32_t n = poses ? static_cast<int32_t>(poses->m_pages.size()) : 0;
    // Page 0 is the coffee pose and the last page the costume. With 5 pages the random choice is
    // among 1 to 3, and with 3 pages it is always 1.
    if (tslGameFlags[kCostumeFlag] == 2)
        pose = n - 1;
    else if (qrand_int(&g_qrand, 100) < prm.amavi_caffe_percent)
        pose = 0;
    else
        // The random poses are the pages between the coffee pose and the costume; without any,
        // the coffee pose stands in.
        pose = n >= 3 ? 1 + qrand_int(&g_qrand, n - 2) : 0;
}

CPauseAmavi::~CPauseAmavi()
{
    ReleasePuffs();
}

void CPauseAmavi::Step()
{
    const tslParamsPause& prm = tslParams_Pause;
    // Each step covers a fixed share of the distance left: at a rate of 0.5, 100 pixels shrink to
    // 50, then 25. That alone would only creep up on the target, so the last pixel is closed by
    // the tests below.
    x += (targetX - x) * motionRate;
    y += (targetY - y) * motionRate;
    if (std::fabs(targetX - x) < 1.0f)
        x = targetX;
    if (std::fabs(targetY - y) < 1.0f)
        y = targetY;

    // No steam without a positive interval.
    if (pose == 0 && prm.yuge_interval > 0 && frame % prm.yuge_interval == 0) {
        // The frame count starts at 0, so the first puff comes in the very first step; an interval
        // of 30 gives frames 0, 30, 60 and so on. Testing for a positive interval first also keeps
        // the remainder from dividing by zero.
        tslCEff2* puff = tslEff2_Create(kPuffLife, 255, static_cast<float>(prm.yuge_x), static_cast<float>(prm.yuge_y),
                                        0, 0.5f, 1.0f, 1.0f, 1.0f, kSteamAnim, 0);
        if (puff) {
            puff->m_scale.m_curve = QTWEEN_SMOOTH;
            puff->m_flags |= TSL_CHARA_SCREEN_SPACE;
            puff->m_vel = {qrand_range_f(-0.1f, 0.1f), -0.4f};
            // The list keeps the reference that the creation returned, until the puff is killed or
            // ReleasePuffs runs.
            puffs.push_back(puff);
        }
    }
    ++frame;

    // The puffs move as the character manager moves effects; the figure owns them.
    for (auto it = puffs.begin(); it != puffs.end();) {
        tslCEff2* puff = *it;
        puff->Step();
        puff->Integrate();
        if (tslChara_IsKilled(puff)) {
            // The pointer was copied out before the erase, so the reference can still be dropped
            // once the entry is gone.
            it = puffs.erase(it);
            qref_release(puff);
        } else {
            ++it;
        }
    }
}

void CPauseAmavi::Draw(int32_t a_hint_alpha)
{
    // The figure's x and y are not applied here. Everything is drawn relative to the world
    // transform in force, so the caller has to move it to the figure's position first.
    g_color = 0xFFFFFFFFu;
    tslEffect_SetBlend(1);
    if (QImg* img = layer_image(tslEdgeRes_Get(kFigureAnim), pose, expression)) {
        tslEffect_PushWorld();
        qvideo_scale(2.0f, 2.0f, 1.0f);
        qvideo_drawimage(img, 0, 0);
        tslEffect_PopWorld();
    }
    for (tslCEff2* puff : puffs) {
        tslEffect_PushWorld();
        // Puff positions count from the figure's origin, so the steam moves along while the figure
        // slides.
        qvideo_translate(puff->m_pos.x, puff->m_pos.y, 0.0f);
        puff->Draw();
        tslEffect_PopWorld();
    }
    if (QImg* hint = layer_image(tslEdgeRes_Get(kPauseSheet), kHintPage, 0)) {
        // Colour and blend are shared drawing state, so they are set again after the puffs have
        // drawn.
        g_color = white(a_hint_alpha);
        tslEffect_SetBlend(1);
        qvideo_drawimage(hint, -250, -120);
    }
}

void CPauseAmavi::ReleasePuffs()
{
    for (tslCEff2* puff : puffs)
        qref_release(puff);
    // Emptying the list makes a second call do nothing, as when the clean-up calls this and the
    // destructor follows.
    puffs.clear();
}
