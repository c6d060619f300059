// Little-endian values out of file bytes: every reader of outside data decodes through these,
// never through a cast of a struct over the bytes.
#pragma once

#include <cstdint>

inline uint16_t qio_le16(const uint8_t* a_p)
{
    return static_cast<uint16_t>(a_p[0] | (a_p[1] << 8));
}

inline uint32_t qio_le32(const uint8_t* a_p)
{
    return static_cast<uint32_t>(a_p[0]) | (static_cast<uint32_t>(a_p[1]) << 8) |
           (static_cast<uint32_t>(a_p[2]) << 16) | (static_cast<uint32_t>(a_p[3]) << 24);
}
