// Writes data archives in every form the engine's reader accepts: standard or own signatures,
// names scrambled with a 58-character key, data encrypted with the traditional ZIP cipher from
// its initial keys or plain, stored or raw deflated, with or without data descriptors (with a
// standard, own or no descriptor signature, and the header's CRC-32 and size left 0 as a
// streaming writer leaves them), names stored as given or as the hex CRC-32 of the name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datakit {

enum class Descriptor { None, Unsigned, Standard, Own };

struct ArchiveEntry {
    std::string name;           // the plain name, '\' separated
    std::vector<uint8_t> data;  // the plain content
    bool own_signature = false; // own local-header signature and a scrambled name
    bool encrypted = false;
    bool deflated = false;
    bool crc_name = false; // store under the 8 hex digits of the name's CRC-32
    Descriptor descriptor = Descriptor::None;
    // Written instead of the real uncompressed size when set.
    std::optional<uint32_t> declared_size;
    // As a streaming writer does: CRC-32 and uncompressed size 0 in the local header, the real
    // values only in the data descriptor (which must not be None). The compressed size stays
    // right in the header.
    bool streamed = false;
};

class ArchiveWriter {
public:
    // a_key: the 58-character name key (needed only for own-signature entries).
    explicit ArchiveWriter(std::string a_key = {});

    // Appends an entry; throws std::invalid_argument for an own-signature entry without a key,
    // a name longer than the format holds or a streamed entry without a data descriptor.
    void add(const ArchiveEntry& a_entry);
    // The archive so far, with a closing central directory when a_directory is set.
    std::vector<uint8_t> finish(bool a_directory = true) const;
    // finish() written to a file; false when the file cannot be written.
    bool write_file(const std::string& a_path, bool a_directory = true) const;

private:
    struct Placed {
        std::vector<uint8_t> local;   // header, name and data (and descriptor)
        std::vector<uint8_t> central; // the central directory record without its offset
    };
    std::string m_key;
    std::vector<Placed> m_entries;
};

// CRC-32 as ZIP computes it.
uint32_t crc32_of(const uint8_t* a_data, size_t a_size, uint32_t a_crc = 0);
// The name a CRC-named entry is stored under.
std::string crc_name_of(const std::string& a_name);
// Writes the key file that travels beside an archive (its first 58 bytes are the key).
bool write_key_file(const std::string& a_path, const std::string& a_key);

} // namespace datakit
