// The cost of a per-character command from a stage script: a Lua loop of 100,000 "l_objfunc"
// calls that read a map object's x, against the same loop calling an empty C function. Prints the
// ratio; the goal is at most 3.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <lua.hpp>

#include "game/core/chara.h"
#include "game/stage/stage_lua.h"
#include "game/stage/stage_lua_args.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr uint32_t kFlagMapObject = 0x2;

int empty(lua_State*)
{
    return 0;
}

// Runs the loop once per iteration in a state with the stage library, the empty function and the
// map object as "obj".
void run_loop(benchmark::State& a_state, const char* a_loop)
{
    tslCChara* object = new tslCChara;
    object->m_flags |= kFlagMapObject;
    object->m_pos = {123.0f, 456.0f};
    lua_State* ls = luaL_newstate();
    luaL_openlibs(ls);
    tslStage_RegisterLua(ls);
    lua_register(ls, "empty", empty);
    tslLua_PushChara(ls, object);
    lua_setglobal(ls, "obj");
    if (luaL_loadstring(ls, a_loop) != 0) {
        a_state.SkipWithError(lua_tostring(ls, -1));
    } else {
        lua_setglobal(ls, "loop");
        for (auto _ : a_state) {
            lua_getglobal(ls, "loop");
            if (lua_pcall(ls, 0, 0, 0) != 0) {
                a_state.SkipWithError(lua_tostring(ls, -1));
                break;
            }
        }
    }
    lua_close(ls);
    object->release();
}

void BM_EmptyCFunction(benchmark::State& a_state)
{
    run_loop(a_state, "for i = 1, 100000 do empty(obj, 21) end");
}

void BM_ObjFuncGetX(benchmark::State& a_state)
{
    run_loop(a_state, "for i = 1, 100000 do l_objfunc(obj, 21) end");
}

BENCHMARK(BM_EmptyCFunction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjFuncGetX)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tsl_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double empty_time = reporter.time("BM_EmptyCFunction");
    if (empty_time > 0 && reporter.time("BM_ObjFuncGetX") > 0)
        std::printf("100,000 l_objfunc calls / 100,000 empty C calls: %.2f (goal <= 3.00)\n",
                    reporter.time("BM_ObjFuncGetX") / empty_time);
    benchmark::Shutdown();
    return 0;
}
