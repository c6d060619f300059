// Writes the chunk translator's seed corpus: a few scripts compiled by the running Lua and
// rewritten in several machine layouts, with and without debug information.
#include <filesystem>
#include <string>
#include <vector>

#include <lua.hpp>

#include "tests/fuzz/seed_support.h"
#include "tools/datakit/lua_chunk_writer.h"

namespace {

// Compiles three scripts with the linked Lua and rewrites each chunk in six layouts, with and
// without debug information, which makes 3 * 6 * 2 = 36 files. compile has lua_dump feed the chunk
// through append into a vector, and main passes that vector to datakit's writer once per layout
// and strip setting.
int append(lua_State*, const void* a_data, size_t a_size, void* a_out)
{
    const auto* p = static_cast<const uint8_t*>(a_data);
    // lua_dump hands over the chunk in pieces, so each is added at the end; returning 0 tells it
    // to go on.
    static_cast<std::vector<uint8_t>*>(a_out)->insert(static_cast<std::vector<uint8_t>*>(a_out)->end(), p, p + a_size);
    return 0;
}

std::vector<uint8_t> compile(const char* a_source)
{
    lua_State* ls = luaL_newstate();
    std::vector<uint8_t> chunk;
    // A script that does not compile gives an empty vector, with no message.
    if (luaL_loadstring(ls, a_source) == 0)
        lua_dump(ls, append, &chunk);
    lua_close(ls);
    return chunk;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    const char* scripts[] = {
        "x = {nil, true, false, 1.5, -3, '', 'text', string.rep('z', 300)}",
        "local n = 0\nfunction step(d, ...)\n  n = n + d\n  local count = select('#', ...)\n  return function() return "
        "n, count end\nend",
        "function outer()\n  local a = 1\n  return function()\n    local b = a\n    return function() return a + b "
        "end\n  end\nend",
    };
    struct Named {
        const char* name;
        datakit::LuaChunkLayout layout;
    };
    std::vector<Named> layouts;
    for (const char* name : {"le32", "be32", "le64", "be64"}) {
        datakit::LuaChunkLayout layout;
        datakit::lua_layout_from_name(name, &layout);
        layouts.push_back({name, layout});
    }
    // Starts from the default layout and changes only the number size; the next one changes only
    // the two integer sizes.
    datakit::LuaChunkLayout floats;
    floats.number_size = 4;
    layouts.push_back({"float", floats});
    datakit::LuaChunkLayout wide;
    wide.int_size = 8;
    wide.size_t_size = 2;
    layouts.push_back({"int8", wide});
    int n = 0;
    for (const char* script : scripts) {
        const std::vector<uint8_t> own = compile(script);
        for (const Named& l : layouts) {
            for (bool strip : {false, true}) {
                const std::vector<uint8_t> chunk = datakit::write_lua_chunk(own, l.layout, strip);
                // The counter runs on across scripts and layouts, so names stay unique: the second
                // script as stripped "float" is 12 + 4 * 2 + 1 = 21, giving s21_float_s.luabin.
                const std::string name = "s" + std::to_string(n++) + "_" + l.name + (strip ? "_s" : "") + ".luabin";
                datakit::write_bytes((dir / name).string(), chunk);
            }
        }
    }
    return 0;
}
