/*
 * Builds, stores, loads and copies colour tables. In a stream the block is framed by a 'P' at each
 * end, and its numbers are stored low byte first whatever the host's byte order; 16 colours take 9
 * + 64 + 1 = 74 bytes.
 */
#include "engine/gfx/palette.h"

#include <algorithm>

#include "engine/app/log.h"
#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"

QPalette::QPalette(int32_t a_count)
{
    m_numcolors = std::clamp(a_count, 0, kMaxColors);
    for (int32_t i = 0; i < m_numcolors; ++i) {
        // Five entries give 0, 63, 127, 191 and 255, the division rounding down. A single entry
        // would divide by zero, so it is set to black.
        const uint32_t v = m_numcolors > 1 ? static_cast<uint32_t>(i * 255 / (m_numcolors - 1)) : 0;
        // The product repeats v in red, green and blue: 63 gives 0xFF3F3F3F.
        m_colors[i] = 0xFF000000u | v * 0x010101u;
    }
}

void QPalette::write(QStream* a_strm, const QPalette* a_palette)
{
    uint8_t head[9];
    head[0] = 'P';
    const auto count = static_cast<uint32_t>(a_palette->m_numcolors);
    const auto transparent = static_cast<uint32_t>(a_palette->m_transparent);
    for (int i = 0; i < 4; ++i) {
        head[1 + i] = static_cast<uint8_t>(count >> (8 * i));
        head[5 + i] = static_cast<uint8_t>(transparent >> (8 * i));
    }
    a_strm->write(head, sizeof head);
    uint8_t colors[kMaxColors * 4];
    for (int32_t i = 0; i < a_palette->m_numcolors; ++i)
        for (int b = 0; b < 4; ++b)
            colors[i * 4 + b] = static_cast<uint8_t>(a_palette->m_colors[i] >> (8 * b));
    a_strm->write(colors, a_palette->m_numcolors * 4);
    const uint8_t tail = 'P';
    a_strm->write(&tail, 1);
}

bool QPalette::read(QStream* a_strm, QPalette* a_palette)
{
    uint8_t head[9];
    if (a_strm->read(head, sizeof head) != sizeof head || head[0] != 'P') {
        qerr_handle(QERR_DATA_FORMAT);
        return false;
    }
    const uint32_t count = qio_le32(head + 1);
    // Compared unsigned, so a stored -1 is refused too, before the count is used to size the read
    // into colors.
    if (count > static_cast<uint32_t>(kMaxColors)) {
        qerr_handle(QERR_DATA_FORMAT);
        return false;
    }
    a_palette->m_numcolors = static_cast<int32_t>(count);
    a_palette->m_transparent = static_cast<int32_t>(qio_le32(head + 5));
    uint8_t colors[kMaxColors * 4];
    const int32_t bytes = static_cast<int32_t>(count) * 4;
    const bool whole = a_strm->read(colors, bytes) == bytes;
    for (int32_t i = 0; whole && i < static_cast<int32_t>(count); ++i)
        a_palette->m_colors[i] = qio_le32(colors + i * 4);
    uint8_t tail = 0;
    if (!whole || a_strm->read(&tail, 1) != 1 || tail != 'P') {
        qerr_handle(QERR_DATA_FORMAT);
        return false;
    }
    return true;
}

void QPalette::copy(QPalette* a_dst, const QPalette* a_src)
{
    a_dst->m_numcolors = a_src->m_numcolors;
    a_dst->m_transparent = a_src->m_transparent;
    // Entries of the destination past the copied count keep their old values.
    std::copy_n(a_src->m_colors, a_src->m_numcolors, a_dst->m_colors);
}
