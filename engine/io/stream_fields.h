// Reading the fixed fields of a binary stream: little-endian words and floats, four-byte signs,
// and how many bytes are left (for refusing counts the rest of the stream cannot hold). Each
// returns false when the stream ends first.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"

inline int64_t qstrm_bytes_left(QStream* a_strm)
{
    return static_cast<int64_t>(a_strm->getsize()) - a_strm->tell();
}

inline bool qstrm_read_i32(QStream* a_strm, int32_t* a_out)
{
    uint8_t bytes[4];
    if (a_strm->read(bytes, 4) != 4)
        return false;
    *a_out = static_cast<int32_t>(qio_le32(bytes));
    return true;
}

inline bool qstrm_read_f32(QStream* a_strm, float* a_out)
{
    uint8_t bytes[4];
    if (a_strm->read(bytes, 4) != 4)
        return false;
    const uint32_t bits = qio_le32(bytes);
    std::memcpy(a_out, &bits, 4);
    return true;
}

// Whether the next four bytes are a_sign.
inline bool qstrm_read_sign(QStream* a_strm, const char* a_sign)
{
    char sign[4] = {};
    return a_strm->read(sign, 4) == 4 && std::memcmp(sign, a_sign, 4) == 0;
}
