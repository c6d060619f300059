/*
 * Reads Lua stack slots through the qlua_detail conversions and passes characters as ids packed
 * into a light userdata's pointer bits, so a handle never keeps a character alive or points at
 * one.
 */
#include "game/stage/stage_lua_args.h"

#include <cstdint>

#include <lua.hpp>

#include "engine/script/lua_internal.h"
#include "game/core/chara.h"

int32_t tslLuaArg_Int(lua_State* a_ls, int a_index)
{
    return qlua_detail::round_to_int(lua_tonumber(a_ls, a_index));
}

float tslLuaArg_Float(lua_State* a_ls, int a_index)
{
    float value = 0.0f;
    qlua_detail::to_finite_float(lua_tonumber(a_ls, a_index), &value);
    return value;
}

bool tslLuaArg_Flag(lua_State* a_ls, int a_index)
{
    return lua_toboolean(a_ls, a_index) != 0;
}

bool tslLuaArg_IsNumber(lua_State* a_ls, int a_index)
{
    return lua_isnumber(a_ls, a_index) != 0;
}

std::string tslLuaArg_Text(lua_State* a_ls, int a_index)
{
    return qlua_detail::text_of(a_ls, a_index);
}

int tslLuaArg_Last(lua_State* a_ls)
{
    // An empty stack has top 0, which is no argument index; index 1 is then an empty slot that the
    // readers take as missing.
    const int top = lua_gettop(a_ls);
    return top > 0 ? top : 1;
}

void tslLua_PushChara(lua_State* a_ls, const tslCChara* a_chara)
{
    const intptr_t id = a_chara ? a_chara->m_id : 0;
    lua_pushlightuserdata(a_ls, reinterpret_cast<void*>(id));
}

tslCChara* tslLua_ToChara(lua_State* a_ls, int a_index)
{
    if (lua_type(a_ls, a_index) != LUA_TLIGHTUSERDATA)
        return nullptr;
    const intptr_t id = reinterpret_cast<intptr_t>(lua_touserdata(a_ls, a_index));
    // An id must survive the cast to 32 bits: 0x100000005 would otherwise be cut to 5 and find an
    // unrelated character.
    if (id == 0 || id != static_cast<int32_t>(id))
        return nullptr;
    return tslChara_FindById(static_cast<int32_t>(id));
}
