// Precompiled chunks of other machine layouts: translated on load and run as their source does;
// broken ones give a load error naming the chunk.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/io/le_bytes.h"
#include "engine/script/chunk_translate.h"
#include "engine/script/lua_test_support.h"
#include "tools/datakit/le_bytes.h"
#include "tools/datakit/lua_chunk_writer.h"

namespace {

using lua_test::LuaTest;
using lua_test::ReportWatch;
using Bytes = std::vector<uint8_t>;

// Passed to lua_dump as its writer; the 0 it returns keeps the dump going.
int append_bytes(lua_State*, const void* a_data, size_t a_size, void* a_out)
{
    const auto* p = static_cast<const uint8_t*>(a_data);
    static_cast<Bytes*>(a_out)->insert(static_cast<Bytes*>(a_out)->end(), p, p + a_size);
    return 0;
}

// The source compiled by the running Lua, in its own layout, with the given chunk name.
Bytes compile_native(const std::string& a_source, const char* a_name)
{
    // A plain state is enough here: the source is compiled and dumped but not run. When it does
    // not compile, the returned chunk is empty.
    lua_State* ls = luaL_newstate();
    Bytes chunk;
    if (luaL_loadbuffer(ls, a_source.data(), a_source.size(), a_name) == 0)
        lua_dump(ls, append_bytes, &chunk);
    lua_close(ls);
    return chunk;
}

std::string text_of(const Bytes& a_bytes)
{
    // Built from iterators, not from a C string, so the zero bytes a precompiled chunk is full of
    // do not end it early.
    return std::string(a_bytes.begin(), a_bytes.end());
}

// Runs a chunk (text or precompiled) under a_name and gives its global "out", or the load or run
// error.
std::string run(const std::string& a_chunk, const char* a_name)
{
    lua_State* ls = lua_test::open_text(a_chunk, a_name);
    if (!ls)
        return "<failed>";
    lua_getglobal(ls, "out");
    // The text is copied into a std::string before lua_close frees the memory Lua's pointer refers
    // to. lua_isstring also accepts numbers, so a numeric "out" is returned as text.
    std::string out = lua_isstring(ls, -1) ? lua_tostring(ls, -1) : "<no out>";
    lua_close(ls);
    return out;
}

struct ChunkCase {
    const char* name;
    const char* source;
    // Chosen so that a wrongly translated part changes the text. In "closures" the counter goes 10
    // + 5 + 2 = 17 and is read through an inner function made before the last step, so it needs
    // shared upvalues. In "constants" the long string is 3 * 150 = 450 bytes with embedded zeros.
    const char* expected; // "out" of the source
};

// Scripts that reach every part of a chunk: each kind of constant, nested functions with
// upvalues, varargs, and debug information (line numbers, local and upvalue names).
const ChunkCase kCases[] = {
    {"constants",
     "local long = string.rep('ab\\0', 150)\n"
     "local t = {nil, true, false, 0, -7, 0.1, 1e300, -2.5e-300, 2^53 + 1, '', 'x', long}\n"
     "local parts = {}\n"
     "for i = 1, 12 do\n"
     "  local v = t[i]\n"
     "  parts[#parts + 1] = type(v) == 'number' and string.format('%.17g', v) or type(v) == 'string' and #v .. ':' .. "
     "v:sub(1, 2) .. (v:byte(3) or '') or tostring(v)\n"
     "end\n"
     "out = table.concat(parts, ',')\n",
     "nil,true,false,0,-7,0.10000000000000001,1.0000000000000001e+300,-2.5e-300,9007199254740992,"
     "0:,1:x,450:ab0"},
    {"closures",
     "local function counter(start)\n"
     "  local n = start\n"
     "  return function(step)\n"
     "    n = n + step\n"
     "    return function() return n, start end\n"
     "  end\n"
     "end\n"
     "local c = counter(10)\n"
     "local peek = c(5)\n"
     "c(2)\n"
     "local a, b = peek()\n"
     "out = a .. ' ' .. b\n",
     "17 10"},
    {"varargs",
     "local function pack(...) return select('#', ...), ... end\n"
     "local function old(first, ...) return arg.n, arg[2] end\n"
     "local n, x, y, z = pack(nil, 2, nil)\n"
     "local an, q = old(0, 'p', 'q')\n"
     "out = n .. tostring(x) .. y .. tostring(z) .. an .. q\n",
     "3nil2nil2q"},
    {"debug",
     "local up = 'u'\n"
     "local function where()\n"
     "  local here = debug.getinfo(1, 'l').currentline\n"
     "  local name = debug.getlocal(1, 1)\n"
     "  return here, tostring(name), tostring((debug.getupvalue(where, 2))), up\n"
     "end\n"
     "local ok, err = pcall(error, 'boom', 1)\n"
     "local ok2, err2 = pcall(function() local z = nil; return z.field end)\n"
     "local a, b, c, d = where()\n"
     "out = table.concat({a, b, c, d, err, err2}, '|')\n",
     "3|here|up|u|boom|[string \"debug.lua\"]:8: attempt to index local 'z' (a nil value)"},
};

// A layout with a short name, which shows in the trace when a check fails.
struct LayoutCase {
    const char* name;
    datakit::LuaChunkLayout layout;
};

// Sets only the byte order and the two sizes that vary between the cases. The other fields keep
// the defaults of LuaChunkLayout.
datakit::LuaChunkLayout layout(bool a_little, uint8_t a_int, uint8_t a_size_t)
{
    datakit::LuaChunkLayout l;
    l.little_endian = a_little;
    l.int_size = a_int;
    l.size_t_size = a_size_t;
    return l;
}

// Together these cover widening, narrowing and byte swapping. The 8-byte ints have to shrink to
// the running 4-byte int, and the 2-byte sizes take the path of get_unsigned that assembles a
// value byte by byte. None of them may equal the running layout, which the Foreign check below
// asserts.
const LayoutCase kLayouts[] = {
    {"le32", layout(true, 4, 4)},    {"be32", layout(false, 4, 4)},    {"be64", layout(false, 4, 8)},
    {"le_int8", layout(true, 8, 8)}, {"be_int2", layout(false, 2, 2)},
};

class ChunkTranslateTest : public LuaTest {};

TEST_F(ChunkTranslateTest, ChunksOfEveryLayoutRunAsTheirSourceAndTranslateBackByteForByte)
{
    for (const ChunkCase& c : kCases) {
        const std::string name = std::string(c.name) + ".lua";
        const std::string from_source = run(c.source, name.c_str());
        // Settles first that the source gives the expected text, so that a later difference can be
        // blamed on the chunk and not on the script.
        ASSERT_EQ(from_source, c.expected) << c.name;
        for (bool strip : {false, true}) {
            // The running Lua's own chunk, stripped by rewriting it in its own layout.
            const Bytes own
                = strip ? datakit::write_lua_chunk(compile_native(c.source, name.c_str()), layout(true, 4, 8), true)
                        : compile_native(c.source, name.c_str());
            const std::string from_native = run(text_of(own), "native.luabin");
            if (!strip) {
                // Left out for stripped chunks, because the "debug" script prints line numbers and
                // names that stripping removes.
                EXPECT_EQ(from_native, from_source) << c.name;
            }
            for (const LayoutCase& l : kLayouts) {
                SCOPED_TRACE(std::string(c.name) + (strip ? " stripped " : " ") + l.name);
                // Written from the native chunk, so both hold the same functions and constants and
                // differ only in how the values are laid out.
                const Bytes foreign = datakit::write_lua_chunk(own, l.layout, strip);
                ASSERT_EQ(qlua_chunk_kind(foreign.data(), foreign.size()), QLuaChunkKind::Foreign);
                Bytes back;
                std::string error;
                ASSERT_TRUE(qlua_translate_chunk(foreign.data(), foreign.size(), &back, &error)) << error;
                // Stricter than running it: a wrong line number or local name would show here even
                // if the script does not look at it.
                EXPECT_EQ(back, own);
                // Here the foreign bytes go through the ordinary loading path, without an explicit
                // call to the translator.
                EXPECT_EQ(run(text_of(foreign), "foreign.luabin"), from_native);
            }
        }
    }
}

TEST_F(ChunkTranslateTest, StrippedChunksLoseOnlyTheDebugInformation)
{
    // The "debug" case, the one script that prints its own debug information.
    const ChunkCase& c = kCases[3];
    const Bytes stripped
        = datakit::write_lua_chunk(compile_native(c.source, "debug.lua"), datakit::LuaChunkLayout{}, true);
    // No line numbers in the error position, no local names; the values are the same.
    EXPECT_EQ(run(text_of(stripped), "debug.luabin"), "0|(*temporary)|nil|u|boom|?:0: attempt to index a nil value");
}

// Numbers written as 4-byte floats or as integers become the running Lua's doubles.
TEST_F(ChunkTranslateTest, NumbersOfOtherRepresentationsBecomeDoubles)
{
    // 1.5, -40000 and 2^24 are exact in a 4-byte float, so any difference in the output comes from
    // the translation and not from rounding.
    const char* source = "out = string.format('%g %g %g', 1.5, -40000, 2^24)";
    const Bytes own = compile_native(source, "n.lua");
    datakit::LuaChunkLayout floats = layout(true, 4, 4);
    floats.number_size = 4;
    datakit::LuaChunkLayout integers = layout(false, 4, 4);
    // Combined with big-endian order, this tests sign extension as well: -40000 is stored as FF FF
    // 63 C0, and without extension it would read as a large positive number.
    integers.integral_numbers = true;
    integers.number_size = 4;
    EXPECT_EQ(run(text_of(datakit::write_lua_chunk(own, floats)), "n.luabin"), "1.5 -40000 1.67772e+07");
    // The integer layout holds whole numbers only.
    const Bytes whole = compile_native("out = string.format('%g %g', -40000, 7)", "w.lua");
    EXPECT_EQ(run(text_of(datakit::write_lua_chunk(whole, integers)), "w.luabin"), "-40000 7");
}

TEST_F(ChunkTranslateTest, TextAndNativeChunksAreLeftAlone)
{
    const Bytes own = compile_native("out = 'x'", "x.lua");
    EXPECT_EQ(qlua_chunk_kind(own.data(), own.size()), QLuaChunkKind::Native);
    // The header obtained from an empty function has to match that of a chunk with real contents,
    // because recognising native chunks depends on it.
    EXPECT_TRUE(std::equal(own.begin(), own.begin() + QLUA_CHUNK_HEADER_SIZE, qlua_native_chunk_header()));
    const uint8_t text[] = "out = 1";
    // The literal's closing NUL is not part of the script, hence the - 1.
    EXPECT_EQ(qlua_chunk_kind(text, sizeof text - 1), QLuaChunkKind::Text);
    // Three bytes are less than the signature, so even the start of a real chunk counts as text.
    EXPECT_EQ(qlua_chunk_kind(own.data(), 3), QLuaChunkKind::Text);
    // Four bytes complete the signature but not the header, which is enough for a precompiled
    // chunk but not for a native one.
    EXPECT_EQ(qlua_chunk_kind(own.data(), 4), QLuaChunkKind::Foreign);
}

TEST_F(ChunkTranslateTest, ChunksReadFromAFileStreamAreTranslatedFromItsPosition)
{
    // The process id in the name keeps test processes running at the same time from sharing a
    // file.
    const std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("tsl_chunk_" + std::to_string(::getpid()) + ".luabin");
    const Bytes foreign
        = datakit::write_lua_chunk(compile_native(kCases[1].source, "c.lua"), datakit::LuaChunkLayout{});
    {
        // The inner scope closes the file, and so flushes it, before it is opened again for
        // reading.
        std::ofstream out(path, std::ios::binary);
        out << "skip";
        out.write(reinterpret_cast<const char*>(foreign.data()), static_cast<std::streamsize>(foreign.size()));
    }
    QFileStream* stream = QFileStream::create(path.c_str(), "rb", false);
    ASSERT_NE(stream, nullptr);
    // Moves just past the four bytes of "skip". Reading from the start of the file instead would
    // find text where the signature should be.
    stream->seek(4, 0);
    lua_State* ls = qlua_open(stream);
    // The loader has to consume the chunk up to the end of the stream.
    EXPECT_TRUE(stream->eof());
    stream->release();
    std::filesystem::remove(path);
    // Checked only after the stream is released and the file removed, because a failed ASSERT
    // leaves the test at once and would leave the file behind.
    ASSERT_NE(ls, nullptr);
    lua_getglobal(ls, "out");
    EXPECT_STREQ(lua_tostring(ls, -1), "17 10");
    lua_close(ls);
}

// The error message a broken chunk leaves on the stack when loaded under a_name.
std::string load_error(const Bytes& a_chunk, const char* a_name)
{
    lua_State* ls = luaL_newstate();
    QMemoryStream* stream
        = QMemoryStream::create_from_buffer(a_name, a_chunk.data(), static_cast<int32_t>(a_chunk.size()));
    // Loads without running, so the message comes from loading alone. On failure Lua leaves it on
    // top of the stack.
    const int status = qlua_loadstream(ls, stream);
    stream->release();
    // Copied out of the Lua state before the state is closed.
    std::string message = status == 0 ? "<loaded>" : lua_isstring(ls, -1) ? lua_tostring(ls, -1) : "<no message>";
    lua_close(ls);
    return message;
}

// The source as the default LuaChunkLayout writes it, with 4-byte int and size_t; the byte offsets
// in the tests below depend on those sizes.
Bytes le32_chunk(const std::string& a_source, const char* a_name)
{
    return datakit::write_lua_chunk(compile_native(a_source, a_name), datakit::LuaChunkLayout{});
}

TEST_F(ChunkTranslateTest, EveryTruncationIsALoadErrorNamingTheChunk)
{
    const Bytes full = le32_chunk(kCases[1].source, "c.lua");
    // Cuts the chunk at each length from 1 byte to one less than the whole, so the cut falls
    // inside each kind of field in turn.
    for (size_t size = 1; size < full.size(); ++size) {
        const std::string message
            = load_error(Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(size)), "cut.luabin");
        // rfind with position 0 matches only at the start of the message, so the chunk name has to
        // come first.
        ASSERT_EQ(message.rfind("cut.luabin: ", 0), 0u) << size << ": " << message;
        // Below four bytes the signature is incomplete and the chunk is taken for text, so the
        // error is Lua's own and only its prefix is checked.
        if (size >= 4) {
            ASSERT_NE(message.find("truncated precompiled chunk"), std::string::npos) << size << ": " << message;
        }
    }
    // The whole chunk loads, which shows that the failures above come from the cut and not from
    // the chunk.
    EXPECT_EQ(load_error(full, "cut.luabin"), "<loaded>");
}

TEST_F(ChunkTranslateTest, BrokenChunksGiveTheLoadReportAndTheReason)
{
    const Bytes good = le32_chunk("local s = 'text' out = s", "s.lua");
    // Offsets in the 32-bit layout: the source name's length at 12, its 6 bytes, two line
    // numbers and four bytes, then the instruction count.
    const size_t code_count = 12 + 4 + 6 + 8 + 4;
    // Overwrites bytes in a copy, so each case has one damaged field and the rest of the chunk
    // stays valid.
    auto patched = [&](size_t a_at, std::initializer_list<uint8_t> a_bytes) {
        Bytes b = good;
        std::copy(a_bytes.begin(), a_bytes.end(), b.begin() + static_cast<ptrdiff_t>(a_at));
        return b;
    };
    struct Broken {
        Bytes chunk;
        std::string message;
    };
    // The bytes left are counted after the damaged field has been read: 16 is the end of the
    // length at 12, and 38 the end of the count at 34. The count 0x40000000 is positive but needs
    // 4 bytes for each entry, while 0xFFFFFFFF reads as -1 and is refused as negative before any
    // size is considered.
    const Broken cases[] = {
        {patched(12, {0xFF, 0xFF, 0xFF, 0xFF}),
         "bad.luabin: truncated precompiled chunk: source name of 4294967295 bytes at byte 12, "
             + std::to_string(good.size() - 16) + " left"},
        {patched(code_count, {0x00, 0x00, 0x00, 0x40}),
         "bad.luabin: truncated precompiled chunk: 1073741824 instruction entries at byte 34 need at least "
         "4294967296 bytes, "
             + std::to_string(good.size() - 38) + " left"},
        {patched(code_count, {0xFF, 0xFF, 0xFF, 0xFF}),
         "bad.luabin: bad instruction count -1 at byte 34 in precompiled chunk"},
        {patched(4, {0x52}),
         "bad.luabin: precompiled chunk of Lua 5.2 (version byte 0x52); only Lua 5.1 chunks can be loaded"},
        {patched(5, {0x01}), "bad.luabin: precompiled chunk in an unofficial format (format byte 1); only official Lua "
                             "5.1 chunks can be loaded"},
        {patched(6, {0x02}), "bad.luabin: bad header in precompiled chunk: byte order 2"},
        {patched(9, {0x08}), "bad.luabin: precompiled chunk with 8-byte instructions cannot be loaded"},
        {patched(10, {0x02}), "bad.luabin: precompiled chunk with 2-byte floating-point numbers cannot be loaded"},
    };
    for (const Broken& b : cases) {
        // Made anew for each case, so the two expected reports belong to this chunk alone.
        ReportWatch watch;
        EXPECT_EQ(lua_test::open_text(text_of(b.chunk), "bad.luabin"), nullptr);
        EXPECT_EQ(watch.count(), 2);
        EXPECT_EQ(watch.last(),
                  "qis03\nqis00: 'bad.luabin'\n\n\n[call]\n>> (none)\n\n[stack]\n1: '" + b.message + "' (string)\n");
    }
}

TEST_F(ChunkTranslateTest, ValuesTheRunningLayoutCannotHoldAreRefused)
{
    // An 8-byte line number beyond 32 bits, and a constant of an unknown type.
    const Bytes own = compile_native("out = 'k'", "k.lua");
    // The first line number is at 12 + 8 + 6 = 26. In little-endian order, setting its byte 5 to 1
    // adds 2^(8 * 5) = 1099511627776, which fits the chunk's 8-byte int but not the running 4-byte
    // one.
    Bytes wide = datakit::write_lua_chunk(own, layout(true, 8, 8));
    // Source name: 8-byte length 6, then "k.lua\0"; the first line number follows at 26.
    wide[26 + 5] = 0x01;
    EXPECT_EQ(load_error(wide, "w.luabin"),
              "w.luabin: line number 1099511627776 at byte 26 does not fit the running Lua's 4-byte int");

    Bytes bad_constant = le32_chunk("out = 'k'", "k.lua");
    // The constant list: after 16 + 6 (source) + 12 bytes and the instructions.
    const size_t code_count_at = 16 + 6 + 8 + 4;
    // The offset of the constant count: past the 4-byte instruction count and 4 bytes for each
    // instruction. The first constant's tag is 4 bytes further, and its string length 5 bytes
    // further.
    const size_t constants_at = code_count_at + 4 + 4 * qio_le32(bad_constant.data() + code_count_at);
    // Copied before the tag is damaged, so that the second case starts from a valid chunk.
    Bytes empty_string = bad_constant;
    bad_constant[constants_at + 4] = 9;
    EXPECT_EQ(load_error(bad_constant, "t.luabin"),
              "t.luabin: bad constant type 9 at byte " + std::to_string(constants_at + 4) + " in precompiled chunk");

    // A string constant of length 0, not even its closing NUL: Lua would load it as a string
    // value without a string.
    ASSERT_EQ(empty_string[constants_at + 4], 4) << "a string constant";
    std::fill_n(empty_string.begin() + static_cast<ptrdiff_t>(constants_at + 5), 4, 0);
    EXPECT_EQ(load_error(empty_string, "e.luabin"), "e.luabin: string constant of 0 bytes at byte "
                                                        + std::to_string(constants_at + 5)
                                                        + " in precompiled chunk: a string holds at least its closing NUL");
}

// A 32-bit chunk of functions each holding the next, a_depth levels in all.
Bytes nested_chunk(int a_depth)
{
    // Signature, version 5.1, official format, little-endian, 4-byte int, size_t and instructions,
    // 8-byte floating-point numbers.
    Bytes b = {0x1B, 'L', 'u', 'a', 0x51, 0, 1, 4, 4, 4, 8, 0};
    // Writes a function up to and including its count of nested functions. What comes next in the
    // chunk is the nested function itself, so the rest of this one has to wait.
    auto open = [&](bool a_more) {
        for (uint32_t v : {0u, 0u, 0u}) // no source name, line numbers
            datakit::put32(b, v);
        b.insert(b.end(), {0, 0, 2, 2});
        datakit::put32(b, 1);
        datakit::put32(b, 0x0080001E); // return
        datakit::put32(b, 0);          // no constants
        datakit::put32(b, a_more ? 1 : 0);
    };
    // The innermost function is the only one opened with no function inside it.
    for (int i = 0; i < a_depth; ++i)
        open(i + 1 < a_depth);
    // The three closing counts of a function come after its nested functions, so they pile up at
    // the end, innermost first. Being the same zeros for all levels, they can be written in a
    // plain loop.
    for (int i = 0; i < a_depth; ++i)
        for (int k = 0; k < 3; ++k) // no line info, locals or upvalue names
            datakit::put32(b, 0);
    return b;
}

TEST_F(ChunkTranslateTest, NestingIsLimitedAsLuaLimitsIt)
{
    Bytes out;
    std::string error;
    const Bytes deepest = nested_chunk(200);
    EXPECT_TRUE(qlua_translate_chunk(deepest.data(), deepest.size(), &out, &error)) << error;
    // Only size_t differs between the two layouts. There are no constants or local names, so the
    // source name's length is the one size_t in each of the 200 functions, growing from 4 to 8
    // bytes.
    EXPECT_EQ(out.size(), deepest.size() + 200 * 4); // each source name length grows by 4 bytes
    // One level more than the limit. Apart from its depth the chunk is well formed, so the depth
    // has to be the reason it is refused.
    const Bytes deeper = nested_chunk(201);
    EXPECT_FALSE(qlua_translate_chunk(deeper.data(), deeper.size(), &out, &error));
    EXPECT_EQ(error, "functions nested deeper than 200 levels in precompiled chunk");
}

} // namespace
