#include "engine/io/crc32.h"

void qcrc32_make_table(uint32_t* a_table)
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        a_table[n] = c;
    }
}

const uint32_t* qcrc32_table()
{
    static const struct Table {
        uint32_t entries[256];
        Table() { qcrc32_make_table(entries); }
    } table;
    return table.entries;
}

uint32_t qcrc32(uint32_t a_crc, const void* a_data, size_t a_size)
{
    const uint32_t* table = qcrc32_table();
    const auto* p = static_cast<const uint8_t*>(a_data);
    uint32_t c = a_crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < a_size; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
