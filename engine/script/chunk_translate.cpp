// Translation of precompiled Lua 5.1 chunks into the running layout. The chunk is walked once, in
// the order Lua writes it; each value is read through a checked cursor in the chunk's own layout
// and written at once in the running one.
#include "engine/script/chunk_translate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "engine/script/lua_binding.h"

namespace {

// These bytes plus the version byte open the 12-byte header. Source text does not begin with the
// 0x1B escape character, so the four bytes are enough to tell a precompiled chunk from a script.
constexpr uint8_t kSignature[4] = {0x1B, 'L', 'u', 'a'};
// The major version sits in the high nibble and the minor in the low one, so 0x51 is 5.1. The
// error message in parse_header splits a foreign version byte the same way.
constexpr uint8_t kVersion = 0x51;
// Lua refuses to load functions nested deeper than this; the limit also bounds the recursion.
constexpr int kMaxNesting = 200;

// Constant tags of Lua 5.1.
constexpr uint8_t kTagNil = 0;
constexpr uint8_t kTagBoolean = 1;
constexpr uint8_t kTagNumber = 3;
constexpr uint8_t kTagString = 4;

// What a header says about its writer. One instance describes the chunk being read and another the
// running Lua; the translator converts from the first to the second.
struct Layout {
    bool little = true;
    uint32_t int_size = 4;
    uint32_t size_t_size = 4;
    uint32_t instruction_size = 4;
    uint32_t number_size = 8;
    // True when lua_Number is an integer type, in which case number_size bytes hold a signed
    // integer instead of a floating-point value.
    bool integral = false;
};

// Thrown inside the translator; the public function turns it into its false result.
struct ChunkError {
    // Owns its text, because the buffer that fail formats into is gone once the exception leaves
    // it.
    std::string text;
};

[[noreturn]] void fail(const char* a_fmt, ...) __attribute__((format(printf, 1, 2)));

// Formats the message and throws it, so a caller needs no return path after a failed check.
// Messages longer than 255 characters are cut by vsnprintf, not overrun.
void fail(const char* a_fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, a_fmt);
    std::vsnprintf(text, sizeof text, a_fmt, args);
    va_end(args);
    throw ChunkError{text};
}

// The callback lua_dump invokes for successive pieces of a chunk. It appends them in order to the
// vector passed as user data; returning 0 tells Lua to go on, any other value would stop the dump.
int chunk_writer(lua_State*, const void* a_data, size_t a_size, void* a_out)
{
    auto* out = static_cast<std::vector<uint8_t>*>(a_out);
    const auto* bytes = static_cast<const uint8_t*>(a_data);
    out->insert(out->end(), bytes, bytes + a_size);
    return 0;
}

// The header the running Lua writes, taken from a dump of an empty function.
std::array<uint8_t, QLUA_CHUNK_HEADER_SIZE> dump_native_header()
{
    // Starts as zeros and stays so if compiling or dumping fails. parse_header then refuses it for
    // its missing signature, so a failed dump surfaces as a translation error.
    std::array<uint8_t, QLUA_CHUNK_HEADER_SIZE> header{};
    lua_State* ls = qlua_newstate();
    std::vector<uint8_t> chunk;
    // Loading only compiles; nothing is run. The empty source is enough because the header does
    // not depend on what the function contains.
    if (luaL_loadstring(ls, "") == 0)
        lua_dump(ls, chunk_writer, &chunk);
    lua_close(ls);
    if (chunk.size() >= header.size())
        std::memcpy(header.data(), chunk.data(), header.size());
    return header;
}

// Reads the layout of a header of QLUA_CHUNK_HEADER_SIZE bytes; throws when it cannot be read.
Layout parse_header(const uint8_t* a_h)
{
    // The checks follow the byte order of the header: nothing after the version and format bytes
    // means anything until those two have been accepted.
    if (std::memcmp(a_h, kSignature, sizeof kSignature) != 0)
        fail("bad header in precompiled chunk: no Lua signature");
    if (a_h[4] != kVersion)
        fail("precompiled chunk of Lua %d.%d (version byte 0x%02X); only Lua 5.1 chunks can be loaded", a_h[4] >> 4,
             a_h[4] & 0x0F, a_h[4]);
    if (a_h[5] != 0)
        fail("precompiled chunk in an unofficial format (format byte %d); only official Lua 5.1 chunks can be loaded",
             a_h[5]);
    Layout layout;
    // Only 0 (big-endian) and 1 (little-endian) are defined, so another value means a damaged
    // header.
    if (a_h[6] > 1)
        fail("bad header in precompiled chunk: byte order %d", a_h[6]);
    layout.little = a_h[6] == 1;
    layout.int_size = a_h[7];
    layout.size_t_size = a_h[8];
    layout.instruction_size = a_h[9];
    layout.number_size = a_h[10];
    if (a_h[11] > 1)
        fail("bad header in precompiled chunk: number kind %d", a_h[11]);
    layout.integral = a_h[11] == 1;
    // The upper limit lets any value pass through a 64-bit integer. The lower one keeps
    // output_bound and count from dividing by zero and sign_extend from shifting by 64.
    if (layout.int_size < 1 || layout.int_size > 8)
        fail("precompiled chunk with %u-byte ints cannot be loaded", layout.int_size);
    if (layout.size_t_size < 1 || layout.size_t_size > 8)
        fail("precompiled chunk with %u-byte size_t cannot be loaded", layout.size_t_size);
    // function() relies on this: it reads and writes instructions as 4-byte units without
    // consulting the running layout's size.
    if (layout.instruction_size != 4)
        fail("precompiled chunk with %u-byte instructions cannot be loaded", layout.instruction_size);
    // Integers may have any width that fits 64 bits, but floating-point numbers must be float or
    // double, since number() reinterprets their bits as one of those two.
    const bool number_ok = layout.integral ? (layout.number_size >= 1 && layout.number_size <= 8)
                                           : (layout.number_size == 4 || layout.number_size == 8);
    if (!number_ok)
        fail("precompiled chunk with %u-byte %s numbers cannot be loaded", layout.number_size,
             layout.integral ? "integer" : "floating-point");
    return layout;
}

// Moves two cursors side by side: m_p through the input, where take() checks the bytes left, and
// m_w through the output, which has no check of its own and depends on the buffer being sized by
// output_bound. Call header() first, then function(1) for the main function, then written() for
// the final size.
class Translator {
public:
    // a_out must have room for the whole translation (see output_bound).
    Translator(const uint8_t* a_data, size_t a_size, const Layout& a_src, const Layout& a_dst, uint8_t* a_out)
        : m_begin(a_data),
          m_p(a_data),
          m_end(a_data + a_size),
          m_src(a_src),
          m_dst(a_dst),
          m_out(a_out),
          m_w(a_out)
    {
        // The range of the running Lua's int, kept in 64 bits so that wider source values can be
        // compared with it. For a 4-byte int this is -2147483648 to 2147483647.
        m_int_min = -(int64_t{1} << (8 * m_dst.int_size - 1));
        m_int_max = (int64_t{1} << (8 * m_dst.int_size - 1)) - 1;
        // An 8-byte size_t is handled apart because shifting a 64-bit value by 64 is undefined.
        m_size_max = m_dst.size_t_size >= 8 ? UINT64_MAX : (uint64_t{1} << (8 * m_dst.size_t_size)) - 1;
        // The smallest function: source, two line numbers, four bytes, six counts.
        m_min_function = m_src.size_t_size + 2 * m_src.int_size + 4 + 6 * m_src.int_size;
    }

    // Every value grows at most by the largest ratio of its running size to its chunk size;
    // everything else is copied byte for byte.
    static size_t output_bound(size_t a_size, const Layout& a_src, const Layout& a_dst)
    {
        // The divisions round up: going from a 4-byte to an 8-byte size_t gives (8 + 4 - 1) / 4 =
        // 2, and narrowing from 8 to 4 gives 11 / 8 = 1. The largest of the ratios is applied to
        // the whole chunk, which overestimates but needs no extra pass.
        uint32_t factor = 1;
        factor = std::max(factor, (a_dst.int_size + a_src.int_size - 1) / a_src.int_size);
        factor = std::max(factor, (a_dst.size_t_size + a_src.size_t_size - 1) / a_src.size_t_size);
        factor = std::max(factor, (a_dst.number_size + a_src.number_size - 1) / a_src.number_size);
        return a_size * factor;
    }

    void header(const uint8_t* a_native)
    {
        // Steps over the chunk's own header, already parsed by the caller, and puts the running
        // Lua's in its place so that Lua accepts the result.
        take(QLUA_CHUNK_HEADER_SIZE, "header");
        write(a_native, QLUA_CHUNK_HEADER_SIZE);
    }

    size_t written() const { return static_cast<size_t>(m_w - m_out); }

    // Translates one function and, by recursion, those nested in it. The order of the calls is the
    // file format itself: moving one would make the following reads interpret the wrong bytes.
    void function(int a_depth)
    {
        // Checked before anything is read, so a chunk of endlessly nested functions is stopped by
        // depth and not by the stack. The main function is level 1, which makes 200 the deepest
        // accepted.
        if (a_depth > kMaxNesting)
            fail("functions nested deeper than %d levels in precompiled chunk", kMaxNesting);
        string("source name");
        integer("line number");
        integer("line number");
        // Upvalue count, parameter count, vararg flags and stack size: single bytes, which have no
        // byte order to convert.
        copy(4, "function header");

        const size_t instructions = count("instruction", m_src.instruction_size);
        const uint8_t* code = take(instructions * m_src.instruction_size, "instructions");
        // With equal byte order the code is copied in one block. Otherwise each 4-byte word is
        // reversed as a whole, because the opcode and operands are bit fields inside it.
        if (m_src.little == m_dst.little) {
            write(code, instructions * 4);
        } else {
            for (size_t i = 0; i < instructions; ++i, code += 4)
                put_unsigned(get_unsigned(code, 4, m_src.little), 4);
        }

        // One byte is the least a constant can take: nil is a tag with nothing after it.
        const size_t constants = count("constant", 1);
        for (size_t i = 0; i < constants; ++i)
            constant();

        // With 4-byte int and size_t the least size is 4 + 8 + 4 + 24 = 40 bytes, so 400 remaining
        // bytes allow at most 10 nested functions.
        const size_t functions = count("nested function", m_min_function);
        for (size_t i = 0; i < functions; ++i)
            function(a_depth + 1);

        // This and the two lists below are debug information. A stripped chunk still carries their
        // counts, as zeros, and the loops then do nothing.
        const size_t lines = count("line info", m_src.int_size);
        for (size_t i = 0; i < lines; ++i)
            integer("line info");
        const size_t locals = count("local", m_src.size_t_size + 2 * m_src.int_size);
        for (size_t i = 0; i < locals; ++i) {
            string("local name");
            integer("local start");
            integer("local end");
        }
        const size_t upvalues = count("upvalue name", m_src.size_t_size);
        for (size_t i = 0; i < upvalues; ++i)
            string("upvalue name");
    }

private:
    size_t offset() const { return static_cast<size_t>(m_p - m_begin); }
    size_t left() const { return static_cast<size_t>(m_end - m_p); }

    // The one place where the read cursor advances. Comparing the count with left() before moving
    // avoids forming a pointer past the end. The result points into the input and is not a copy.
    const uint8_t* take(size_t a_count, const char* a_what)
    {
        if (a_count > left())
            fail("truncated precompiled chunk: %s at byte %zu needs %zu bytes, %zu left", a_what, offset(), a_count,
                 left());
        const uint8_t* at = m_p;
        m_p += a_count;
        return at;
    }

    // Reads an unsigned value of 1 to 8 bytes in the given byte order. The common sizes go through
    // memcpy because values in a chunk need not be aligned.
    static uint64_t get_unsigned(const uint8_t* a_p, uint32_t a_size, bool a_little)
    {
        constexpr bool host_little = std::endian::native == std::endian::little;
        if (a_size == 4) {
            uint32_t v;
            std::memcpy(&v, a_p, 4);
            return a_little == host_little ? v : __builtin_bswap32(v);
        }
        if (a_size == 8) {
            uint64_t v;
            std::memcpy(&v, a_p, 8);
            return a_little == host_little ? v : __builtin_bswap64(v);
        }
        // Other sizes are built from the most significant byte down. The little-endian bytes 34 12
        // (hex) are visited last to first: 0x12, then 0x1234.
        uint64_t value = 0;
        if (a_little) {
            for (uint32_t i = a_size; i-- > 0;)
                value = (value << 8) | a_p[i];
        } else {
            for (uint32_t i = 0; i < a_size; ++i)
                value = (value << 8) | a_p[i];
        }
        return value;
    }

    static int64_t sign_extend(uint64_t a_value, uint32_t a_size)
    {
        if (a_size >= 8)
            return static_cast<int64_t>(a_value);
        // Moves the value's sign bit to bit 63 and shifts back arithmetically. For the 2-byte
        // value 0xFFFE the shift is 48 and the result is -2.
        const uint32_t shift = 64 - 8 * a_size;
        return static_cast<int64_t>(a_value << shift) >> shift;
    }

    void put_unsigned(uint64_t a_value, uint32_t a_size)
    {
        constexpr bool host_little = std::endian::native == std::endian::little;
        // On a little-endian host the low a_size bytes come first in memory, so copying them also
        // narrows the value. Callers have already checked that it fits.
        if (host_little && m_dst.little) {
            std::memcpy(m_w, &a_value, a_size);
        } else {
            for (uint32_t i = 0; i < a_size; ++i)
                m_w[m_dst.little ? i : a_size - 1 - i] = static_cast<uint8_t>(a_value >> (8 * i));
        }
        m_w += a_size;
    }

    void write(const uint8_t* a_src, size_t a_count)
    {
        std::memcpy(m_w, a_src, a_count);
        m_w += a_count;
    }

    void copy(size_t a_count, const char* a_what) { write(take(a_count, a_what), a_count); }

    int64_t read_int(const char* a_what)
    {
        // Taken before the read, so an error names the byte where the value starts and not the one
        // after it.
        const size_t at = offset();
        const int64_t value
            = sign_extend(get_unsigned(take(m_src.int_size, a_what), m_src.int_size, m_src.little), m_src.int_size);
        if (value < m_int_min || value > m_int_max)
            fail("%s %" PRId64 " at byte %zu does not fit the running Lua's %u-byte int", a_what, value, at,
                 m_dst.int_size);
        return value;
    }

    // The cast keeps the two's complement bits, so the low bytes written for a negative value
    // still read as the same negative int.
    void integer(const char* a_what) { put_unsigned(static_cast<uint64_t>(read_int(a_what)), m_dst.int_size); }

    // A count of elements of at least a_min_size bytes each, checked against the bytes left.
    size_t count(const char* a_what, size_t a_min_size)
    {
        const size_t at = offset();
        const int64_t value = read_int(a_what);
        if (value < 0)
            fail("bad %s count %" PRId64 " at byte %zu in precompiled chunk", a_what, value, at);
        const uint64_t n = static_cast<uint64_t>(value);
        // Dividing the bytes left avoids a product that could overflow. With 100 bytes left and
        // 12-byte entries, up to 8 are accepted; a huge count is refused before a loop starts on
        // it.
        if (n > left() / a_min_size)
            fail("truncated precompiled chunk: %" PRIu64 " %s entries at byte %zu need at least %" PRIu64
                 " bytes, %zu left",
                 n, a_what, at, n * a_min_size, left());
        put_unsigned(n, m_dst.int_size);
        return static_cast<size_t>(n);
    }

    // A string: its length, counting the closing NUL, then its bytes. Length 0 stands for no
    // string, which a name may be but a constant may not: Lua would load it as a string value
    // without a string, and crash on it at its next garbage collection.
    void string(const char* a_what, bool a_constant = false)
    {
        const size_t at = offset();
        const uint64_t length = get_unsigned(take(m_src.size_t_size, a_what), m_src.size_t_size, m_src.little);
        if (length == 0 && a_constant)
            fail("%s of 0 bytes at byte %zu in precompiled chunk: a string holds at least its closing NUL", a_what, at);
        // Compared as 64-bit values. Once the length is known not to exceed the bytes left, the
        // cast to size_t below loses nothing.
        if (length > left())
            fail("truncated precompiled chunk: %s of %" PRIu64 " bytes at byte %zu, %zu left", a_what, length, at,
                 left());
        if (length > m_size_max)
            fail("%s of %" PRIu64 " bytes at byte %zu does not fit the running Lua's %u-byte size_t", a_what, length,
                 at, m_dst.size_t_size);
        put_unsigned(length, m_dst.size_t_size);
        copy(static_cast<size_t>(length), a_what);
    }

    void number()
    {
        // All source kinds pass through a double. A float widens exactly, while an integer beyond
        // 2^53 may be rounded to the nearest double.
        const uint8_t* p = take(m_src.number_size, "number");
        const uint64_t raw = get_unsigned(p, m_src.number_size, m_src.little);
        double value;
        if (m_src.integral)
            value = static_cast<double>(sign_extend(raw, m_src.number_size));
        else if (m_src.number_size == 8)
            value = std::bit_cast<double>(raw);
        else
            value = std::bit_cast<float>(static_cast<uint32_t>(raw));
        // The bits of an 8-byte number go in and out unchanged but for byte order. A running Lua
        // with 4-byte numbers rounds to float.
        if (m_dst.number_size == 8)
            put_unsigned(std::bit_cast<uint64_t>(value), 8);
        else
            put_unsigned(std::bit_cast<uint32_t>(static_cast<float>(value)), 4);
    }

    void constant()
    {
        const size_t at = offset();
        const uint8_t tag = *take(1, "constant type");
        *m_w++ = tag;
        // Lua 5.1 writes no other kinds of constant. The size of an unknown one could not be
        // determined, so the walk cannot go on past it.
        switch (tag) {
        case kTagNil: break;
        case kTagBoolean: copy(1, "boolean"); break;
        case kTagNumber: number(); break;
        case kTagString: string("string constant", true); break;
        default: fail("bad constant type %d at byte %zu in precompiled chunk", tag, at);
        }
    }

    const uint8_t* m_begin;
    // Read cursor: between m_begin and m_end, moved only by take().
    const uint8_t* m_p;
    const uint8_t* m_end;
    Layout m_src;
    Layout m_dst;
    uint8_t* m_out;
    // Write cursor. Its distance from m_out is the size of the translation so far.
    uint8_t* m_w;
    int64_t m_int_min = 0;
    int64_t m_int_max = 0;
    uint64_t m_size_max = 0;
    size_t m_min_function = 0;
};

} // namespace

const uint8_t* qlua_native_chunk_header()
{
    // Built on the first call, since it needs a Lua state of its own, and reused afterwards. Being
    // static, it keeps the returned pointer valid after the call.
    static const std::array<uint8_t, QLUA_CHUNK_HEADER_SIZE> header = dump_native_header();
    return header.data();
}

QLuaChunkKind qlua_chunk_kind(const uint8_t* a_head, size_t a_size)
{
    // The size is tested first so that memcmp does not read past a short buffer.
    if (a_size < sizeof kSignature || std::memcmp(a_head, kSignature, sizeof kSignature) != 0)
        return QLuaChunkKind::Text;
    // A signature followed by less than a full header falls through to Foreign, so that the
    // translator can report the truncation.
    if (a_size >= QLUA_CHUNK_HEADER_SIZE
        && std::memcmp(a_head, qlua_native_chunk_header(), QLUA_CHUNK_HEADER_SIZE) == 0)
        return QLuaChunkKind::Native;
    return QLuaChunkKind::Foreign;
}

bool qlua_translate_chunk(const uint8_t* a_data, size_t a_size, std::vector<uint8_t>* a_out, std::string* a_error)
{
    a_out->clear();
    try {
        // parse_header reads all 12 bytes without knowing the size, so this has to come first.
        if (a_size < QLUA_CHUNK_HEADER_SIZE)
            fail("truncated precompiled chunk: header of %zu bytes, %zu needed", a_size, QLUA_CHUNK_HEADER_SIZE);
        const Layout src = parse_header(a_data);
        const uint8_t* native_header = qlua_native_chunk_header();
        const Layout dst = parse_header(native_header);
        // Fractions such as 0.5 would be lost in an integer number type.
        if (dst.integral)
            fail("the running Lua's integer numbers cannot hold translated chunks");
        // The buffer gets its full size before the translator takes a pointer into it. Resizing it
        // during the walk could move the storage and leave the write cursor dangling; it is cut to
        // the real length at the end.
        a_out->resize(Translator::output_bound(a_size, src, dst));
        Translator translator(a_data, a_size, src, dst, a_out->data());
        translator.header(native_header);
        translator.function(1);
        a_out->resize(translator.written());
    } catch (const ChunkError& error) {
        *a_error = error.text;
        return false;
    }
    return true;
}
