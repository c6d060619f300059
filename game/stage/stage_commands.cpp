// "l_stage": the stage-wide commands of the stage scripts, one handler per op number in a dense
// table. Operands a, b, c, d are Lua arguments 2 to 5; a flag operand is an integer tested
// against 0. A handler pushes its results and returns their number.
#include "game/stage/stage_commands.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/enemy/map_enemies.h"
#include "game/hud/gauge.h"
#include "game/hud/items/item_factory.h"
#include "game/hud/message/message.h"
#include "game/hud/message/signs.h"
#include "game/hud/rain.h"
#include "game/player/action_codes.h"
#include "game/player/gun.h"
#include "game/player/map_npcs.h"
#include "game/player/partner_follow.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/event_box.h"
#include "game/stage/fade_screen.h"
#include "game/stage/map_data.h"
#include "game/stage/map_objects.h"
#include "game/stage/septum.h"
#include "game/stage/stage.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_lua_args.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_vars.h"

namespace {

// Carries out stage-wide commands for Lua scripts: each call names an op by number, and the op
// reads or changes the running stage. tslStage_LuaStage takes the number from the Lua stack, finds
// the handler in kStageOps and returns the handler's result count to Lua unchanged, so that count
// must match what was pushed. Handlers fetch their own operands and keep no state here; they work
// on globals such as tslGameFlags, g_charaManager, g_player and g_stageMap. Where a handler tests
// such a pointer and finds null, it does nothing or answers with a default.
constexpr int kA = 2;
constexpr int kB = 3;
constexpr int kC = 4;

// Game flags the commands read and write.
constexpr int32_t kFlagSlowMotion = 11;
constexpr int32_t kFlagWorldStop = 12;
constexpr int32_t kFlagDrawMode = 20;
constexpr int32_t kFlagBlockRain = 25;
constexpr int32_t kFlagBlockRainX = 26;
constexpr int32_t kFlagStageRunning = 29;
constexpr int32_t kFlag30 = 30;
constexpr int32_t kFlag39 = 39;
constexpr int32_t kFlag40 = 40;

// The group of the map's ambient sound, which the scripts play into too.
constexpr int32_t kAmbientGroup = 3;
constexpr int32_t kLaserGun = 4;
constexpr int32_t kItemAtAnchor = 6;
constexpr int32_t kItemAtX = 5;
// Ops 61 and 97 change this bit and so does op 40 of l_objfunc, which has its own constant with
// the same value. The two must stay equal, or one op could not undo what another did.
constexpr uint32_t kAiOff = 0x4000000;

int arg_int(lua_State* a_ls, int a_index)
{
    return tslLuaArg_Int(a_ls, a_index);
}

// A missing operand or one of the wrong type reads as 0 and so counts as off; any non-zero number,
// negative ones included, is on.
bool arg_on(lua_State* a_ls, int a_index)
{
    return tslLuaArg_Int(a_ls, a_index) != 0;
}

// A collision group operand: nil (or missing) means every group.
int32_t arg_group(lua_State* a_ls, int a_index)
{
    // Only nil becomes -1. A wrong type such as a table goes on to tslLuaArg_Int, reads as 0 and
    // selects group 0.
    return lua_isnoneornil(a_ls, a_index) ? -1 : tslLuaArg_Int(a_ls, a_index);
}

int set_flag(lua_State* a_ls, int32_t a_entry)
{
    // The operand is stored as it is, not reduced to 0 or 1: op 106 with 3 leaves 3 in entry 20,
    // and a call without an operand writes 0.
    tslGameFlags[a_entry] = arg_int(a_ls, kA);
    return 0;
}

int push_flag(lua_State* a_ls, int32_t a_entry)
{
    lua_pushinteger(a_ls, tslGameFlags[a_entry]);
    return 1;
}

int push_pair(lua_State* a_ls, lua_Integer a_x, lua_Integer a_y)
{
    lua_pushinteger(a_ls, a_x);
    lua_pushinteger(a_ls, a_y);
    return 2;
}

int push_item_and_stand(lua_State* a_ls, tslCChara* a_item, tslCChara* a_stand)
{
    tslLua_PushChara(a_ls, a_item);
    tslLua_PushChara(a_ls, a_stand);
    return 2;
}

// The named wall, unless it has been killed.
tslCChara* live_wall(lua_State* a_ls, int a_index)
{
    tslCChara* wall = tslSeptum_FindByName(tslLuaArg_Text(a_ls, a_index));
    return tslChara_IsKilled(wall) ? nullptr : wall;
}

bool in_character_lists(const tslCChara* a_chara)
{
    // Add puts a character in the pending list and FlushPending joins it later, so a search of the
    // active list alone would miss one queued a moment ago. The pointers are only compared, not
    // followed.
    for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
        for (const tslCChara* c : *list)
            if (c == a_chara)
                return true;
    return false;
}

// --- map objects and characters

int op_create_usergroup(lua_State* a_ls)
{
    tslCChara* first = tslMap_CreateUserGroup(g_stageMap, arg_int(a_ls, kA), arg_on(a_ls, kB), arg_on(a_ls, kC));
    if (!first) {
        lua_pushnil(a_ls);
        return 1;
    }
    tslLua_PushChara(a_ls, first);
    return 1;
}

int op_count(lua_State* a_ls)
{
    const int32_t kind = arg_int(a_ls, kA);
    const int32_t group = arg_group(a_ls, kB);
    int32_t count = tslStage_CountCharas(kind, group, 0);
    // Counts the objects still waiting in the map as well, unless the third operand is on. With
    // one live character of kind 1 and three pending objects of usergroup 1, operands 1, nil, 0
    // give 1 + 3 = 4 and operands 1, nil, 1 give 1.
    if (!arg_on(a_ls, kC))
        count += tslMap_CountUserGroup(g_stageMap, kind, group);
    lua_pushinteger(a_ls, count);
    return 1;
}

int op_kill_group_kind(lua_State* a_ls)
{
    g_charaManager->KillGroupOfKind(arg_int(a_ls, kA), arg_int(a_ls, kB));
    return 0;
}

int op_first_pending_position(lua_State* a_ls)
{
    const tslMapPoint point = tslMap_GetFirstPendingPosition(g_stageMap);
    return push_pair(a_ls, point.x, point.y);
}

int op_flush_pending(lua_State*)
{
    g_charaManager->FlushPending();
    return 0;
}

int op_player(lua_State* a_ls)
{
    tslLua_PushChara(a_ls, g_player);
    return 1;
}

int op_find_kind(lua_State* a_ls)
{
    // The script passes kind, then group, but the manager takes the group first. Without a group
    // every group is searched; without a kind the search is for kind 0.
    tslLua_PushChara(a_ls, g_charaManager->FindByKind(arg_group(a_ls, kB), arg_int(a_ls, kA)));
    return 1;
}

int op_find_type(lua_State* a_ls)
{
    const auto number_or_all = [a_ls](int a_index) {
        return tslLuaArg_IsNumber(a_ls, a_index) ? tslLuaArg_Int(a_ls, a_index) : -1;
    };
    tslLua_PushChara(a_ls, g_charaManager->FindByType(number_or_all(kB), number_or_all(kA)));
    return 1;
}

// Creates the partner once; queues it only while the manager does not hold it, so a second
// call cannot make the same character join twice.
int op_partner(lua_State* a_ls)
{
    if (!g_partner)
        g_partner = CRieNPC_Create(0.0f, 0.0f, 1);
    if (g_partner && !in_character_lists(g_partner))
        g_charaManager->Add(g_partner);
    tslLua_PushChara(a_ls, g_partner);
    return 1;
}

int op_dummy_konopi_group(lua_State* a_ls)
{
    tslCChara* group = CDummyKonopiGroup_Create();
    if (group)
        g_charaManager->Add(group);
    tslLua_PushChara(a_ls, group);
    return 1;
}

int op_group_ai(lua_State* a_ls)
{
    const bool off = arg_on(a_ls, kB);
    int32_t count = 0;
    // Gives a run of the group's characters and locks the lookup while the run is in use. count
    // starts at 0 so that the loop does nothing when no run is given.
    tslCChara** run = g_charaManager->m_byCollGroup->GetGroupRange(arg_int(a_ls, kA), &count);
    for (int32_t i = 0; i < count; ++i)
        run[i]->m_flags = off ? (run[i]->m_flags | kAiOff) : (run[i]->m_flags & ~kAiOff);
    // Pairs with the lock taken for the run above. It must come after the loop, and a null run is
    // taken to hold no lock, so unlocking then would upset the balance of m_lock.
    if (run)
        g_charaManager->m_byCollGroup->Unlock();
    return 0;
}

int op_boss_bar(lua_State* a_ls)
{
    tslGauge_SetBossChara(tslLua_ToChara(a_ls, kA));
    return 0;
}

// --- script variables and game flags

int op_set_var(lua_State* a_ls)
{
    // Values outlive a map change and are dropped when a new stage starts, so scripts can carry
    // progress from one map to the next. A key that was never written reads 0 in op 8.
    g_stageVars[arg_int(a_ls, kA)] = arg_int(a_ls, kB);
    return 0;
}

int op_get_var(lua_State* a_ls)
{
    lua_pushinteger(a_ls, g_stageVars[arg_int(a_ls, kA)]);
    return 1;
}

// Holds counted up and down one by one: a release given before its hold takes the count below
// 0 and the hold brings it back to 0. Only a count above 0 holds the world.
int op_world_stop(lua_State* a_ls)
{
    int32_t& holds = tslGameFlags[kFlagWorldStop];
    // An operand that is missing or not a number counts as a release: three such calls from 0
    // leave -3. A release, then two holds go 0, -1, 0, 1, and just the last of these stops the
    // world.
    if (arg_on(a_ls, kA)) {
        // At either limit the count stays put, since overflowing a signed integer is undefined
        // behaviour.
        if (holds < INT32_MAX)
            ++holds;
    } else if (holds > INT32_MIN) {
        --holds;
    }
    return 0;
}

// --- signs, sounds, conversations, rain

int op_go_sign(lua_State* a_ls)
{
    if (!g_goSign)
        return 0;
    if (arg_on(a_ls, kA))
        g_goSign->Show(g_player ? g_player->m_id : 0, tslStageMap_Muki() >= 0 ? 1 : -1, -1, 0);
    else
        g_goSign->Hide();
    return 0;
}

int op_jump_sign(lua_State* a_ls)
{
    if (!g_jumpSign)
        return 0;
    if (arg_on(a_ls, kA))
        g_jumpSign->Show(g_player ? g_player->m_id : 0, arg_int(a_ls, kB), 240, 0);
    else
        g_jumpSign->Hide();
    return 0;
}

int op_play_ambient(lua_State* a_ls)
{
    if (tslSound_IsOn())
        tslSound_PlayInGroup(kAmbientGroup, tslLuaArg_Text(a_ls, kA).c_str(), 0.0f, -1, 0.0f, 0.0f, false);
    return 0;
}

int op_fade_ambient(lua_State* a_ls)
{
    if (tslSound_IsOn())
        tslSound_Groups[kAmbientGroup].fadeout(arg_int(a_ls, kA));
    return 0;
}

int op_ambient_volume(lua_State* a_ls)
{
    tslSound_SetGroupVolume(kAmbientGroup, arg_int(a_ls, kA));
    return 0;
}

tslCMessage* message_window()
{
    tslMessageHost* host = tslMessage_StageHost();
    // A missing host and a host without a window look the same to the callers, so ops 31, 33 and
    // 44 need just one null test.
    return host ? host->window : nullptr;
}

// An empty file name names no conversation, so nothing opens.
int op_open_message(lua_State* a_ls)
{
    const std::string file = tslLuaArg_Text(a_ls, kA);
    if (tslMessageHost* host = tslMessage_StageHost(); host && !file.empty())
        tslMessage_OpenFile(file.c_str(), host, arg_int(a_ls, kB));
    return 0;
}

int op_message_open(lua_State* a_ls)
{
    lua_pushboolean(a_ls, message_window() != nullptr);
    return 1;
}

int op_close_message(lua_State*)
{
    if (tslMessageHost* host = tslMessage_StageHost())
        tslMessage_Close(host);
    return 0;
}

int op_message_flag(lua_State* a_ls)
{
    const tslCMessage* window = message_window();
    lua_pushinteger(a_ls, window ? window->flagValue : 0);
    return 1;
}

int op_set_message_flag(lua_State* a_ls)
{
    if (tslCMessage* window = message_window())
        window->flagValue = arg_int(a_ls, kA);
    return 0;
}

int op_rain_rate(lua_State* a_ls)
{
    tslRain_SetRate(static_cast<uint32_t>(arg_int(a_ls, kA)), tslTrunc(tslLuaArg_Float(a_ls, kB)));
    return 0;
}

int op_rain_switch(lua_State* a_ls)
{
    g_rain.on = arg_on(a_ls, kA) ? 1 : 0;
    // Cleared on every call, whether rain goes on or off, so no amount built up earlier carries
    // into the next spell.
    g_rain.accumulator = 0;
    return 0;
}

// --- the player

int set_invincible(lua_State* a_ls, int32_t a_blink)
{
    if (!g_player)
        return 0;
    // The second operand is the timer and matters only when switching on. Op 54 with 1, 60 sets
    // timer 60 and blink 1; with 0, 60 it sets the timer to 0 and leaves m_blink as it was.
    if (arg_on(a_ls, kA)) {
        g_player->m_invincibleTimer = arg_int(a_ls, kB);
        g_player->m_blink = a_blink;
    } else {
        g_player->m_invincibleTimer = 0;
    }
    return 0;
}

int op_laser_gun(lua_State* a_ls)
{
    lua_pushboolean(a_ls, g_player && g_player->m_gun && g_player->m_gun->m_weapon == kLaserGun);
    return 1;
}

int op_standard_gun(lua_State*)
{
    if (g_player)
        g_player->ResetToStandardGun();
    return 0;
}

int op_player_range(lua_State* a_ls)
{
    g_playerRange = {arg_int(a_ls, kA), arg_int(a_ls, kB)};
    return 0;
}

int op_unlimited_range(lua_State*)
{
    // Every int32_t lies between these ends, so no separate mark for an unlimited range is needed.
    // Adding a margin to either end in int32_t could overflow.
    g_playerRange = {INT32_MIN, INT32_MAX};
    return 0;
}

int op_release_partner(lua_State*)
{
    if (!g_partner)
        return 0;
    // The partner is not removed; its AI runs again, it goes back to standing, and the follow
    // state and frame count restart from 0 so that following does not resume halfway.
    g_partner->m_flags &= ~kAiOff;
    g_partner->SetAction(ACT_STAND);
    tslPartner_FollowState = 0;
    tslPartner_FollowFrames = 0;
    return 0;
}

// --- the map: changes, direction, anchors, walls, event boxes, items

int op_map_change(lua_State* a_ls)
{
    // Only files a request: the change itself happens later as the stage steps, and the rest of
    // the script still runs on the old map. The operands name the map and the anchor to arrive at.
    tslStage_RequestMapChange(tslLuaArg_Text(a_ls, kA).c_str(), tslLuaArg_Text(a_ls, kB).c_str(), false, false);
    return 0;
}

int op_set_muki(lua_State* a_ls)
{
    if (g_stageMap)
        g_stageMap->attributes.muki = arg_int(a_ls, kA) >= 0 ? 1 : -1;
    return 0;
}

int op_muki(lua_State* a_ls)
{
    lua_pushinteger(a_ls, tslStageMap_Muki());
    return 1;
}

int op_event_box_switch(lua_State* a_ls)
{
    if (tslCEventBox* box = tslEventBox_FindByName(tslLuaArg_Text(a_ls, kA)))
        box->m_enabled = arg_on(a_ls, kB) ? 1 : 0;
    return 0;
}

int op_scroll_limits(lua_State* a_ls)
{
    const tslCCamera* camera = g_cameraHolder ? g_cameraHolder->playerCamera : nullptr;
    if (!camera)
        return push_pair(a_ls, 0, 0);
    return push_pair(a_ls, camera->limits.left, camera->limits.right);
}

int op_anchor(lua_State* a_ls)
{
    const tslMapAnchor* anchor = tslMap_FindAnchor(tslLuaArg_Text(a_ls, kA).c_str());
    // An unknown anchor gives no results at all, so both script variables become nil and cannot be
    // mistaken for a point at 0, 0.
    return anchor ? push_pair(a_ls, anchor->x, anchor->y) : 0;
}

int op_apply_bgm(lua_State*)
{
    tslStage_ApplyMapBgm();
    return 0;
}

int op_step_wall(lua_State* a_ls)
{
    tslCChara* wall = live_wall(a_ls, kA);
    if (wall)
        wall->Step();
    lua_pushboolean(a_ls, wall != nullptr);
    return 1;
}

int op_wall_point(lua_State* a_ls)
{
    tslCChara* wall = tslSeptum_FindByName(tslLuaArg_Text(a_ls, kA));
    if (!wall)
        return 0;
    QVec2 point;
    wall->GetPoint(&point, 1, TSL_SPACE_WORLD);
    return push_pair(a_ls, tslFloor(point.x), tslFloor(point.y));
}

int op_wall_manual(lua_State* a_ls)
{
    if (tslCChara* wall = tslSeptum_FindByName(tslLuaArg_Text(a_ls, kA)))
        wall->SetParam(402, 0.0f);
    return 0;
}

int op_wall_met(lua_State* a_ls)
{
    tslCChara* wall = tslSeptum_FindByName(tslLuaArg_Text(a_ls, kA));
    lua_pushboolean(a_ls, wall && tslTrunc(wall->GetParam(401)) != 0);
    return 1;
}

int op_open_leftmost_wall(lua_State*)
{
    if (tslCChara* wall = tslSeptum_GetLeftmost())
        wall->SetAction(ACT_DEAD);
    return 0;
}

int op_wall_timed_out(lua_State* a_ls)
{
    lua_pushboolean(a_ls, g_septumTimedOut);
    return 1;
}

int op_player_area(lua_State*)
{
    tslStage_SetPlayerArea(false);
    return 0;
}

int op_item_at_anchor(lua_State* a_ls)
{
    tslCChara* item = nullptr;
    tslCChara* stand = nullptr;
    tslItem_CreateAtAnchor(tslLuaArg_Text(a_ls, kA).c_str(), kItemAtAnchor, tslLuaArg_Text(a_ls, kB).c_str(), &item,
                           &stand);
    return push_item_and_stand(a_ls, item, stand);
}

int op_item_at_x(lua_State* a_ls)
{
    const int32_t x = arg_int(a_ls, kA);
    // Looks for ground downwards from y -1000 and places the item 100 above it; y grows downwards,
    // so ground at 560 gives 460.
    const int32_t y = tslTrunc(tslGround_GetHeightBelow(static_cast<float>(x), -1000.0f)) - 100;
    tslCChara* item = nullptr;
    tslCChara* stand = nullptr;
    tslItem_CreateWithStand(kItemAtX, x, y, "", &item, &stand);
    return push_item_and_stand(a_ls, item, stand);
}

int op_amavi_costume(lua_State* a_ls)
{
    tslAmaviCostume = arg_on(a_ls, kA) ? 1 : 0;
    return 0;
}

// --- drawing and fades

int op_draw_level(lua_State* a_ls)
{
    g_drawMode.level.start(arg_on(a_ls, kA) ? 1.0f : 0.0f, 120);
    return 0;
}

// A negative operand keeps that value.
int op_next_fade(lua_State* a_ls)
{
    // The array order ties operands a, b, c to the mode, the length and the wait. From 2, 20, 5 a
    // call with -1, 40, -1 leaves 2, 40, 5. A left-out operand reads as 0, not as negative, and so
    // overwrites its field.
    int32_t* fields[] = {&g_stageScreenFade.requestedMode, &g_stageScreenFade.length, &g_stageScreenFade.waitCount};
    for (int i = 0; i < 3; ++i)
        if (const int32_t value = arg_int(a_ls, kA + i); value >= 0)
            *fields[i] = value;
    return 0;
}

int op_second_black(lua_State* a_ls)
{
    g_secondBlackAlpha = arg_int(a_ls, kA);
    return 0;
}

using StageOp = int (*)(lua_State*);
// One more than the highest op. A new op beyond it needs a larger count, or filling the table
// fails to compile because the index is out of range in a constant expression.
constexpr int32_t kStageOpCount = 109;

constexpr std::array<StageOp, kStageOpCount> make_stage_ops()
{
    // Value-initialised, so every op not listed stays null and the dispatcher ignores it. Scripts
    // hold the numbers as literals, so a listed op must keep its number.
    std::array<StageOp, kStageOpCount> t{};
    t[2] = op_create_usergroup;
    t[4] = op_count;
    t[5] = op_kill_group_kind;
    t[6] = [](lua_State* ls) { return set_flag(ls, kFlagStageRunning); };
    t[7] = op_set_var;
    t[8] = op_get_var;
    t[9] = op_first_pending_position;
    t[10] = op_go_sign;
    t[11] = op_jump_sign;
    t[12] = op_step_wall;
    t[20] = op_play_ambient;
    t[21] = op_fade_ambient;
    t[22] = op_ambient_volume;
    t[30] = op_open_message;
    t[31] = op_message_open;
    t[32] = op_close_message;
    t[33] = op_message_flag;
    t[44] = op_set_message_flag;
    t[49] = op_rain_rate;
    t[50] = op_rain_switch;
    t[51] = [](lua_State* ls) { return set_flag(ls, kFlagSlowMotion); };
    t[52] = op_world_stop;
    t[53] = [](lua_State* ls) { return set_invincible(ls, 0); };
    t[54] = [](lua_State* ls) { return set_invincible(ls, 1); };
    t[55] = op_map_change;
    t[56] = op_set_muki;
    t[57] = op_event_box_switch;
    t[58] = op_flush_pending;
    t[59] = op_scroll_limits;
    t[60] = [](lua_State* ls) {
        lua_pushinteger(ls, 4);
        return 1;
    };
    t[61] = op_release_partner;
    t[63] = op_anchor;
    t[64] = op_apply_bgm;
    t[65] = [](lua_State* ls) { return push_flag(ls, kFlagWorldStop); };
    t[66] = op_muki;
    t[70] = op_wall_point;
    t[71] = op_wall_manual;
    t[72] = op_wall_met;
    t[73] = op_open_leftmost_wall;
    t[81] = op_player_area;
    t[82] = op_item_at_anchor;
    t[83] = [](lua_State* ls) { return set_flag(ls, kFlagBlockRain); };
    t[84] = [](lua_State* ls) { return set_flag(ls, kFlagBlockRainX); };
    t[85] = op_player_range;
    t[86] = op_unlimited_range;
    t[87] = op_player;
    t[88] = op_find_kind;
    t[89] = op_find_type;
    t[90] = op_partner;
    t[91] = op_item_at_x;
    t[92] = op_laser_gun;
    t[93] = [](lua_State* ls) { return set_flag(ls, kFlag30); };
    t[94] = op_dummy_konopi_group;
    t[95] = op_standard_gun;
    t[96] = op_amavi_costume;
    t[97] = op_group_ai;
    t[100] = op_wall_timed_out;
    t[101] = op_draw_level;
    t[102] = op_boss_bar;
    t[103] = [](lua_State* ls) { return set_flag(ls, kFlag39); };
    t[104] = op_next_fade;
    t[105] = op_second_black;
    t[106] = [](lua_State* ls) { return set_flag(ls, kFlagDrawMode); };
    t[107] = [](lua_State* ls) { return push_flag(ls, kFlag40); };
    t[108] = [](lua_State* ls) { return set_flag(ls, kFlag40); };
    return t;
}

constexpr std::array<StageOp, kStageOpCount> kStageOps = make_stage_ops();

} // namespace

int tslStage_LuaStage(lua_State* a_ls)
{
    const int32_t op = tslLuaArg_Int(a_ls, 1);
    // The range tests come first because the table lookup is unchecked. A call without an op reads
    // as op 0, which has no handler.
    if (op < 0 || op >= kStageOpCount || !kStageOps[static_cast<size_t>(op)])
        return 0;
    return kStageOps[static_cast<size_t>(op)](a_ls);
}
