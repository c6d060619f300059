// Little-endian values in file bytes: every reader of outside data decodes through these,
// never through a cast of a struct over the bytes.
#pragma once

#include <cstdint>

inline uint16_t qio_le16(const uint8_t* a_p)
{
    return static_cast<uint16_t>(a_p[0] | (a_p[1] << 8));
}

inline uint32_t qio_le32(const uint8_t* a_p)
{
    return static_cast<uint32_t>(a_p[0]) | (static_cast<uint32_t>(a_p[1]) << 8) | (static_cast<uint32_t>(a_p[2]) << 16)
           | (static_cast<uint32_t>(a_p[3]) << 24);
}

// The writing side, for the files the engine and the game write themselves.
inline void qio_set_le32(uint8_t* a_p, uint32_t a_value)
{
    for (int i = 0; i < 4; ++i)
        a_p[i] = static_cast<uint8_t>(a_value >> (8 * i));
}
