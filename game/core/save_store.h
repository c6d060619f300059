// The save store "tsl_trial.sav" in the user folder: a flat table of named integers that outlives
// the process. The file is a run of 8-byte records, each the CRC-32 of a name and a value (both
// little-endian); it is read and rewritten whole on every call and never kept open.
#pragma once

#include <cstdint>
#include <map>

inline constexpr const char* tslSaveStore_FileName = "tsl_trial.sav";

using tslSaveStoreMap = std::map<uint32_t, int32_t>;

// The key of a name: the CRC-32 of its bytes (without the terminating NUL).
uint32_t tslSaveStore_Hash(const char* a_name);
// Reads every record into the map (a later record of a key replaces an earlier one); a missing or
// unreadable file leaves it empty, a record cut short at the end is ignored.
void tslSaveStore_Read(tslSaveStoreMap& a_map);
// Writes the map in ascending key order through a temporary file and a rename, so a failed write
// leaves the old file whole; the failure is logged and false returned.
bool tslSaveStore_Write(const tslSaveStoreMap& a_map);
// The stored value of a name, 0 when absent.
int32_t tslSaveStore_Get(const char* a_name);
// Stores a value under a name, rewriting the whole file.
void tslSaveStore_Set(const char* a_name, int32_t a_value);
