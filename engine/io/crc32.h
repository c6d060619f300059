// The reflected CRC-32 of ZIP and zlib (polynomial 0xEDB88320).
#pragma once

#include <cstddef>
#include <cstdint>

// Fills a caller's 256-entry table.
void qcrc32_make_table(uint32_t* a_table);
// The process-wide table (built once).
const uint32_t* qcrc32_table();
// CRC-32 of a byte run, continuing from a_crc (0 to start).
uint32_t qcrc32(uint32_t a_crc, const void* a_data, size_t a_size);
