// Save store files: a run of 8-byte records, the CRC-32 of a name and a value, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datakit {

// The key of a name (CRC-32 of its bytes).
uint32_t save_store_key(const std::string& a_name);
// The records in the order given (keys may repeat; a reader keeps the last).
std::vector<uint8_t> save_store(const std::vector<std::pair<uint32_t, int32_t>>& a_records);

} // namespace datakit
