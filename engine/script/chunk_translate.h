// Precompiled Lua 5.1 chunks made on another kind of machine. A chunk's 12-byte header records
// the byte order and the sizes of int, size_t, instructions and numbers of the Lua that wrote it,
// and the running Lua loads only chunks whose header equals its own. The scripts of the game's
// data were compiled by a 32-bit little-endian Lua (4-byte size_t), so on a 64-bit machine each
// of them is rewritten into the running layout before it is loaded.
//
// Layouts the translator reads: little- or big-endian; int and size_t of 1 to 8 bytes; 4-byte
// instructions; numbers as 4- or 8-byte IEEE floating point, or as 1- to 8-byte integers.
// Chunks of other Lua versions and unofficial formats are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Size of a Lua 5.1 chunk header.
constexpr size_t QLUA_CHUNK_HEADER_SIZE = 12;

enum class QLuaChunkKind {
    Text,    // no precompiled signature: source text (or bytes Lua itself rejects)
    Native,  // a precompiled chunk in the running layout: Lua loads it directly
    Foreign, // a precompiled signature with any other header: translate it (or refuse it)
};

// What a chunk holds, judged from its first bytes (a_size of them, at most the header's 12 are
// looked at).
QLuaChunkKind qlua_chunk_kind(const uint8_t* a_head, size_t a_size);

// The running Lua's chunk header (QLUA_CHUNK_HEADER_SIZE bytes).
const uint8_t* qlua_native_chunk_header();

// Rewrites the precompiled chunk a_data[0, a_size) into the running layout: the header, every
// string length, int, instruction and number, the nested functions and the debug information.
// *a_out receives the translated chunk. False when the chunk is truncated or inconsistent, of
// another Lua version, or in a layout that cannot be read; *a_error then says why (without the
// chunk's name) and *a_out is unspecified. Bytes after the end of the main function are ignored,
// as Lua ignores them.
bool qlua_translate_chunk(const uint8_t* a_data, size_t a_size, std::vector<uint8_t>* a_out, std::string* a_error);
