/*
 * Looks values up by the hash of their name in a map that holds the whole file. Get and Set each
 * load a fresh map, so nothing is cached between calls. Set changes one entry and writes all of
 * them back, which is what carries the other records over.
 */
#include "game/core/save_store.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/app/log.h"
#include "engine/io/crc32.h"
#include "engine/io/le_bytes.h"
#include "game/core/user_dir.h"
#include "platform/sys/debug.h"
#include "platform/sys/files.h"
#include "platform/sys/window.h"

namespace {

constexpr size_t kRecordSize = 8;

} // namespace

uint32_t tslSaveStore_Hash(const char* a_name)
{
    return qcrc32(0, a_name, std::strlen(a_name));
}

void tslSaveStore_Read(tslSaveStoreMap& a_map)
{
    const std::string path = tslUserDir_GetPath(tslSaveStore_FileName);
    std::FILE* file = plat::open_file(path, "rb");
    if (!file)
        return;
    uint8_t record[kRecordSize];
    // With an item size of 1, fread returns a byte count, so a 4-byte tail returns 4 instead of 8
    // and ends the loop before it is decoded.
    while (std::fread(record, 1, kRecordSize, file) == kRecordSize)
        a_map[qio_le32(record)] = static_cast<int32_t>(qio_le32(record + 4));
    std::fclose(file);
}

bool tslSaveStore_Write(const tslSaveStoreMap& a_map)
{
    std::vector<uint8_t> bytes(a_map.size() * kRecordSize);
    uint8_t* out = bytes.data();
    for (const auto& [key, value] : a_map) {
        qio_set_le32(out, key);
        // The cast keeps the bit pattern, so -9 is stored as F7 FF FF FF and the cast in the read
        // turns it back into -9.
        qio_set_le32(out + 4, static_cast<uint32_t>(value));
        out += kRecordSize;
    }
    const std::string path = tslUserDir_GetPath(tslSaveStore_FileName);
    if (plat::write_file_replacing(path, bytes.data(), bytes.size()))
        return true;
    qlog_printf_win32(plat::last_error(), "セーブデータを書き込めません '%s'", path.c_str());
    return false;
}

int32_t tslSaveStore_Get(const char* a_name)
{
    tslSaveStoreMap map;
    tslSaveStore_Read(map);
    const auto found = map.find(tslSaveStore_Hash(a_name));
    return found == map.end() ? 0 : found->second;
}

void tslSaveStore_Set(const char* a_name, int32_t a_value)
{
    // The player's progress comes out whole, also when the player insists on ending the game.
    const plat::StopHold hold;
    tslSaveStoreMap map;
    tslSaveStore_Read(map);
    map[tslSaveStore_Hash(a_name)] = a_value;
    tslSaveStore_Write(map);
}
