// The pause screen's state machine: opening (state 1), the main menu (2), the leave confirmation
// (3-4), the message log page (5-6), the options (7-8) and closing (9-11), with its clean-up and
// resources.
#include "game/front/pause/pause.h"

#include <new>

#include "engine/app/mathutil.h"
#include "engine/gfx/img.h"
#include "engine/gfx/tex.h"
#include "engine/input/keystate.h"
#include "game/core/app.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/front/logo.h"
#include "game/front/menu/option_menu.h"
#include "game/front/pause/pause_decor.h"
#include "game/front/pause/pause_log.h"
#include "game/front/pause/pause_menu.h"
#include "game/front/pause/pause_state.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/items/mana_particle.h"
#include "game/hud/message/message.h"
#include "game/stage/holds.h"
#include "game/stage/stage_step.h"

// All states share this one object. A null pointer in it means that the part does not exist at the
// moment, and the stepping and the clean-up rely on that.
tslPauseModule g_pause;
int32_t (*tslPause_StepHook)() = nullptr;

namespace {

constexpr int32_t kStageGameOver = 26;
constexpr int32_t kFlagPaused = 32;
constexpr int32_t kFlagEvent = 34;
constexpr int32_t kBgmGroup = 0;
constexpr int32_t kParticleTex = 23; // "effect04.edg"
constexpr int32_t kParticleCount = 80;
constexpr int32_t kParticleKind = 3;

bool pushed(int32_t a_button)
{
    // Matches only a count of exactly 1, so a button whose count has gone past 1 does not trigger
    // again.
    return g_keystate.counter[a_button] == 1;
}

tslCMessage* message_window()
{
    tslMessageHost* host = tslMessage_StageHost();
    return host ? host->window : nullptr;
}

template <class T>
void destroy(T*& a_object)
{
    // Deleting null does nothing, so callers need not test first; setting the pointer to null lets
    // later steps and a second clean-up pass over it.
    delete a_object;
    a_object = nullptr;
}

void destroy_option_menu()
{
    delete tslPause_OptionMenu;
    tslPause_OptionMenu = nullptr;
}

void release_particles()
{
    if (!g_pause.particles)
        return;
    // The layer gives up what it holds before its memory is freed.
    tslManaParticleLayer_Release(g_pause.particles);
    destroy(g_pause.particles);
}

void step_objects()
{
    // Runs before the state switch in every state, so an object made by the switch gets its first
    // step one frame later. Each part is tested because different states keep different parts
    // alive.
    if (g_pause.backdrop)
        tslPauseBackdrop_Step(g_pause.backdrop);
    if (g_pause.figure)
        g_pause.figure->Step();
    // The main menu stays alive beneath the confirmation, so both are stepped.
    for (tslPauseMenu* menu : {g_pause.mainMenu, g_pause.confirm})
        if (menu)
            tslPauseMenu_Step(menu);
    if (g_pause.log)
        tslPauseLog_Step(g_pause.log);
    if (tslCOptionMenuInPause* options = tslPause_OptionMenu) {
        options->Step();
        for (qui::MenuItem* item : options->m_items)
            item->step();
    }
    if (g_pause.logo)
        tslPauseLogoMover_Step(g_pause.logo);
    if (g_pause.particles)
        tslManaParticleLayer_Step(g_pause.particles);
    tslPause_AmaviOffset.step();
}

// Steps the music towards its tween's value while the countdown runs; true once it has run out.
bool count_down_music()
{
    // The call that brings the countdown to 0 still gives false; the next one gives true. A time
    // of 3 therefore takes four calls. With a time of 0 the first call gives true and the volume
    // is not touched.
    if (g_pause.countdown > 0) {
        --g_pause.countdown;
        g_pause.bgm.step();
        tslSound_SetGroupVolume(kBgmGroup, g_pause.bgm.m_current);
        return false;
    }
    return true;
}

bool may_open(int32_t a_stageState)
{
    if (!pushed(2) || a_stageState == kStageGameOver)
        return false;
    // While the event flag is set, the pause opens only if the player is in control.
    return !(tslGameFlags[kFlagEvent] != 0 && !tslStage_IsPlayerInControl());
}

void open_pause()
{
    const int32_t open_time = tslParams_Pause.open_time;
    g_pause.state = 1;
    tslGameFlags[kFlagPaused] = 1;
    // Both start equal, so tslPause_FadeAlpha begins at fadeStart, here 0, and reaches fadeEnd
    // when the countdown is 0.
    g_pause.countdown = g_pause.total = open_time;
    g_pause.capturePending = true;
    g_holds.paused = true;
    g_pause.fadeStart = 0;
    g_pause.fadeEnd = 255;
    tslPause_LoadResources();
    if (g_gauge)
        tslGauge_Hide();
    if (tslCMessage* window = message_window())
        window->SlideOut();
    // Read before the music is lowered: the tween starts from this value, and closing returns to
    // it.
    g_pause.savedBgmVolume = tslSound_GetGroupVolume(kBgmGroup);
    g_pause.bgm = QTweenI{};
    g_pause.bgm.m_current = g_pause.savedBgmVolume;
    // 0.7 in single precision, widened: a volume of 170 lowers to 118.
    const double lowered = static_cast<double>(g_pause.savedBgmVolume) * static_cast<double>(0.7f);
    // The cast drops the fraction. 0.7f lies slightly below 0.7, so 170 gives just under 119 and
    // becomes 118. The tween lasts as long as the countdown that steps it.
    g_pause.bgm.start(static_cast<int32_t>(lowered), open_time);
}

void show_open_screen()
{
    tslPause_AmaviOffset = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    // The backdrop's glow particles draw the pause's own sprite, which outlives the backdrop.
    if ((g_pause.backdrop = tslPauseBackdrop_Create()))
        g_pause.backdrop->particleSprite = g_pause.particleSprite;
    // A failed allocation leaves a null pointer, and the screen goes on without that part.
    g_pause.figure = new (std::nothrow) CPauseAmavi;
    g_pause.mainMenu = tslPauseMenu_CreateMain();
    if ((g_pause.logo = new (std::nothrow) tslPauseLogoMover))
        tslPauseLogoMover_Init(g_pause.logo);
    if ((g_pause.particles = new (std::nothrow) tslManaParticleLayer)) {
        g_pause.particles->m_count = kParticleCount;
        g_pause.particles->m_kind = kParticleKind;
    }
    g_pause.state = 2;
}

void select_in_main_menu()
{
    tslPauseMenu* menu = g_pause.mainMenu;
    if (menu) {
        const int32_t v = g_keystate.y == -1 ? -1 : g_keystate.y == 1 ? 1 : 0;
        if (v == -1)
            tslPauseMenu_CursorUp(menu);
        else if (v == 1)
            tslPauseMenu_CursorDown(menu);
    }
    if (pushed(0) && menu && menu->cursor >= 0) {
        // Without a main menu this branch is never taken, but the cancel buttons below still close
        // the screen.
        menu->blinkCounter = tslParams_Pause.blink_time;
        tslMenu_PlaySound("@menu_ok");
        // Indexed by the row: 0 closes, 1 opens the options, 2 the message log, 3 the leave
        // confirmation. The mask keeps the index within the four entries.
        static constexpr int32_t kNext[4] = {9, 7, 5, 3};
        g_pause.state = kNext[menu->cursor & 3];
    } else if (pushed(2) || pushed(1)) {
        tslMenu_PlaySound("@menu_cancel");
        g_pause.state = 9;
    }
}

// The leave confirmation: 2 when the player leaves for the title.
int32_t confirm_leave()
{
    tslPauseMenu* menu = g_pause.confirm;
    if (menu) {
        // This menu moves by x, where the main menu moves by y.
        if (g_keystate.x == -1)
            tslPauseMenu_CursorUp(menu);
        else if (g_keystate.x == 1)
            tslPauseMenu_CursorDown(menu);
    }
    if (pushed(0) && menu && menu->cursor >= 0) {
        menu->blinkCounter = tslParams_Pause.blink_time;
        tslMenu_PlaySound("@menu_ok");
        // The row is copied first because the next line frees the menu.
        const int32_t row = menu->cursor;
        destroy(g_pause.confirm);
        // Set for both answers. When the player quits, the state is still 2, so the screen counts
        // as shown until tslPause_Cleanup runs.
        g_pause.state = 2;
        if (row == 0)
            return TSL_PAUSE_QUIT;
        if (g_pause.figure)
            g_pause.figure->expression = 0;
    } else if (pushed(2)) {
        // Closes the whole pause screen instead of going back to the main menu; start_close then
        // destroys the confirmation.
        g_pause.state = 9;
    }
    return TSL_PAUSE_PAUSED;
}

void open_options()
{
    // run_options closes the option menu but does not delete it, so the one from an earlier visit
    // is still here and has to go first.
    destroy_option_menu();
    tslPause_OptionMenu = new (std::nothrow) tslCOptionMenuInPause;
    if (tslPause_OptionMenu)
        tslPause_OptionMenu->Open();
    // Dims the main menu to 20 while the options are over it; run_options brings it back to 255.
    if (g_pause.mainMenu)
        g_pause.mainMenu->alpha.start(20, 20);
    g_pause.state = 8;
}

void run_options()
{
    const int32_t result = tslCOptionMenuInPause::HandleInput(g_keystate);
    if (result != 2 && result != 3)
        return;
    if (tslPause_OptionMenu)
        tslPause_OptionMenu->Close();
    // The settings are saved on either way out, result 2 or 3.
    if (auto* app = dynamic_cast<tslCApp*>(g_app))
        app->SaveIni();
    if (g_pause.mainMenu)
        g_pause.mainMenu->alpha.start(255, 20);
    g_pause.state = 2;
}

void start_close()
{
    const int32_t close_time = tslParams_Pause.close_time;
    g_pause.state = 10;
    g_pause.countdown = g_pause.total = close_time;
    g_pause.fadeStart = 255;
    g_pause.fadeEnd = 0;
    // The backdrop and the particles live on to fade out during the countdown and are freed by the
    // clean-up. The figure, the menus and the logo go at once.
    if (g_pause.backdrop)
        tslPauseBackdrop_StartClose(g_pause.backdrop);
    destroy(g_pause.figure);
    destroy(g_pause.mainMenu);
    destroy(g_pause.confirm);
    destroy(g_pause.logo);
    if (tslCMessage* window = message_window())
        window->SlideIn();
    // The tween continues from the music's present volume back to the one saved at the opening.
    g_pause.bgm.start(g_pause.savedBgmVolume, close_time);
    if (g_gauge)
        tslGauge_Show();
    if (g_pause.particles)
        tslPauseTween_FadeOut(&g_pause.particles->m_fade, close_time / 2);
}

void kill_update_group_6()
{
    if (!g_charaManager)
        return;
    tslCCharaList* list = g_charaManager->m_byUpdateGroup;
    int32_t count = 0;
    tslCChara** run = list->GetGroupRange(6, &count);
    // The count starts at 0, so a group without a range skips the loop. A range that was handed
    // out is given back with Unlock only after the last Kill.
    for (int32_t i = 0; i < count; ++i)
        run[i]->Kill();
    if (run)
        list->Unlock();
}

void finish_close()
{
    // Undoes what open_pause set before the clean-up runs. The volume is written outright because
    // a close time of 0 never lets the tween set it.
    tslGameFlags[kFlagPaused] = 0;
    g_holds.paused = false;
    tslSound_SetGroupVolume(kBgmGroup, g_pause.savedBgmVolume);
    kill_update_group_6();
    g_pause.state = 0;
    tslPause_Cleanup();
}

} // namespace

int32_t tslPause_Step(int32_t a_stageState)
{
    // The hook replaces the whole step: no object moves and the state stays as it is.
    if (tslPause_StepHook)
        return tslPause_StepHook();
    step_objects();
    switch (g_pause.state) {
    case 0:
        if (!may_open(a_stageState))
            return TSL_PAUSE_NONE;
        // The frame that opens the pause already answers "paused", so the world stops at once.
        open_pause();
        break;
    case 1:
        if (count_down_music())
            show_open_screen();
        break;
    case 2: select_in_main_menu(); break;
    case 3:
        destroy(g_pause.confirm);
        g_pause.confirm = tslPauseMenu_CreateConfirm();
        if (g_pause.figure)
            g_pause.figure->expression = 1;
        g_pause.state = 4;
        break;
    case 4: return confirm_leave();
    case 5:
        g_pause.log = tslPauseLog_Create();
        g_pause.state = 6;
        break;
    case 6:
        // A log that could not be created is treated like one that has ended, so the player gets
        // back to the main menu.
        if (!g_pause.log || !g_pause.log->alive) {
            destroy(g_pause.log);
            g_pause.state = 2;
        }
        break;
    case 7: open_options(); break;
    case 8: run_options(); break;
    case 9: start_close(); break;
    case 10:
        // A close time of 20 takes 23 frames from state 9: one to start, 21 here and one in state
        // 11. All of them answer "paused".
        if (count_down_music())
            g_pause.state = 11;
        break;
    case 11: finish_close(); break;
    default: break;
    }
    return TSL_PAUSE_PAUSED;
}

bool tslPause_IsShown()
{
    return g_pause.state != 0;
}

int32_t tslPause_FadeAlpha()
{
    // As the countdown goes from total to 0, the result goes from fadeStart to fadeEnd: 0 to 255
    // on opening, 255 to 0 on closing.
    return qmath_map_range_i(g_pause.countdown, g_pause.total, 0, g_pause.fadeStart, g_pause.fadeEnd);
}

void tslPause_Cleanup()
{
    // May run in any state and more than once: each part is tested or may be null, and is cleared
    // after its release.
    g_pause.state = 0;
    if (g_pause.backdrop) {
        tslPauseBackdrop_Release(g_pause.backdrop);
        g_pause.backdrop = nullptr;
    }
    if (g_pause.figure)
        g_pause.figure->ReleasePuffs();
    destroy(g_pause.figure);
    destroy(g_pause.log);
    destroy(g_pause.confirm);
    destroy(g_pause.mainMenu);
    destroy(g_pause.logo);
    destroy_option_menu();
    // Released after the backdrop, which draws this sprite without owning it.
    qref_release(g_pause.particleSprite);
    if (g_pause.logoHeld) {
        tslLogo_Release();
        g_pause.logoHeld = false;
    }
    release_particles();
}

void tslPause_LoadResources()
{
    // The flag pairs each acquire with one release, however often this is called before a
    // clean-up.
    if (!g_pause.logoHeld) {
        tslLogo_Acquire();
        g_pause.logoHeld = true;
    }
    if (g_pause.particleSprite)
        return;
    // The source belongs to the sheet and is not released here. The copy is this function's own
    // and goes once the texture has been made from it.
    QImg* source = tslEdgeRes_Image(kParticleTex, 0, 0);
    if (!source)
        return;
    QImg* copy = QPic::create_copy_channels(source, 0, 0, 0, 0);
    if (!copy)
        return;
    g_pause.particleSprite = QTex::create_copyrect(copy, copy->getwidth(), copy->getheight());
    qref_release(copy);
}
