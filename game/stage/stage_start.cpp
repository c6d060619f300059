/*
 * Runs the screen that opens a stage. Each step calls the Lua script's OnStep, which places
 * pictures and effects through l_op; they collect in the one global instance's list, which is
 * stepped and drawn in order. A script that finishes goes straight to the ending state, while a
 * skip or a script failure passes through a fade out and a fade in first. The ending waits for the
 * player's action to finish and then clears m_running, but the instance stays until
 * tslStageStart_Destroy.
 */
#include "game/stage/stage_start.h"

#include <cstdio>

#include <lua.hpp>

#include "engine/gfx/transition.h"
#include "engine/input/keystate.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"
#include "game/core/params.h"
#include "game/core/save_store.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/fade_screen.h"
#include "game/stage/stage.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_lua.h"
#include "game/stage/stage_lua_args.h"
#include "game/stage/stage_sequence_states.h"

tslCStageStart* g_stageStart = nullptr;

namespace {

// Inside the methods of tslCStageStart the same name means a state of m_state, not this file name.
constexpr const char* kScript = "stagestart.lua";

// The effect groups, faded out when a skip ends the screen.
constexpr int32_t kFirstEffectGroup = 1;
constexpr int32_t kLastEffectGroup = 4;
constexpr int32_t kSoundFadeFrames = 30;

// Works on the hidden flag, which also keeps a character out of the shadow layer. Other flags are
// untouched, and clearing it twice does no harm.
void set_player_shadowless(bool a_on)
{
    if (!g_player)
        return;
    if (a_on)
        g_player->m_flags |= TSL_CHARA_HIDDEN;
    else
        g_player->m_flags &= ~TSL_CHARA_HIDDEN;
}

int l_op(lua_State* a_ls)
{
    tslStageStart_CreateObject(tslLuaArg_Int(a_ls, 1), tslLuaArg_Int(a_ls, 2), tslLuaArg_Int(a_ls, 3));
    return 0;
}

QLua* open_script()
{
    // The local reference to the stream is dropped as soon as qlua_open returns, whether or not it
    // produced a state.
    QStream* chunk = tslData_OpenLuabin(kScript);
    lua_State* ls = qlua_open(chunk);
    if (chunk)
        chunk->release();
    if (!ls)
        return QLua::create_empty();
    tslStage_RegisterLua(ls);
    lua_register(ls, "l_op", l_op);
    return QLua::create(ls, kScript);
}

int32_t scene_level(int32_t a_sceneid)
{
    return tslStageSeq_GetLevel(a_sceneid, tslStage_GetSequence());
}

} // namespace

tslCStageStart::~tslCStageStart()
{
    qref_release(m_script);
    DeleteObjects();
}

void tslCStageStart::Add(tslCStageStartObj* a_obj)
{
    m_objects.emplace_back(a_obj);
}

// Creates the object on first use and afterwards returns the same one, so repeated operations act
// on one flash or one black. The slot is only a second pointer to an object that sits in the list.
template <class T>
T* tslCStageStart::Single(T*& a_slot)
{
    if (!a_slot) {
        a_slot = new T;
        Add(a_slot);
    }
    return a_slot;
}

CStageStartBlurBG* tslCStageStart::BlurBG()
{
    return Single(m_blurBG);
}

tslCStageStartFlash* tslCStageStart::Flash()
{
    return Single(m_flash);
}

tslCStageStartBlack* tslCStageStart::Black()
{
    return Single(m_black);
}

tslCStageStartTileAnimation* tslCStageStart::TileAnimation()
{
    return Single(m_tileAnimation);
}

void tslCStageStart::ReleaseTextures()
{
    for (auto& obj : m_objects)
        obj->ReleaseTextures();
}

void tslCStageStart::DeleteObjects()
{
    ReleaseTextures();
    m_objects.clear();
    // The slots must be cleared along with the list, or Single would hand out pointers to objects
    // that are gone.
    m_blurBG = nullptr;
    m_flash = nullptr;
    m_black = nullptr;
    m_tileAnimation = nullptr;
}

// A screen already seen may be skipped with button 0 or 1 of the live keys (read even while a
// demo replays) once the delay has passed, and only while the script still runs.
void tslCStageStart::SkipTest()
{
    if (!m_skippable)
        return;
    // The step that takes the delay to 0 still returns: with a delay of 2, calls 1 and 2 count
    // down and call 3 is the first to read the keys.
    if (m_skipDelay > 0) {
        --m_skipDelay;
        return;
    }
    if (m_state == kScript && (g_keystate_live.counter[0] != 0 || g_keystate_live.counter[1] != 0))
        m_state = kSkipRequested;
}

// "OnStep" says whether the screen goes on. A script that cannot answer (no function, or an
// error, reported by the call) would otherwise hold the stage for ever: it ends the screen the
// way a skip does.
void tslCStageStart::StepScript()
{
    int going_on = 1;
    // One integer goes in and one boolean comes out. Step has already raised m_frame, so the first
    // call passes 1.
    if (!m_script || !m_script->callf("OnStep", "i|b", m_frame, &going_on)) {
        m_state = kSkipRequested;
        return;
    }
    if (!going_on)
        m_state = kEnding;
    // Objects that OnStep has just created get their first step in this same frame. No other state
    // steps them, so they stand still while a fade out covers them.
    for (size_t i = 0; i < m_objects.size(); ++i)
        m_objects[i]->Step();
}

void tslCStageStart::StepFadingOut()
{
    if (tslStage_IsFading())
        return;
    // From here on the swap happens behind the finished fade out. The script may have been cut off
    // before operations 13 and 17, so the player is shown and the map's objects are spawned here.
    DeleteObjects();
    tslStage_StartFadeIn();
    g_scriptBlackAlpha = 0;
    g_secondBlackAlpha = 0;
    if (g_player)
        g_player->SetAction(ACT_STAND);
    set_player_shadowless(false);
    if (g_sound && !g_sound->m_disabled)
        for (int32_t group = kFirstEffectGroup; group <= kLastEffectGroup; ++group)
            tslSound_Groups[group].fadeout(kSoundFadeFrames);
    tslStage_SpawnMapObjects();
    m_state = kFadingIn;
}

// The screen counts as seen once it reaches its end; the save file is rewritten once.
void tslCStageStart::StepEnding()
{
    // This state can last many frames; the flag keeps the save store from being written in each of
    // them.
    if (!m_seenStored) {
        char key[32];
        tslStageStart_SeenKey(m_sceneId, key);
        tslSaveStore_Set(key, 1);
        m_seenStored = true;
    }
    if (!g_player) {
        m_running = false;
        return;
    }
    // A player with no room to stand up (at the map's very edge, under a low ceiling) sinks back
    // into a crouch each time her crouch end has played out: once it has, the screen ends with
    // her crouching rather than waiting for ever.
    const int32_t action = g_player->GetAction();
    // Seeing the crouch end first matters: a crouch before it is only the wait for standing up,
    // while a crouch after it means she sank back.
    if (action == ACT_CROUCH_END)
        m_crouchEndSeen = true;
    else if (m_crouchEndSeen && (action == ACT_CROUCH || action == ACT_CROUCH_LOOP) && !g_player->HasBodySpace()) {
        m_running = false;
        return;
    }
    if (!g_player->EndAction())
        m_running = false;
}

void tslCStageStart::Step()
{
    ++m_frame;
    switch (m_state) {
    case kScript:
        StepScript();
        break;
    case kSkipRequested:
        // The fade starts one step after StepScript asks for it, but in the same step when
        // SkipTest does, since that runs first.
        tslStage_StartFadeOut();
        m_state = kFadingOut;
        break;
    case kFadingOut:
        StepFadingOut();
        break;
    case kFadingIn:
        if (!tslStage_IsFading())
            m_state = kEnding;
        break;
    case kEnding:
        StepEnding();
        break;
    default:
        break;
    }
}

void tslCStageStart::Draw()
{
    for (size_t i = 0; i < m_objects.size(); ++i)
        m_objects[i]->Draw();
    const bool fading = m_state == kFadingOut || m_state == kFadingIn;
    // Drawn after the objects, so the transition covers them.
    if (fading && tslStage_CurrentFadeMode() == 0 && g_qtransition_active)
        qtransition_draw();
}

void tslStageStart_SeenKey(int32_t a_sceneid, char a_out[32])
{
    // Scene 3 gives "@StartStart3". The longest result, 11 characters plus an 11-character number
    // and the terminator, fits in 32. Changing the format would make screens already seen count as
    // new.
    std::snprintf(a_out, 32, "@StartStart%d", a_sceneid);
}

bool tslStageStart_IsRunning()
{
    return g_stageStart && g_stageStart->m_running;
}

void tslStageStart_Create(int32_t a_sceneid)
{
    // Must come before the player is hidden below, because destroying an earlier screen clears
    // that flag.
    tslStageStart_Destroy();
    auto* start = new tslCStageStart;
    start->m_sceneId = a_sceneid < 0 ? 0 : a_sceneid;
    start->m_running = true;
    start->m_script = open_script();
    set_player_shadowless(true);
    char key[32];
    tslStageStart_SeenKey(start->m_sceneId, key);
    start->m_skippable = tslSaveStore_Get(key) != 0;
    // The global has to be set before the first step, since both tslStageStart_Step and the
    // script's l_op reach the screen through it.
    g_stageStart = start;
    tslStageStart_Step();
}

bool tslStageStart_Step()
{
    if (!g_stageStart)
        return false;
    g_stageStart->SkipTest();
    g_stageStart->Step();
    return g_stageStart->m_running;
}

void tslStageStart_Destroy()
{
    // Without a screen the player's hidden flag is left alone.
    if (!g_stageStart)
        return;
    delete g_stageStart;
    g_stageStart = nullptr;
    set_player_shadowless(false);
}

void tslStageStart_Draw()
{
    if (g_stageStart)
        g_stageStart->Draw();
}

void tslStageStart_ReleaseTextures()
{
    if (g_stageStart)
        g_stageStart->ReleaseTextures();
}

// Operations 1 to 4 and 14 add a new object on every call; 5 to 12, 15 and 16 act on the single
// shared ones, creating them if needed. Unknown codes are ignored.
void tslStageStart_CreateObject(int32_t a_op, int32_t a_a, int32_t a_b)
{
    tslCStageStart* start = g_stageStart;
    if (!start)
        return;
    const tslParamsStage& p = tslParams_Stage;
    switch (a_op) {
    case 1:
        start->Add(new CLevelCaption(p.stagenum_pos.x, p.stagenum_pos.y, a_a, a_b, scene_level(start->m_sceneId)));
        break;
    case 2:
        start->Add(new CStageName(p.stagename_pos.x, p.stagename_pos.y, a_a, a_b, scene_level(start->m_sceneId)));
        break;
    case 3: {
        int32_t hour = 0;
        int32_t minute = 0;
        tslStageSeq_GetClock(start->m_sceneId, tslStage_GetSequence(), &hour, &minute);
        start->Add(new CClock(p.stagetime_pos.x, p.stagetime_pos.y, a_a, a_b, hour, minute));
        break;
    }
    case 4:
        // The level is passed less one: level 3 gives 2.
        start->Add(new CMusicName(p.stagesong_pos.x, p.stagesong_pos.y, a_a, a_b, scene_level(start->m_sceneId) - 1));
        break;
    case 5:
        start->Flash()->FadeIn(a_a);
        break;
    case 6:
        start->Flash()->FadeOut(a_a);
        break;
    case 7:
        // The call alone is enough, as the accessor creates the object and puts it in the list.
        start->Black();
        break;
    case 8:
        start->Black()->SetLetterbox(a_a);
        break;
    case 9:
        start->Black()->SetOpen(a_a);
        break;
    case 10:
        start->TileAnimation()->Start(a_a);
        break;
    case 11:
        start->BlurBG()->FadeIn(a_a);
        break;
    case 12:
        start->BlurBG()->FadeOut(a_a);
        break;
    case 13:
        set_player_shadowless(false);
        break;
    case 14:
        start->Add(new CStageStartCutin(g_player));
        break;
    case 15:
        start->TileAnimation()->m_visible = false;
        break;
    case 16:
        start->BlurBG();
        break;
    case 17:
        tslStage_SpawnMapObjects();
        break;
    default:
        break;
    }
}
