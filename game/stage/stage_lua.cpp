/*
 * Gives stage scripts their global functions: a table pairs each script name with a C function,
 * and registration puts the table and the matrix library into a Lua state. The functions read
 * their arguments by stack position, act on shared globals such as g_player, g_holds and
 * g_nextScene, and return the number of results they pushed. Where the player, stage or message
 * host they need is absent, they mostly do nothing, and a script that expects a value gets nil.
 * Sound fades and changes to HP and mana go through a replaceable set of function pointers.
 */
#include "game/stage/stage_lua.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "engine/input/keystate.h"
#include "engine/script/matrixlib.h"
#include "game/core/app.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/front/title/title.h"
#include "game/hud/gauge.h"
#include "game/hud/items/item_table.h"
#include "game/hud/message/message.h"
#include "game/player/action_codes.h"
#include "game/player/input_record.h"
#include "game/player/player.h"
#include "game/stage/fade_screen.h"
#include "game/stage/holds.h"
#include "game/stage/mana.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage.h"
#include "game/stage/stage_commands.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_lua_args.h"
#include "game/stage/stage_lua_functions.h"
#include "game/stage/stage_sequence_states.h"

namespace {

constexpr int32_t kStateHandOver = 25; // the sequence state that hands g_nextScene over
constexpr uint32_t kFlagRollingFall = 0x1000;

// A negative volume selects a fade-out; 0 and up fades to that volume. Callers pass -1 for the
// fade-out.
void fade_sound_group(int32_t a_group, int32_t a_volume, int32_t a_frames)
{
    if (a_volume < 0)
        tslSound_Groups[a_group].fadeout(a_frames);
    else
        tslSound_Groups[a_group].fade_to(a_volume, a_frames);
}

constexpr tslStageLuaServices kDefaultServices{fade_sound_group, tslItem_ChangePlayerHP, tslItem_ChangePlayerMana};
// A changeable copy of the defaults. It is shared by all Lua states, so a replaced entry affects
// every later script call until it is set back from kDefaultServices.
tslStageLuaServices g_services = kDefaultServices;

// Used after the fade-outs that cover group 0, but not by l_bgm_fade, which takes the music to a
// given volume. It dereferences g_sound unchecked; both callers test tslSound_IsOn first.
void forget_music()
{
    g_sound->m_music.clear();
}

// The type test keeps numbers out: lua_tostring alone would accept one and turn it into a string
// on the stack. The returned text belongs to Lua and must not be kept once the value has left the
// stack.
const char* text_or_null(lua_State* a_ls, int a_index)
{
    return lua_type(a_ls, a_index) == LUA_TSTRING ? lua_tostring(a_ls, a_index) : nullptr;
}

// The library in registration order; scripts see the globals in this order.
const luaL_Reg kLibrary[] = {
    {"l_setboss", tslStageLua::l_setboss},
    {"l_getboss", tslStageLua::l_getboss},
    {"l_rand", tslStageLua::l_rand},
    {"l_info", tslStageLua::l_info},
    {"l_bgm", tslStageLua::l_bgm},
    {"l_bgm_fadeout", tslStageLua::l_bgm_fadeout},
    {"l_bgm_fade", tslStageLua::l_bgm_fade},
    {"l_sound_stop", tslStageLua::l_sound_stop},
    {"l_sound_clear", tslStageLua::l_sound_clear},
    {"l_se", tslStageLua::l_se},
    {"l_print", tslStageLua::l_nothing},
    {"l_manadensity_incspeed", tslStageLua::l_manadensity_incspeed},
    {"l_manadensity_starteffect", tslStageLua::l_manadensity_starteffect},
    {"l_manadensity_cleareffect", tslStageLua::l_manadensity_cleareffect},
    {"l_playerpos", tslStageLua::l_playerpos},
    {"l_key", tslStageLua::l_key},
    {"l_setmuki", tslStageLua::l_setmuki},
    {"l_setact", tslStageLua::l_setact},
    {"l_getact", tslStageLua::l_getact},
    {"l_end", tslStageLua::l_end},
    {"l_fade", tslStageLua::l_fade},
    {"l_stage", tslStage_LuaStage},
    {"l_objfunc", tslStage_LuaObjFunc},
    {"l_area", tslStageLua::l_area},
    {"l_area_pl", tslStageLua::l_area_pl},
    {"l_cam", tslStageLua::l_cam},
    {"l_cam_change", tslStageLua::l_cam_change},
    {"l_cam_getid", tslStageLua::l_cam_getid},
    {"l_cam_move", tslStageLua::l_cam_move},
    {"l_cam_getpos", tslStageLua::l_cam_getpos},
    {"l_cam_getbasepos", tslStageLua::l_cam_getbasepos},
    {"l_cam_freeze", tslStageLua::l_cam_freeze},
    {"l_cam_unfreeze", tslStageLua::l_cam_unfreeze},
    {"l_cam_contains", tslStageLua::l_cam_contains},
    {"l_getkey", tslStageLua::l_getkey},
    {"l_setkey", tslStageLua::l_setkey},
    {"l_rollingfall_mode", tslStageLua::l_rollingfall_mode},
    {"l_changehp", tslStageLua::l_changehp},
    {"l_changemp", tslStageLua::l_changemp},
    {"l_msg", tslStageLua::l_msg},
    {"l_msgend", tslStageLua::l_msgend},
    {"l_msgprocessing", tslStageLua::l_msgprocessing},
    {"l_timer", tslStageLua::l_timer},
    {"l_delshot", tslStageLua::l_delshot},
    {"l_delene", tslStageLua::l_delene},
    {"l_bgblack_setalpha", tslStageLua::l_bgblack_setalpha},
    {"l_stageclear", tslStageLua::l_stageclear},
    {"l_bossgauge_glow", tslStageLua::l_bossgauge_glow},
    {"l_bossgauge_show", tslStageLua::l_bossgauge_show},
    {"l_bossgauge_hide", tslStageLua::l_bossgauge_hide},
    {"l_manadensity_show", tslStageLua::l_manadensity_show},
    {"l_manadensity_hide", tslStageLua::l_manadensity_hide},
    {"l_addenemy", tslStageLua::l_addenemy},
    {"l_newobj", tslStageLua::l_newobj},
    {"l_isalive", tslStageLua::l_isalive},
    {"l_ancher", tslStageLua::l_ancher},
    {"l_break", tslStageLua::l_nothing},
    {"l_trac", tslStageLua::l_nothing},
    {"l_delwall", tslStageLua::l_delwall},
    {"l_checkwall", tslStageLua::l_checkwall},
};

} // namespace

// Call it once for a new state before its scripts run, since they find these functions as plain
// globals.
void tslStage_RegisterLua(lua_State* a_ls)
{
    for (const luaL_Reg& entry : kLibrary)
        lua_register(a_ls, entry.name, entry.func);
    qlua::open_matrixlib(a_ls);
}

tslStageLuaServices& tslStageLua_Services()
{
    return g_services;
}

const tslStageLuaServices& tslStageLua_DefaultServices()
{
    return kDefaultServices;
}

// Null when there is no app, when the app is of another type, or when its current scene is not a
// stage. Callers have to test the result.
tslCStage* tslStageLua_RunningStage()
{
    auto* app = dynamic_cast<tslCApp*>(g_app);
    return app ? dynamic_cast<tslCStage*>(app->m_scene) : nullptr;
}

namespace tslStageLua {

// Stands behind l_print, l_break and l_trac, so scripts can call those names without Lua's error
// for calling nil.
int l_nothing(lua_State*)
{
    return 0;
}

int l_info(lua_State* a_ls)
{
    (void)tslLuaArg_Int(a_ls, 1);
    return 0;
}

// ---- sound ----

int l_bgm(lua_State* a_ls)
{
    // A name that is not a string is passed on as null. The leading 0 marks music; l_se passes 1.
    tslSound_Play(0, text_or_null(a_ls, 1));
    return 0;
}

int l_bgm_fadeout(lua_State* a_ls)
{
    if (!tslSound_IsOn())
        return 0;
    g_services.fadeSoundGroup(0, -1, tslLuaArg_Int(a_ls, 1));
    forget_music();
    return 0;
}

int l_bgm_fade(lua_State* a_ls)
{
    if (!tslSound_IsOn())
        return 0;
    // The clamp also keeps a script's volume from being taken as the fade-out signal: -5 becomes
    // 0, a fade to silence, and 300 becomes 255.
    const int32_t volume = std::clamp(tslLuaArg_Int(a_ls, 1), 0, 255);
    g_services.fadeSoundGroup(0, volume, tslLuaArg_Int(a_ls, 2));
    return 0;
}

int l_sound_stop(lua_State* a_ls)
{
    if (tslSound_IsOn()) {
        const int32_t frames = tslLuaArg_Int(a_ls, 1);
        for (int32_t group = 0; group < tslSound_GroupCount; ++group)
            g_services.fadeSoundGroup(group, -1, frames);
        forget_music();
    }
    // Stands outside the sound test, so the ambient sounds are switched off even while sound is
    // off. The switch comes first so that the update already sees it.
    tslMap_SetAmbientSoundsOn(false);
    tslMap_UpdateAmbientSound(nullptr, 0.0f);
    return 0;
}

int l_sound_clear(lua_State*)
{
    tslSound_Clear();
    return 0;
}

int l_se(lua_State* a_ls)
{
    tslSound_Play(1, text_or_null(a_ls, 1));
    return 0;
}

// ---- mana density ----

int l_manadensity_incspeed(lua_State* a_ls)
{
    const float amount = tslLuaArg_Float(a_ls, 1);
    const float frames = tslLuaArg_Float(a_ls, 2);
    constexpr float kNearZero = 0.00001f;
    // Turns a total and a frame count into a step per frame: 30 over 60 frames gives 0.5, and 30
    // over 0 frames gives 30. Two arguments within 0.00001 of zero stop the change altogether.
    if (std::fabs(amount) <= kNearZero && std::fabs(frames) <= kNearZero)
        g_manaDensityInc = 0.0f;
    else if (frames == 0.0f) // no frames: the whole amount in one frame
        g_manaDensityInc = amount;
    else
        g_manaDensityInc = amount / frames;
    return 0;
}

int l_manadensity_starteffect(lua_State* a_ls)
{
    // The first argument is an offset from the effect's current value, while the second is passed
    // on as it is: at 0.2, an argument of 0.1 starts the effect from 0.3.
    const float from = g_manaDensityEffect.m_current + tslLuaArg_Float(a_ls, 1);
    tslManaDensity_StartEffect(from, tslLuaArg_Float(a_ls, 2), tslLuaArg_Int(a_ls, 3));
    return 0;
}

int l_manadensity_cleareffect(lua_State*)
{
    // Overwrites the whole tween, so nothing of a running effect carries on.
    g_manaDensityEffect = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    return 0;
}

// ---- player 1 ----

int l_playerpos(lua_State* a_ls)
{
    if (!g_player)
        return 0;
    // No arguments means read, and any argument means write. A write assigns both coordinates, so
    // a script that moves only x has to pass the current y as well.
    if (lua_gettop(a_ls) == 0) {
        lua_pushnumber(a_ls, g_player->m_pos.x);
        lua_pushnumber(a_ls, g_player->m_pos.y);
        return 2;
    }
    g_player->m_pos.x = tslLuaArg_Float(a_ls, 1);
    g_player->m_pos.y = tslLuaArg_Float(a_ls, 2);
    return 0;
}

int l_key(lua_State* a_ls)
{
    // The sense is inverted: scripts pass true to free the keys and false to lock them.
    g_holds.keyLock = !tslLuaArg_Flag(a_ls, 1);
    return 0;
}

int l_setmuki(lua_State* a_ls)
{
    if (g_player)
        g_player->SetDirection(tslLuaArg_Int(a_ls, 1));
    return 0;
}

int l_setact(lua_State* a_ls)
{
    const int32_t code = tslActionCode_FromName(text_or_null(a_ls, 1));
    // An unknown action name gives -1 and leaves the player's current action alone.
    if (code == -1 || !g_player)
        return 0;
    g_player->SetAction(code);
    // Runs after SetAction, so the input step works with the new action already set.
    g_player->ProcessInput(false);
    return 0;
}

int l_getact(lua_State* a_ls)
{
    if (!g_player)
        return 0;
    lua_pushstring(a_ls, tslActionCode_ToName(g_player->GetAction()));
    return 1;
}

int l_getkey(lua_State* a_ls)
{
    if (!g_player)
        return 0;
    // Packs the pad state into one integer, which a script can store and later feed to l_setkey.
    lua_pushinteger(a_ls, static_cast<lua_Integer>(qin_keystate_pack(g_player->GetPad())));
    return 1;
}

int l_setkey(lua_State* a_ls)
{
    // Needs a player that has an input record; without one the keys stay as they are.
    tslInputRecord* record = g_player ? g_player->GetInputRecord() : nullptr;
    if (!record)
        return 0;
    const QKeyState raw = qin_keystate_unpack(static_cast<uint32_t>(tslLuaArg_Int(a_ls, 1)));
    // The new keys are combined with the record's previous state, not stored raw, so each call
    // advances the record. g_keystate then gets the same result, which keeps the two in step.
    record->key = qin_keystate_advance(record->key, raw);
    g_keystate = record->key;
    return 0;
}

int l_rollingfall_mode(lua_State* a_ls)
{
    if (!g_player)
        return 0;
    if (tslLuaArg_Flag(a_ls, 1))
        g_player->m_flags |= kFlagRollingFall;
    else
        g_player->m_flags &= ~kFlagRollingFall;
    return 0;
}

// Scripts give (value, percent, add, clamp); the item functions take (value, add, percent, clamp).
int l_changehp(lua_State* a_ls)
{
    // Arguments are read in the order 1, 3, 2, 4: a script's (-10, false, true, true) arrives as
    // value -10, add true, percent false, clamp true.
    g_services.changePlayerHP(tslLuaArg_Int(a_ls, 1), tslLuaArg_Flag(a_ls, 3), tslLuaArg_Flag(a_ls, 2),
                              tslLuaArg_Flag(a_ls, 4));
    return 0;
}

int l_changemp(lua_State* a_ls)
{
    g_services.changePlayerMana(tslLuaArg_Int(a_ls, 1), tslLuaArg_Flag(a_ls, 3), tslLuaArg_Flag(a_ls, 2),
                                tslLuaArg_Flag(a_ls, 4));
    return 0;
}

// ---- scene changes and screens ----

int l_end(lua_State* a_ls)
{
    tslCStage* stage = tslStageLua_RunningStage();
    if (!stage)
        return 0;
    tslCScene* next = nullptr;
    // A negative argument leads to the title; 0 and up moves on in the stage sequence.
    if (tslLuaArg_Int(a_ls, 1) < 0) {
        next = new tslCTitle;
    } else {
        tslStageSequence* sequence = tslStage_GetSequence();
        // The cursor moves first, because the next scene is created from the sequence's new
        // position.
        ++sequence->m_cursor;
        next = tslScene_CreateNext(sequence);
    }
    delete g_nextScene; // a second end in one frame replaces the first one's scene
    g_nextScene = next;
    // The scene does not change inside this call. The state makes the running stage hand
    // g_nextScene over, so the script's own stage still exists when the call returns.
    stage->m_state = kStateHandOver;
    return 0;
}

int l_fade(lua_State* a_ls)
{
    if (!g_stageFadeScreen)
        return 0;
    // Any non-zero third argument gives white, otherwise black. Scripts pass the target alpha
    // before the frames: (255, 30, 1) fades to full white in 30 frames.
    const uint32_t color = tslLuaArg_Int(a_ls, 3) != 0 ? 0xFFFFFFFFu : 0xFF000000u;
    g_stageFadeScreen->Start(color, tslLuaArg_Int(a_ls, 1), tslLuaArg_Int(a_ls, 2));
    return 0;
}

int l_bgblack_setalpha(lua_State* a_ls)
{
    g_scriptBlackAlpha = tslLuaArg_Int(a_ls, 1);
    return 0;
}

int l_stageclear(lua_State*)
{
    if (tslCStage* stage = tslStageLua_RunningStage())
        tslStage_StartClear(stage);
    return 0;
}

// ---- conversations ----

int l_msg(lua_State* a_ls)
{
    tslMessageHost* host = tslMessage_StageHost();
    if (!host)
        return 0;
    // A missing file name is a missing argument, not a missing data file: nothing opens.
    const std::string file = tslLuaArg_Text(a_ls, 1);
    if (file.empty())
        return 0;
    // The second argument outranks the third: with both set the flags are 7, with only the third
    // 3, with neither 0.
    const int32_t flags = tslLuaArg_Flag(a_ls, 2) ? 7 : tslLuaArg_Flag(a_ls, 3) ? 3 : 0;
    tslMessage_OpenFile(file.c_str(), host, flags);
    return 0;
}

int l_msgend(lua_State*)
{
    if (tslMessageHost* host = tslMessage_StageHost())
        tslMessage_Close(host);
    return 0;
}

int l_msgprocessing(lua_State* a_ls)
{
    const tslMessageHost* host = tslMessage_StageHost();
    // Pushes false when there is no host, so a script that polls this gets a boolean in either
    // case.
    lua_pushboolean(a_ls, host && host->window);
    return 1;
}

// ---- holds and HUD ----

int l_timer(lua_State* a_ls)
{
    // Reads the last argument, whatever comes before it, and inverts it: true lets the timer run,
    // false stops it.
    g_holds.timerStopped = !tslLuaArg_Flag(a_ls, tslLuaArg_Last(a_ls));
    return 0;
}

int l_bossgauge_glow(lua_State* a_ls)
{
    tslGauge_GlowBossBar(tslLuaArg_Int(a_ls, 1));
    return 0;
}

int l_bossgauge_show(lua_State* a_ls)
{
    const int last = tslLuaArg_Last(a_ls);
    // The type test guards the conversion to a character: without a light userdata in last place,
    // no bar is shown.
    if (lua_type(a_ls, last) == LUA_TLIGHTUSERDATA)
        tslGauge_ShowBossBar(tslLuaArg_Int(a_ls, 1), tslLua_ToChara(a_ls, last));
    return 0;
}

int l_bossgauge_hide(lua_State* a_ls)
{
    // Unlike showing the bar, hiding it needs no character, only the first argument.
    tslGauge_HideBossBar(tslLuaArg_Int(a_ls, 1));
    return 0;
}

int l_manadensity_show(lua_State* a_ls)
{
    tslGauge_ShowManaDensity(tslLuaArg_Int(a_ls, 1));
    return 0;
}

int l_manadensity_hide(lua_State* a_ls)
{
    tslGauge_HideManaDensity(tslLuaArg_Int(a_ls, 1));
    return 0;
}

} // namespace tslStageLua
