// The title's state machine (the body of its step) and the intro timeline that builds the title
// picture while the game waits for OK.
#include <cstdint>

#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/input/keystate.h"
#include "engine/script/lua_binding.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/front/menu/option_menu.h"
#include "game/front/menu/pad_menu.h"
#include "game/front/menu/root_menu.h"
#include "game/front/menu/stage_select_menu.h"
#include "game/front/title/title.h"
#include "game/front/title/title_lights.h"
#include "game/front/title/title_objects.h"
#include "game/hud/items/mana_particle.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"

namespace {

// Drives the title screen from opening logo through intro and menus to a new game, the demo stage
// or quitting. StepStates runs the case for m_state once a frame and usually just sets the next
// state, so one-time set-up sits in its own state before the one that waits. While the intro waits
// for OK, RunTimeline creates the picture's characters at frames named by the script. They are
// shared through g_titleSlots, which press_ok later reads to remove, fade or fill in whatever the
// timeline did or didn't make. m_resultMode carries the choice across the final fade to the
// hand-over.
enum : int32_t {
    kOpenLogo = 0,
    kLogoFadeIn = 1,
    kLogoFading = 2,
    kLogoHoldStart = 3,
    kLogoHold = 4,
    kLogoFadeOut = 5,
    kLogoFadingOut = 6,
    kIntro = 7,
    kOkPress = 8,
    kNewGame = 9,
    kQuit = 10,
    kQuitFading = 11,
    kDemo = 12,
    kRootOpen = 13,
    kRootMenu = 14,
    kShowRoot = 15,
    kStageSelectOpen = 17,
    kStageSelect = 18,
    kShowRootHidden = 19,
    kOptionOpen = 21,
    kOption = 22,
    kPadOpen = 23,
    kPad = 24,
    kFinalFade = 25,
    kFinalFadeWait = 26,
    kHandOver = 27,
};

// Starts from the current value, so a tween re-aimed halfway goes on from where it is instead of
// jumping.
void start_tween(QTweenI& a_tween, int32_t a_target, int32_t a_frames)
{
    a_tween.m_previous = a_tween.m_start = a_tween.m_current;
    a_tween.m_target = a_target;
    a_tween.m_frames_left = a_tween.m_total = a_frames;
    a_tween.m_curve = 0;
}

// Puts the tween at rest on a value: all four value fields agree, so no movement is left over from
// an earlier start.
void set_tween(QTweenI& a_tween, int32_t a_value)
{
    a_tween = QTweenI{a_value, a_value, a_value, a_value, -1, 0, 0};
}

void fade_out_music(int32_t a_frames)
{
    // With sound off, m_music keeps its name too.
    if (!tslSound_IsOn())
        return;
    tslSound_Groups[0].fadeout(a_frames);
    g_sound->m_music.clear();
}

// Takes the slot by reference so that the title's own pointer becomes null; an empty slot is fine.
template <class Menu>
void delete_menu(Menu*& a_menu)
{
    delete a_menu;
    a_menu = nullptr;
}

tslCScene* create_scene(tslStageSequence* a_sequence, bool a_demo)
{
    // The demo stage is built directly and ignores the sequence; a new game takes the scene at the
    // cursor, which kHandOver has just moved.
    if (a_demo)
        return new tslCStage(0, 1);
    return tslScene_CreateNext(a_sequence);
}

} // namespace

// Called through a pointer so that a test can put its own factory in place and record the
// hand-over.
tslCScene* (*tslTitle_CreateSceneHook)(tslStageSequence* a_sequence, bool a_demo) = create_scene;

namespace {

// The band behind a menu: from 16 above its top to 16 below its bottom.
void band_to(tslCTitle& a_title, const tslCMenu* a_menu)
{
    if (!a_menu)
        return;
    // For a menu at y 100 and 80 high the edges glide to 84 and 196 over 16 frames.
    start_tween(a_title.m_bandTop, static_cast<int32_t>(a_menu->m_y) - 16, 16);
    start_tween(a_title.m_bandBottom, static_cast<int32_t>(a_menu->m_y + a_menu->m_height) + 16, 16);
}

// Both band edges to the middle of a menu: the band closes.
void band_to_middle(tslCTitle& a_title, const tslCMenu* a_menu)
{
    if (!a_menu)
        return;
    // The same menu at y 100, 80 high, gives (100 + 180) / 2 = 140 for both edges.
    const int32_t middle
        = (static_cast<int32_t>(a_menu->m_y) + static_cast<int32_t>(a_menu->m_y + a_menu->m_height)) / 2;
    start_tween(a_title.m_bandTop, middle, 16);
    start_tween(a_title.m_bandBottom, middle, 16);
}

void fade_particles(tslCTitle& a_title, int32_t a_frames)
{
    if (a_title.m_particles)
        start_tween(a_title.m_particles->m_fade, 0, a_frames);
}

// Into the character manager's pending list; the title's slots stay weak.
void queue(tslCChara* a_chara)
{
    g_charaManager->Add(a_chara);
}

void kill(tslCChara* a_chara)
{
    // Leaves the slot as it is; the caller must null it, or later code would use a character that
    // is going away.
    if (a_chara)
        a_chara->Kill();
}

void create_copyright(int32_t a_fade_in)
{
    g_titleSlots.copyright = new tslCTitleCopyright(540.0f, 464.0f, a_fade_in);
    g_titleSlots.edition = new tslCTitleTrialEdition(128.0f, 16.0f, a_fade_in);
    queue(g_titleSlots.copyright);
    queue(g_titleSlots.edition);
}

// Opens a new sub-menu in its slot in place of the other sub-menus (the stage select keeps spare
// A), hides the rows of the menu it covers, bands to it and starts its idle wait.
template <class Menu>
void open_sub_menu(tslCTitle& a_title, Menu*& a_slot, tslCMenu* a_covered, bool a_keep_spare_a)
{
    // The slot about to be filled is among these, so a menu left there after closing is deleted
    // before its pointer is overwritten.
    delete_menu(a_title.m_padMenu);
    delete_menu(a_title.m_optionMenu);
    delete_menu(a_title.m_spareB);
    delete_menu(a_title.m_stageSelectMenu);
    // The stage select covers spare A, and a_covered is a plain copy of that pointer: deleting it
    // here would leave HideRows below with a dangling menu.
    if (!a_keep_spare_a)
        delete_menu(a_title.m_spareA);
    a_slot = new Menu;
    a_slot->Open();
    if (a_covered)
        a_covered->HideRows();
    band_to(a_title, a_slot);
    a_title.m_idleCountdown = a_title.m_subMenuIdleTime;
}

// One frame of an open sub-menu: its idle wait runs out into the demo (the menu stays open and
// nothing is applied or saved); otherwise its input, where result 1 (the player acted) restarts
// the wait. The input's result, 0 once the wait ran out.
template <class Input>
int32_t run_sub_menu(tslCTitle& a_title, Input a_input)
{
    if (a_title.m_idleCountdown > 0)
        --a_title.m_idleCountdown;
    // Tested before the input, so keys on the last frame are lost. A wait of 3 gives two frames of
    // input and leaves on the third. A negative countdown neither moves nor matches, so it never
    // runs out.
    if (a_title.m_idleCountdown == 0) {
        a_title.m_state = kDemo;
        // 0 matches no caller's closing branch, so kDemo isn't overwritten.
        return 0;
    }
    const int32_t result = a_input();
    if (result == 1)
        a_title.m_idleCountdown = a_title.m_subMenuIdleTime;
    return result;
}

// The closed menu stays in its slot to fade out; the next open_sub_menu deletes it. a_menu must
// not be null, which holds because callers get here only on a result that a live menu returned.
void close_sub_menu(tslCMenu* a_menu, tslCMenu* a_uncovered)
{
    a_menu->Close();
    if (a_uncovered)
        a_uncovered->ShowRows();
}

void save_ini()
{
    // The cast gives null when there is no application object or it is of another type, and then
    // nothing is written.
    if (auto* app = dynamic_cast<tslCApp*>(g_app))
        app->SaveIni();
}

void press_ok(tslCTitle& a_title)
{
    a_title.m_menuOpen = true;
    if (g_titleSlots.logo)
        g_titleSlots.logo->SkipToImage();
    fade_particles(a_title, 30);
    kill(g_titleSlots.flare1);
    kill(g_titleSlots.flare2);
    kill(g_titleSlots.lights);
    g_titleSlots.flare1 = g_titleSlots.flare2 = nullptr;
    g_titleSlots.lights = nullptr;
    // An OK before TT_BG_FADEIN finds no background, and the timeline won't run again, so it is
    // made here with a 20-frame fade.
    if (!g_titleSlots.bg) {
        g_titleSlots.bg = new tslCTitleBG(a_title.m_script, 20);
        queue(g_titleSlots.bg);
    }
    if (!g_titleSlots.copyright)
        create_copyright(30);
    if (tslCTitleNao* nao = g_titleSlots.nao) {
        // At rest, her alpha is set before FadeOut because the fade starts from the current value.
        // While she is still gliding, both alphas are left as they are and she fades from there.
        if (!nao->IsMoving()) {
            nao->FinishMotion();
            set_tween(nao->m_alpha, tslParams_Title.NAO_ALPHA);
            set_tween(nao->m_silhouetteAlpha, 0);
        }
        nao->FadeOut();
    }
    if (g_titleSlots.logo)
        g_titleSlots.logo->MoveTo(a_title.m_script->getint("title_logo_move_yoffset"),
                                  a_title.m_script->getint("title_logo_move_time"));
    delete_menu(a_title.m_rootMenu);
    a_title.m_rootMenu = new tslCTitleRootMenu;
    a_title.m_rootMenu->Open();
    a_title.m_rootMenu->select(0);
    fade_out_music(30);
}

void start_final_fade()
{
    // The screen flash may have left its fade in the slot; it is reused and turned black. Only a
    // new one is queued, as the old one already was.
    if (!g_titleSlots.fade) {
        g_titleSlots.fade = new tslCTitleFade;
        queue(g_titleSlots.fade);
    }
    const int32_t frames = tslParams_Title.LAST_FADEOUT_TIME;
    g_titleSlots.fade->m_color = 0xFF000000u;
    g_titleSlots.fade->m_alpha.Start(255, frames);
    fade_out_music(frames);
}

} // namespace

// Returns this to stay on the title, null to quit, or the scene to go to; m_stepEnded is set only
// for the last two.
tslCScene* tslCTitle::StepStates()
{
    m_stepEnded = false;
    switch (m_state) {
    case kOpenLogo: m_state = kLogoFadeIn; break;
    case kLogoFadeIn:
        start_tween(m_logoFade, 255, 30);
        m_state = kLogoFading;
        break;
    case kLogoFading:
        // A 30-frame fade holds this state for 32 steps: the 30 frames, the landing step and an
        // idle one.
        if (!m_logoFade.step())
            m_state = kLogoHoldStart;
        break;
    case kLogoHoldStart:
        m_introCounter = 60;
        m_state = kLogoHold;
        break;
    case kLogoHold:
        // The countdown is compared before it drops, so it is seen as 60 down to 1 here. TT_FLARE1
        // = -60 fires on the first hold frame, -30 with 30 frames left, and 0 or -61 never.
        if (m_introCounter == -m_script->getint("TT_FLARE1")) {
            g_titleSlots.flare1 = new tslCTitleFlare(m_script, 0);
            tslSound_Play(1, "@title_se");
            queue(g_titleSlots.flare1);
        }
        if (m_introCounter > 0)
            --m_introCounter;
        if (m_introCounter <= 0)
            m_state = kLogoFadeOut;
        break;
    case kLogoFadeOut:
        start_tween(m_logoFade, 0, 30);
        m_state = kLogoFadingOut;
        break;
    case kLogoFadingOut:
        if (!m_logoFade.step()) {
            // The clock moves on once more before the intro's first step, which therefore sees
            // frame 0.
            m_frame = -1;
            // Seconds become frames at 60 a second: 1 gives 60, and the demo starts on the 60th
            // intro frame. A negative wait stays negative and never ends.
            m_introCounter = qmath_trunc_sat(60.0 * tslTitle_ReadSeconds(m_script, "max_wait_time_sec"));
            m_state = kIntro;
        }
        break;
    case kIntro:
        // Runs before the OK test, so what is due on the frame of the press is still created and
        // press_ok finds it in its slot.
        RunTimeline();
        if (m_introCounter > 0)
            --m_introCounter;
        // The demo wins if the wait ends on the frame OK goes down. A counter of 1 means just
        // pressed; a key held since the logo doesn't count.
        if (m_introCounter == 0)
            m_state = kDemo;
        else if (g_keystate.counter[0] == 1)
            m_state = kOkPress;
        break;
    case kOkPress:
        press_ok(*this);
        m_state = kRootOpen;
        break;
    case kNewGame:
        band_to_middle(*this, m_rootMenu);
        tslStageClear_ResetStats();
        // Flag 1 is left alone: it already holds the scene that kHandOver will seek.
        for (int32_t flag = 35; flag <= 38; ++flag)
            tslGameFlags[flag] = 0;
        fade_particles(*this, 20);
        if (m_rootMenu)
            m_rootMenu->Close();
        if (m_stageSelectMenu)
            m_stageSelectMenu->Close();
        m_resultMode = 1;
        m_state = kFinalFade;
        break;
    case kQuit:
        band_to_middle(*this, m_rootMenu);
        fade_particles(*this, 20);
        if (m_rootMenu)
            m_rootMenu->Close();
        start_tween(m_exitFade, 255, 40);
        m_state = kQuitFading;
        break;
    case kQuitFading:
        // The 40-frame fade takes 42 steps here before the null scene is returned.
        if (!m_exitFade.step()) {
            m_stepEnded = true;
            return nullptr;
        }
        break;
    case kDemo:
        // There is no root menu yet when the intro's own wait ran out.
        if (m_rootMenu) {
            band_to_middle(*this, m_rootMenu);
            m_rootMenu->Close();
        }
        m_resultMode = 2;
        m_state = kFinalFade;
        break;
    case kRootOpen:
        // Also entered on the way back from a sub-menu, so the band returns to the root menu and
        // its idle wait starts afresh.
        band_to(*this, m_rootMenu);
        m_idleCountdown = m_idleTime;
        m_state = kRootMenu;
        break;
    case kRootMenu: {
        if (m_idleCountdown > 0)
            --m_idleCountdown;
        if (m_idleCountdown == 0) {
            m_state = kDemo;
            break;
        }
        // Only vertical input restarts the wait.
        if (g_keystate.y != 0)
            m_idleCountdown = m_idleTime;
        switch (m_rootMenu ? m_rootMenu->HandleInput(g_keystate) : 0) {
        case 1:
            // Flag 1 is the scene to seek, so a plain new game starts at scene 0.
            tslGameFlags[1] = 0;
            tslGameFlags[0] = 0;
            m_rootMenu->HideRows();
            m_state = kNewGame;
            break;
        // State 19 has no case of its own: the default branch shows the rows and reopens the root
        // menu.
        case 2: m_state = kShowRootHidden; break;
        case 3: m_state = kOptionOpen; break;
        case 4: m_state = kPadOpen; break;
        case 5: m_state = kQuit; break;
        default: break;
        }
        break;
    }
    case kStageSelectOpen:
        open_sub_menu(*this, m_stageSelectMenu, m_spareA, true);
        m_state = kStageSelect;
        break;
    case kStageSelect:
        switch (run_sub_menu(*this,
                             [this] { return m_stageSelectMenu ? m_stageSelectMenu->HandleInput(g_keystate) : 0; })) {
        case 2:
            // Replaces the 0 of a plain new game with the chosen scene; flag 0 keeps its value.
            tslGameFlags[1] = m_stageSelectMenu->m_sceneId;
            m_state = kNewGame;
            break;
        case 3:
            close_sub_menu(m_stageSelectMenu, m_spareA);
            save_ini();
            m_state = kShowRoot;
            break;
        default: break;
        }
        break;
    case kOptionOpen:
        open_sub_menu(*this, m_optionMenu, m_rootMenu, false);
        m_state = kOption;
        break;
    case kOption: {
        const int32_t result = run_sub_menu(
            *this, [this] { return m_optionMenu ? tslCOptionMenu::HandleInput(*m_optionMenu, g_keystate) : 0; });
        if (result == 2 || result == 3) {
            close_sub_menu(m_optionMenu, m_rootMenu);
            save_ini();
            m_state = kRootOpen;
        }
        break;
    }
    case kPadOpen:
        open_sub_menu(*this, m_padMenu, m_rootMenu, false);
        m_state = kPad;
        break;
    case kPad:
        // Leaving the pad menu applies its rows and saves nothing.
        if (run_sub_menu(*this, [this] { return m_padMenu ? m_padMenu->HandleInput(g_keystate) : 0; }) == 2) {
            close_sub_menu(m_padMenu, m_rootMenu);
            m_state = kRootOpen;
        }
        break;
    case kFinalFade:
        start_final_fade();
        m_state = kFinalFadeWait;
        break;
    case kFinalFadeWait:
        // With LAST_FADEOUT_TIME at 0 no frames are left at the first check, so this state lasts a
        // single step.
        if (!g_titleSlots.fade || g_titleSlots.fade->m_alpha.framesLeft <= 0)
            m_state = kHandOver;
        break;
    case kHandOver: {
        tslStageSequence* sequence = tslStage_GetSequence();
        // Must come before the hook, which builds the scene from the sequence's cursor. The demo
        // leaves the cursor where it was.
        if (m_resultMode == 1)
            tslStageSeq_Seek(sequence, tslGameFlags[1]);
        m_stepEnded = true;
        return tslTitle_CreateSceneHook(sequence, m_resultMode != 1);
    }
    default:
        // 15, 16, 19, 20 and anything above 27: the root menu's rows come back.
        if (m_rootMenu)
            m_rootMenu->ShowRows();
        m_state = kRootOpen;
        break;
    }
    return this;
}

// Each step is tied to one exact frame, with no catching up: a key the clock has passed, or a
// negative one, does nothing. Steps sharing a frame run in the order written.
void tslCTitle::RunTimeline()
{
    QLua* script = m_script;
    const auto at = [&](const char* a_key) { return m_frame == script->getint(a_key); };
    // Without a logo, the steps that work on it are skipped for good, not put off.
    tslCTitleLogo* logo = g_titleSlots.logo;

    if (at("TT_FLARE2")) {
        g_titleSlots.flare2 = new tslCTitleFlare(script, 1);
        queue(g_titleSlots.flare2);
    }
    if (at("TT_BG_FADEIN")) {
        g_titleSlots.bg = new tslCTitleBG(script, script->getint("BG_FADEIN_TIME"));
        queue(g_titleSlots.bg);
    }
    if (at("TT_NAO")) {
        // The start may be fractional, such as -40.5, while the target is read as whole numbers.
        const float y = tslTitle_ScriptFloat(script, "NAO_FROM_Y");
        const float x = tslTitle_ScriptFloat(script, "NAO_FROM_X");
        tslCTitleNao* nao = new tslCTitleNao(x, y, script);
        g_titleSlots.nao = nao;
        queue(nao);
        nao->m_targetY = static_cast<float>(script->getint("NAO_TO_Y"));
        nao->m_targetX = static_cast<float>(script->getint("NAO_TO_X"));
    }
    if (at("TT_ANILOGO") && logo)
        logo->CreateAniLogo();
    if (at("TT_LIGHT") && logo)
        logo->SetRay(new tslCTitleRay);
    // No slot keeps this one, so press_ok has no way to remove it.
    if (at("TT_NANOGEN"))
        queue(new tslCTitleNanoGenerator);
    if (at("TT_FLASHLOGO") && logo)
        logo->StartFlash();
    // Started at 10 with LOGOFLASH_IN_TIME 6, the flash begins to end at frame 16. With 0 both
    // fall on one frame, and the start still comes first.
    if (m_frame == script->getint("TT_FLASHLOGO") + script->getint("LOGOFLASH_IN_TIME") && logo)
        logo->EndFlash();
    if (at("TT_ANILOGO_REMOVE") && logo)
        logo->RemoveAniLogo();
    if (at("TT_IMGLOGO") && logo) {
        auto* image = new tslCTitleLogoImage;
        image->FadeIn(tslParams_Title.IMGLOGO_FADEIN_TIME);
        logo->SetImage(image);
    }
    if (at("TT_SCREEN_FLASH")) {
        tslCTitleFade* fade = new tslCTitleFade;
        g_titleSlots.fade = fade;
        queue(fade);
        // Set before Start so that the flash fades from this alpha down to 0; a negative parameter
        // keeps the alpha the fade was made with.
        if (tslParams_Title.SCREEN_FLASH_ALPHA >= 0)
            fade->m_alpha.current = tslParams_Title.SCREEN_FLASH_ALPHA;
        fade->m_color = 0xFFFFFFFFu;
        fade->m_alpha.Start(0, tslParams_Title.SCREEN_FLASH_TIME);
    }
    if (at("TT_COPYRIGHT"))
        create_copyright(script->getint("COPYRIGHT_FADE_TIME"));
    if (at("TT_TITLEMOVE") && logo)
        logo->MoveTo(0, tslParams_Title.TITLE_MOVE_TIME);
    // Kept in a slot so that the OK press can remove the generator.
    if (at("TT_MOYALIGHT")) {
        g_titleSlots.lights = new tslCTitleBlurredPointLightGenerator(script);
        queue(g_titleSlots.lights);
    }
}
