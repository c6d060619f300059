// The stage library's functions on characters: random numbers from the stage's generator, the
// stage boss, enemies and other created characters, life queries, anchors and walls.
#include <algorithm>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "engine/app/random.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/enemy/map_enemies.h"
#include "game/player/action_codes.h"
#include "game/stage/map_data.h"
#include "game/stage/map_objects.h"
#include "game/stage/septum.h"
#include "game/stage/stage.h"
#include "game/stage/stage_lua_args.h"
#include "game/stage/stage_lua_functions.h"
#include "game/stage/stage_step.h"

namespace {

constexpr int32_t kGroupEnemySide = 2;
constexpr int32_t kObjTrooper = 26;
constexpr uint32_t kFlagKilled = 0x40;
// Keeps an explicit nil motion apart from an omitted one, which reads as 0.
constexpr int32_t kMotionNilGiven = -2;

// An integer in [a_low, a_high] from one draw: the high 32 bits of the draw times the span, as
// qrand_int scales, widened so that spans beyond the int32 range stay in range.
int64_t draw_between(int64_t a_low, int64_t a_high)
{
    // The span counts both ends. For 0 to 2 it is 3, and a draw of 0x80000000 gives (0x80000000 *
    // 3) >> 32 = 1. The widest int32 range has span 2^32, whose product still fits in 64 bits.
    const uint64_t span = static_cast<uint64_t>(a_high - a_low) + 1;
    return a_low + static_cast<int64_t>((static_cast<uint64_t>(qrand_next_u32(g_stageRand)) * span) >> 32);
}

int rand_element(lua_State* a_ls)
{
    const int64_t count = static_cast<int64_t>(lua_objlen(a_ls, 1));
    if (count == 0) {
        qrand_next_u32(g_stageRand); // the draw is made whatever the table holds
        lua_pushnil(a_ls);
        return 1;
    }
    // The draw is 0-based and Lua arrays start at 1, so a table of 3 yields element 1, 2 or 3. The
    // raw read bypasses metamethods.
    lua_rawgeti(a_ls, 1, static_cast<lua_Integer>(draw_between(0, count - 1) + 1));
    return 1;
}

// The character a name of the library's own stands for, or null with *a_known false.
tslCChara* create_own_enemy(const std::string& a_name, float a_x, float a_y, int32_t a_kind, bool* a_known)
{
    // Folds ASCII letters only, so "Walker" matches WALKER whatever the locale.
    std::string upper = a_name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    *a_known = true;
    // From here on a null result still counts as a known name, which keeps l_addenemy from trying
    // tslEnemy_CreateByName after a creator of this list gave nothing.
    tslCChara* chara = nullptr;
    if (upper == "WALKER") {
        chara = tslMap_Creators().walker(a_x, a_y, 0, 0);
    } else if (upper == "WALKER_ZMOVE") {
        chara = CWalker_CreateZMove(a_x, a_y);
    } else if (upper == "WALKER_GEN") {
        return CWalkerGenerator_Create(a_x, a_y, a_kind);
    } else if (upper == "TOKEN") {
        return tslMap_Creators().token(0, a_x, a_y, 7);
    } else {
        *a_known = false;
        return nullptr;
    }
    // The two walker creators are not given the kind, so it is set afterwards; the generator took
    // it as an argument, and a token returns above without it.
    if (chara)
        chara->m_kind = a_kind;
    return chara;
}

// The text of the last argument, the operand of the name-taking functions.
std::string last_text(lua_State* a_ls)
{
    return tslLuaArg_Text(a_ls, tslLuaArg_Last(a_ls));
}

} // namespace

namespace tslStageLua {

int l_setboss(lua_State* a_ls)
{
    const tslCChara* boss = tslLua_ToChara(a_ls, tslLuaArg_Last(a_ls));
    // Keeps the id, not the pointer. Anything that is not the handle of a findable character, or
    // no argument at all, clears the boss.
    g_stageBossId = boss ? boss->m_id : 0;
    return 0;
}

int l_getboss(lua_State* a_ls)
{
    tslLua_PushChara(a_ls, tslStage_GetBoss());
    return 1;
}

int l_rand(lua_State* a_ls)
{
    const int count = lua_gettop(a_ls);
    if (count == 0) {
        lua_pushnumber(a_ls, qrand_next(g_stageRand) * 4.656613e-10);
        return 1;
    }
    // Must come before the one-argument case, where a table would read as the number 0 and always
    // give 0.
    if (lua_istable(a_ls, 1))
        return rand_element(a_ls);
    if (count == 1) {
        const int32_t n = tslLuaArg_Int(a_ls, 1);
        if (n <= 0) {
            qrand_next_u32(g_stageRand); // the draw is made whatever the bound
            lua_pushinteger(a_ls, 0);
        } else {
            lua_pushinteger(a_ls, qrand_int(g_stageRand, n));
        }
        return 1;
    }
    const int32_t a = tslLuaArg_Int(a_ls, 1);
    const int32_t b = tslLuaArg_Int(a_ls, 2);
    // The bounds may come in either order and both can be drawn: l_rand(5, 2) and l_rand(2, 5)
    // each give 2 to 5.
    lua_pushinteger(a_ls, static_cast<lua_Integer>(draw_between(std::min(a, b), std::max(a, b))));
    return 1;
}

int l_delshot(lua_State* a_ls)
{
    tslStage_KillGroup(tslLuaArg_Int(a_ls, 1));
    return 0;
}

int l_delene(lua_State* a_ls)
{
    const int last = tslLuaArg_Last(a_ls);
    // Read as a plain integer, a missing operand would pass kind 0 as the one to except; -1 is
    // passed instead.
    const int32_t kind = tslLuaArg_IsNumber(a_ls, last) ? tslLuaArg_Int(a_ls, last) : -1;
    if (g_charaManager)
        g_charaManager->KillGroupExceptKind(kGroupEnemySide, kind);
    return 0;
}

int l_addenemy(lua_State* a_ls)
{
    const std::string name = tslLuaArg_Text(a_ls, 1);
    // Positions are rounded to whole numbers here, so 10.6 becomes 11, while l_newobj keeps the
    // fraction.
    const float x = static_cast<float>(tslLuaArg_Int(a_ls, 2));
    const float y = static_cast<float>(tslLuaArg_Int(a_ls, 3));
    const int32_t kind = tslLuaArg_Int(a_ls, 4);
    const int32_t enter = tslLuaArg_Int(a_ls, 5);
    const int32_t motion = lua_gettop(a_ls) >= 6 && lua_isnil(a_ls, 6) ? kMotionNilGiven : tslLuaArg_Int(a_ls, 6);

    bool known = false;
    bool addedElsewhere = false;
    tslCChara* chara = create_own_enemy(name, x, y, kind, &known);
    if (!known)
        chara = tslEnemy_CreateByName(name, x, y, -1, enter, motion, kind, &addedElsewhere);
    // A character that tslEnemy_CreateByName reports as already added must not be handed to the
    // manager a second time.
    if (chara && !addedElsewhere && g_charaManager)
        g_charaManager->Add(chara);
    // A failed creation returns a handle with id 0, not nil, and Lua counts that handle as true;
    // l_isalive answers false for it.
    tslLua_PushChara(a_ls, chara);
    return 1;
}

int l_newobj(lua_State* a_ls)
{
    tslCChara* chara = nullptr;
    if (tslLuaArg_Int(a_ls, 1) == kObjTrooper)
        chara = CTrooper_Create(0, tslLuaArg_Float(a_ls, 2), tslLuaArg_Float(a_ls, 3), 0);
    if (chara) {
        const int32_t group = tslLuaArg_Int(a_ls, 4);
        const int32_t kind = tslLuaArg_Int(a_ls, 5);
        // Only a negative group or kind keeps what CTrooper_Create set; an omitted one reads as 0
        // and overwrites it with 0.
        if (group >= 0)
            chara->m_collGroup = group;
        if (kind >= 0)
            chara->m_kind = kind;
        if (g_charaManager)
            g_charaManager->Add(chara);
    }
    tslLua_PushChara(a_ls, chara);
    return 1;
}

int l_isalive(lua_State* a_ls)
{
    // Accepts a plain id as well as a handle. The exact type is checked, so a string such as "12"
    // is not taken as an id.
    tslCChara* chara = lua_type(a_ls, 1) == LUA_TNUMBER ? tslChara_FindById(tslLuaArg_Int(a_ls, 1))
                                                         : tslLua_ToChara(a_ls, 1);
    bool alive = false;
    if (chara && !(chara->m_flags & kFlagKilled) && !chara->IsDead())
        alive = true;
    else if (chara && lua_isboolean(a_ls, 2))
        alive = lua_toboolean(a_ls, 2) != 0;
    lua_pushboolean(a_ls, alive);
    return 1;
}

int l_ancher(lua_State* a_ls)
{
    const tslMapAnchor* anchor = tslMap_FindAnchor(last_text(a_ls).c_str());
    // An unknown name returns no results, so both coordinates arrive as nil in the script, unlike
    // an anchor at 0, 0.
    if (!anchor)
        return 0;
    lua_pushinteger(a_ls, anchor->x);
    lua_pushinteger(a_ls, anchor->y);
    return 2;
}

int l_delwall(lua_State* a_ls)
{
    // The wall is not deleted here; it is told to take the dead action, and an unknown name does
    // nothing.
    if (tslCChara* wall = tslSeptum_FindByName(last_text(a_ls)))
        wall->SetAction(ACT_DEAD);
    return 0;
}

int l_checkwall(lua_State* a_ls)
{
    // Tests only that the lookup finds a wall of that name, not whether the wall is open or
    // closed.
    lua_pushboolean(a_ls, tslSeptum_FindByName(last_text(a_ls)) != nullptr);
    return 1;
}

} // namespace tslStageLua
