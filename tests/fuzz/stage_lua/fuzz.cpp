// Runs short stage scripts on a started sample stage: each input is decoded (calls.h) into calls
// of the stage's Lua library, l_stage's and l_objfunc's operations included, with arguments of
// any type and value (NaN, infinities, huge and negative counts, texts, tables, characters that
// were made, that are gone or that never were). The stage then plays a few frames and draws one.
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "game/player/player.h"
#include "game/stage/stage_lua.h"
#include "game/stage/stage_lua_args.h"
#include "game/stage/stage_step.h"
#include "tests/fuzz/sample_stage.h"
#include "tests/fuzz/stage_lua/calls.h"

namespace {

using namespace stage_lua_calls;

constexpr int kMaxCalls = 32;
constexpr int kMaxArgs = 7;

using Reader = sample_stage::Bytes;

// The characters calls have given back, as the light userdata values scripts hold.
std::vector<void*> g_made;

void push_chara(lua_State* a_ls, uint8_t a_which)
{
    switch (a_which) {
    case 0: tslLua_PushChara(a_ls, nullptr); return;
    case 1: tslLua_PushChara(a_ls, g_player); return;
    case 2: tslLua_PushChara(a_ls, tslChara_FindById(g_stageBossId)); return;
    case 3: lua_pushlightuserdata(a_ls, reinterpret_cast<void*>(uintptr_t{0x7FFFFFF0})); return;
    default:
        if (g_made.empty())
            tslLua_PushChara(a_ls, g_player);
        else
            lua_pushlightuserdata(a_ls, g_made[(a_which - 4u) % g_made.size()]);
    }
}

void push_argument(lua_State* a_ls, Reader& a_in, int a_depth)
{
    switch (a_in.byte() % kTagCount) {
    case kNil: lua_pushnil(a_ls); break;
    case kFalse: lua_pushboolean(a_ls, 0); break;
    case kTrue: lua_pushboolean(a_ls, 1); break;
    case kSmall: lua_pushnumber(a_ls, static_cast<int8_t>(a_in.byte())); break;
    case kInt: {
        lua_pushnumber(a_ls, a_in.int32());
        break;
    }
    case kDouble: {
        double d = 0;
        a_in.read(&d, sizeof(d));
        lua_pushnumber(a_ls, d);
        break;
    }
    case kSpecial: lua_pushnumber(a_ls, kSpecials[a_in.byte() % kSpecialCount]); break;
    case kWord: lua_pushstring(a_ls, kWords[a_in.byte() % kWordCount]); break;
    case kText: {
        const std::string text = a_in.text(24);
        lua_pushlstring(a_ls, text.data(), text.size());
        break;
    }
    case kChara: push_chara(a_ls, a_in.byte()); break;
    default: // kPair
        lua_createtable(a_ls, 2, 0);
        for (int i = 1; i <= 2; ++i) {
            if (a_depth < 2)
                push_argument(a_ls, a_in, a_depth + 1);
            else
                lua_pushnumber(a_ls, a_in.byte());
            lua_rawseti(a_ls, -2, i);
        }
    }
}

// Decodes and makes one call; the characters among its results are kept for later calls.
void run_call(lua_State* a_ls, Reader& a_in)
{
    const uint8_t function = a_in.byte();
    const int argc = a_in.byte() % (kMaxArgs + 1);
    const int base = lua_gettop(a_ls);
    int given = 0;
    if (function < kStageBase) {
        lua_getglobal(a_ls, kFunctions[function % kFunctionCount]);
    } else if (function < kObjBase) {
        lua_getglobal(a_ls, "l_stage");
        lua_pushnumber(a_ls, function - kStageBase);
        given = 1;
    } else {
        lua_getglobal(a_ls, "l_objfunc");
        push_chara(a_ls, a_in.byte());
        lua_pushnumber(a_ls, function - kObjBase);
        given = 2;
    }
    for (int i = 0; i < argc; ++i)
        push_argument(a_ls, a_in, 0);
    lua_pcall(a_ls, given + argc, LUA_MULTRET, 0);
    for (int i = base + 1; i <= lua_gettop(a_ls); ++i)
        if (lua_type(a_ls, i) == LUA_TLIGHTUSERDATA && g_made.size() < 64)
            g_made.push_back(lua_touserdata(a_ls, i));
    lua_settop(a_ls, base);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sample_stage::setup();
    if (size < 1 || size > 4096)
        return 0;
    Reader in(data, size);
    const uint8_t head = in.byte();
    g_made.clear();
    sample_stage::Stage stage(head & 3);
    lua_State* ls = luaL_newstate();
    luaL_openlibs(ls);
    tslStage_RegisterLua(ls);
    try {
        stage.start();
        stage.frames(1);
        for (int i = 0; i < kMaxCalls && !in.done(); ++i)
            run_call(ls, in);
        stage.frames(1 + ((head >> 2) & 15));
    } catch (const sample_stage::DataFileMissing&) {
        // A script naming a data file that is not there ends the game by design.
    }
    lua_close(ls);
    return 0;
}
