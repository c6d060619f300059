// Opens entries of an arbitrary archive held in memory, with and without its name key.
#include <cstdint>
#include <string>

#include "engine/io/archive.h"
#include "engine/io/stream.h"
#include "tests/fuzz/archive/fuzz_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string key = kFuzzArchiveKey;
    QLinkedMemoryStream* archive =
        QLinkedMemoryStream::create(static_cast<int32_t>(size), "fuzz", const_cast<uint8_t*>(data));
    for (const char* name : kFuzzArchiveNames) {
        for (const std::string* k : {&key, static_cast<const std::string*>(nullptr)}) {
            QStream* entry = qzip_open_entry(archive, name, k ? *k : std::string());
            if (entry) {
                uint8_t sink[64];
                while (entry->read(sink, sizeof sink) > 0) {
                }
                entry->release();
            }
        }
    }
    archive->release();
    return 0;
}
