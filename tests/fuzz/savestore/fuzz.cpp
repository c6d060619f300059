// Puts arbitrary bytes in place of the save store, reads it, and sets a value (which rewrites it).
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/core/save_store.h"
#include "game/core/user_dir.h"
#include "platform/sys/files.h"
#include "tests/fuzz/fuzz_quiet.h"

// The first call points the documents folder at a fresh temporary directory; every input up to
// 65536 bytes then replaces the store file there before the read, get and set.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    static const bool ready = [] {
        char pattern[] = "/tmp/tsl-fuzz-sav-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        // Static so that the captureless exit handler can use it; constructed before that handler
        // is registered, it is destroyed only after the handler has run.
        static std::string folder = pattern;
        plat::set_documents_folder_override(folder);
        tslUserDir_Create();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return true;
    }();
    (void)ready;
    if (size > (1u << 16))
        return 0;
    const std::string path = tslUserDir_GetPath(tslSaveStore_FileName);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    tslSaveStoreMap map;
    tslSaveStore_Read(map);
    // Each entry must be backed by eight input bytes: 20 bytes allow at most two entries.
    if (map.size() > size / 8)
        std::abort();
    tslSaveStore_Get("GameClearedLevel");
    tslSaveStore_Set("@StartStart3", 1);
    return 0;
}
