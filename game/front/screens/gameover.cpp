/*
 * Runs the game over as a chain of states, one step a frame, until it answers with a continue or a
 * return to the title. The tweens and the noise advance first; then the current state may start
 * new fades, load the one shared timer and move on. Lengths come from the Lua parameters, so a
 * wait of 0 passes at once. The scene runs the same screen with cause 3 and holds the shared noise
 * texture from Start to End.
 */
#include "game/front/screens/gameover.h"

#include "engine/gfx/tex.h"
#include "engine/input/keystate.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/sound.h"
#include "game/front/logo.h"
#include "game/front/menu/menu.h"
#include "game/front/menu/menu_cursor.h"
#include "game/front/title/title.h"
#include "game/hud/message/message.h"
#include "game/hud/noise.h"
#include "game/stage/holds.h"

namespace {

constexpr int32_t kEnemySide = 2;
constexpr int32_t kMusicGroup = 0;
constexpr int32_t kMusicFadeFrames = 20;

QLua* open_params()
{
    QStream* chunk = tslData_OpenLuabin("gameover.lua");
    lua_State* ls = qlua_open(chunk);
    qref_release(chunk);
    return ls ? QLua::create(ls, "gameover.lua") : QLua::create_empty();
}

// A tween standing at a value, idle.
QTweenI standing_at(int32_t a_value)
{
    return QTweenI{a_value, a_value, a_value, a_value, -1, 0, 0};
}

tslCGameover* create_default(int32_t a_cause)
{
    return new tslCGameover(a_cause);
}

tslGameoverCreator g_creator = create_default;

} // namespace

void tslGameover_SetCreator(tslGameoverCreator a_creator)
{
    g_creator = a_creator ? a_creator : create_default;
}

tslCGameover* tslGameover_Create(int32_t a_cause)
{
    return g_creator(a_cause);
}

tslCGameover::tslCGameover(int32_t a_cause, Bare)
    : m_cause(a_cause),
      m_bare(true)
{
}

tslCGameover::tslCGameover(int32_t a_cause)
    : m_cause(a_cause)
{
    m_params = open_params();
    tslMenuCursor_Acquire();
    tslLogo_Acquire();
    m_noise = new tslCNoise();
    for (QTweenI& tween : m_tweens)
        tween = standing_at(0);
    // The bottom belt is filled from this value down to 480, so 480 means nothing is covered yet.
    m_tweens[kBeltBottom] = standing_at(480);
    m_target = new QTexRenderTarget(640, 480);
    // Runs states 0 and 1 at once, so a new screen already stands in state 2 with its noise fade
    // started.
    Step();
}

tslCGameover::~tslCGameover()
{
    // A bare screen acquired neither cursor nor logo; releasing them here would unbalance their
    // counts.
    if (m_bare)
        return;
    qref_release(m_noise);
    qref_release(m_params);
    qref_release(m_target);
    tslLogo_Release();
    tslMenuCursor_Release();
}

int32_t tslCGameover::Param(const char* a_key)
{
    return m_params ? m_params->getint(a_key) : 0;
}

// A timer of 2 answers false, false, then true: the state moves on in the third call, one frame
// more than the value.
bool tslCGameover::Waited()
{
    if (m_timer > 0) {
        --m_timer;
        return false;
    }
    return true;
}

int32_t tslCGameover::Step()
{
    ++m_frame;
    // Stepped before the state, so a tween started in this frame first moves in the next one.
    for (QTweenI& tween : m_tweens)
        tween.step();
    if (m_noise)
        m_noise->Step();
    return StepState();
}

int32_t tslCGameover::StepState()
{
    switch (m_state) {
    case 0:
        if (tslSound_IsOn()) {
            tslSound_Groups[kMusicGroup].fadeout(kMusicFadeFrames);
            g_sound->m_music.clear();
        }
        m_state = 1;
        [[fallthrough]];
    case 1:
        m_noise->FadeAlpha(255, Param("noise_fade_time"));
        m_noise->FadeBrightness(Param("noise_bright"), Param("noise_fade_time"));
        m_timer = Param("noise_waitnext");
        m_state = 2;
        break;
    case 2:
        if (!Waited())
            break;
        m_tweens[kBeltTop].start_decel(Param("belt_top"), Param("belt_time"));
        m_tweens[kBeltBottom].start_decel(Param("belt_bottom"), Param("belt_time"));
        // For causes 1 and 2 this wait stands still through states 3 and 4 and is counted only
        // from state 5.
        m_timer = Param("belt_waitnext");
        tslSound_Play(1, "@gameover");
        m_state = (m_cause == 1 || m_cause == 2) ? 3 : 5;
        break;
    case 3:
        // A negative count means the noise's fade has ended; the text opens only then.
        if (m_noise->m_base.m_frames_left < 0)
            StartTold();
        break;
    case 4: {
        tslMessageHost* host = tslMessage_StageHost();
        // Without a host there is nothing to wait for, so the sequence goes on instead of hanging
        // here.
        if (!host || !host->window) {
            if (host)
                tslMessage_Close(host);
            m_state = 5;
        }
        break;
    }
    case 5:
        if (!Waited())
            break;
        RemoveEnemies();
        m_tweens[kHeading].start(Param("gameover_fade_alpha"), Param("gameover_fade_time"));
        m_timer = Param("gameover_waitnext");
        m_state = 6;
        break;
    case 6:
    case 7:
    case 8: {
        if (!Waited())
            break;
        // States 6, 7 and 8 index this table from 0, so state 7 starts kRow1; each waits for the
        // timer its predecessor set.
        static constexpr Tween kFadingIn[] = {kRow0, kRow1, kCursor};
        m_tweens[kFadingIn[m_state - 6]].start(255, Param("menu_fade_time"));
        m_timer = Param("menu_waitnext");
        ++m_state;
        break;
    }
    case 9:
        if (!Waited())
            break;
        m_tweens[kLogo].start(255, Param("logo_fade_time"));
        m_timer = Param("logo_waitnext");
        m_state = 10;
        break;
    case 10:
        ReadMenu();
        break;
    case 11:
        if (!Waited())
            break;
        tslSound_Clear();
        if (m_cause == 3)
            return TSL_GAMEOVER_TITLE;
        return m_cursor == 0 ? TSL_GAMEOVER_CONTINUE : TSL_GAMEOVER_TITLE;
    }
    return TSL_GAMEOVER_RUNNING;
}

void tslCGameover::StartTold()
{
    tslMessageHost* host = tslMessage_StageHost();
    if (host)
        tslMessage_Close(host);
    // The world stops while the reason is told; the continue's map reset lifts the hold.
    g_holds.worldHold = true;
    if (host)
        tslMessage_OpenFile(m_cause == 1 ? "manaover.txt" : "timeover.txt", host, TSL_MSG_HOLD | TSL_MSG_REPLACE);
    m_state = 4;
}

void tslCGameover::RemoveEnemies()
{
    if (!g_charaManager)
        return;
    // Characters still waiting to join the manager are not reached.
    g_charaManager->KillGroupOfKind(kEnemySide, -1);
}

void tslCGameover::ReadMenu()
{
    if (g_keystate.counter[0] == 1) {
        tslMenu_PlaySound("@menu_ok");
        const int32_t close = Param("close_fade_time");
        // The belts are not in this list and stay closed while the rest fades out.
        for (Tween tween : {kRow0, kRow1, kCursor, kHeading, kLogo})
            m_tweens[tween].start(0, close);
        m_noise->FadeBrightness(0, close);
        // With a close time of 3, three more frames still answer running while the fades finish,
        // and the fourth gives the result.
        m_timer = close;
        m_state = 11;
        return;
    }
    // Cause 3 has a single row, so its cursor stays at 0. With two rows, up and down both just
    // flip it.
    if (m_cause != 3 && (g_keystate.y == -1 || g_keystate.y == 1)) {
        tslMenu_PlaySound("@menu_cursor");
        m_cursor ^= 1;
    }
}

// ---- the scene ----

tslCGameoverScene::~tslCGameoverScene()
{
    qref_release(m_gameover);
}

void tslCGameoverScene::Start()
{
    m_frame = -1;
    tslNoise_Texture = tslNoise_CreateTexture();
    m_gameover = tslGameover_Create(3);
}

tslCScene* tslCGameoverScene::Step()
{
    ++m_frame;
    if (m_gameover && m_gameover->Step() == TSL_GAMEOVER_TITLE)
        return new tslCTitle;
    return this;
}

void tslCGameoverScene::End()
{
    // The screen goes before the texture its noise shares. The release also nulls the pointer, so
    // the destructor's own release finds nothing left.
    qref_release(m_gameover);
    qref_release(tslNoise_Texture);
}
