// Loads arbitrary bytes as a Lua source chunk through the engine's loader (qlua_dostream) and,
// when it runs, reads its globals back through the engine's value readers and calls one of its
// functions. The state is a sandbox: no file, OS or module access, no pattern matching or
// string repetition (their C loops run unmetered), a memory ceiling and the engine's instruction
// budget of every call, lowered so that every input ends quickly whatever it asks for.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace {

constexpr size_t kMemoryCeiling = 16u << 20;
constexpr int64_t kBudget = 200000; // instructions per call

struct Sandbox {
    size_t used = 0;
};

Sandbox g_box;

void* sandbox_alloc(void*, void* a_block, size_t a_old, size_t a_new)
{
    if (a_new == 0) {
        std::free(a_block);
        g_box.used -= a_old;
        return nullptr;
    }
    if (a_new > a_old && g_box.used + (a_new - a_old) > kMemoryCeiling)
        return nullptr;
    void* grown = std::realloc(a_block, a_new);
    if (grown)
        g_box.used = g_box.used - a_old + a_new;
    return grown;
}

void open_library(lua_State* a_ls, lua_CFunction a_open, const char* a_name)
{
    lua_pushcfunction(a_ls, a_open);
    lua_pushstring(a_ls, a_name);
    lua_call(a_ls, 1, 0);
}

void remove_field(lua_State* a_ls, const char* a_table, const char* a_name)
{
    lua_getglobal(a_ls, a_table);
    lua_pushnil(a_ls);
    lua_setfield(a_ls, -2, a_name);
    lua_pop(a_ls, 1);
}

lua_State* sandbox_state()
{
    lua_State* ls = lua_newstate(sandbox_alloc, nullptr);
    if (!ls)
        return nullptr;
    open_library(ls, luaopen_base, "");
    open_library(ls, luaopen_table, LUA_TABLIBNAME);
    open_library(ls, luaopen_string, LUA_STRLIBNAME);
    open_library(ls, luaopen_math, LUA_MATHLIBNAME);
    for (const char* name : {"dofile", "loadfile", "print", "newproxy", "collectgarbage"}) {
        lua_pushnil(ls);
        lua_setglobal(ls, name);
    }
    for (const char* name : {"rep", "find", "match", "gmatch", "gsub"})
        remove_field(ls, "string", name);
    return ls;
}

void read_values(QLua& a_lua)
{
    int32_t i = 0;
    float f = 0;
    bool b = false;
    char text[260];
    int32_t ints[6];
    float floats[6];
    int32_t rect[4];
    for (const char* name : {"a", "b", "s", "t", "v", "r", "f", "missing"}) {
        a_lua.getglobal_int(name, &i);
        a_lua.getglobal_float(name, &f);
        a_lua.getglobal_bool(name, &b);
        a_lua.getglobal_flag(name, &i);
        a_lua.getglobal_strbuf(name, text);
        a_lua.getglobal_ints(name, ints, 6);
        a_lua.getglobal_floats(name, floats, 6);
    }
    a_lua.getint("a");
    a_lua.getvec2("v");
    a_lua.getrect("r", rect);
    if (QLuaref* ref = a_lua.getglobal_ref("t"))
        ref->release();
    std::string s;
    double d = 0;
    a_lua.callf("f", "isd|ifsdB", 3, "x", 1.5, &i, &f, &s, &d, &i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    qlua_set_budget(kBudget);
    // Source chunks only: a leading escape byte makes Lua take the bytes as a precompiled chunk.
    if (size > 16384 || (size > 0 && data[0] == 0x1B))
        return 0;
    lua_State* ls = sandbox_state();
    if (!ls)
        return 0;
    QLua* lua = QLua::create(ls, "fuzz");
    QMemoryStream* chunk = QMemoryStream::create_from_buffer("fuzz.lua", data, static_cast<int32_t>(size));
    const bool ran = qlua_dostream(ls, chunk);
    lua_settop(ls, 0);
    chunk->release();
    if (ran) {
        read_values(*lua);
        lua_settop(ls, 0);
    }
    lua->release();
    return 0;
}
