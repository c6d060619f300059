/*
 * Keeps the shared Lua state and the loaded animations in two maps, each filled on the first
 * request for a name. An animation is handed out with a reference of its own and so outlives a
 * clearing; the Lua state is handed out without one. Clearing the animations clears the scripts
 * too, so that one call empties both.
 */
#include "game/enemy/enemy_stats.h"

#include <map>
#include <string>

#include "engine/anim/ani.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"

tslEnemyCountsRecord tslEnemyCounts;

namespace {

constexpr const char* kSharedScript = "enemy.lua";

// The cached states and animations; each entry holds one reference.
std::map<std::string, QLua*>& script_cache()
{
    static std::map<std::string, QLua*> cache;
    return cache;
}

std::map<std::string, QAni*>& edge_cache()
{
    static std::map<std::string, QAni*> cache;
    return cache;
}

} // namespace

QLua* tslEnemy_RunScript(const char* a_file)
{
    QStream* stream = tslData_OpenLuabin(a_file);
    lua_State* ls = qlua_open(stream);
    stream->release();
    return QLua::create(ls, a_file);
}

QLua* tslEnemyScriptCache_Get()
{
    std::map<std::string, QLua*>& cache = script_cache();
    auto it = cache.find(kSharedScript);
    if (it == cache.end())
        it = cache.emplace(kSharedScript, tslEnemy_RunScript(kSharedScript)).first;
    return it->second;
}

void tslEnemyScriptCache_Clear()
{
    // The map holds plain pointers and would not release them itself, so the references are given
    // up before it is emptied.
    for (auto& [name, lua] : script_cache())
        lua->release();
    script_cache().clear();
}

QAni* tslEdgeCache_Get(const char* a_name)
{
    std::map<std::string, QAni*>& cache = edge_cache();
    auto it = cache.find(a_name);
    if (it == cache.end())
        it = cache.emplace(a_name, tslData_LoadAni(a_name)).first;
    if (it->second)
        it->second->addref();
    return it->second;
}

void tslEdgeCache_Clear()
{
    for (auto& [name, ani] : edge_cache())
        if (ani)
            ani->release();
    edge_cache().clear();
    tslEnemyScriptCache_Clear();
}
