#include "engine/io/archive_scan.h"

#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"

namespace {

constexpr int32_t kHeaderSize = 30;

// Walks the local headers, handing each one to a_visit; a_visit returns false to stop early.
template <typename Visit>
QZipScanError walk_headers(QStream* a_archive, uint32_t* a_error_offset, Visit a_visit)
{
    if (!a_archive)
        return QZipScanError::none;
    const int64_t size = a_archive->getsize();
    if (!a_archive->seek(0, 0))
        return QZipScanError::none;
    for (;;) {
        const int64_t at = a_archive->tell();
        *a_error_offset = static_cast<uint32_t>(at);
        uint8_t raw[kHeaderSize];
        if (a_archive->peek(raw, 4) < 4)
            return at >= size ? QZipScanError::none : QZipScanError::truncated_header;
        const uint32_t sig = qio_le32(raw);
        if (sig != kQZipLocalSig && sig != kQZipOwnLocalSig)
            return QZipScanError::none;
        if (a_archive->read(raw, kHeaderSize) != kHeaderSize)
            return QZipScanError::truncated_header;
        QZipScanEntry entry;
        entry.m_header = qzip_decode_header(raw);
        entry.m_offset = static_cast<uint32_t>(at);
        const QZipLocalHeader& h = entry.m_header;
        if (h.m_name_length > kQZipMaxName)
            return QZipScanError::name_too_long;
        const int64_t body = static_cast<int64_t>(h.m_name_length) + h.m_extra_length + h.m_compressed_size;
        if (at + kHeaderSize + body > size)
            return QZipScanError::past_end;
        entry.m_name.resize(h.m_name_length);
        if (h.m_name_length > 0 && a_archive->read(entry.m_name.data(), h.m_name_length) != h.m_name_length)
            return QZipScanError::past_end;
        const int64_t skip = static_cast<int64_t>(h.m_extra_length) + h.m_compressed_size;
        if (skip > 0 && !a_archive->seek(static_cast<int32_t>(skip), 1))
            return QZipScanError::past_end;
        if ((h.m_flags & 8) && !qzip_read_descriptor(a_archive, nullptr))
            return QZipScanError::truncated_header;
        if (!a_visit(std::move(entry)))
            return QZipScanError::none;
    }
}

} // namespace

QZipScan qzip_scan_headers(QStream* a_archive, bool a_own_only)
{
    QZipScan scan;
    scan.m_error = walk_headers(a_archive, &scan.m_error_offset, [&](QZipScanEntry&& a_entry) {
        if (!a_own_only || a_entry.own())
            scan.m_entries.push_back(std::move(a_entry));
        return true;
    });
    if (scan.m_error == QZipScanError::none)
        scan.m_error_offset = 0;
    return scan;
}

bool qzip_has_own_entries(QStream* a_archive)
{
    bool found = false;
    uint32_t offset = 0;
    walk_headers(a_archive, &offset, [&](QZipScanEntry&& a_entry) {
        found = a_entry.own();
        return !found;
    });
    return found;
}

const char* qzip_scan_error_text(QZipScanError a_error)
{
    switch (a_error) {
    case QZipScanError::none: return "no error";
    case QZipScanError::truncated_header: return "the archive ends inside a local header";
    case QZipScanError::name_too_long: return "an entry name is longer than the format allows";
    case QZipScanError::past_end: return "an entry runs past the end of the archive";
    }
    return "unknown error";
}
