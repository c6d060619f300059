#include "engine/io/archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "engine/app/log.h"
#include "engine/io/compress.h"
#include "engine/io/crc32.h"
#include "engine/io/le_bytes.h"
#include "engine/io/loose_files.h"
#include "engine/io/stream.h"
#include "platform/sys/files.h"

namespace {

constexpr size_t kMaxPath = 259;
constexpr int32_t kHeaderSize = 30;
constexpr int32_t kCipherHeader = 12;

const char* const kDataFormatError = "データフォーマットが正しくありません。未対応のデータを読もうとしているか、データ"
                                     "のバージョンが一致していない可能性があります\n";

QZipLocalHeader decode_header(const uint8_t* a_raw)
{
    QZipLocalHeader h;
    h.m_signature = qio_le32(a_raw);
    h.m_version = qio_le16(a_raw + 4);
    h.m_flags = qio_le16(a_raw + 6);
    h.m_method = qio_le16(a_raw + 8);
    h.m_time = qio_le16(a_raw + 10);
    h.m_date = qio_le16(a_raw + 12);
    h.m_crc = qio_le32(a_raw + 14);
    h.m_compressed_size = qio_le32(a_raw + 18);
    h.m_uncompressed_size = qio_le32(a_raw + 22);
    h.m_name_length = qio_le16(a_raw + 26);
    h.m_extra_length = qio_le16(a_raw + 28);
    return h;
}

// Removes one trailing backslash (a whole character: names are code page 932).
std::string without_backslash(const std::string& a_path)
{
    return plat::cp932_remove_trailing_separator(a_path, "\\");
}

bool name_matches(const std::string& a_wanted, const std::string& a_hash, const std::string& a_name)
{
    const std::string name = without_backslash(a_name);
    return a_wanted == name || strcasecmp(a_wanted.c_str(), name.c_str()) == 0 || a_hash == name
           || strcasecmp(a_wanted.c_str(), qio_file_name(name).c_str()) == 0;
}

// Skips a_count bytes when they lie within the archive; false when they run past its end.
bool skip_within(QStream* a_archive, int64_t a_size, uint32_t a_count)
{
    if (static_cast<int64_t>(a_archive->tell()) + a_count > a_size)
        return false;
    return a_count == 0 || a_archive->seek(static_cast<int32_t>(a_count), 1);
}

} // namespace

QZipLocalHeader qzip_decode_header(const uint8_t* a_raw)
{
    return decode_header(a_raw);
}

std::string qzip_hash_name(const char* a_path)
{
    const char* path = a_path ? a_path : "";
    char text[9];
    std::snprintf(text, sizeof text, "%08x", qcrc32(0, path, std::strlen(path)));
    return text;
}

bool qzip_read_descriptor(QStream* a_archive, QZipDescriptor* a_descriptor)
{
    uint8_t raw[12];
    if (a_archive->peek(raw, 4) == 4 && (qio_le32(raw) == kQZipDescriptorSig || qio_le32(raw) == kQZipOwnDescriptorSig))
        a_archive->seek(4, 1);
    if (a_archive->read(raw, 12) != 12)
        return false;
    if (a_descriptor) {
        a_descriptor->m_crc = qio_le32(raw);
        a_descriptor->m_compressed_size = qio_le32(raw + 4);
        a_descriptor->m_uncompressed_size = qio_le32(raw + 8);
    }
    return true;
}

void qzip_scramble_name(std::string& a_name, const std::string& a_key)
{
    if (a_key.empty())
        return;
    for (size_t i = 0; i < a_name.size(); ++i)
        a_name[i] = static_cast<char>(a_name[i] ^ a_key[i % kQZipKeyLength % a_key.size()]);
}

void qzip_update_keys(QZipKeys& a_keys, uint8_t a_plain)
{
    const uint32_t* crc = qcrc32_table();
    a_keys.m_key[0] = crc[(a_keys.m_key[0] ^ a_plain) & 0xFF] ^ (a_keys.m_key[0] >> 8);
    a_keys.m_key[1] = (a_keys.m_key[1] + (a_keys.m_key[0] & 0xFF)) * 134775813u + 1;
    a_keys.m_key[2] = crc[(a_keys.m_key[2] ^ (a_keys.m_key[1] >> 24)) & 0xFF] ^ (a_keys.m_key[2] >> 8);
}

uint8_t qzip_decrypt_byte(QZipKeys& a_keys, uint8_t a_byte)
{
    const uint32_t k = (a_keys.m_key[2] & 0xFFFF) | 2;
    const uint8_t plain = a_byte ^ static_cast<uint8_t>((k * (k ^ 1)) >> 8);
    qzip_update_keys(a_keys, plain);
    return plain;
}

void qzip_decrypt_header(QZipKeys& a_keys, const uint8_t* a_header)
{
    a_keys = QZipKeys{};
    for (int i = 0; i < kCipherHeader; ++i)
        qzip_decrypt_byte(a_keys, a_header[i]);
}

namespace {

// Why a walk of the local headers ended.
enum class WalkEnd {
    stopped,       // the visitor stopped it
    end,           // the end of the data, something other than a local header, or an entry cut short
    name_too_long, // a name length beyond what the format holds (a data-format report)
};

// Walks the local headers from the start as the entry lookup reads them. Each entry whose name
// and extra field are there and whose name can be read (standard signature, or own signature with
// a key: unscrambled) goes to a_visit with its name cut at its first zero byte and the stream at
// its data; a_visit returns true to stop the walk there.
template <typename Visit>
WalkEnd walk_entries(QStream* a_archive, const std::string& a_key, Visit a_visit)
{
    const bool have_key = a_key.size() >= static_cast<size_t>(kQZipKeyLength);
    const std::string key = have_key ? a_key.substr(0, kQZipKeyLength) : std::string();
    const int64_t size = a_archive->getsize();
    a_archive->seek(0, 0);
    for (;;) {
        // The end of the data, or anything but a local header (the central directory), ends
        // the walk.
        uint8_t raw[kHeaderSize];
        if (a_archive->peek(raw, 4) < 4)
            return WalkEnd::end;
        const uint32_t sig = qio_le32(raw);
        if (sig != kQZipLocalSig && sig != kQZipOwnLocalSig)
            return WalkEnd::end;
        if (a_archive->read(raw, kHeaderSize) != kHeaderSize)
            return WalkEnd::end;
        const QZipLocalHeader h = decode_header(raw);
        if (h.m_name_length > kQZipMaxName)
            return WalkEnd::name_too_long;
        std::string name(h.m_name_length, '\0');
        if (h.m_name_length > 0 && a_archive->read(name.data(), h.m_name_length) != h.m_name_length)
            return WalkEnd::end;
        if (!skip_within(a_archive, size, h.m_extra_length))
            return WalkEnd::end;
        const bool own = sig == kQZipOwnLocalSig;
        if (own && have_key)
            qzip_scramble_name(name, key);
        name.resize(std::strlen(name.c_str()));
        if ((!own || have_key) && a_visit(h, name))
            return WalkEnd::stopped;
        if (!skip_within(a_archive, size, h.m_compressed_size))
            return WalkEnd::end;
        if ((h.m_flags & 8) && !qzip_read_descriptor(a_archive, nullptr))
            return WalkEnd::end;
    }
}

// The lookup's name rules against an indexed entry. Equal strings, and strings equal but for
// case, have equal lengths, so the lengths rule most entries out before any comparison.
bool index_entry_matches(const std::string& a_wanted, const std::string& a_hash, const QZipIndexEntry& a_entry)
{
    const std::string& name = a_entry.m_name;
    if (name.size() == a_wanted.size() && (a_wanted == name || strcasecmp(a_wanted.c_str(), name.c_str()) == 0))
        return true;
    if (a_hash == name)
        return true;
    return a_entry.m_file_name.size() == a_wanted.size()
           && strcasecmp(a_wanted.c_str(), a_entry.m_file_name.c_str()) == 0;
}

} // namespace

int32_t qzip_find_entry(QStream* a_archive, const char* a_path, QZipLocalHeader* a_header, const std::string& a_key)
{
    if (!a_archive || !a_path || std::strlen(a_path) > kMaxPath)
        return -1;
    const std::string wanted = without_backslash(a_path);
    const std::string hash = qzip_hash_name(a_path);
    int32_t found = -1;
    const WalkEnd end = walk_entries(a_archive, a_key, [&](const QZipLocalHeader& a_h, const std::string& a_name) {
        if (!name_matches(wanted, hash, a_name))
            return false;
        if (a_h.m_compressed_size <= static_cast<uint32_t>(INT32_MAX)) {
            if (a_header)
                *a_header = a_h;
            found = static_cast<int32_t>(a_h.m_compressed_size);
        }
        return true;
    });
    if (end == WalkEnd::name_too_long)
        qerr_printf("%s", kDataFormatError);
    return found;
}

QZipIndex qzip_index_entries(QStream* a_archive, const std::string& a_key)
{
    QZipIndex index;
    if (!a_archive)
        return index;
    const WalkEnd end = walk_entries(a_archive, a_key, [&](const QZipLocalHeader& a_h, const std::string& a_name) {
        QZipIndexEntry& entry = index.m_entries.emplace_back();
        entry.m_header = a_h;
        entry.m_name = without_backslash(a_name);
        entry.m_file_name = qio_file_name(entry.m_name);
        entry.m_data = a_archive->tell();
        return false;
    });
    index.m_name_too_long = end == WalkEnd::name_too_long;
    return index;
}

int32_t qzip_find_indexed(QStream* a_archive, const QZipIndex& a_index, const char* a_path, QZipLocalHeader* a_header)
{
    if (!a_archive || !a_path || std::strlen(a_path) > kMaxPath)
        return -1;
    const std::string wanted = without_backslash(a_path);
    const std::string hash = qzip_hash_name(a_path);
    for (const QZipIndexEntry& entry : a_index.m_entries) {
        if (!index_entry_matches(wanted, hash, entry))
            continue;
        const QZipLocalHeader& h = entry.m_header;
        if (h.m_compressed_size > static_cast<uint32_t>(INT32_MAX) || !a_archive->seek(entry.m_data, 0))
            return -1;
        if (a_header)
            *a_header = h;
        return static_cast<int32_t>(h.m_compressed_size);
    }
    // The walk would have reached the bad name length and reported it.
    if (a_index.m_name_too_long)
        qerr_printf("%s", kDataFormatError);
    return -1;
}

namespace {

// Reports why an entry cannot be handed out and releases what was made of it.
QMemoryStream* refuse(const char* a_path, const char* a_why, QStream* a_made = nullptr)
{
    qerr_printf("%s: %s\n", a_path, a_why);
    qref_release(a_made);
    return nullptr;
}

// Why an entry's data did not all arrive: the archive ends first, or a read of it failed.
const char* short_data(QStream* a_archive)
{
    return a_archive->read_error() ? "archive entry cannot be read" : "archive entry cut short";
}

// Reads a_count bytes of entry data from the archive into a_out, deciphering them when a_keys is
// given; false when the archive ends first or a read fails.
bool read_data(QStream* a_archive, uint8_t* a_out, int32_t a_count, QZipKeys* a_keys)
{
    if (a_count > 0 && a_archive->read(a_out, a_count) != a_count)
        return false;
    if (a_keys) {
        for (int32_t i = 0; i < a_count; ++i)
            a_out[i] = qzip_decrypt_byte(*a_keys, a_out[i]);
    }
    return true;
}

// Inflates an entry's raw deflate data into a stream named a_path. Deflate produces at most
// 1032 bytes per byte of its data, which bounds the memory a crafted entry can claim whatever
// its header says; a streamed entry declares 0, so the stream grows while it inflates. The
// stream's size is the larger of the declared size (zero bytes at the end) and the bytes
// inflated. Null after a report; *a_crc is the CRC-32 of the bytes inflated.
QMemoryStream* inflate_entry(const uint8_t* a_packed, int32_t a_count, uint32_t a_declared, const char* a_path,
                             uint32_t* a_crc)
{
    const int32_t limit = static_cast<int32_t>(std::min<int64_t>(int64_t{a_count} * kQZlibMaxRatio, INT32_MAX));
    if (a_declared > static_cast<uint32_t>(limit))
        return refuse(a_path, "archive entry larger than its data can hold");
    QMemoryStream* entry = QMemoryStream::create_sized(a_path, 0);
    // Game data deflates to about a third; a streamed entry starts from that guess.
    const int32_t hint = a_declared > 0 ? static_cast<int32_t>(a_declared)
                                        : static_cast<int32_t>(std::min<int64_t>(int64_t{a_count} * 4, limit));
    const int32_t inflated = qzlib_inflate_memory(a_packed, a_count, false, entry, hint, limit);
    if (inflated < 0)
        return refuse(a_path, "archive entry does not inflate", entry);
    *a_crc = qcrc32(0, entry->data(), static_cast<size_t>(inflated));
    if (static_cast<uint32_t>(inflated) < a_declared) {
        entry->seek(inflated, 0);
        entry->write_zeros(static_cast<int32_t>(a_declared) - inflated);
    }
    entry->seek(0, 0);
    return entry;
}

// The entry found at a_h, with the archive at its data: its bytes decrypted, inflated and checked.
QStream* open_found_entry(QStream* a_archive, const char* a_path, const QZipLocalHeader& h, int32_t csize)
{
    const bool encrypted = h.m_flags & 1;
    // An encrypted entry shorter than its cipher header holds nothing meaningful.
    if (encrypted && csize < kCipherHeader)
        return nullptr;
    // A cut archive: the entry is not all there. Checked before anything is allocated for it.
    if (csize > static_cast<int64_t>(a_archive->getsize()) - a_archive->tell())
        return refuse(a_path, "archive entry cut short");
    QZipKeys keys;
    if (encrypted) {
        uint8_t header[kCipherHeader];
        if (a_archive->read(header, kCipherHeader) != kCipherHeader)
            return refuse(a_path, short_data(a_archive));
        qzip_decrypt_header(keys, header);
    }
    QZipKeys* cipher = encrypted ? &keys : nullptr;
    const int32_t count = encrypted ? csize - kCipherHeader : csize;
    // The data goes straight from the archive into the bytes handed out (stored) or into the
    // one buffer inflation reads from (deflated).
    QMemoryStream* entry = nullptr;
    uint32_t crc = 0;
    if (h.m_method == 0) {
        entry = QMemoryStream::create_sized(encrypted ? a_path : "", 0);
        uint8_t* bytes = entry->resize_for_overwrite(count);
        if (!read_data(a_archive, bytes, count, cipher))
            return refuse(a_path, short_data(a_archive), entry);
        crc = qcrc32(0, bytes, static_cast<size_t>(count));
    } else {
        const std::unique_ptr<uint8_t[]> packed(new uint8_t[static_cast<size_t>(count)]);
        if (!read_data(a_archive, packed.get(), count, cipher))
            return refuse(a_path, short_data(a_archive));
        entry = inflate_entry(packed.get(), count, h.m_uncompressed_size, a_path, &crc);
        if (!entry)
            return nullptr;
    }
    // A streaming writer leaves the local header's CRC-32 0 and puts the real one in the data
    // descriptor after the data.
    uint32_t expected = h.m_crc;
    if (h.m_flags & 8) {
        QZipDescriptor descriptor;
        if (!qzip_read_descriptor(a_archive, &descriptor))
            return refuse(a_path, "archive entry's data descriptor cut short", entry);
        if (expected == 0)
            expected = descriptor.m_crc;
    }
    if (crc != expected)
        return refuse(a_path, "archive entry does not match its CRC-32", entry);
    return entry;
}

} // namespace

QStream* qzip_open_entry(QStream* a_archive, const char* a_path, const std::string& a_key)
{
    QZipLocalHeader h;
    const int32_t csize = qzip_find_entry(a_archive, a_path, &h, a_key);
    return csize < 0 ? nullptr : open_found_entry(a_archive, a_path, h, csize);
}

QStream* qzip_open_indexed(QStream* a_archive, const QZipIndex& a_index, const char* a_path)
{
    QZipLocalHeader h;
    const int32_t csize = qzip_find_indexed(a_archive, a_index, a_path, &h);
    return csize < 0 ? nullptr : open_found_entry(a_archive, a_path, h, csize);
}
