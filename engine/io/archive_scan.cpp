/*
 * Lists an archive's entries by stepping from local header to local header, and judges whether
 * names read as file names. One walk does the stepping and the bounds checks; the full scan and
 * the quick test for own-signature entries differ only in the visitor they hand it. The name
 * checks need no stream: they work on the entries a scan collected, unscrambling copies of their
 * names with a candidate key. Walking moves the stream and does not put its position back.
 */
#include "engine/io/archive_scan.h"

#include <cstring>

#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"
#include "platform/sys/files.h"

namespace {

// The packed size: 4 + 5 * 2 + 3 * 4 + 2 * 2. sizeof(QZipLocalHeader) may be larger through
// padding and can't replace it.
constexpr int32_t kHeaderSize = 30;

// Walks the local headers, handing each one to a_visit; a_visit returns false to stop early.
template <typename Visit>
QZipScanError walk_headers(QStream* a_archive, uint32_t* a_error_offset, Visit a_visit)
{
    // A null archive, or one that can't seek to its start, counts as having no entries rather than
    // as an error.
    if (!a_archive)
        return QZipScanError::none;
    const int64_t size = a_archive->getsize();
    if (!a_archive->seek(0, 0))
        return QZipScanError::none;
    for (;;) {
        // Noted before anything is read, so every error names the start of the entry it happened
        // in, not the place where reading stopped.
        const int64_t at = a_archive->tell();
        *a_error_offset = static_cast<uint32_t>(at);
        uint8_t raw[kHeaderSize];
        // Peeking leaves the position at the signature for the full read below. No bytes left is a
        // proper end; 1 to 3 left are a cut header.
        if (a_archive->peek(raw, 4) < 4)
            return at >= size ? QZipScanError::none : QZipScanError::truncated_header;
        const uint32_t sig = qio_le32(raw);
        // Any other signature ends the walk without an error, and the entries already visited
        // stand.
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
        // Summed in 64 bits, as a compressed size near 4294967295 would wrap in 32. With a header
        // at 100, a name of 8 and data of 20, the entry ends at 158 and fits an archive of 158
        // bytes.
        const int64_t body = static_cast<int64_t>(h.m_name_length) + h.m_extra_length + h.m_compressed_size;
        if (at + kHeaderSize + body > size)
            return QZipScanError::past_end;
        entry.m_name.resize(h.m_name_length);
        if (h.m_name_length > 0 && a_archive->read(entry.m_name.data(), h.m_name_length) != h.m_name_length)
            return QZipScanError::past_end;
        const int64_t skip = static_cast<int64_t>(h.m_extra_length) + h.m_compressed_size;
        if (skip > 0 && !a_archive->seek(static_cast<int32_t>(skip), 1))
            return QZipScanError::past_end;
        // The descriptor lies behind the data and outside the bounds check above. It must be read
        // past, though its values aren't wanted, or the next turn would look for a signature
        // inside it.
        if ((h.m_flags & 8) && !qzip_read_descriptor(a_archive, nullptr))
            return QZipScanError::truncated_header;
        // Reached only when all checks have passed, so a visitor never sees the entry that caused
        // an error.
        if (!a_visit(std::move(entry)))
            return QZipScanError::none;
    }
}

// An ASCII byte that may stand as a character of a file name.
bool file_name_ascii(uint8_t a_b)
{
    // The range test must come first: strchr would find a zero byte at the string's terminator.
    // Slash and backslash are allowed, since names hold paths.
    return a_b >= 0x20 && a_b != 0x7F && std::strchr("<>:\"|?*", a_b) == nullptr;
}

// Takes ASCII, the single bytes 0xA1-0xDF and pairs opened by a lead byte. Only byte ranges are
// checked, not whether a pair is an assigned character.
bool reads_as_cp932(std::string_view a_name)
{
    for (size_t i = 0; i < a_name.size(); ++i) {
        const auto b = static_cast<uint8_t>(a_name[i]);
        if (b < 0x80) {
            if (!file_name_ascii(b))
                return false;
        } else if (plat::cp932_is_lead_byte(b)) {
            if (++i == a_name.size())
                return false;
            const auto second = static_cast<uint8_t>(a_name[i]);
            // A second byte may have an ASCII value: in 0x83 0x5C the 0x5C belongs to the pair and
            // is no backslash.
            if (second < 0x40 || second == 0x7F || second > 0xFC)
                return false;
        } else if (b < 0xA1 || b > 0xDF) { // 0x80, 0xA0 and 0xFD-0xFF are no character
            return false;
        }
    }
    return true;
}

// Decodes each character to its code point, as the lead byte alone can't rule out every bad form.
// E3 81 82 gives 3, then 193, then 0x3042.
bool reads_as_utf8(std::string_view a_name)
{
    for (size_t i = 0; i < a_name.size();) {
        const auto b = static_cast<uint8_t>(a_name[i++]);
        if (b < 0x80) {
            if (!file_name_ascii(b))
                return false;
            continue;
        }
        int more = 0;
        uint32_t code = 0;
        // 0xC0 and 0xC1 are left out because they could only begin two-byte forms of ASCII.
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            code = b & 0x07;
        } else {
            return false;
        }
        for (; more > 0; --more) {
            if (i == a_name.size() || (static_cast<uint8_t>(a_name[i]) & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (static_cast<uint8_t>(a_name[i++]) & 0x3F);
        }
        // Control characters, long forms of shorter ones, surrogates and code points past Unicode.
        const bool three = b >= 0xE0 && b <= 0xEF;
        const bool four = b >= 0xF0;
        // E0 82 A0 decodes to 0xA0, which fits in two bytes, so its three-byte form is refused; F4
        // 90 80 80 gives 0x110000, past the last code point.
        if (code < 0xA0 || (three && code < 0x800) || (code >= 0xD800 && code <= 0xDFFF) || (four && code < 0x10000)
            || code > 0x10FFFF)
            return false;
    }
    return true;
}

} // namespace

// One encoding is enough. An empty name passes, as there is no byte to refuse.
bool qzip_is_file_name(std::string_view a_name)
{
    return reads_as_cp932(a_name) || reads_as_utf8(a_name);
}

// One unreadable name rules the key out. True is no proof of the key: it also comes back when
// there are no own-signature entries to try it on.
bool qzip_key_reads_names(const std::vector<QZipScanEntry>& a_entries, const std::string& a_key)
{
    for (const QZipScanEntry& entry : a_entries) {
        if (!entry.own())
            continue;
        // Works on a copy, because unscrambling changes the name in place and the entries must
        // stay as read for the next key.
        std::string name = entry.m_name;
        qzip_scramble_name(name, a_key);
        if (!qzip_is_file_name(name))
            return false;
    }
    return true;
}

// After an error the entries before the damage are still returned, so a caller must look at
// m_error to know whether the list is complete.
QZipScan qzip_scan_headers(QStream* a_archive, bool a_own_only)
{
    QZipScan scan;
    scan.m_error = walk_headers(a_archive, &scan.m_error_offset, [&](QZipScanEntry&& a_entry) {
        if (!a_own_only || a_entry.own())
            scan.m_entries.push_back(std::move(a_entry));
        return true;
    });
    // The walk sets the offset on every turn, so after a proper end it holds the end position and
    // is reset. An offset of 0 can also belong to an error in the first header.
    if (scan.m_error == QZipScanError::none)
        scan.m_error_offset = 0;
    return scan;
}

// Stops at the first own-signature entry. Walk errors are dropped, so false means only that none
// was found before the walk ended.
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
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new one is not handled.
    return "unknown error";
}
