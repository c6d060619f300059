// The Lua chunk writer against the system's luac5.1: rewriting a chunk in its own layout gives
// luac's bytes back, stripping gives luac -s's bytes, and layouts convert into each other.
#include "tools/datakit/lua_chunk_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Covers fractional and negative numbers, strings including an empty one, a vararg function, and a
// function nested in another that uses its variables, so that nested functions and upvalue names
// appear in the chunk.
const char* kScript = "local up = {1.5, -2, 'text', true, nil, ''}\n"
                      "function outer(a, ...)\n"
                      "  local n = select('#', ...)\n"
                      "  return function(b) return up[1] + a + b + n end\n"
                      "end\n";

class LuaChunkWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("tsl_luac_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before luac5.1 reads it.
        std::ofstream(m_dir / "script.lua") << kScript;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    Bytes read(const fs::path& a_path)
    {
        std::ifstream in(a_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The layout a chunk's header declares.
    static datakit::LuaChunkLayout layout_of(const Bytes& a_chunk)
    {
        // The offsets match the 12-byte header that ChunkWriter writes, and at() throws if the
        // chunk is shorter.
        datakit::LuaChunkLayout layout;
        layout.little_endian = a_chunk.at(6) == 1;
        layout.int_size = a_chunk.at(7);
        layout.size_t_size = a_chunk.at(8);
        layout.instruction_size = a_chunk.at(9);
        layout.number_size = a_chunk.at(10);
        layout.integral_numbers = a_chunk.at(11) == 1;
        return layout;
    }

    fs::path m_dir;
};

TEST_F(LuaChunkWriterTest, RewritingInTheOwnLayoutAndStrippingMatchLuac)
{
    const fs::path script = m_dir / "script.lua";
    const Bytes chunk = datakit::compile_lua_file(script.string());
    ASSERT_GE(chunk.size(), 12u);
    // Byte equality needs the layout luac5.1 itself used, which depends on the machine, so it is
    // taken from the chunk's own header.
    EXPECT_EQ(datakit::write_lua_chunk(chunk, layout_of(chunk)), chunk);

    const fs::path stripped = m_dir / "stripped.out";
    // The quotes are needed here because, unlike compile_lua_file, this command goes through a
    // shell.
    const std::string command = "luac5.1 -s -o '" + stripped.string() + "' '" + script.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(datakit::write_lua_chunk(chunk, layout_of(chunk), true), read(stripped));
}

TEST_F(LuaChunkWriterTest, LayoutsConvertIntoEachOther)
{
    const Bytes chunk = datakit::compile_lua_file((m_dir / "script.lua").string());
    const Bytes le32 = datakit::write_lua_chunk(chunk, datakit::LuaChunkLayout{});
    // The default layout: little-endian, int 4, size_t 4, instruction 4, 8-byte doubles.
    const Bytes header(le32.begin(), le32.begin() + 12);
    EXPECT_EQ(header, (Bytes{0x1B, 'L', 'u', 'a', 0x51, 0, 1, 4, 4, 4, 8, 0}));
    datakit::LuaChunkLayout be64;
    ASSERT_TRUE(datakit::lua_layout_from_name("be64", &be64));
    EXPECT_FALSE(be64.little_endian);
    EXPECT_EQ(be64.size_t_size, 8);
    const Bytes big = datakit::write_lua_chunk(le32, be64);
    EXPECT_EQ(big[6], 0);
    // Going through le32 and be64 and back to the first layout must lose nothing, debug
    // information included.
    EXPECT_EQ(datakit::write_lua_chunk(big, layout_of(chunk)), chunk);

    datakit::LuaChunkLayout unknown;
    EXPECT_FALSE(datakit::lua_layout_from_name("le16", &unknown));
}

TEST_F(LuaChunkWriterTest, UnreadableChunksAndValuesThatDoNotFitThrow)
{
    const Bytes chunk = datakit::compile_lua_file((m_dir / "script.lua").string());
    // Three bytes are too short for a header, so this fails before the layout is read.
    EXPECT_THROW(datakit::write_lua_chunk(Bytes{'x', '=', '1'}, datakit::LuaChunkLayout{}), std::runtime_error);
    // The unstripped chunk ends with the main function's upvalue names, or their count when there
    // are none, so losing one byte cuts off its last field.
    EXPECT_THROW(datakit::write_lua_chunk(Bytes(chunk.begin(), chunk.end() - 1), datakit::LuaChunkLayout{}),
                 std::runtime_error);
    // A one-byte size_t cannot hold the source name's length once it passes 255 bytes.
    std::ofstream(m_dir / (std::string(250, 'n') + ".lua")) << "x = 1";
    // The file name is 254 characters, within the usual limit of 255. With the folder in front and
    // the closing zero, the source name passes 255 bytes, so its length needs more than one byte.
    const Bytes long_name = datakit::compile_lua_file((m_dir / (std::string(250, 'n') + ".lua")).string());
    datakit::LuaChunkLayout tiny;
    tiny.size_t_size = 1;
    EXPECT_THROW(datakit::write_lua_chunk(long_name, tiny), std::runtime_error);
    // luac5.1 starts but exits with an error, so this takes a different path from a compiler that
    // cannot be run.
    EXPECT_THROW(datakit::compile_lua_file((m_dir / "missing.lua").string()), std::runtime_error);
}

} // namespace
