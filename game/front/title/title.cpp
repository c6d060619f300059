/*
 * Runs the title scene's frame around a separate state machine and composes its picture. Start
 * loads the script, effects, logo character and particles; each Step then runs a head (menus,
 * bands, music, particles), the states, and a tail that updates and cleans up the characters. Draw
 * layers the backdrop, characters, band, particles, menus and exit fade, in that order. Step, Draw
 * and the title's characters meet in g_titleSlots, whose pointers are not owning references to the
 * characters, so killed ones have to be dropped from it in time. End undoes what Start loaded.
 */
#include "game/front/title/title.h"

#include "engine/anim/ani.h"
#include "engine/anim/edge.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/loading.h"
#include "game/core/params.h"
#include "game/core/snapshot.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/front/menu/option_menu.h"
#include "game/front/menu/pad_menu.h"
#include "game/front/menu/root_menu.h"
#include "game/front/menu/stage_select_menu.h"
#include "game/front/title/title_lights.h"
#include "game/front/title/title_objects.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/hud/items/mana_particle.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"

// Outlives any one scene object: the constructor clears every slot but the render target, and
// OnDisplayChange releases that target.
tslTitleSlots g_titleSlots;

namespace {

constexpr int32_t kOpeningLogo = 31; // "logo2.edg"
constexpr int32_t kTitleDrawLayers = 13;
constexpr int32_t kBandStartY = 300;
constexpr uint32_t kBandColor = 0x78000000;
constexpr int32_t kParticleCount = 84;
constexpr int32_t kParticleKind = 2;
constexpr int32_t kSubMenuExtraFrames = 1800;
constexpr int32_t kBlendNormal = 1;
constexpr int32_t kBlendAdditive = 3;
constexpr int32_t kBlendMaximum = 10;

// Sets the first four values alike, so the tween reads a_value and has no distance to cover.
void idle_at(QTweenI& a_tween, int32_t a_value)
{
    a_tween = QTweenI{a_value, a_value, a_value, a_value, -1, 0, 0};
}

// The vertex colour of the fills and images that follow, with nothing added.
void set_color(uint32_t a_argb)
{
    g_color = a_argb;
    g_specular = 0;
}

void clear_black()
{
    const plat::GpuResult hr = g_qvideo->m_device->clear(0, nullptr, plat::clear_flag::target, 0xFF000000, 1.0f, 0);
    if (plat::gpu_failed(hr))
        qerr_printf_win32(hr, "the title could not clear its render target\n");
}

// The menus in the order the step visits them, and in the order the draw does.
template <class Fn>
void for_each_menu_in_step_order(tslCTitle& a_title, Fn a_fn)
{
    for (tslCMenu* menu : {static_cast<tslCMenu*>(a_title.m_rootMenu), static_cast<tslCMenu*>(a_title.m_optionMenu),
                           a_title.m_spareB, static_cast<tslCMenu*>(a_title.m_padMenu),
                           static_cast<tslCMenu*>(a_title.m_stageSelectMenu), a_title.m_spareA})
        if (menu)
            a_fn(menu);
}

// Differs from the step order in one place: m_spareB comes before the option menu, which is
// therefore drawn over it. Menus that do not exist are skipped.
template <class Fn>
void for_each_menu_in_draw_order(tslCTitle& a_title, Fn a_fn)
{
    for (tslCMenu* menu : {static_cast<tslCMenu*>(a_title.m_rootMenu), a_title.m_spareB,
                           static_cast<tslCMenu*>(a_title.m_optionMenu), static_cast<tslCMenu*>(a_title.m_padMenu),
                           static_cast<tslCMenu*>(a_title.m_stageSelectMenu), a_title.m_spareA})
        if (menu)
            a_fn(menu);
}

// Takes the pointer by reference to null it, so the menu walks skip the slot and a second End
// deletes nothing.
template <class T>
void delete_menu(T*& a_menu)
{
    delete a_menu;
    a_menu = nullptr;
}

// The picture of the first layer of the first page, or null.
QImg* first_image(QEdge* a_edge)
{
    if (!a_edge || a_edge->m_pages.empty() || !a_edge->m_pages[0] || a_edge->m_pages[0]->m_layers.empty()
        || !a_edge->m_pages[0]->m_layers[0])
        return nullptr;
    return a_edge->m_pages[0]->m_layers[0]->m_img;
}

// Has to run before the flagged character is destroyed, because it reads the flags through the
// slot itself.
void forget_if_killed(auto*& a_slot)
{
    if (a_slot && (a_slot->m_flags & TSL_CHARA_KILLED))
        a_slot = nullptr;
}

// The heroine into the title render target, at her position on a black ground.
void draw_nao_into_target(tslCTitleNao* a_nao)
{
    g_titleSlots.target->begin();
    clear_black();
    tslEffect_PushWorld();
    qvideo_translate(a_nao->m_pos.x, a_nao->m_pos.y, 0.0f);
    tslChara_DrawInPass(a_nao);
    tslEffect_PopWorld();
    qvideo_pop_rendertarget();
    qvideo_reset_screen();
}

// The heroine on the screen: her picture from the render target where it is brighter than the
// scene, then her silhouette layer in the script's tint.
void draw_nao(tslCTitleNao* a_nao)
{
    set_color(0xFFFFFFFF);
    // Maximum blending keeps the larger value of each channel, so the target's black ground leaves
    // the scene behind it unchanged.
    g_qvideo->setblend(kBlendMaximum);
    qvideo_drawimage(g_titleSlots.target, 0, 0);
    // The tween gives the alpha and the script colour only the red, green and blue: alpha 128 with
    // colour 0xFF204060 makes 0x80204060.
    set_color((static_cast<uint32_t>(a_nao->m_silhouetteAlpha.m_current & 0xFF) << 24)
              | (a_nao->m_silhouetteColor & 0x00FFFFFF));
    g_qvideo->setblend(kBlendNormal);
    tslEffect_PushWorld();
    qvideo_translate(a_nao->m_pos.x, a_nao->m_pos.y, 0.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    a_nao->DrawLayer(1);
    tslEffect_PopWorld();
}

void draw_layers()
{
    if (!g_charaManager)
        return;
    tslCCharaList* list = g_charaManager->m_byDrawLayer;
    for (int32_t layer = 0; layer < kTitleDrawLayers; ++layer) {
        int32_t start = 0;
        int32_t count = 0;
        // Layers without characters are left before the lock is taken, which keeps each lock
        // paired with the Unlock below.
        if (qgroupindex_find(&list->m_index, layer, &start, &count) != 0 || count == 0)
            continue;
        // The loop walks the list by index, and drawing a character runs code outside this
        // function, so the list stays locked until the layer is done.
        ++list->m_lock;
        for (int32_t i = start; i < start + count; ++i) {
            tslCChara* chara = list->m_charas[static_cast<size_t>(i)];
            // The heroine was already rendered into the target by Draw; here that picture is
            // placed at her own layer's turn, so lower layers lie behind her and higher ones in
            // front.
            if (chara == g_titleSlots.nao) {
                draw_nao(g_titleSlots.nao);
            } else {
                tslEffect_PushWorld();
                qvideo_translate(chara->m_pos.x, chara->m_pos.y, 0.0f);
                tslChara_DrawInPass(chara);
                tslEffect_PopWorld();
            }
            qvideo_set_world();
        }
        list->Unlock();
    }
}

} // namespace

int32_t tslTitle_ReadSeconds(QLua* a_script, const char* a_key)
{
    // A value found in the script is returned as it is, even 0 or a negative one; the default
    // covers a missing script or a failed read.
    int32_t value = 0;
    if (a_script && a_script->getglobal_int(a_key, &value))
        return value;
    // Read as 0 the wait would end on its first frame and the menu could never be used.
    qerr_printf("qis10: [%s] '%s'\n", a_script ? a_script->name().c_str() : "", a_key);
    return tslTitle_DefaultSeconds;
}

tslCTitle::tslCTitle()
{
    for (QTweenI* tween : {&m_logoFade, &m_bandTop, &m_bandBottom, &m_exitFade})
        idle_at(*tween, 0);
    // The render target is carried over the reset, since clearing its slot would lose the pointer
    // without releasing the reference.
    QTexRenderTarget* target = g_titleSlots.target;
    g_titleSlots = {};
    g_titleSlots.target = target;
    if (tslStageSequence* sequence = tslStage_GetSequence())
        sequence->m_cursor = 0;
}

void tslCTitle::Start()
{
    tslSnapshot_NoLogo = true;
    m_script = tslMenu_TitleScript();
    if (lua_State* ls = m_script->state())
        tslTitle_RegisterLightFunctions(ls);
    m_idleCountdown = 0;
    tslParams_LoadSceneParams();
    tslEffect_LoadResources();
    // The animation is a global, so one still held from before is released before the new load
    // overwrites the pointer.
    qref_release(g_titleAnime);
    g_titleAnime = tslData_LoadAni("title_anime.edg");
    if (g_titleAnime) {
        g_titleAnime->m_facing = 0;
        for (QAniPage* page : g_titleAnime->m_pages)
            if (page)
                page->m_blend = kBlendAdditive;
    }
    m_state = 0;
    m_introCounter = 0;
    idle_at(m_logoFade, 0);
    m_frame = 0;
    auto* logo = new tslCTitleLogo(m_script);
    g_titleSlots.logo = logo;
    logo->MoveTo(tslParams_Title.TITLE_LOGO_YOFF, 0);
    if (g_charaManager)
        g_charaManager->Add(logo);
    else
        qref_release(logo);
    // Both edges start at 300, so the band has no height and Draw leaves it out until the tweens
    // move them apart.
    idle_at(m_bandTop, kBandStartY);
    idle_at(m_bandBottom, kBandStartY);
    // At 60 frames a second, a script value of 60 gives 3600 idle frames, and 5400 in a submenu,
    // which gets 1800 more. The product is formed in double, so it cannot overflow before the
    // saturating conversion.
    const int32_t seconds = tslTitle_ReadSeconds(m_script, "autoclose_timelen_sec");
    // Frames, held to what an int holds however many seconds the script asks for.
    m_idleTime = qmath_trunc_sat(60.0 * seconds);
    m_subMenuIdleTime = qmath_trunc_sat(60.0 * seconds + kSubMenuExtraFrames);
    m_resultMode = 0;
    m_particles = new tslManaParticleLayer;
    m_particles->m_count = kParticleCount;
    m_particles->m_kind = kParticleKind;
    m_bgmStarted = false;
    idle_at(m_exitFade, 0);
}

tslCScene* tslCTitle::Step()
{
    StepHead();
    // Cleared for each frame, so only a state that sets it during this StepStates call can end the
    // step.
    m_stepEnded = false;
    tslCScene* next = StepStates();
    // An ended step skips the tail: the frame counter stays put and no characters are updated or
    // removed. Otherwise the value from StepStates is ignored and the title stays current.
    if (m_stepEnded)
        return next;
    StepTail();
    return this;
}

void tslCTitle::StepHead()
{
    // Slots are cleared first, so that nothing later in the frame, the states included, reaches a
    // killed character through them.
    forget_if_killed(g_titleSlots.flare1);
    forget_if_killed(g_titleSlots.flare2);
    forget_if_killed(g_titleSlots.lights);
    for_each_menu_in_step_order(*this, [](tslCMenu* a_menu) {
        a_menu->Step();
        // The items step after their menu has moved and before its reserved call closes the menu's
        // turn.
        for (qui::MenuItem* item : a_menu->m_items)
            item->step();
        a_menu->reserved();
    });
    m_bandTop.step();
    m_bandBottom.step();
    // The test is for equality, so the music starts on exactly that frame; the flag stops a
    // restart should the counter show the same number again.
    if (!m_bgmStarted && m_frame == m_script->getint("TT_BGM")) {
        m_bgmStarted = true;
        tslSound_Play(0, "Title");
    }
    // Applies on the one frame the particles begin, if the menu is already open by then. From that
    // frame on the layer is stepped every time.
    if (m_frame == m_script->getint("TT_MANA") && m_menuOpen)
        idle_at(m_particles->m_fade, 0);
    if (m_frame >= m_script->getint("TT_MANA"))
        tslManaParticleLayer_Step(m_particles);
}

void tslCTitle::StepTail()
{
    tslStage_StepUpdateGroup(0);
    // Counted after the update group, so the head, the states and the characters of one step all
    // see the same frame number.
    ++m_frame;
    // Not while a loading worker may be queueing characters.
    if (g_charaManager && tslLoadIdle) {
        g_charaManager->DeleteRemoved();
        g_charaManager->RemoveFlagged(TSL_CHARA_KILLED);
        g_charaManager->FlushPending();
    }
}

void tslCTitle::Draw()
{
    if (!g_qvideo)
        return;
    // Made on demand, because OnDisplayChange drops the target; the next Draw then builds a new
    // one before the heroine needs it.
    if (!g_titleSlots.target)
        g_titleSlots.target = new QTexRenderTarget(640, 480);
    qvideo_set_screen(640, 480);
    clear_black();

    tslEffect_PushWorld();
    clear_black();
    tslEffect_SetWhite(m_logoFade.m_current);
    tslEffect_SetBlend(kBlendNormal);
    qvideo_translate(320.0f, 240.0f, 0.0f);
    if (QImg* logo = first_image(tslEdgeRes_Get(kOpeningLogo)))
        logo->draw(0, 0);
    tslEffect_PopWorld();

    // Done before the layers are drawn, since draw_nao reads this frame's picture from the target.
    if (g_titleSlots.nao)
        draw_nao_into_target(g_titleSlots.nao);
    draw_layers();
    // Equal or crossed edges draw nothing. With edges at 280 and 320, a translucent black strip 40
    // pixels high crosses the full width.
    if (m_bandTop.m_current < m_bandBottom.m_current) {
        set_color(kBandColor);
        g_qvideo->setblend(kBlendNormal);
        qvideo_fill_rect(QRect{0, m_bandTop.m_current, 640, m_bandBottom.m_current});
    }

    if (m_particles)
        tslManaParticleLayer_Draw(m_particles);
    for_each_menu_in_draw_order(*this, [](tslCMenu* a_menu) {
        a_menu->Draw();
        for (qui::MenuItem* item : a_menu->m_items)
            if (item->m_visible)
                item->draw();
        a_menu->draw_end();
    });
    // The value becomes the alpha of a black fill over everything drawn so far: 128 gives
    // 0x80000000, about half dark. The version text comes later and is not dimmed.
    if (m_exitFade.m_current > 0) {
        set_color(static_cast<uint32_t>(m_exitFade.m_current & 0xFF) << 24);
        g_qvideo->setblend(kBlendNormal);
        qvideo_fill_rect(QRect{0, 0, 640, 480});
    }
    set_color(0xFFFFFFFF);
    g_qvideo->setblend(kBlendNormal);
    qvideo_draw_debugtext(g_qvideo, "v1.02", 2, 468);
}

void tslCTitle::End()
{
    tslSnapshot_NoLogo = false;
    tslSound_Clear();
    // The characters go first, while the menus, effect resources and script are still there.
    if (g_charaManager)
        g_charaManager->Clear();
    delete_menu(m_rootMenu);
    delete_menu(m_optionMenu);
    delete_menu(m_spareB);
    delete_menu(m_padMenu);
    delete_menu(m_stageSelectMenu);
    delete_menu(m_spareA);
    tslEffect_ReleaseResources();
    // Called for its one effect, releasing the render target, which the constructor deliberately
    // keeps.
    OnDisplayChange();
    qref_release(g_titleAnime);
    qref_release(m_script);
    if (m_particles) {
        // The layer's contents are released before the object holding them is deleted; the null
        // afterwards makes Draw and a repeated End skip it.
        tslManaParticleLayer_Release(m_particles);
        delete m_particles;
        m_particles = nullptr;
    }
}

void tslCTitle::OnDisplayChange()
{
    qref_release(g_titleSlots.target);
}
