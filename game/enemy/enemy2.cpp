// The animation-driven enemy base: its parameters and its script coroutine.
#include "game/enemy/enemy2.h"

#include <lua.hpp>

#include "engine/anim/edge_player.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "game/core/data.h"
#include "game/enemy/enemy_stats.h"
#include "game/stage/stage_lua.h"
#include "game/stage/stage_lua_args.h"

namespace {

constexpr const char* kStageLibrary = "stagelib.lua";

bool in_vars_a(int32_t a_id)
{
    return a_id >= 20 && a_id <= 23;
}

bool in_vars_b(int32_t a_id)
{
    return a_id >= 30 && a_id <= 37;
}

// Forgets the enemy's coroutine: the registry lets go of it, so the collector may take it.
void drop_thread(tslCEnemy2* a_enemy)
{
    if (a_enemy->m_thread && a_enemy->m_script && a_enemy->m_script->state())
        luaL_unref(a_enemy->m_script->state(), LUA_REGISTRYINDEX, a_enemy->m_threadRef);
    a_enemy->m_thread = nullptr;
    a_enemy->m_threadRef = -1;
    a_enemy->m_yielded = false;
}

// A fresh coroutine in the script's state with an empty stack, held in the registry so that the
// collector keeps it while the enemy uses it.
void new_thread(tslCEnemy2* a_enemy)
{
    drop_thread(a_enemy);
    lua_State* ls = a_enemy->m_script ? a_enemy->m_script->state() : nullptr;
    if (!ls)
        return;
    a_enemy->m_thread = lua_newthread(ls);
    a_enemy->m_threadRef = luaL_ref(ls, LUA_REGISTRYINDEX);
    lua_settop(a_enemy->m_thread, 0);
}

} // namespace

tslCEnemy2::tslCEnemy2(int32_t a_param)
    : m_param(a_param)
    , m_ani(new QEdgePlayer)
{
    m_facing = -1;
}

tslCEnemy2::~tslCEnemy2()
{
    qref_release(m_ani);
    drop_thread(this);
    qref_release(m_script);
}

float tslCEnemy2::GetParam(int32_t a_id)
{
    if (a_id == 0)
        return m_ani->m_result == QSTEP_END ? 1.0f : 0.0f;
    if (a_id == 1)
        return static_cast<float>(m_ani->index_to_ordinal(m_ani->m_frame));
    if (a_id == 5)
        return static_cast<float>(m_param);
    if (in_vars_a(a_id))
        return m_varsA[static_cast<size_t>(a_id - 20)];
    if (in_vars_b(a_id))
        return m_varsB[static_cast<size_t>(a_id - 30)];
    return tslCChara::GetParam(a_id);
}

void tslCEnemy2::SetParam(int32_t a_id, float a_value)
{
    if (a_id == 5)
        m_param = tslTrunc(a_value);
    else if (in_vars_a(a_id))
        m_varsA[static_cast<size_t>(a_id - 20)] = a_value;
    else if (in_vars_b(a_id))
        m_varsB[static_cast<size_t>(a_id - 30)] = a_value;
    else
        tslCChara::SetParam(a_id, a_value);
}

int32_t tslCEnemy2::GetAction()
{
    return m_action;
}

void tslCEnemy2::LoadScript(const char* a_file)
{
    drop_thread(this);
    qref_release(m_script);
    // A script that fails to run leaves a state without Lua, in which nothing runs.
    m_script = tslEnemy_RunScript(a_file);
    lua_State* ls = m_script->state();
    if (!ls)
        return;
    tslStage_RegisterLua(ls);
    QStream* library = tslData_OpenLuabin(kStageLibrary);
    const int top = lua_gettop(ls);
    qlua_dostream(ls, library);
    lua_settop(ls, top);
    library->release();
    new_thread(this);
}

void tslCEnemy2::Execute(const char* a_name)
{
    if (!m_thread)
        return;
    if (!m_yielded) {
        lua_getglobal(m_thread, a_name);
        tslLua_PushChara(m_thread, this);
    } else if (lua_gettop(m_thread) == 0) {
        // The value the function's yield returns: the last one it yielded, nil when none.
        lua_pushnil(m_thread);
    }
    const int status = qlua_resume(m_thread, 1);
    if (status == LUA_YIELD) {
        m_yielded = true;
        return;
    }
    if (status == 0) {
        lua_settop(m_thread, 0);
        m_yielded = false;
        return;
    }
    qlua_report_error(m_thread, "%s\n", "tslCEnemy2::Execute");
    // A coroutine that raised an error cannot be resumed again: the next call starts the
    // function afresh in a new one.
    new_thread(this);
}
