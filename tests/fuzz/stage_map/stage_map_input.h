// The layout of a stage map fuzz input: a 32-bit little-endian length, that many bytes of the
// map's background file, then the map document's bytes to the end.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace stage_map_fuzz {

struct Parts {
    std::vector<uint8_t> background;
    std::vector<uint8_t> document;
};

// A length beyond the input takes everything after the prefix.
inline Parts split(const uint8_t* a_data, size_t a_size)
{
    Parts parts;
    if (a_size < 4) {
        parts.document.assign(a_data, a_data + a_size);
        return parts;
    }
    const uint32_t length = static_cast<uint32_t>(a_data[0]) | static_cast<uint32_t>(a_data[1]) << 8
                            | static_cast<uint32_t>(a_data[2]) << 16 | static_cast<uint32_t>(a_data[3]) << 24;
    const size_t split = 4 + std::min<size_t>(length, a_size - 4);
    parts.background.assign(a_data + 4, a_data + split);
    parts.document.assign(a_data + split, a_data + a_size);
    return parts;
}

inline std::vector<uint8_t> join(const std::vector<uint8_t>& a_background, const std::vector<uint8_t>& a_document)
{
    const auto length = static_cast<uint32_t>(a_background.size());
    std::vector<uint8_t> out = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    out.insert(out.end(), a_background.begin(), a_background.end());
    out.insert(out.end(), a_document.begin(), a_document.end());
    return out;
}

} // namespace stage_map_fuzz
