// Loads arbitrary bytes as a precompiled Lua chunk of another machine layout through the engine's
// chunk loader (qlua_loadstream): the translation into the running layout, then Lua's own loader
// over the result. Nothing is run; a full collection then visits every object the load made (a
// constant Lua cannot hold would crash it). Chunks in the running layout and source text go to
// Lua directly and are left out: what Lua makes of them is Lua's alone.
#include <cstdint>
#include <cstdlib>

#include <lua.hpp>

#include "engine/io/stream.h"
#include "engine/script/chunk_translate.h"
#include "engine/script/lua_binding.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace {

constexpr size_t kMemoryCeiling = 64u << 20;
size_t g_used = 0;

void* capped_alloc(void*, void* a_block, size_t a_old, size_t a_new)
{
    if (a_new == 0) {
        std::free(a_block);
        g_used -= a_old;
        return nullptr;
    }
    if (a_new > a_old && g_used + (a_new - a_old) > kMemoryCeiling)
        return nullptr;
    void* grown = std::realloc(a_block, a_new);
    if (grown)
        g_used = g_used - a_old + a_new;
    return grown;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    if (size > (1u << 20) || qlua_chunk_kind(data, size) != QLuaChunkKind::Foreign)
        return 0;
    lua_State* ls = lua_newstate(capped_alloc, nullptr);
    if (!ls)
        return 0;
    QMemoryStream* chunk = QMemoryStream::create_from_buffer("fuzz.luabin", data, static_cast<int32_t>(size));
    const int status = qlua_loadstream(ls, chunk);
    // A load gives a function or leaves its error message.
    if (status == 0 ? !lua_isfunction(ls, -1) : !lua_isstring(ls, -1))
        std::abort();
    lua_gc(ls, LUA_GCCOLLECT, 0);
    chunk->release();
    lua_close(ls);
    return 0;
}
