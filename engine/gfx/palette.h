// The colour table of an indexed image: up to 256 ARGB colours, a count of valid entries and
// an optional index that reads as fully transparent.
#pragma once

#include <cstdint>

class QStream;

class QPalette {
public:
    static constexpr int32_t kMaxColors = 256;

    // A grey ramp of a_count entries from black to white; the entries past the count are 0 and
    // the transparent index is 0.
    explicit QPalette(int32_t a_count);

    // 'P', count (u32), transparent index (i32), count colours (4 bytes each), 'P'.
    static void write(QStream* a_strm, const QPalette* a_palette);
    // Reads that block into an existing palette. A bad marker, a count above 256 or a short
    // block reports the data-format error and returns false; the palette then keeps what was
    // read so far and never holds more than 256 colours.
    static bool read(QStream* a_strm, QPalette* a_palette);
    // Count, transparent index and the counted colours.
    static void copy(QPalette* a_dst, const QPalette* a_src);

    uint32_t m_colors[kMaxColors] = {};
    // Negative: no transparent index.
    int32_t m_transparent = 0;
    int32_t m_numcolors = 0;
};
