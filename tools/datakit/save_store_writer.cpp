/*
 * Hashes names into keys and appends each key with its value to a byte vector, without header or
 * count.
 */
#include "tools/datakit/save_store_writer.h"

#include <zlib.h>

#include "tools/datakit/le_bytes.h"

namespace datakit {

uint32_t save_store_key(const std::string& a_name)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(a_name.data()), static_cast<uInt>(a_name.size())));
}

std::vector<uint8_t> save_store(const std::vector<std::pair<uint32_t, int32_t>>& a_records)
{
    std::vector<uint8_t> out;
    for (const auto& [key, value] : a_records) {
        put32(out, key);
        // The cast keeps the bit pattern, so -1 goes out as 0xFFFFFFFF.
        put32(out, static_cast<uint32_t>(value));
    }
    return out;
}

} // namespace datakit
