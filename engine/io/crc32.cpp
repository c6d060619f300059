/*
 * Builds a lookup table for callers that compute CRC-32 themselves, while qcrc32 leaves the work
 * to zlib and does not use the table.
 */
#include "engine/io/crc32.h"

#include <algorithm>

#include <zlib.h>

void qcrc32_make_table(uint32_t* a_table)
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Entry 128 shifts down to 1 in seven steps, and the eighth turns it into 0xEDB88320.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        a_table[n] = c;
    }
}

const uint32_t* qcrc32_table()
{
    // A function-local static, so concurrent first calls still build it once.
    static const struct Table {
        uint32_t entries[256];
        Table() { qcrc32_make_table(entries); }
    } table;
    return table.entries;
}

uint32_t qcrc32(uint32_t a_crc, const void* a_data, size_t a_size)
{
    // zlib's CRC-32 works on several bytes at a time; it takes at most 4 GiB per call.
    const auto* p = static_cast<const Bytef*>(a_data);
    uLong c = a_crc;
    while (a_size > 0) {
        const size_t n = std::min<size_t>(a_size, 0xFFFFFFFFu);
        c = crc32(c, p, static_cast<uInt>(n));
        p += n;
        a_size -= n;
    }
    return static_cast<uint32_t>(c);
}
