// Scans the local headers of an arbitrary archive through a memory stream and through a file
// stream (a C stream over the same bytes), recovers a name key from what the scan read, and asks
// whether that key reads every scrambled name as a file name, as the game does at start-up.
#include <cstdint>
#include <cstdio>

#include "engine/io/archive_scan.h"
#include "engine/io/stream.h"
#include "tools/namekey/key_recovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QLinkedMemoryStream* archive
        = QLinkedMemoryStream::create(static_cast<int32_t>(size), "fuzz", const_cast<uint8_t*>(data));
    const QZipScan scan = qzip_scan_headers(archive);
    qzip_has_own_entries(archive);
    archive->release();
    const namekey::KeyRecovery recovered = namekey::recover_key(scan.m_entries);
    qzip_key_reads_names(scan.m_entries, recovered.key);
    if (size > 0) {
        if (QFileStream* file
            = QFileStream::create_from_file(fmemopen(const_cast<uint8_t*>(data), size, "rb"), "fuzz")) {
            const QZipScan again = qzip_scan_headers(file, true);
            if (again.m_error != scan.m_error)
                __builtin_trap();
            file->release();
        }
    }
    return 0;
}
