#include "engine/io/archive.h"

#include <cstdio>
#include <cstring>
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
// Deflate expands at most about 1032 to 1; a declared size beyond that cannot be real.
constexpr int64_t kMaxDeflateRatio = 1032;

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
    uint32_t table[256];
    qcrc32_make_table(table);
    uint32_t c = 0xFFFFFFFFu;
    for (const char* p = a_path ? a_path : ""; *p; ++p)
        c = table[(c ^ static_cast<uint8_t>(*p)) & 0xFF] ^ (c >> 8);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", c ^ 0xFFFFFFFFu);
    return text;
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

int32_t qzip_find_entry(QStream* a_archive, const char* a_path, QZipLocalHeader* a_header, const std::string& a_key)
{
    if (!a_archive || !a_path || std::strlen(a_path) > kMaxPath)
        return -1;
    const std::string wanted = without_backslash(a_path);
    const std::string hash = qzip_hash_name(a_path);
    const bool have_key = a_key.size() >= static_cast<size_t>(kQZipKeyLength);
    const int64_t size = a_archive->getsize();
    a_archive->seek(0, 0);
    for (;;) {
        // The end of the data, or anything but a local header (the central directory), ends
        // the scan: the entry is not there.
        uint8_t raw[kHeaderSize];
        if (a_archive->peek(raw, 4) < 4)
            return -1;
        const uint32_t sig = qio_le32(raw);
        if (sig != kQZipLocalSig && sig != kQZipOwnLocalSig)
            return -1;
        if (a_archive->read(raw, kHeaderSize) != kHeaderSize)
            return -1;
        const QZipLocalHeader h = decode_header(raw);
        if (h.m_name_length > kQZipMaxName) {
            qerr_printf("%s", kDataFormatError);
            return -1;
        }
        std::string name(h.m_name_length, '\0');
        if (h.m_name_length > 0 && a_archive->read(name.data(), h.m_name_length) != h.m_name_length)
            return -1;
        if (!skip_within(a_archive, size, h.m_extra_length))
            return -1;
        const bool own = sig == kQZipOwnLocalSig;
        if (own && have_key)
            qzip_scramble_name(name, a_key.substr(0, kQZipKeyLength));
        name.resize(std::strlen(name.c_str()));
        if ((!own || have_key) && name_matches(wanted, hash, name)) {
            if (h.m_compressed_size > static_cast<uint32_t>(INT32_MAX))
                return -1;
            if (a_header)
                *a_header = h;
            return static_cast<int32_t>(h.m_compressed_size);
        }
        if (!skip_within(a_archive, size, h.m_compressed_size))
            return -1;
        if (h.m_flags & 8) {
            uint8_t dsig[4];
            if (a_archive->peek(dsig, 4) == 4
                && (qio_le32(dsig) == kQZipDescriptorSig || qio_le32(dsig) == kQZipOwnDescriptorSig))
                a_archive->seek(4, 1);
            uint8_t rest[12];
            if (a_archive->read(rest, 12) != 12)
                return -1;
        }
    }
}

namespace {

// The CRC-32 values an entry's data may carry: the local header's, and with a data descriptor
// also the descriptor's (writers that stream may leave the header's empty). Read with the
// archive at the end of the entry's data.
bool crc_matches(QStream* a_archive, const QZipLocalHeader& a_header, uint32_t a_crc)
{
    if (a_crc == a_header.m_crc)
        return true;
    if (!(a_header.m_flags & 8))
        return false;
    uint8_t descriptor[8];
    if (a_archive->read(descriptor, 8) != 8)
        return false;
    const uint32_t first = qio_le32(descriptor);
    if (first == kQZipDescriptorSig || first == kQZipOwnDescriptorSig)
        return qio_le32(descriptor + 4) == a_crc;
    return first == a_crc;
}

// Releases the entry's stream after reporting why it cannot be handed out.
QStream* refuse(QStream* a_stream, const char* a_path, const char* a_why)
{
    qerr_printf("%s: %s\n", a_path, a_why);
    qref_release(a_stream);
    return nullptr;
}

} // namespace

QStream* qzip_open_entry(QStream* a_archive, const char* a_path, const std::string& a_key)
{
    QZipLocalHeader h;
    const int32_t csize = qzip_find_entry(a_archive, a_path, &h, a_key);
    if (csize < 0)
        return nullptr;
    const bool encrypted = h.m_flags & 1;
    // An encrypted entry shorter than its cipher header holds nothing meaningful.
    if (encrypted && csize < kCipherHeader)
        return nullptr;
    QMemoryStream* packed = QMemoryStream::create_copy(a_archive, csize, "");
    // A cut archive: the entry is not all there.
    if (packed->getsize() != csize)
        return refuse(packed, a_path, "archive entry cut short");
    if (encrypted) {
        std::vector<uint8_t>& bytes = packed->bytes();
        QZipKeys keys;
        qzip_decrypt_header(keys, bytes.data());
        QMemoryStream* plain = QMemoryStream::create_sized(a_path, 0);
        plain->bytes().resize(bytes.size() - kCipherHeader);
        uint8_t* out = plain->bytes().data();
        for (size_t i = kCipherHeader; i < bytes.size(); ++i)
            out[i - kCipherHeader] = qzip_decrypt_byte(keys, bytes[i]);
        packed->release();
        packed = plain;
    }
    packed->seek(0, 0);
    QMemoryStream* entry = packed;
    uint32_t crc = 0;
    if (h.m_method == 0) {
        crc = qcrc32(0, packed->data(), packed->bytes().size());
    } else {
        // Inflation stops at the declared size, so a crafted entry cannot grow memory without
        // bound; the declared size itself cannot exceed what deflate can reach.
        const int64_t declared = h.m_uncompressed_size;
        if (declared > INT32_MAX || declared > static_cast<int64_t>(packed->getsize()) * kMaxDeflateRatio + 1024) {
            return refuse(packed, a_path, "archive entry larger than its data can hold");
        }
        entry = QMemoryStream::create_sized(a_path, static_cast<int32_t>(declared));
        int32_t inflated = 0;
        const bool ok = qzlib_inflate_stream(packed, entry, false, static_cast<int32_t>(declared), &inflated);
        packed->release();
        if (!ok)
            return refuse(entry, a_path, "archive entry does not inflate");
        crc = qcrc32(0, entry->data(), static_cast<size_t>(inflated));
        entry->seek(0, 0);
    }
    if (!crc_matches(a_archive, h, crc))
        return refuse(entry, a_path, "archive entry does not match its CRC-32");
    return entry;
}
