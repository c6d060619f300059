// Opens entries of an arbitrary archive, with and without its name key, through a memory
// stream and through a file stream (a C stream over the same bytes, so the file kind's end and
// seek rules are exercised without touching the disk).
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/io/archive.h"
#include "engine/io/stream.h"
#include "tests/fuzz/archive/fuzz_key.h"
#include "tests/fuzz/fuzz_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    if (size > (1u << 20))
        return 0;
    const std::string key = kFuzzArchiveKey;
    auto open_all = [&](QStream* a_archive) {
        for (const char* name : kFuzzArchiveNames) {
            for (const std::string* k : {&key, static_cast<const std::string*>(nullptr)}) {
                QStream* entry = qzip_open_entry(a_archive, name, k ? *k : std::string());
                if (entry) {
                    uint8_t sink[64];
                    while (entry->read(sink, sizeof sink) > 0) {
                    }
                    entry->release();
                }
            }
        }
    };
    QLinkedMemoryStream* archive
        = QLinkedMemoryStream::create(static_cast<int32_t>(size), "fuzz", const_cast<uint8_t*>(data));
    open_all(archive);
    archive->release();
    if (size > 0) {
        if (QFileStream* file
            = QFileStream::create_from_file(fmemopen(const_cast<uint8_t*>(data), size, "rb"), "fuzz")) {
            open_all(file);
            file->release();
        }
    }
    return 0;
}
