// tsl-luac: compiles a Lua script with the system's luac5.1 and writes the chunk in a chosen
// machine layout, by default the one of the game's own data (32-bit little-endian).
//   tsl-luac [-s] [-l LAYOUT] -o OUT.luabin IN.lua
//   tsl-luac [-s] [-l LAYOUT] IN.lua OUT.luabin   (the form the sample builder's tool rules use)
// -s leaves the debug information out; LAYOUT is le32 (default), be32, le64 or be64.
#include "tools/datakit/tools.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/lua_chunk_writer.h"

namespace datakit::tsl_luac {

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tsl-luac [-s] [-l le32|be32|le64|be64] (-o OUT.luabin IN.lua | IN.lua OUT.luabin)\n");
    return 2;
}

} // namespace

int run(int argc, char** argv)
{
    bool strip = false;
    datakit::LuaChunkLayout layout;
    std::string out_path;
    std::string in_path;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-s") {
            strip = true;
        } else if (arg == "-l" && i + 1 < argc) {
            if (!datakit::lua_layout_from_name(argv[++i], &layout))
                return usage();
        } else if (arg == "-o" && i + 1 < argc) {
            out_path = argv[++i];
        } else if (arg.rfind("-", 0) == 0) {
            return usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() == 1 && !out_path.empty()) {
        in_path = positional[0];
    } else if (positional.size() == 2 && out_path.empty()) {
        in_path = positional[0];
        out_path = positional[1];
    }
    if (in_path.empty() || out_path.empty())
        return usage();
    try {
        datakit::replace_file(out_path, datakit::write_lua_chunk(datakit::compile_lua_file(in_path), layout, strip));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tsl-luac: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_luac
