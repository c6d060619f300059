// Precompiled Lua 5.1 chunks in a chosen machine layout. A chunk compiled by the system's Lua
// (luac5.1 or lua_dump) is read in the layout its header declares and written again with another
// byte order and other sizes of int, size_t, instructions and numbers; by default the layout of
// the game's own data: little-endian, 4-byte int and size_t, 4-byte instructions, 8-byte doubles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datakit {

struct LuaChunkLayout {
    bool little_endian = true;
    uint8_t int_size = 4;
    uint8_t size_t_size = 4;
    uint8_t instruction_size = 4;
    uint8_t number_size = 8;
    bool integral_numbers = false;
};

// Named layouts: "le32" (the default), "be32", "le64" and "be64" (8-byte size_t), each with 4-byte
// ints and instructions and 8-byte doubles. False for an unknown name.
bool lua_layout_from_name(const std::string& a_name, LuaChunkLayout* a_layout);

// Rewrites a_chunk in a_layout; with a_strip the debug information (source name, line numbers,
// local and upvalue names) is left out, as luac's -s does. Throws std::runtime_error when the
// chunk cannot be read or a value does not fit the layout.
std::vector<uint8_t> write_lua_chunk(const std::vector<uint8_t>& a_chunk, const LuaChunkLayout& a_layout,
                                     bool a_strip = false);

// Compiles a Lua source file with the system's luac5.1 (in the system Lua's own layout). Throws
// std::runtime_error when luac5.1 cannot be run or reports an error.
std::vector<uint8_t> compile_lua_file(const std::string& a_path);

} // namespace datakit
