// Translates arbitrary bytes as a precompiled Lua chunk. A chunk that translates must come out
// in the running layout, and translating that result again must give it back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/chunk_translate.h"
#include "tests/fuzz/fuzz_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    if (size > (1u << 20))
        return 0;
    qlua_chunk_kind(data, size);
    std::vector<uint8_t> native;
    std::string error;
    if (!qlua_translate_chunk(data, size, &native, &error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (native.size() < QLUA_CHUNK_HEADER_SIZE
        || std::memcmp(native.data(), qlua_native_chunk_header(), QLUA_CHUNK_HEADER_SIZE) != 0)
        std::abort();
    std::vector<uint8_t> again;
    if (!qlua_translate_chunk(native.data(), native.size(), &again, &error) || again != native)
        std::abort();
    return 0;
}
