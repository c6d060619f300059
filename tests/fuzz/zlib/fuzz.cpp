// Inflates arbitrary bytes through every zlib helper of the engine: into a buffer
// (qzlib_uncompress), into a stream as a zlib stream and as raw deflate
// (qzlib_uncompress_stream), and with an output bound (qzlib_inflate_stream), checking that what
// they report agrees with what they wrote; then compresses the bytes and inflates them back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/io/compress.h"
#include "engine/io/stream.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace {

// The largest output any helper is asked for: deflate reaches about 1032:1, so this input cap
// keeps every run small.
constexpr size_t kMaxInput = 8192;

void check(bool a_condition)
{
    if (!a_condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    if (size < 2 || size > kMaxInput)
        return 0;
    // The first two bytes choose the buffer capacity and the bound; the rest is the data.
    const int32_t capacity = (data[0] << 8 | data[1]) * 16;
    const uint8_t* packed = data + 2;
    const int32_t packed_size = static_cast<int32_t>(size - 2);

    std::vector<uint8_t> buffer(static_cast<size_t>(capacity) + 1, 0xA5);
    const int32_t got = qzlib_uncompress(buffer.data(), capacity, packed, packed_size);
    check(got >= 0 && got <= capacity && buffer[static_cast<size_t>(capacity)] == 0xA5);

    std::vector<uint8_t> whole[2];
    for (const bool header : {true, false}) {
        QMemoryStream* in = QMemoryStream::create_from_buffer("in", packed, packed_size);
        QMemoryStream* out = new QMemoryStream();
        const int32_t total = qzlib_uncompress_stream(in, out, header);
        check(total == 0 || total == out->getsize());
        if (total > 0)
            whole[header] = out->bytes();
        in->release();
        out->release();

        in = QMemoryStream::create_from_buffer("in", packed, packed_size);
        out = new QMemoryStream();
        int32_t bounded = -1;
        const bool ok = qzlib_inflate_stream(in, out, header, capacity, &bounded);
        check(bounded == out->getsize() && bounded <= capacity);
        // Within the bound the result is the unbounded one.
        if (ok)
            check(bounded == total && (total == 0 || out->bytes() == whole[header]));
        in->release();
        out->release();
    }
    // The buffer helper and the zlib-stream helper read the same format.
    if (got > 0 && !whole[true].empty())
        check(static_cast<size_t>(got) == whole[true].size()
              && std::memcmp(buffer.data(), whole[true].data(), whole[true].size()) == 0);

    std::vector<uint8_t> compressed(static_cast<size_t>(packed_size) * 2 + 64);
    const int32_t n = qzlib_compress2(compressed.data(), static_cast<int32_t>(compressed.size()), packed, packed_size);
    check(n > 0);
    std::vector<uint8_t> back(static_cast<size_t>(packed_size) + 1);
    const int32_t m = qzlib_uncompress(back.data(), static_cast<int32_t>(back.size()), compressed.data(), n);
    check(m == packed_size && std::memcmp(back.data(), packed, static_cast<size_t>(packed_size)) == 0);
    return 0;
}
