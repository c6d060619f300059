/*
 * Runs the in-game HUD as one character drawn in two panels, a top strip of 640 by 128 and a
 * bottom strip of 640 by 32. Step copies the player's gun, life and mana into the gauges and moves
 * the tweens; Draw composes each strip in its own render target, then puts it on the screen at its
 * slide position with a shadow under it. The free functions act on the one gauge in g_gauge, which
 * tslGauge_Create sets, and do nothing or return an empty answer while it is null.
 */
#include "game/hud/gauge.h"

#include <cfloat>
#include <cmath>

#include "engine/anim/edge.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/hud/effects.h"
#include "game/hud/gauge_boss.h"
#include "game/hud/gauge_call.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/gauge_radar.h"
#include "game/hud/gauge_rings.h"
#include "game/hud/gauge_timer.h"
#include "game/hud/message/message.h"
#include "game/player/player.h"
#include "game/stage/holds.h"
#include "game/stage/stage_start.h"

tslCGauge* g_gauge = nullptr;
// Phase of the stand highlight's pulse. It is global and is not reset when the highlight is
// switched on, so a new highlight resumes where the last one stopped.
int32_t tslGauge_StandHighlightFrame = 0;
// Owned reference: tslGauge_Create releases the earlier one before loading again, and
// tslGauge_Release drops it.
QEdge* g_gaugeWindow = nullptr;

namespace {

// Screen y of each panel's upper edge. The top strip is 128 high, so -128 puts it just above the
// screen; the bottom strip is 32 high, so 448 rests it on the lower edge of a 480-line screen and
// 480 puts it just below.
constexpr float kTopOut = -128.0f;
constexpr float kTopIn = 0.0f;
constexpr float kBottomOut = 480.0f;
constexpr float kBottomIn = 448.0f;

// The stage's time limit in frames, held to what an int holds however long the limit is.
int32_t time_limit_frames()
{
    // At 60 frames a second a limit of 90 seconds gives 5400 frames.
    return qmath_trunc_sat(60.0 * tslParams_Stage.timelimit_sec);
}

// Every value of an integer tween set at once, idle.
void set_tween(QTweenI* a_tween, int32_t a_value)
{
    a_tween->m_previous = a_tween->m_start = a_tween->m_target = a_tween->m_current = a_value;
    a_tween->m_frames_left = -1;
}

void set_slide(tslGaugeSlide* a_slide, float a_value)
{
    // With no frames left, tslGaugeSlide_Step takes its resting branch and does not divide by the
    // total of 0 set here.
    a_slide->start = a_slide->target = a_slide->current = a_value;
    a_slide->framesLeft = a_slide->total = 0;
}

// Life or mana as a share of its maximum; 0 for a maximum of 0.
float ratio_of(float a_value, float a_max)
{
    return a_max != 0.0f ? a_value / a_max : 0.0f;
}

// The caller owns the counter; the gauge deletes both of its counters in its destructor.
tslGaugeCounter* make_counter(QLua* a_lua, const char* a_pos, const char* a_digits, int32_t a_kind)
{
    auto* c = new tslGaugeCounter;
    const QLuaPoint pos = tslGaugeLua_Pair(a_lua, a_pos);
    const QLuaPoint digits = tslGaugeLua_Pair(a_lua, a_digits);
    c->x = pos.x;
    c->y = pos.y;
    c->digitsX = digits.x;
    c->digitsY = digits.y;
    c->kind = a_kind;
    return c;
}

} // namespace

// Starts from wherever the slide stands now, so a slide turned round midway does not jump. A time
// of 0 or less puts it on the target at the next step.
void tslGaugeSlide_Start(tslGaugeSlide* a_slide, float a_target, int32_t a_frames)
{
    a_slide->start = a_slide->current;
    a_slide->target = a_target;
    a_slide->framesLeft = a_slide->total = a_frames;
}

void tslGaugeSlide_Step(tslGaugeSlide* a_slide)
{
    if (a_slide->framesLeft > 0) {
        --a_slide->framesLeft;
        // A quarter sine wave over the frames left: slow at first, fastest at the end. From -128
        // to 0 in 20 frames, 10 steps leave sin(0.785) = 0.707 of the way, about -90.5; at 0
        // frames left the sine is 0 and the slide is exactly on its target.
        a_slide->current = a_slide->target
                           + (a_slide->start - a_slide->target)
                                 * std::sin(1.570795f * static_cast<float>(a_slide->framesLeft)
                                            / static_cast<float>(a_slide->total));
    } else {
        a_slide->current = a_slide->target;
    }
}

tslCGauge::tslCGauge()
{
    set_slide(&m_top, kTopOut);
    set_slide(&m_bottom, kBottomOut);
    m_type = 18;
    m_collGroup = 0;
    m_updateGroup = 5;
    m_drawLayer = 30;
    // The layout has to be loaded before the parts below are built, as the density meter takes its
    // place from it.
    tslGauge_LoadLayout();
    QLua* lua = tslGauge_OpenLua();
    m_topTarget = new QTexRenderTarget(640, 128);
    m_bottomTarget = new QTexRenderTarget(640, 32);
    m_flags |= TSL_CHARA_SCREEN_SPACE;
    m_density = new tslCManaDensityMeter(g_gaugeLayout.mana_density_x, g_gaugeLayout.mana_density_y);
    m_shield = new tslShieldGauge;
    tslShieldGauge_Init(m_shield, lua);
    m_radar = tslRadar_Create(lua);
    tslRadar_BuildLines(m_radar);
    m_multi = tslMultiGauge_Create(lua);
    m_score = make_counter(lua, "score_pos", "scorenum_pos", 0);
    m_coins = make_counter(lua, "coin_pos", "coinnum_pos", 1);
    m_offsets.dl0 = tslGaugeLua_Pair(lua, "dl_p0");
    m_offsets.dl1 = tslGaugeLua_Pair(lua, "dl_p1");
    m_offsets.mul0 = tslGaugeLua_Pair(lua, "mul_p0");
    m_offsets.mul1 = tslGaugeLua_Pair(lua, "mul_p1");
    m_timer = new tslGaugeTimer;
    tslGaugeTimer_Init(m_timer, lua);
    m_timer->framesLeft = m_timer->total = time_limit_frames();
    // The weapon offsets start where tslGauge_HideWeaponPanel sends them, and the density meter
    // starts hidden, so each needs its show call to come in.
    set_tween(&m_weaponA, -200);
    set_tween(&m_weaponB, -30);
    set_tween(&m_densityHide, 100);
    lua->release();
}

// Reference-counted parts are released, plain ones deleted.
tslCGauge::~tslCGauge()
{
    qref_release(m_topTarget);
    qref_release(m_bottomTarget);
    delete m_score;
    delete m_coins;
    qref_release(m_density);
    qref_release(m_bossBar);
    delete m_call;
    tslMultiGauge_Delete(m_multi);
    delete m_radar;
    delete m_timer;
    delete m_shield;
    // A newer gauge may already have taken over g_gauge; its pointer must survive the end of this
    // one.
    if (g_gauge == this)
        g_gauge = nullptr;
}

void tslCGauge::Step()
{
    ++m_frameCounter;
    tslGaugeCounter_Step(m_score);
    tslGaugeCounter_Step(m_coins);
    ++m_radar->frameCounter;
    if (tslMessageHost* host = tslMessage_StageHost()) {
        // The bottom panel makes way for a message window or the stage start. m_bottomIn lets a
        // slide start only when this changes; starting one each frame would keep it from ever
        // finishing.
        const bool busy = host->window != nullptr || tslStageStart_IsRunning();
        if (busy && m_bottomIn) {
            tslGaugeSlide_Start(&m_bottom, kBottomOut, g_gaugeLayout.MOVE_TIME);
            m_bottomIn = false;
        } else if (!busy && !m_bottomIn) {
            tslGaugeSlide_Start(&m_bottom, kBottomIn, g_gaugeLayout.MOVE_TIME);
            m_bottomIn = true;
        }
    }
    if (m_downloadRings) {
        // Three rings ten frames apart, then a pause until the next full 60 frames.
        const int32_t phase = m_frameCounter % 60;
        if (phase == 0 || phase == 10 || phase == 20)
            tslChara_Queue(tslGaugeRing_CreateDownloadingEffect(static_cast<float>(g_gaugeLayout.ItemLight_DestX),
                                                                static_cast<float>(g_gaugeLayout.ItemLight_DestY)));
    }
    // Stepped before the player check, so the panels still slide while there is no player.
    tslGaugeSlide_Step(&m_bottom);
    tslGaugeSlide_Step(&m_top);

    tslCPlayer* player = g_player;
    if (!player)
        return;
    // Any one of these holds stops the clock, while the gauges below keep moving.
    if (!g_holds.paused && !g_holds.gameOver && !g_holds.cutinRunning && !g_holds.messageOpen && !g_holds.timerStopped)
        tslGaugeTimer_Step(m_timer);

    // The flash runs 1 to 4 and back to 0: state 1 starts the rise to 255 over 30 frames, 2 waits
    // for its end, 3 starts the fall, 4 waits again. tslGauge_OnDownloadDone sets state 1.
    switch (m_flashState) {
    case 0: set_tween(&m_flash, 0); break;
    case 1:
        m_flash.start(255, 30);
        m_flashState = 2;
        break;
    case 2:
        if (!m_flash.step())
            m_flashState = 3;
        break;
    case 3:
        m_flash.start(0, 30);
        m_flashState = 4;
        break;
    case 4:
        if (!m_flash.step())
            m_flashState = 0;
        break;
    default: break;
    }

    m_weaponB.step();
    m_weaponA.step();

    // The laser shows its power, scaled from 100 down to 1; other guns show their charge, and no
    // gun shows 0.
    tslCGun* gun = player->m_gun.get();
    if (!gun)
        m_multi->value = 0.0f;
    else if (gun->m_weapon == tslGun_Laser)
        m_multi->value = gun->GetPower() / 100.0f;
    else
        m_multi->value = gun->GetChargeRatio();
    m_multi->ratio = tslPlayer_GetGunGaugeRatio();
    m_multi->downloading = player->m_powerUpState == 1;
    tslMultiGauge_Step(m_multi);

    m_shield->lifeRatio = ratio_of(player->GetParam(4), player->GetParam(3));
    tslShieldGauge_Step(m_shield);

    const tslManaMeter* mana = player->m_mana.get();
    // Without a mana meter the gauge reads 0 but is not marked as emptied.
    m_mana.empty = mana && mana->emptied;
    m_mana.ratio = mana ? ratio_of(static_cast<float>(mana->amount), static_cast<float>(mana->maximum)) : 0.0f;
    tslManaGauge_Step(&m_mana);

    if (m_shown && m_call)
        m_call->Step();
    if (m_density) {
        m_density->Step();
        m_densityHide.step();
    }
    if (m_bossBar)
        m_bossBar->Step();
}

// Makes the target current, with (0, 0) at its upper left and y downwards. It overwrites the top
// of the world stack, so the caller must push first and pop afterwards whatever the result. On
// false nothing was begun and tslHud_EndTarget must not be called.
bool tslHud_BeginTarget(QTexRenderTarget* a_target, bool* a_reported)
{
    plat::Surface* surface = nullptr;
    if (!a_target || !a_target->m_d3dtex || plat::gpu_failed(a_target->m_d3dtex->get_surface_level(0, &surface))
        || !surface) {
        // Reported once; the pass then draws nothing rather than onto the screen.
        if (a_reported && !*a_reported)
            qerr_printf("サーフェスを取得できません\n");
        if (a_reported)
            *a_reported = true;
        return false;
    }
    // The surface was fetched only to see that it can be had; the reference gained has to be given
    // back.
    surface->release();
    const float w = static_cast<float>(a_target->getwidth());
    const float h = static_cast<float>(a_target->getheight());
    qvideo_push_transform();
    a_target->begin();
    qvideo_set_ortho(w, h, FLT_MIN, FLT_MAX);
    // Replaces the current viewport with one covering the whole target, else drawing would be
    // clipped and scaled to the screen's.
    if (!g_viewport_stack.empty())
        g_viewport_stack.back() = plat::Viewport{0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0.0f, 1.0f};
    qvideo_apply_viewport();
    g_world_stack->load_identity();
    qvideo_set_world();
    // The last call acts on a point first: in a 640 by 128 target (0, 0) is moved to (-320.5,
    // -64.5), then flipped to y 64.5, the upper left of the centred, y-up projection.
    qvideo_scale(1.0f, -1.0f, 1.0f);
    qvideo_translate(-w / 2.0f, -h / 2.0f, 0.0f);
    qvideo_translate(-0.5f, -0.5f, 0.0f);
    g_color = 0xFFFFFFFF;
    g_qvideo->setblend(2);
    return true;
}

// Undoes a successful tslHud_BeginTarget in reverse order. The caller's own world push stays for
// the caller to pop.
void tslHud_EndTarget()
{
    qvideo_pop_rendertarget();
    qvideo_pop_transform();
    tslDraw_SetScreenProjection();
}

bool tslCGauge::BeginTarget(QTexRenderTarget* a_target)
{
    return tslHud_BeginTarget(a_target, &m_targetReported);
}

void tslCGauge::EndTarget()
{
    tslHud_EndTarget();
}

void tslCGauge::DrawShadow(QTexRenderTarget* a_target)
{
    g_qvideo->setblend(4);
    // White with the layout's alpha in the top byte: 128 gives 0x80FFFFFF. Only the low eight bits
    // count, so 256 would give 0.
    g_color = (static_cast<uint32_t>(g_gaugeLayout.GaugeShadowAlpha & 0xFF) << 24) | 0x00FFFFFF;
    tslGauge_DrawImage(a_target, g_gaugeLayout.GaugeShadowOffset.x, g_gaugeLayout.GaugeShadowOffset.y);
}

void tslCGauge::DrawFlash()
{
    // Drawn onto the screen inside the top panel's slide, so the flash moves with the panel.
    const int32_t a = m_flash.m_current;
    if (a <= 0)
        return;
    const tslGaugeLayout& l = g_gaugeLayout;
    g_qvideo->setblend(3);
    g_color = (static_cast<uint32_t>(a & 0xFF) << 24) | 0x00FFFFFF;
    tslGauge_DrawImage(tslGauge_SheetImage(2, 3), l.MULTI_X, l.MULTI_Y);
    tslGauge_DrawImage(tslGauge_SheetImage(2, 4), l.MULTI_X, l.MULTI_Y);
    tslGauge_DrawImage(tslGauge_SheetImage(l.MANA_PAGE, 2), l.MANA_X + m_weaponB.m_current, l.MANA_Y);
    tslGauge_DrawImage(tslGauge_SheetImage(0, 2), l.SHIELD_X + m_weaponB.m_current, l.SHIELD_Y);
}

void tslCGauge::DrawStandHighlight()
{
    if (!m_standHighlight)
        return;
    // The counter goes up per highlight drawn, not per Step, and the alpha swings between 0 and
    // 255 with a period of 60.
    const int32_t a = qmath_wave_i(tslGauge_StandHighlightFrame++, 60, 0, 255);
    g_qvideo->setblend(3);
    g_color = (static_cast<uint32_t>(a & 0xFF) << 24) | 0x00FFFFFF;
    tslGauge_DrawImage(tslGauge_SheetImage(0, 2), g_gaugeLayout.SHIELD_X + m_weaponB.m_current, g_gaugeLayout.SHIELD_Y);
}

// Composes the strip in its target first, then draws it with its effects on the screen, so that
// all parts slide and cast their shadow as one image.
void tslCGauge::DrawTopPanel()
{
    const tslGaugeLayout& l = g_gaugeLayout;
    const tslRadarLayout& layout = tslRadar_Layout();
    // Keeps the screen's world matrix, which BeginTarget overwrites; the pop below runs on failure
    // too, so the stack stays balanced.
    g_world_stack->push();
    const bool ready = BeginTarget(m_topTarget);
    if (ready) {
        tslGaugeCounter_Draw(m_score);
        tslGaugeCounter_Draw(m_coins);
        tslGaugeTimer_Draw(m_timer, m_timer->pos.x, m_timer->pos.y);
        tslShieldGauge_Draw(m_shield, l.SHIELD_X + m_weaponB.m_current, l.SHIELD_Y);
        tslManaGauge_Draw(&m_mana, l.MANA_X + m_weaponB.m_current, l.MANA_Y);
        g_qvideo->setblend(3);
        tslMultiGauge_Draw(m_multi, m_offsets, l.MULTI_X + m_weaponA.m_current, l.MULTI_Y,
                           g_player ? g_player->m_powerUpIcon : -1);
        tslRadar_DrawFrame(m_radar, layout);
        if (m_call) {
            g_qvideo->setblend(2);
            g_world_stack->push();
            qvideo_translate(m_call->x, m_call->y, 0.0f);
            m_call->Draw();
            qvideo_pop_world();
        }
        EndTarget();
    }
    qvideo_pop_world();
    tslDraw_SetScreenProjection();
    if (!ready)
        return;
    g_world_stack->push();
    qvideo_translate(0.0f, m_top.current, 0.0f);
    DrawShadow(m_topTarget);
    tslRadar_DrawOverlay(layout, m_radar);
    DrawFlash();
    DrawStandHighlight();
    // The steps above leave their own blend mode and colour behind, so both are set again. The
    // strip goes on last, over the shadow, overlay, flash and highlight.
    g_qvideo->setblend(2);
    g_color = 0xFFFFFFFF;
    tslGauge_DrawImage(m_topTarget, 0, 0);
    qvideo_pop_world();
}

void tslCGauge::DrawBottomPanel()
{
    g_world_stack->push();
    const bool ready = BeginTarget(m_bottomTarget);
    if (ready) {
        if (m_density) {
            g_world_stack->push();
            // The hide offset is added to y: 100 carries a meter placed within the 32-pixel strip
            // out below it, where it is cut off. The boss bar works the same way.
            qvideo_translate(m_density->m_pos.x, m_density->m_pos.y + static_cast<float>(m_densityHide.m_current),
                             0.0f);
            m_density->Draw();
            qvideo_pop_world();
        }
        if (m_bossBar) {
            g_world_stack->push();
            qvideo_translate(m_bossBar->m_pos.x, m_bossBar->m_pos.y + static_cast<float>(m_bossBar->m_hide.m_current),
                             0.0f);
            m_bossBar->Draw();
            qvideo_pop_world();
        }
        EndTarget();
    }
    qvideo_pop_world();
    tslDraw_SetScreenProjection();
    if (!ready)
        return;
    g_world_stack->push();
    qvideo_translate(0.0f, m_bottom.current, 0.0f);
    DrawShadow(m_bottomTarget);
    g_qvideo->setblend(2);
    g_color = 0xFFFFFFFF;
    tslGauge_DrawImage(m_bottomTarget, 0, 0);
    qvideo_pop_world();
}

void tslCGauge::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    DrawTopPanel();
    DrawBottomPanel();
}

// An earlier gauge is not deleted here; g_gauge simply moves on to the new one, which is returned
// to the caller.
tslCGauge* tslGauge_Create()
{
    qref_release(g_gaugeWindow);
    g_gaugeWindow = tslData_OpenEdgex("window.edg");
    if (g_gaugeWindow)
        g_gaugeWindow->make_textures(0);
    tslEdgeRes_Get(tslGauge_EdgeId);
    auto* gauge = new tslCGauge;
    g_gauge = gauge;
    tslManaGauge_ScanBounds();
    return gauge;
}

// Drops the pointer and the window image, not the gauge object itself; from then on the functions
// here find no gauge.
void tslGauge_Release()
{
    g_gauge = nullptr;
    qref_release(g_gaugeWindow);
}

// Does nothing when already shown, so repeated calls do not restart the slides. It also ends any
// download rings.
void tslGauge_Show()
{
    tslCGauge* g = g_gauge;
    if (!g || g->m_shown)
        return;
    tslGaugeSlide_Start(&g->m_top, kTopIn, g_gaugeLayout.MOVE_TIME);
    tslGaugeSlide_Start(&g->m_bottom, kBottomIn, g_gaugeLayout.MOVE_TIME);
    g->m_shown = true;
    g->m_bottomIn = true;
    g->m_downloadRings = false;
}

void tslGauge_Hide()
{
    tslCGauge* g = g_gauge;
    if (!g || !g->m_shown)
        return;
    tslGaugeSlide_Start(&g->m_top, kTopOut, g_gaugeLayout.MOVE_TIME);
    tslGaugeSlide_Start(&g->m_bottom, kBottomOut, g_gaugeLayout.MOVE_TIME);
    g->m_shown = false;
    g->m_bottomIn = false;
    g->m_downloadRings = false;
}

// Narrower than the clock's test in Step: a pause or an open message still counts as running.
bool tslGauge_IsRunning()
{
    return g_gauge && !g_holds.gameOver && !g_holds.timerStopped && !g_holds.cutinRunning;
}

void tslGauge_ShowWeaponPanel()
{
    if (tslCGauge* g = g_gauge) {
        g->m_weaponA.start_decel(0, 20);
        g->m_weaponB.start_decel(0, 20);
    }
}

// Goes out over 40 frames, twice the time it takes to come in.
void tslGauge_HideWeaponPanel()
{
    if (tslCGauge* g = g_gauge) {
        g->m_weaponA.start_decel(-200, 40);
        g->m_weaponB.start_decel(-30, 40);
    }
}

// The rings go on until tslGauge_OnDownloadDone, tslGauge_Show or tslGauge_Hide clears the flag.
void tslGauge_StartDownloadRings()
{
    if (g_gauge)
        g_gauge->m_downloadRings = true;
}

void tslGauge_OnDownloadDone()
{
    tslCGauge* g = g_gauge;
    if (!g)
        return;
    // Starts the flash from its first state, even if one is still under way.
    g->m_flashState = 1;
    tslChara_Queue(
        tslGaugeRing_CreateEffect(g_gaugeLayout.MULTI_X + g->m_multi->cx, g_gaugeLayout.MULTI_Y + g->m_multi->cy));
    g->m_downloadRings = false;
}

void tslGauge_SetStandHighlight(bool a_on)
{
    if (g_gauge)
        g_gauge->m_standHighlight = a_on;
}

void tslGauge_DropBottomPanel()
{
    tslCGauge* g = g_gauge;
    if (!g)
        return;
    g->m_bottom.start = g->m_bottom.current;
    g->m_bottom.target = kBottomOut;
    // With no frames left the next slide step jumps to the target instead of gliding, unless that
    // Step first starts a slide back in.
    g->m_bottom.framesLeft = g->m_bottom.total = 0;
    g->m_bottomIn = false;
}

void tslGauge_ShowBossBar(int32_t a_frames, tslCChara* a_chara)
{
    tslCGauge* g = g_gauge;
    if (!g)
        return;
    // A new bar replaces the old one, whose reference goes first.
    qref_release(g->m_bossBar);
    QLua* lua = tslGauge_OpenLua();
    const QLuaPoint pos = tslGaugeLua_Pair(lua, "bl_p");
    const QLuaPoint size = tslGaugeLua_Pair(lua, "bl_s");
    lua->release();
    // The bar is given the character's id, not its pointer, with 0 standing for none.
    g->m_bossBar = new tslCBossLifeBar(pos.x, pos.y, size.x, size.y, a_chara ? a_chara->m_id : 0);
    tslGauge_MoveOffset(&g->m_bossBar->m_hide, 0, a_frames);
}

void tslGauge_HideBossBar(int32_t a_frames)
{
    if (g_gauge && g_gauge->m_bossBar)
        tslGauge_MoveOffset(&g_gauge->m_bossBar->m_hide, 100, a_frames);
}

void tslGauge_SetBossChara(tslCChara* a_chara)
{
    if (g_gauge && g_gauge->m_bossBar)
        g_gauge->m_bossBar->m_bound = a_chara ? a_chara->m_id : 0;
}

void tslGauge_GlowBossBar(int32_t a_frames)
{
    if (g_gauge && g_gauge->m_bossBar)
        g_gauge->m_bossBar->Glow(a_frames);
}

void tslGauge_ShowManaDensity(int32_t a_frames)
{
    if (g_gauge)
        tslGauge_MoveOffset(&g_gauge->m_densityHide, 0, a_frames);
}

void tslGauge_HideManaDensity(int32_t a_frames)
{
    if (g_gauge)
        tslGauge_MoveOffset(&g_gauge->m_densityHide, 100, a_frames);
}

// Shows the value at once and leaves the tween idle, dropping any move begun by
// tslGauge_TrackManaDensity.
void tslGauge_SetManaDensity(float a_value)
{
    if (!g_gauge || !g_gauge->m_density)
        return;
    QTweenF& v = g_gauge->m_density->m_value;
    v.m_previous = v.m_start = v.m_target = v.m_current = a_value;
    v.m_frames_left = -1;
}

void tslGauge_TrackManaDensity(float a_value)
{
    if (!g_gauge || !g_gauge->m_density)
        return;
    QTweenF& v = g_gauge->m_density->m_value;
    // Moves on from the value shown now, so calling again midway bends the course without a jump
    // but gives it a fresh 20 frames.
    v.m_previous = v.m_start = v.m_current;
    v.m_target = a_value;
    v.m_frames_left = v.m_total = 20;
    v.m_curve = QTWEEN_DECEL;
}

// Reads the stage's limit at the time of the call, so the stage parameters must be set before it.
void tslGauge_ResetTimer()
{
    if (g_gauge)
        g_gauge->m_timer->framesLeft = g_gauge->m_timer->total = time_limit_frames();
}

int32_t tslGauge_GetTimeLeft()
{
    return g_gauge ? g_gauge->m_timer->framesLeft : 0;
}

void tslGauge_BuildLineList()
{
    if (g_gauge)
        tslRadar_BuildLines(g_gauge->m_radar);
}

void tslGauge_RegisterRadarChara(tslCChara* a_chara)
{
    if (g_gauge && a_chara)
        tslRadar_Register(g_gauge->m_radar, a_chara->m_type, a_chara->m_id);
}

// A side of -1 stands for the player's own figure, 2 or 0: with IsRie() true, (-1, 5) becomes (2,
// 5). A call already showing is replaced.
void tslGauge_StartCall(int32_t a_left, int32_t a_right)
{
    tslCGauge* g = g_gauge;
    if (!g)
        return;
    delete g->m_call;
    g->m_call = nullptr;
    const int32_t player = g_player && g_player->IsRie() ? 2 : 0;
    g->m_call = new tslCallIndicator(a_left == -1 ? player : a_left, a_right == -1 ? player : a_right);
}

void tslGauge_EndCall()
{
    if (!g_gauge)
        return;
    delete g_gauge->m_call;
    g_gauge->m_call = nullptr;
}

// The indicator stays up; only tslGauge_EndCall removes it.
void tslGauge_StopCallRinging()
{
    if (g_gauge && g_gauge->m_call)
        g_gauge->m_call->ringing = false;
}

// The counter belongs to the gauge and must not be kept beyond it.
tslGaugeCounter* tslGauge_ScoreCounter()
{
    return g_gauge ? g_gauge->m_score : nullptr;
}

tslGaugeCounter* tslGauge_CoinCounter()
{
    return g_gauge ? g_gauge->m_coins : nullptr;
}

// False without a gauge, so a wait on this needs one to exist. It looks at the frames left, not at
// the positions.
bool tslGauge_SlidesDone()
{
    return g_gauge && g_gauge->m_top.framesLeft <= 0 && g_gauge->m_bottom.framesLeft <= 0;
}
