/*
 * Gives each of the three stream kinds its storage, and builds peek, text characters, zero fill
 * and comparison once on top of their virtual read, write, seek and tell. The two memory kinds
 * share one seek rule but differ at the end of the buffer: one grows on a write, the other cuts
 * the write short. The file kind hands its work to the C runtime and keeps the code of the first
 * read that failed. Refused arguments give a count of 0 or false and leave the position where it
 * was.
 */
#include "engine/io/stream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/app/log.h"
#include "engine/io/loose_files.h"
#include "engine/io/search_paths.h"
#include "platform/sys/debug.h"
#include "platform/sys/files.h"

namespace {

constexpr int32_t kMaxAllocation = 1 << 30;

// Seek rule shared by both memory kinds: no upper bound, no negative position, and from the
// end only with offset 0.
bool memory_seek(int32_t& a_pos, int32_t a_size, int32_t a_offset, int32_t a_origin)
{
    // Computed in 64 bits so that position plus offset cannot wrap before the range check; a_pos
    // is stored only once the target has passed it.
    int64_t target;
    switch (a_origin) {
    case 0: target = a_offset; break;
    case 1: target = static_cast<int64_t>(a_pos) + a_offset; break;
    case 2:
        if (a_offset != 0)
            return false;
        target = a_size;
        break;
    default: return false;
    }
    // Positions past the size are accepted here: reads there give 0 bytes, and only a growing
    // stream can write there.
    if (target < 0 || target > INT32_MAX)
        return false;
    a_pos = static_cast<int32_t>(target);
    return true;
}

} // namespace

bool qstream_check_size(int32_t a_count)
{
    if (a_count < 0) {
        qerr_printf("Invalid memory size: %d", a_count);
        return false;
    }
    // An oversized count is only reported; the caller still gets true and goes on.
    if (a_count > kMaxAllocation)
        qerr_printf("Require too many memory: %d", a_count);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Operations shared by every kind.

int32_t QStream::peek(void* a_dst, int32_t a_count)
{
    // The position is taken before the read and restored from the start, so a short read is undone
    // correctly too.
    const int32_t at = tell();
    const int32_t got = read(a_dst, a_count);
    seek(at, 0);
    return got;
}

uint8_t QStream::getc()
{
    uint8_t ch = 0;
    if (read(&ch, 1) != 1)
        return 0;
    if (ch != 13)
        return ch;
    // A CR swallows a following LF; any other byte is put back by stepping one back. The bytes 13
    // 13 10 thus give 10 twice: the first call returns the second CR to the stream, the next call
    // takes it with its LF.
    if (!eof()) {
        uint8_t next = 0;
        if (read(&next, 1) == 1 && next != 10)
            seek(-1, 1);
    }
    return 10;
}

void QStream::putc(uint8_t a_ch)
{
    // Only LF is expanded; a CR passed in is written as it is.
    if (a_ch == 10) {
        static const uint8_t crlf[2] = {13, 10};
        write(crlf, 2);
    } else {
        write(&a_ch, 1);
    }
}

int32_t QStream::write_zeros(int32_t a_count)
{
    if (!qstream_check_size(a_count))
        return 0;
    const std::vector<uint8_t> zeros(static_cast<size_t>(a_count), 0);
    return write(zeros.data(), a_count);
}

int32_t qstream_compare(QStream* a_stream, int32_t a_count, const void* a_expected)
{
    if (!qstream_check_size(a_count) || !a_stream)
        return -1;
    // The bytes are consumed whatever the result, so the position moves on by the count read.
    std::vector<uint8_t> got(static_cast<size_t>(a_count));
    if (a_stream->read(got.data(), a_count) < a_count)
        return -1;
    // A count of 0 compares equal without calling memcmp, whose pointers could be null then. The
    // sign is reduced to -1, 0 or 1.
    const int cmp = a_count ? std::memcmp(got.data(), a_expected, static_cast<size_t>(a_count)) : 0;
    return cmp == 0 ? 0 : (cmp > 0 ? 1 : -1);
}

// ---------------------------------------------------------------------------------------------
// Memory stream.

QMemoryStream* QMemoryStream::create_sized(const char* a_name, int32_t a_count)
{
    auto* s = new QMemoryStream();
    s->m_name = a_name ? a_name : "";
    // A count below 1 yields a null pointer here, which also keeps a negative count away from the
    // size_t cast in memset.
    if (uint8_t* bytes = s->resize_for_overwrite(std::max(a_count, 0)))
        std::memset(bytes, 0, static_cast<size_t>(a_count));
    return s;
}

QMemoryStream* QMemoryStream::create_from_buffer(const char* a_name, const void* a_src, int32_t a_count)
{
    auto* s = new QMemoryStream();
    s->m_name = a_name ? a_name : "";
    if (a_src && a_count >= 1)
        std::memcpy(s->resize_for_overwrite(a_count), a_src, static_cast<size_t>(a_count));
    return s;
}

QMemoryStream* QMemoryStream::create_copy(QStream* a_src, int32_t a_count, const char* a_name)
{
    auto* s = new QMemoryStream();
    s->m_name = a_name ? a_name : "";
    if (!a_src)
        return s;
    if (a_count < 0)
        a_count = a_src->getsize();
    if (!qstream_check_size(a_count))
        return s;
    // Never reserve more than the source can still deliver: a count taken from a corrupt
    // header must not turn into a huge allocation.
    const int64_t left = static_cast<int64_t>(a_src->getsize()) - a_src->tell();
    // A source positioned past its end has a negative remainder, which becomes 0. With 5 bytes,
    // position 2 and a requested 5, the copy wants 3.
    const int32_t want = static_cast<int32_t>(std::clamp<int64_t>(left, 0, a_count));
    const int32_t got = want > 0 ? a_src->read(s->resize_for_overwrite(want), want) : 0;
    // Trims the copy to what really arrived, so a short read leaves no unset bytes inside the
    // size. The copy's own position stays 0.
    s->resize_for_overwrite(std::max(got, 0));
    return s;
}

std::vector<uint8_t> QMemoryStream::bytes() const
{
    return {m_bytes.get(), m_bytes.get() + m_size};
}

void QMemoryStream::reserve(int32_t a_count)
{
    if (a_count <= m_capacity)
        return;
    // Growing by half again at least keeps a run of small writes linear.
    const int32_t capacity = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{m_capacity} + m_capacity / 2, a_count, INT32_MAX));
    // Plain new leaves the bytes unset; the callers fill or clear whatever they add to the size.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(capacity)]);
    if (m_size > 0)
        std::memcpy(bytes.get(), m_bytes.get(), static_cast<size_t>(m_size));
    m_bytes = std::move(bytes);
    m_capacity = capacity;
}

uint8_t* QMemoryStream::resize_for_overwrite(int32_t a_count)
{
    if (a_count < 0)
        return nullptr;
    // Shrinking keeps the capacity, so growing back later needs no new allocation.
    reserve(a_count);
    m_size = a_count;
    return data();
}

int32_t QMemoryStream::read(void* a_dst, int32_t a_count)
{
    if (!a_dst || a_count < 1 || m_pos >= m_size)
        return 0;
    // The check above guarantees that the position is below the size, so the remainder is at least
    // 1.
    const int32_t n = std::min(a_count, m_size - m_pos);
    const uint8_t* src = m_bytes.get() + m_pos;
    // The field readers' four-byte reads copy inline rather than through a library call.
    if (n == 4)
        std::memcpy(a_dst, src, 4);
    else
        std::memcpy(a_dst, src, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

int32_t QMemoryStream::write(const void* a_src, int32_t a_count)
{
    if (!a_src || a_count < 1)
        return 0;
    // A write that would end past INT32_MAX is refused whole, never cut.
    const int64_t end = static_cast<int64_t>(m_pos) + a_count;
    if (end > INT32_MAX)
        return 0;
    if (end > m_size) {
        // Kept because the resize overwrites m_size, and the gap starts at the old end. Writing 3
        // bytes at position 10 of an empty stream gives size 13 with bytes 0 to 9 cleared.
        const int32_t old_size = m_size;
        resize_for_overwrite(static_cast<int32_t>(end));
        // A write past the end fills the gap with zeros.
        if (m_pos > old_size)
            std::memset(m_bytes.get() + old_size, 0, static_cast<size_t>(m_pos - old_size));
    }
    std::memcpy(m_bytes.get() + m_pos, a_src, static_cast<size_t>(a_count));
    m_pos = static_cast<int32_t>(end);
    return a_count;
}

bool QMemoryStream::seek(int32_t a_offset, int32_t a_origin)
{
    return memory_seek(m_pos, getsize(), a_offset, a_origin);
}

// ---------------------------------------------------------------------------------------------
// Linked memory stream.

QLinkedMemoryStream* QLinkedMemoryStream::create(int32_t a_size, const char* a_name, void* a_buffer)
{
    auto* s = new QLinkedMemoryStream();
    s->m_size = std::max(a_size, 0);
    s->m_name = a_name ? a_name : "";
    // Both pointers name the same buffer, so writes are seen by later reads; with a null buffer,
    // read and write return 0.
    s->m_write_buf = static_cast<uint8_t*>(a_buffer);
    s->m_read_buf = static_cast<const uint8_t*>(a_buffer);
    return s;
}

int32_t QLinkedMemoryStream::read(void* a_dst, int32_t a_count)
{
    if (!a_dst || !m_read_buf || a_count < 1)
        return 0;
    const int64_t left = static_cast<int64_t>(m_size) - m_pos;
    // Past the end the remainder is negative, and the check below turns that into 0 bytes.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(a_count, left));
    if (n < 1)
        return 0;
    std::memcpy(a_dst, m_read_buf + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

int32_t QLinkedMemoryStream::write(const void* a_src, int32_t a_count)
{
    if (!a_src || !m_write_buf || a_count < 1)
        return 0;
    const int64_t left = static_cast<int64_t>(m_size) - m_pos;
    // The write is cut to the room left: 3 bytes at position 2 of a 4-byte buffer store 2.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(a_count, left));
    if (n < 1)
        return 0;
    std::memcpy(m_write_buf + m_pos, a_src, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

bool QLinkedMemoryStream::seek(int32_t a_offset, int32_t a_origin)
{
    return memory_seek(m_pos, m_size, a_offset, a_origin);
}

// ---------------------------------------------------------------------------------------------
// File stream.

QFileStream::~QFileStream()
{
    if (m_closer && m_file)
        m_closer(m_file);
}

QFileStream* QFileStream::create_from_file(std::FILE* a_file, const char* a_name)
{
    if (!a_file)
        return nullptr;
    auto* s = new QFileStream();
    s->m_name = (a_name && *a_name) ? a_name : "<fstream>";
    s->m_file = a_file;
    s->m_closer = &plat::close_file;
    return s;
}

QFileStream* QFileStream::create(const char* a_path, const char* a_mode, bool a_search)
{
    if (!a_mode)
        return nullptr;
    std::FILE* file = nullptr;
    std::string full;
    if (a_search) {
        file = qfs_fopen(&full, a_path, a_mode);
    } else if (a_path && *a_path) {
        // Without the search the path is opened as given, and the full path serves only to derive
        // the name.
        file = plat::open_file(a_path, a_mode);
        full = qio_full_path(a_path);
    }
    if (!file)
        return nullptr;
    auto* s = new QFileStream();
    s->m_name = qio_file_name(full);
    // The array starts zeroed and its last byte is never written, so the mode stays terminated; a
    // longer mode is cut to three characters.
    std::strncpy(s->m_mode, a_mode, sizeof s->m_mode - 1);
    s->m_file = file;
    s->m_closer = &plat::close_file;
    return s;
}

int32_t QFileStream::write(const void* a_src, int32_t a_count)
{
    if (!a_src || a_count < 1)
        return 0;
    return static_cast<int32_t>(std::fwrite(a_src, 1, static_cast<size_t>(a_count), m_file));
}

int32_t QFileStream::read(void* a_dst, int32_t a_count)
{
    if (!a_dst || a_count < 1)
        return 0;
    const auto got = static_cast<int32_t>(plat::read_file(m_file, a_dst, static_cast<size_t>(a_count)));
    // The code is overwritten only while it is 0, so a later success cannot hide an earlier
    // failure.
    if (m_read_error == 0)
        m_read_error = plat::last_error();
    return got;
}

int32_t QFileStream::tell()
{
    return static_cast<int32_t>(std::ftell(m_file));
}

int32_t QFileStream::getsize()
{
    // The size is measured by moving to the end and back. A successful fseek clears the
    // end-of-file flag, so eof() is false afterwards until another read meets the end.
    const long at = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    const long end = std::ftell(m_file);
    std::fseek(m_file, at, SEEK_SET);
    return static_cast<int32_t>(end);
}

bool QFileStream::seek(int32_t a_offset, int32_t a_origin)
{
    // Lets a_origin go to fseek unchanged.
    static_assert(SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2);
    if (a_origin < 0 || a_origin > 2)
        return false;
    return std::fseek(m_file, a_offset, a_origin) == 0;
}

bool QFileStream::eof()
{
    // Becomes true only after a read has run into the end, whereas memory streams report it as
    // soon as the position reaches the size.
    return std::feof(m_file) != 0;
}

void QFileStream::flush()
{
    std::fflush(m_file);
}

uint8_t QFileStream::getc()
{
    // The end of the file, and a read that fails, give 0xFF as fgetc's EOF does.
    uint8_t ch = 0xFF;
    // Goes through read so that a failure is recorded; CR and LF are not translated here.
    return read(&ch, 1) == 1 ? ch : 0xFF;
}

void QFileStream::putc(uint8_t a_ch)
{
    std::fputc(a_ch, m_file);
}
