// The data archive: a ZIP-style file read entry by entry through its local headers (the
// central directory is never read). Headers carry the standard signatures or the archive's own;
// names of own-signature entries are scrambled with the archive's 58-character key; data may
// be encrypted with the traditional ZIP cipher from its initial keys and is stored or raw
// deflated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QStream;

constexpr uint32_t kQZipLocalSig = 0x04034B50;
constexpr uint32_t kQZipOwnLocalSig = 0x19810926;
constexpr uint32_t kQZipDescriptorSig = 0x08074B50;
constexpr uint32_t kQZipOwnDescriptorSig = 0x20110108;
constexpr int32_t kQZipKeyLength = 58;
constexpr int32_t kQZipMaxName = 1023;

// The 30-byte local file header, decoded.
struct QZipLocalHeader {
    uint32_t m_signature = 0;
    uint16_t m_version = 0;
    uint16_t m_flags = 0;
    uint16_t m_method = 0;
    uint16_t m_time = 0;
    uint16_t m_date = 0;
    uint32_t m_crc = 0;
    uint32_t m_compressed_size = 0;
    uint32_t m_uncompressed_size = 0;
    uint16_t m_name_length = 0;
    uint16_t m_extra_length = 0;
};

// The data descriptor that follows an entry's data when flag bit 3 is set: the values a
// streaming writer knew only after writing the data.
struct QZipDescriptor {
    uint32_t m_crc = 0;
    uint32_t m_compressed_size = 0;
    uint32_t m_uncompressed_size = 0;
};

// The three keys of the traditional ZIP cipher.
struct QZipKeys {
    uint32_t m_key[3] = {0x12345678, 0x23456789, 0x34567890};
};

// Decodes the 30 bytes of a local file header.
QZipLocalHeader qzip_decode_header(const uint8_t* a_raw);

// Reads the data descriptor at the archive's position: an optional signature (standard or own),
// then three 32-bit values. False when the archive ends inside it.
bool qzip_read_descriptor(QStream* a_archive, QZipDescriptor* a_descriptor);

// Finds the first entry matching a_path (exact, ignoring case, by the hex CRC-32 of the path,
// by file name). Returns its compressed size with the stream at its data, or -1. a_key is the
// archive's name key (empty: own-signature names cannot be unscrambled and never match).
int32_t qzip_find_entry(QStream* a_archive, const char* a_path, QZipLocalHeader* a_header,
                        const std::string& a_key = {});
// The entry's data, decrypted and inflated, as a memory stream at position 0; null when absent
// or when the data is damaged (cut short, not inflating, or not matching its CRC-32: the
// local header's, or the data descriptor's when the header leaves it 0), after a report.
QStream* qzip_open_entry(QStream* a_archive, const char* a_path, const std::string& a_key = {});

// An archive's entries as one walk of its local headers finds them, for opening many entries
// without walking the archive again each time. Holds only the entries a lookup can match (own-
// signature names need the key the index was made with), in the archive's order.
struct QZipIndexEntry {
    QZipLocalHeader m_header;
    std::string m_name;      // as the lookup compares it: unscrambled, cut at a zero byte, no trailing backslash
    std::string m_file_name; // the name's last part
    int32_t m_data = 0;      // where the entry's data starts
};

struct QZipIndex {
    std::vector<QZipIndexEntry> m_entries;
    // The walk ended at a name length beyond the format's limit: a lookup that finds nothing
    // before it reports the data format error, as the walk does.
    bool m_name_too_long = false;
};

// Walks the archive once (as qzip_find_entry does, without matching) and lists its entries.
QZipIndex qzip_index_entries(QStream* a_archive, const std::string& a_key = {});
// qzip_find_entry through an index of the same archive made with the same key: the same entry,
// result, header, stream position and report.
int32_t qzip_find_indexed(QStream* a_archive, const QZipIndex& a_index, const char* a_path, QZipLocalHeader* a_header);
// qzip_open_entry through an index of the same archive made with the same key.
QStream* qzip_open_indexed(QStream* a_archive, const QZipIndex& a_index, const char* a_path);
// The CRC-32 of the path's bytes as 8 lower-case hex digits.
std::string qzip_hash_name(const char* a_path);
// Starts the cipher from its initial keys and runs the 12-byte encryption header through it.
void qzip_decrypt_header(QZipKeys& a_keys, const uint8_t* a_header);
// Deciphers one byte and updates the keys with the plain byte.
uint8_t qzip_decrypt_byte(QZipKeys& a_keys, uint8_t a_byte);
// Updates the keys with one plain byte (shared by both directions of the cipher).
void qzip_update_keys(QZipKeys& a_keys, uint8_t a_plain);
// XORs a name with the repeating key (the same call scrambles and unscrambles).
void qzip_scramble_name(std::string& a_name, const std::string& a_key);
