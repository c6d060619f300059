// Reads a precompiled Lua 5.1 chunk into a tree of functions, then writes the tree in another
// layout.
#include "tools/datakit/lua_chunk_writer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

// Passed to posix_spawnp so that luac5.1 runs with this process's environment.
extern char** environ;

namespace datakit {
namespace {

// The tag decides which one of the other fields counts; the rest keep their defaults.
struct Constant {
    uint8_t tag = 0; // 0 nil, 1 boolean, 3 number, 4 string
    bool boolean = false;
    double number = 0.0;
    // Holds the bytes as the chunk stores them, including the closing zero byte that Lua 5.1
    // counts in the length. An empty Lua string is therefore one byte long here.
    std::string text;
};

// The name is absent in the tree when its stored length is 0. start and end are 64 bits wide so
// that an int of whatever size the header allows fits.
struct LocalVar {
    std::optional<std::string> name;
    int64_t start = 0;
    int64_t end = 0;
};

struct Function {
    std::optional<std::string> source; // no source name when empty (nested functions, stripped)
    int64_t line_defined = 0;
    int64_t last_line_defined = 0;
    // Single bytes look the same in every layout, so they are copied through unchanged.
    uint8_t head[4] = {}; // upvalue count, parameter count, vararg flags, stack size
    std::vector<uint32_t> code;
    std::vector<Constant> constants;
    std::vector<Function> functions;
    std::vector<int64_t> line_info;
    std::vector<LocalVar> locals;
    std::vector<std::optional<std::string>> upvalues;
};

[[noreturn]] void fail(const std::string& a_what)
{
    throw std::runtime_error("Lua chunk: " + a_what);
}

class ChunkReader {
public:
    // The reader keeps a reference to a_chunk, which must outlive it.
    explicit ChunkReader(const std::vector<uint8_t>& a_chunk)
        : m_chunk(a_chunk)
    {
        static const uint8_t signature[] = {0x1B, 'L', 'u', 'a', 0x51, 0x00};
        // The length test comes first because the signature check and the header reads below take
        // their bytes without further checks.
        if (a_chunk.size() < 12 || std::memcmp(a_chunk.data(), signature, sizeof signature) != 0)
            fail("not a precompiled Lua 5.1 chunk");
        m_layout.little_endian = a_chunk[6] == 1;
        m_layout.int_size = a_chunk[7];
        m_layout.size_t_size = a_chunk[8];
        m_layout.instruction_size = a_chunk[9];
        m_layout.number_size = a_chunk[10];
        m_layout.integral_numbers = a_chunk[11] == 1;
        // Sizes of 1 to 8 bytes keep a value within 64 bits and the shifts in unsigned_value and
        // signed_value below 64, where a larger shift would be undefined.
        for (uint8_t size : {m_layout.int_size, m_layout.size_t_size, m_layout.instruction_size, m_layout.number_size})
            if (size < 1 || size > 8)
                fail("unreadable header");
        m_pos = 12;
    }

    // Reads one function and, by recursion, those nested in it. Each read moves m_pos on, so the
    // order of the statements is the order of the file format and has to match
    // ChunkWriter::function.
    Function function(int a_depth)
    {
        // Bounds the recursion on a damaged or hostile chunk. The main function is depth 1, so 250
        // levels are accepted.
        if (a_depth > 250)
            fail("functions nested too deep");
        Function f;
        f.source = string();
        f.line_defined = integer();
        f.last_line_defined = integer();
        for (uint8_t& b : f.head)
            b = byte();
        for (int64_t n = count(); n > 0; --n)
            f.code.push_back(static_cast<uint32_t>(unsigned_value(m_layout.instruction_size)));
        for (int64_t n = count(); n > 0; --n)
            f.constants.push_back(constant());
        for (int64_t n = count(); n > 0; --n)
            f.functions.push_back(function(a_depth + 1));
        // In a stripped chunk this count and the next two are 0, which leaves the three lists
        // empty.
        for (int64_t n = count(); n > 0; --n)
            f.line_info.push_back(integer());
        for (int64_t n = count(); n > 0; --n) {
            LocalVar local;
            local.name = string();
            local.start = integer();
            local.end = integer();
            f.locals.push_back(local);
        }
        for (int64_t n = count(); n > 0; --n)
            f.upvalues.push_back(string());
        return f;
    }

private:
    uint8_t byte()
    {
        if (m_pos >= m_chunk.size())
            fail("truncated");
        return m_chunk[m_pos++];
    }

    // The bytes 01 02 give 0x0201 in little-endian order and 0x0102 in big-endian order.
    uint64_t unsigned_value(uint8_t a_size)
    {
        uint64_t value = 0;
        for (uint8_t i = 0; i < a_size; ++i) {
            const uint64_t b = byte();
            if (m_layout.little_endian)
                value |= b << (8 * i);
            else
                value = (value << 8) | b;
        }
        return value;
    }

    int64_t signed_value(uint8_t a_size)
    {
        // The value is moved to the top of 64 bits and shifted back to copy its sign bit down.
        // Four bytes FFFFFFFE are shifted by 32 each way and give -2; eight bytes need no shift.
        const uint64_t value = unsigned_value(a_size);
        const unsigned shift = 64 - 8u * a_size;
        return shift == 0 ? static_cast<int64_t>(value) : static_cast<int64_t>(value << shift) >> shift;
    }

    int64_t integer() { return signed_value(m_layout.int_size); }

    int64_t count()
    {
        const int64_t n = integer();
        // An element of any of the lists takes at least one byte, so a count above the bytes left
        // is wrong. Refusing it here avoids a long loop on a bad chunk.
        if (n < 0 || static_cast<uint64_t>(n) > m_chunk.size() - m_pos)
            fail("bad count");
        return n;
    }

    std::optional<std::string> string()
    {
        const uint64_t length = unsigned_value(m_layout.size_t_size);
        // Length 0 means no string at all. An empty string has length 1 for its closing zero, so
        // the two stay apart.
        if (length == 0)
            return std::nullopt;
        // Comparing with the bytes left avoids m_pos + length, which could overflow for a huge
        // length.
        if (length > m_chunk.size() - m_pos)
            fail("truncated string");
        std::string text(reinterpret_cast<const char*>(m_chunk.data() + m_pos), static_cast<size_t>(length));
        m_pos += static_cast<size_t>(length);
        return text;
    }

    Constant constant()
    {
        Constant k;
        k.tag = byte();
        switch (k.tag) {
        case 0: break;
        case 1: k.boolean = byte() != 0; break;
        case 3:
            // This flag is tested first because integers can be 4 or 8 bytes too, and their bits
            // must not be taken for a floating-point value.
            if (m_layout.integral_numbers)
                k.number = static_cast<double>(signed_value(m_layout.number_size));
            else if (m_layout.number_size == 8)
                k.number = std::bit_cast<double>(unsigned_value(8));
            else if (m_layout.number_size == 4)
                k.number = std::bit_cast<float>(static_cast<uint32_t>(unsigned_value(4)));
            else
                fail("unreadable number size");
            break;
        case 4: {
            // A constant needs real text; a missing string is allowed just for source, local and
            // upvalue names.
            auto text = string();
            if (!text)
                fail("string constant without text");
            k.text = *text;
            break;
        }
        default: fail("bad constant type " + std::to_string(k.tag));
        }
        return k;
    }

    const std::vector<uint8_t>& m_chunk;
    size_t m_pos = 0;
    LuaChunkLayout m_layout;
};

class ChunkWriter {
public:
    ChunkWriter(const LuaChunkLayout& a_layout, bool a_strip)
        : m_layout(a_layout),
          m_strip(a_strip)
    {
        // The same limits as in the reader, since the writer's shifts depend on them as well.
        for (uint8_t size : {a_layout.int_size, a_layout.size_t_size, a_layout.instruction_size, a_layout.number_size})
            if (size < 1 || size > 8)
                fail("layout sizes must be 1 to 8 bytes");
        const uint8_t header[] = {0x1B,
                                  'L',
                                  'u',
                                  'a',
                                  0x51,
                                  0x00,
                                  static_cast<uint8_t>(a_layout.little_endian ? 1 : 0),
                                  a_layout.int_size,
                                  a_layout.size_t_size,
                                  a_layout.instruction_size,
                                  a_layout.number_size,
                                  static_cast<uint8_t>(a_layout.integral_numbers ? 1 : 0)};
        m_out.assign(std::begin(header), std::end(header));
    }

    void function(const Function& a_f)
    {
        // No source name is written as length 0. Nested functions go through here with the same
        // m_strip, so they are stripped too.
        string(m_strip ? std::nullopt : a_f.source);
        integer(a_f.line_defined);
        integer(a_f.last_line_defined);
        m_out.insert(m_out.end(), std::begin(a_f.head), std::end(a_f.head));
        integer(static_cast<int64_t>(a_f.code.size()));
        for (uint32_t instruction : a_f.code) {
            // The shift is done for sizes below 4, as shifting a 32-bit value by 32 or more is
            // undefined. With 2-byte instructions, 0x00012345 >> 16 leaves 1 and is refused.
            if (m_layout.instruction_size < 4 && (instruction >> (8 * m_layout.instruction_size)) != 0)
                fail("instruction does not fit the layout");
            unsigned_value(instruction, m_layout.instruction_size);
        }
        integer(static_cast<int64_t>(a_f.constants.size()));
        for (const Constant& k : a_f.constants)
            constant(k);
        integer(static_cast<int64_t>(a_f.functions.size()));
        for (const Function& nested : a_f.functions)
            function(nested);
        if (m_strip) {
            // The three zeros are the counts of line numbers, locals and upvalue names. They must
            // still be written, because a reader expects them.
            for (int i = 0; i < 3; ++i)
                integer(0);
            return;
        }
        integer(static_cast<int64_t>(a_f.line_info.size()));
        for (int64_t line : a_f.line_info)
            integer(line);
        integer(static_cast<int64_t>(a_f.locals.size()));
        for (const LocalVar& local : a_f.locals) {
            string(local.name);
            integer(local.start);
            integer(local.end);
        }
        integer(static_cast<int64_t>(a_f.upvalues.size()));
        for (const auto& name : a_f.upvalues)
            string(name);
    }

    // Moves the buffer out, so it is called once, after the main function is written.
    std::vector<uint8_t> take() { return std::move(m_out); }

private:
    void unsigned_value(uint64_t a_value, uint8_t a_size)
    {
        for (uint8_t i = 0; i < a_size; ++i) {
            // With four bytes the big-endian shifts are 24, 16, 8 and 0, and the little-endian
            // ones run the other way.
            const unsigned shift = m_layout.little_endian ? 8u * i : 8u * (a_size - 1 - i);
            m_out.push_back(static_cast<uint8_t>(a_value >> shift));
        }
    }

    void signed_value(int64_t a_value, uint8_t a_size)
    {
        // One byte has a limit of 128 and takes -128 to 127. Eight bytes hold any int64_t, and
        // their limit of 2^63 could not be computed in one.
        if (a_size < 8) {
            const int64_t limit = int64_t{1} << (8 * a_size - 1);
            if (a_value < -limit || a_value >= limit)
                fail("value " + std::to_string(a_value) + " does not fit " + std::to_string(a_size) + " bytes");
        }
        unsigned_value(static_cast<uint64_t>(a_value), a_size);
    }

    // List sizes pass through here too, so a list too long for the layout's int throws instead of
    // being written with a wrong count.
    void integer(int64_t a_value) { signed_value(a_value, m_layout.int_size); }

    void string(const std::optional<std::string>& a_text)
    {
        const uint64_t length = a_text ? a_text->size() : 0;
        // With a one-byte size_t, a length of 300 leaves 300 >> 8 = 1 and is refused. Eight bytes
        // skip the test, as a shift by 64 is undefined.
        if (m_layout.size_t_size < 8 && (length >> (8 * m_layout.size_t_size)) != 0)
            fail("string too long for the layout's size_t");
        unsigned_value(length, m_layout.size_t_size);
        if (a_text)
            m_out.insert(m_out.end(), a_text->begin(), a_text->end());
    }

    void constant(const Constant& a_k)
    {
        m_out.push_back(a_k.tag);
        switch (a_k.tag) {
        case 1: m_out.push_back(a_k.boolean ? 1 : 0); break;
        case 3: number(a_k.number); break;
        case 4: string(a_k.text); break;
        default: break;
        }
    }

    void number(double a_value)
    {
        if (m_layout.integral_numbers) {
            // NaN fails the first comparison because it differs from itself, and infinity fails
            // the second. The bound lies below 2^63, so the cast that follows is defined.
            if (a_value != std::trunc(a_value) || std::fabs(a_value) > 9.0e18)
                fail("number " + std::to_string(a_value) + " is not an integer");
            signed_value(static_cast<int64_t>(a_value), m_layout.number_size);
        } else if (m_layout.number_size == 8) {
            unsigned_value(std::bit_cast<uint64_t>(a_value), 8);
        } else if (m_layout.number_size == 4) {
            unsigned_value(std::bit_cast<uint32_t>(static_cast<float>(a_value)), 4);
        } else {
            fail("floating-point numbers must be 4 or 8 bytes");
        }
    }

    LuaChunkLayout m_layout;
    bool m_strip;
    std::vector<uint8_t> m_out;
};

} // namespace

bool lua_layout_from_name(const std::string& a_name, LuaChunkLayout* a_layout)
{
    // Works on a copy of the defaults, so *a_layout is left alone when the name is unknown.
    LuaChunkLayout layout;
    if (a_name == "le32" || a_name == "be32")
        layout.size_t_size = 4;
    else if (a_name == "le64" || a_name == "be64")
        layout.size_t_size = 8;
    else
        return false;
    // The names were checked above, so the first letter alone tells the byte order.
    layout.little_endian = a_name[0] == 'l';
    *a_layout = layout;
    return true;
}

std::vector<uint8_t> write_lua_chunk(const std::vector<uint8_t>& a_chunk, const LuaChunkLayout& a_layout, bool a_strip)
{
    ChunkReader reader(a_chunk);
    const Function main = reader.function(1);
    ChunkWriter writer(a_layout, a_strip);
    writer.function(main);
    return writer.take();
}

std::vector<uint8_t> compile_lua_file(const std::string& a_path)
{
    namespace fs = std::filesystem;
    // mkstemp writes the chosen name over the X's, so this must be a writable array. It also
    // creates the file, which reserves the name until luac5.1 writes to it.
    char temp[] = "/tmp/tsl-luac-XXXXXX";
    const int fd = ::mkstemp(temp);
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file");
    ::close(fd);
    const std::string out_path = temp;

    std::string program = "luac5.1";
    std::string flag = "-o";
    std::string in_path = a_path;
    // The arguments reach luac5.1 without a shell, so spaces and quotes in a path need no
    // escaping. The strings behind these pointers must live until the spawn call has returned.
    char* argv[] = {program.data(), flag.data(), const_cast<char*>(out_path.c_str()), in_path.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    const int spawned = ::posix_spawnp(&pid, "luac5.1", nullptr, nullptr, argv, environ);
    // The tests run in this order because there is no child to wait for when the spawn failed, and
    // WEXITSTATUS has meaning just for a normal exit.
    const bool ok = spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::vector<uint8_t> chunk;
    if (ok) {
        std::ifstream in(out_path, std::ios::binary);
        chunk.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    // Removed before the throws below so that a failed compile leaves no file behind. The
    // error_code form keeps a failed removal from throwing.
    fs::remove(out_path, ignored);
    if (spawned != 0)
        throw std::runtime_error("cannot run luac5.1 (install the lua5.1 package)");
    // mkstemp left the file empty, so an empty chunk means that nothing was written to it.
    if (!ok || chunk.empty())
        throw std::runtime_error("luac5.1 failed on " + a_path);
    return chunk;
}

} // namespace datakit
