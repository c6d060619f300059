// Loads a chunk of about 200 KB (parameter tables and functions, with debug information) through
// the engine's chunk loader: in the running layout, and in the 32-bit layout of the game's data,
// which is translated first. Prints the cost of translating and of the whole foreign load, each
// against the native load; the goal for the translation is at most 2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/io/stream.h"
#include "engine/script/chunk_translate.h"
#include "engine/script/lua_binding.h"
#include "tests/bench/ratio_reporter.h"
#include "tools/datakit/lua_chunk_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writer callback for lua_dump, which hands over the chunk in consecutive pieces. Each piece goes
// to the end of the Bytes behind a_out, so their order is kept, and returning 0 lets the dump go
// on; any other value would stop it.
int append(lua_State*, const void* a_data, size_t a_size, void* a_out)
{
    const auto* p = static_cast<const uint8_t*>(a_data);
    static_cast<Bytes*>(a_out)->insert(static_cast<Bytes*>(a_out)->end(), p, p + a_size);
    return 0;
}

// Game-like script: enemy parameter tables with numbers and names, and small behaviour functions
// with locals, upvalues and loops.
std::string script()
{
    // For i = 1 the block gives hp 101, speed 1.25, drops 1, 2, 3, fly true and base1 = 3, and its
    // step function leaves once t exceeds 61. The local inside do ... end becomes an upvalue of
    // both the step function and the closure it returns.
    std::string s;
    // The longest block comes to about 450 characters. snprintf cuts anything past 511 without an
    // error here, so a longer template needs a larger buffer or the script will no longer compile.
    char line[512];
    for (int i = 0; i < 185; ++i) {
        std::snprintf(line, sizeof line,
                      "Enemy%d = { name = \"enemy_%d\", hp = %d, speed = %d.25, score = %d, anim = \"e%d_walk.edg\",\n"
                      "  drops = { %d, %d, %d }, flags = { fly = %s, boss = false } }\n"
                      "do local base%d = %d\n"
                      "function Enemy%d_Step(self, t, ...)\n"
                      "  local dx, dy = self.x or 0, self.y or 0\n"
                      "  for k = 1, 3 do dx = dx + math.sin(t * k + base%d) * %d.5 end\n"
                      "  if t > %d then return \"leave\", dx, dy, select('#', ...) end\n"
                      "  return function() return dx + base%d, dy end\n"
                      "end end\n",
                      i, i, 100 + i, i % 7, i * 10, i, i, i + 1, i + 2, (i % 2) ? "true" : "false", i, i * 3, i, i,
                      i % 9, 60 + i, i);
        s += line;
    }
    return s;
}

// The same script in both layouts: it is compiled but never run, dumped natively, then rewritten
// from those native bytes, so the two chunks differ in layout and not in content.
struct Chunks {
    Bytes native;
    Bytes foreign;
    Chunks()
    {
        lua_State* ls = luaL_newstate();
        const std::string source = script();
        // The compiled function is left on top of the stack, where lua_dump takes it from; the
        // dump therefore has to come before lua_close.
        if (luaL_loadbuffer(ls, source.data(), source.size(), "@enemies.lua") == 0)
            lua_dump(ls, append, &native);
        else
            std::fprintf(stderr, "%s\n", lua_tostring(ls, -1));
        lua_close(ls);
        foreign = datakit::write_lua_chunk(native, datakit::LuaChunkLayout{});
        std::printf("chunk sizes: native %zu bytes, 32-bit %zu bytes\n", native.size(), foreign.size());
    }
};

const Chunks& chunks()
{
    // Built on the first call and shared by the three benchmarks. Each of them fetches its chunk
    // before its timed loop, so compiling and rewriting are not measured.
    static const Chunks c;
    return c;
}

// Times creating the stream, loading from it and releasing it, all on one Lua state. The loaded
// chunk is never called.
void load(benchmark::State& a_state, const Bytes& a_chunk)
{
    lua_State* ls = luaL_newstate();
    for (auto _ : a_state) {
        QMemoryStream* stream
            = QMemoryStream::create_from_buffer("enemies.luabin", a_chunk.data(), static_cast<int32_t>(a_chunk.size()));
        if (qlua_loadstream(ls, stream) != 0) {
            a_state.SkipWithError("load failed");
            // The break skips the release at the end of the loop body, so the stream is released
            // here.
            stream->release();
            break;
        }
        stream->release();
        // Drops what the load left on the stack, so it doesn't grow with the iterations and old
        // chunks can be collected.
        lua_settop(ls, 0);
    }
    lua_close(ls);
    a_state.SetBytesProcessed(static_cast<int64_t>(a_state.iterations() * a_chunk.size()));
}

void BM_LoadNative(benchmark::State& a_state)
{
    load(a_state, chunks().native);
}

void BM_Load32Bit(benchmark::State& a_state)
{
    load(a_state, chunks().foreign);
}

void BM_Translate32Bit(benchmark::State& a_state)
{
    const Bytes& foreign = chunks().foreign;
    Bytes out;
    std::string error;
    for (auto _ : a_state) {
        if (!qlua_translate_chunk(foreign.data(), foreign.size(), &out, &error)) {
            a_state.SkipWithError(error.c_str());
            break;
        }
        // Keeps the compiler from discarding a translation whose result is otherwise unread.
        benchmark::DoNotOptimize(out.data());
    }
    a_state.SetBytesProcessed(static_cast<int64_t>(a_state.iterations() * foreign.size()));
}

BENCHMARK(BM_LoadNative)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load32Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Translate32Bit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tsl_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double native = reporter.time("BM_LoadNative");
    // A time of zero counts as not measured, for instance when a filter left the benchmark out,
    // and its ratio is not printed. All three run in microseconds, so the unit cancels: 750
    // against 500 gives 1.50.
    if (native > 0 && reporter.time("BM_Translate32Bit") > 0)
        std::printf("translating the 32-bit chunk / loading the native chunk: %.2f (goal <= 2.00)\n",
                    reporter.time("BM_Translate32Bit") / native);
    if (native > 0 && reporter.time("BM_Load32Bit") > 0)
        std::printf("loading the 32-bit chunk (translation included) / loading the native chunk: %.2f\n",
                    reporter.time("BM_Load32Bit") / native);
    benchmark::Shutdown();
    return 0;
}
