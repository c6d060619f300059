// Opens entries of an arbitrary archive, with and without its name key, through a memory
// stream and through a file stream (a C stream over the same bytes, so the file kind's end and
// seek rules are exercised without touching the disk). Every lookup is also made through an
// index of the archive, which must find the same entry with the same report as the walk.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "engine/io/archive.h"
#include "engine/io/stream.h"
#include "tests/fuzz/archive/fuzz_key.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace {

bool same_header(const QZipLocalHeader& a, const QZipLocalHeader& b)
{
    return a.m_signature == b.m_signature && a.m_version == b.m_version && a.m_flags == b.m_flags
           && a.m_method == b.m_method && a.m_time == b.m_time && a.m_date == b.m_date && a.m_crc == b.m_crc
           && a.m_compressed_size == b.m_compressed_size && a.m_uncompressed_size == b.m_uncompressed_size
           && a.m_name_length == b.m_name_length && a.m_extra_length == b.m_extra_length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    if (size > (1u << 20))
        return 0;
    const std::string key = kFuzzArchiveKey;
    // The report a call leaves, cleared before it.
    auto reported = [](auto a_call) {
        {
            std::lock_guard guard(qerr_lock());
            qerr_get_thread_record()->m_last.clear();
        }
        const auto result = a_call();
        std::lock_guard guard(qerr_lock());
        return std::make_pair(result, qerr_get_thread_record()->m_last);
    };
    auto compare_index = [&](QStream* a_archive) {
        for (const std::string* k : {&key, static_cast<const std::string*>(nullptr)}) {
            const std::string used = k ? *k : std::string();
            const QZipIndex index = qzip_index_entries(a_archive, used);
            for (const char* name : kFuzzArchiveNames) {
                QZipLocalHeader walked{}, indexed{};
                const auto w = reported([&] { return qzip_find_entry(a_archive, name, &walked, used); });
                const int32_t walked_at = a_archive->tell();
                const auto i = reported([&] { return qzip_find_indexed(a_archive, index, name, &indexed); });
                if (w != i || (w.first >= 0 && (a_archive->tell() != walked_at || !same_header(walked, indexed))))
                    __builtin_trap();
            }
        }
    };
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
    compare_index(archive);
    archive->release();
    if (size > 0) {
        if (QFileStream* file
            = QFileStream::create_from_file(fmemopen(const_cast<uint8_t*>(data), size, "rb"), "fuzz")) {
            open_all(file);
            compare_index(file);
            file->release();
        }
    }
    return 0;
}
