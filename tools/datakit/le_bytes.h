// Little-endian appends shared by the writers.
#pragma once

#include <cstdint>
#include <vector>

namespace datakit {

// Writes the low 16 bits and drops the rest.
inline void put16(std::vector<uint8_t>& a_out, uint32_t a_value)
{
    a_out.push_back(static_cast<uint8_t>(a_value));
    a_out.push_back(static_cast<uint8_t>(a_value >> 8));
}

// The low half goes first, so 0x12345678 becomes 78 56 34 12.
inline void put32(std::vector<uint8_t>& a_out, uint32_t a_value)
{
    put16(a_out, a_value & 0xFFFF);
    put16(a_out, a_value >> 16);
}

} // namespace datakit
