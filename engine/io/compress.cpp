/*
 * Wraps zlib for one-shot work between memory buffers and for piecewise inflation, from stream to
 * stream or from memory into a growing memory stream. The piecewise loops set up a z_stream, call
 * inflate until it reports Z_STREAM_END, and release the state with inflateEnd on success and
 * failure alike. Near the caller's limit they offer zlib one byte more than is allowed, so
 * overlong data shows itself by filling that byte.
 */
#include "engine/io/compress.h"

#include <algorithm>
#include <vector>

#include <zlib.h>

#include "engine/app/log.h"
#include "engine/io/stream.h"

namespace {

// Inflation works through one input and one output buffer of this size; larger chunks keep
// zlib on its fast path and cut the per-call overhead.
constexpr int32_t kChunk = 64 * 1024;

// zlib leaves msg null for some failures, input that runs out among them, and a null must not
// reach a %s.
const char* message_of(const z_stream& a_z)
{
    return a_z.msg ? a_z.msg : "???";
}

} // namespace

int32_t qzlib_compress2(void* a_dst, int32_t a_dst_capacity, const void* a_src, int32_t a_src_len)
{
    // A negative length would turn into a huge unsigned one in the casts below.
    if (a_dst_capacity < 0 || a_src_len < 0) {
        qerr_printf("FailedToZCompress2: %d", Z_BUF_ERROR);
        return 0;
    }
    // compress2 reads len as the capacity and overwrites it with the length produced. That never
    // exceeds the capacity, so the cast back to int32_t fits.
    uLongf len = static_cast<uLongf>(a_dst_capacity);
    const int rc = compress2(static_cast<Bytef*>(a_dst), &len, static_cast<const Bytef*>(a_src),
                             static_cast<uLong>(a_src_len), 1);
    if (rc != Z_OK) {
        qerr_printf("FailedToZCompress2: %d", rc);
        return 0;
    }
    return static_cast<int32_t>(len);
}

// The whole result must fit in a_dst_capacity. A valid stream of no data also returns 0, but
// without a report.
int32_t qzlib_uncompress(void* a_dst, int32_t a_dst_capacity, const void* a_src, int32_t a_src_len)
{
    if (a_dst_capacity < 0 || a_src_len < 0) {
        qerr_printf("FailedToZUncompress: %d\n", Z_BUF_ERROR);
        return 0;
    }
    uLongf len = static_cast<uLongf>(a_dst_capacity);
    const int rc
        = uncompress(static_cast<Bytef*>(a_dst), &len, static_cast<const Bytef*>(a_src), static_cast<uLong>(a_src_len));
    if (rc != Z_OK) {
        qerr_printf("FailedToZUncompress: %d\n", rc);
        return 0;
    }
    return static_cast<int32_t>(len);
}

bool qzlib_inflate_stream(QStream* a_in, QStream* a_out, bool a_zlib_header, int32_t a_limit, int32_t* a_total)
{
    if (a_total)
        *a_total = 0;
    if (!a_in || !a_out || a_limit < 0)
        return false;
    z_stream z{};
    // 15 is the largest window (32 KiB) with a zlib header and checksum expected; the negative
    // value means raw deflate, which has neither.
    if (inflateInit2(&z, a_zlib_header ? 15 : -15) != Z_OK) {
        qerr_printf("FailedToZInflateInit: %s\n", message_of(z));
        return false;
    }
    std::vector<uint8_t> in_buffer(kChunk);
    std::vector<uint8_t> out_buffer(kChunk);
    uint8_t* in = in_buffer.data();
    uint8_t* out = out_buffer.data();
    int32_t total = 0;
    bool done = false;
    while (!done) {
        // One byte more than the limit leaves room for: inflating it means the data is longer.
        const int32_t room = a_limit - total;
        // The sum is made in 64 bits because room + 1 overflows int32_t when a_limit is INT32_MAX.
        // With a limit of 100000, the first pass offers 65536 bytes and the second 34465, one more
        // than the 34464 left.
        const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(kChunk, int64_t{room} + 1));
        z.next_out = out;
        z.avail_out = static_cast<uInt>(chunk);
        while (z.avail_out > 0) {
            if (z.avail_in == 0) {
                z.next_in = in;
                // A failed read counts as no input. inflate then makes no progress and returns an
                // error, which ends the loop. Input is fetched in whole chunks, so a_in may end up
                // past the end of the compressed data.
                z.avail_in = static_cast<uInt>(std::max(a_in->read(in, kChunk), 0));
            }
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                done = true;
                break;
            }
            if (rc != Z_OK) {
                qerr_printf("FailedToZInflate: %s\n", message_of(z));
                inflateEnd(&z);
                return false;
            }
        }
        const int32_t have = chunk - static_cast<int32_t>(z.avail_out);
        // Checked before the write, so the extra byte never reaches a_out.
        if (have > room) {
            qerr_printf("FailedToZInflate: %s\n", "more data than expected");
            inflateEnd(&z);
            return false;
        }
        if (!done) {
            if (a_out->write(out, have) != have)
                qassert_fail("qzlib_uncompress_stream", "0", 199, "%s", "");
        } else if (have > 0 && a_out->write(out, have) != have) {
            qassert_fail("qzlib_uncompress_stream", "0", 210, "%s", "");
        }
        total += have;
        // Updated on each pass, so a caller still learns what was written when a later pass fails.
        if (a_total)
            *a_total = total;
    }
    if (inflateEnd(&z) != Z_OK) {
        qerr_printf("FailedToZInflateEnd: %s\n", message_of(z));
        return false;
    }
    return true;
}

int32_t qzlib_inflate_memory(const void* a_src, int32_t a_src_len, bool a_zlib_header, QMemoryStream* a_out,
                             int32_t a_size_hint, int32_t a_limit)
{
    if (!a_out || a_src_len < 0 || a_limit < 0)
        return -1;
    z_stream z{};
    if (inflateInit2(&z, a_zlib_header ? 15 : -15) != Z_OK) {
        qerr_printf("FailedToZInflateInit: %s\n", message_of(z));
        return -1;
    }
    // One byte of room past the limit shows whether the data goes on beyond it.
    const int64_t most = int64_t{a_limit} + 1;
    // A hint of zero or less still gives one byte, since doubling could not grow from 0. With a
    // limit of 100 and a hint of 40, the room goes 40, 80, 101.
    int64_t room = std::clamp<int64_t>(a_size_hint, 1, most);
    uint8_t* out = a_out->resize_for_overwrite(static_cast<int32_t>(std::min<int64_t>(room, INT32_MAX)));
    int64_t total = 0;
    // zlib declares its input pointer non-const but does not write through it.
    z.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(a_src));
    z.avail_in = static_cast<uInt>(a_src_len);
    const char* failure = nullptr;
    for (;;) {
        if (total == room) {
            if (total > a_limit) {
                failure = "more data than expected";
                break;
            }
            room = std::min({room * 2, most, int64_t{INT32_MAX}});
            // The buffer may move when it grows, so the pointer is fetched again. Writing resumes
            // at out + total, which relies on the earlier bytes being kept.
            out = a_out->resize_for_overwrite(static_cast<int32_t>(room));
        }
        z.next_out = out + total;
        z.avail_out = static_cast<uInt>(room - total);
        const int rc = inflate(&z, Z_NO_FLUSH);
        total = room - z.avail_out;
        if (rc == Z_STREAM_END) {
            // The end can arrive in the same call that fills the extra byte, so the limit is
            // tested here as well as at the top of the loop.
            if (total > a_limit)
                failure = "more data than expected";
            break;
        }
        // Z_BUF_ERROR with room left: the input ran out before the end of the stream.
        if (rc != Z_OK) {
            failure = message_of(z);
            break;
        }
    }
    // Trims unused room on failure too, leaving the part inflated so far, at most a_limit bytes.
    a_out->resize_for_overwrite(static_cast<int32_t>(std::min<int64_t>(total, a_limit)));
    if (failure) {
        qerr_printf("FailedToZInflate: %s\n", failure);
        inflateEnd(&z);
        return -1;
    }
    if (inflateEnd(&z) != Z_OK) {
        qerr_printf("FailedToZInflateEnd: %s\n", message_of(z));
        return -1;
    }
    return static_cast<int32_t>(total);
}

// On failure the result is 0 even though earlier chunks may already be in a_out.
int32_t qzlib_uncompress_stream(QStream* a_in, QStream* a_out, bool a_zlib_header)
{
    int32_t total = 0;
    return qzlib_inflate_stream(a_in, a_out, a_zlib_header, INT32_MAX, &total) ? total : 0;
}
