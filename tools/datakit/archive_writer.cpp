/*
 * Builds ZIP-style archives in memory. ArchiveWriter::add turns an entry into two finished
 * records, a local one with the data and one for the central directory, and keeps both. finish
 * strings the local records together, notes where each begins and fills those offsets into copies
 * of the directory records. Since finish changes nothing in the writer, entries can be added and
 * the archive built again afterwards. The CRC-32 table below serves checksums, stored names and
 * the cipher alike.
 */
#include "tools/datakit/archive_writer.h"

#include <cstdio>
#include <stdexcept>

#include <zlib.h>

#include "tools/datakit/le_bytes.h"
#include "tools/datakit/wave_writer.h"

namespace datakit {

namespace {

constexpr size_t kKeyLength = 58;
constexpr size_t kMaxName = 1023;

// The table is filled once, by the initialiser of a static local, which C++ runs on the first call
// even if several threads arrive together. Entry n is the CRC of the byte n, worked out bit by bit
// with the reflected polynomial.
const uint32_t* crc_table()
{
    static uint32_t table[256];
    static const bool built = [] {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return true;
    }();
    (void)built;
    return table;
}

// State of the traditional ZIP cipher. The keys start at the standard constants and no password is
// mixed in. The state depends on the bytes already processed, so every entry needs a fresh Cipher.
struct Cipher {
    uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;

    void update(uint8_t a_plain)
    {
        const uint32_t* crc = crc_table();
        // The order matters: k1 uses the new k0, and k2 uses the new k1.
        k0 = crc[(k0 ^ a_plain) & 0xFF] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = crc[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    }
    uint8_t encrypt(uint8_t a_plain)
    {
        // The mask comes from k2 before the update, as a decoder has to know it before it has the
        // plain byte. At the start k2 is 0x34567890, so k is 0x7892 and the first byte is XORed
        // with 0xAB.
        const uint32_t k = (k2 & 0xFFFF) | 2;
        const uint8_t out = a_plain ^ static_cast<uint8_t>((k * (k ^ 1)) >> 8);
        update(a_plain);
        return out;
    }
};

std::vector<uint8_t> raw_deflate(const std::vector<uint8_t>& a_data)
{
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, which is
    // what ZIP method 8 holds.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The buffer is large enough for the whole result, so a single deflate call with Z_FINISH must
    // reach Z_STREAM_END; any other result is treated as a failure.
    std::vector<uint8_t> out(deflateBound(&z, a_data.size()) + 16);
    z.next_in = const_cast<Bytef*>(a_data.data());
    z.avail_in = static_cast<uInt>(a_data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // Releases zlib's state before the check, so that the throw does not leak it.
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

} // namespace

uint32_t crc32_of(const uint8_t* a_data, size_t a_size, uint32_t a_crc)
{
    const uint32_t* table = crc_table();
    // The inversion here undoes the one at the end, so passing an earlier result as a_crc
    // continues that checksum over the next piece of data.
    uint32_t c = a_crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < a_size; ++i)
        c = table[(c ^ a_data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string crc_name_of(const std::string& a_name)
{
    // Eight digits and the NUL. The format pads with zeros, so the name always has eight
    // characters, in lower case.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc32_of(reinterpret_cast<const uint8_t*>(a_name.data()), a_name.size()));
    return text;
}

bool write_key_file(const std::string& a_path, const std::string& a_key)
{
    return write_bytes(a_path, std::vector<uint8_t>(a_key.begin(), a_key.end()));
}

ArchiveWriter::ArchiveWriter(std::string a_key)
    : m_key(std::move(a_key))
{
}

// Checks come before anything is stored, so an entry that throws leaves the archive as it was.
void ArchiveWriter::add(const ArchiveEntry& a_entry)
{
    // The length limit applies to the name as stored, so a long name passes when it is replaced by
    // its eight CRC digits.
    std::string stored = a_entry.crc_name ? crc_name_of(a_entry.name) : a_entry.name;
    if (stored.size() > kMaxName)
        throw std::invalid_argument("archive entry name too long: " + a_entry.name);
    if (a_entry.streamed && a_entry.descriptor == Descriptor::None)
        throw std::invalid_argument("a streamed entry needs a data descriptor: " + a_entry.name);
    if (a_entry.own_signature) {
        if (m_key.size() < kKeyLength)
            throw std::invalid_argument("own-signature entries need a 58-character key");
        // XOR with the key, starting over after 58 characters: character 58 meets key character 0
        // again. Applying it twice restores the name, and the length does not change.
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<char>(stored[i] ^ m_key[i % kKeyLength]);
    }

    // Taken from the plain data, before compression and encryption.
    const uint32_t crc = crc32_of(a_entry.data.data(), a_entry.data.size());
    // Compression has to come first, as encrypted bytes hardly compress.
    std::vector<uint8_t> body = a_entry.deflated ? raw_deflate(a_entry.data) : a_entry.data;
    if (a_entry.encrypted) {
        Cipher cipher;
        std::vector<uint8_t> sealed;
        sealed.reserve(body.size() + 12);
        // A fixed-looking but name-dependent header; its last byte is the check byte readers
        // of the standard form expect (the high byte of the CRC).
        const uint32_t seed = crc32_of(reinterpret_cast<const uint8_t*>(a_entry.name.data()), a_entry.name.size());
        // Cycles through the four bytes of the seed and adds 37 per step: for i = 5 it takes the
        // second-lowest byte plus 185, cut to eight bits. Nothing is random, so the same entry
        // gives the same bytes.
        for (int i = 0; i < 11; ++i)
            sealed.push_back(cipher.encrypt(static_cast<uint8_t>((seed >> (i % 4 * 8)) + i * 37)));
        sealed.push_back(cipher.encrypt(static_cast<uint8_t>(crc >> 24)));
        for (uint8_t b : body)
            sealed.push_back(cipher.encrypt(b));
        body = std::move(sealed);
    }

    // Bit 0 marks encryption and bit 3 a data descriptor; an entry with both has flags 9.
    uint16_t flags = a_entry.encrypted ? 1 : 0;
    if (a_entry.descriptor != Descriptor::None)
        flags |= 8;
    const uint16_t method = a_entry.deflated ? 8 : 0;
    // A declared size replaces the real one wherever the uncompressed size is written: local
    // header, descriptor and directory.
    const uint32_t usize = a_entry.declared_size.value_or(static_cast<uint32_t>(a_entry.data.size()));
    // Includes the 12-byte encryption header: five stored bytes count as 17 when encrypted.
    const uint32_t csize = static_cast<uint32_t>(body.size());

    Placed placed;
    std::vector<uint8_t>& l = placed.local;
    put32(l, a_entry.own_signature ? 0x19810926u : 0x04034B50u);
    put16(l, 20);
    put16(l, flags);
    put16(l, method);
    put16(l, 0);
    // The DOS form of 1 January 1980, month 1 and day 1 with year 0; a fixed date keeps the output
    // repeatable.
    put16(l, 0x21);
    put32(l, a_entry.streamed ? 0 : crc);
    put32(l, csize);
    put32(l, a_entry.streamed ? 0 : usize);
    put16(l, static_cast<uint32_t>(stored.size()));
    put16(l, 0);
    l.insert(l.end(), stored.begin(), stored.end());
    l.insert(l.end(), body.begin(), body.end());
    if (a_entry.descriptor == Descriptor::Standard)
        put32(l, 0x08074B50u);
    else if (a_entry.descriptor == Descriptor::Own)
        put32(l, 0x20110108u);
    // Unsigned descriptors begin directly with the CRC and take 12 bytes; the two signed kinds
    // take 16.
    if (a_entry.descriptor != Descriptor::None) {
        put32(l, crc);
        put32(l, csize);
        put32(l, usize);
    }

    std::vector<uint8_t>& c = placed.central;
    // The directory record has the standard signature even for own-signature entries, though its
    // name is scrambled as well. It carries the real CRC even when the local header has 0.
    put32(c, 0x02014B50u);
    put16(c, 20);
    put16(c, 20);
    put16(c, flags);
    put16(c, method);
    put16(c, 0);
    put16(c, 0x21);
    put32(c, crc);
    put32(c, csize);
    put32(c, usize);
    put16(c, static_cast<uint32_t>(stored.size()));
    put16(c, 0);
    put16(c, 0);
    put16(c, 0);
    put16(c, 0);
    put32(c, 0); // external attributes
    put32(c, 0); // local header offset, set by finish()
    c.insert(c.end(), stored.begin(), stored.end());
    m_entries.push_back(std::move(placed));
}

std::vector<uint8_t> ArchiveWriter::finish(bool a_directory) const
{
    std::vector<uint8_t> out;
    std::vector<uint32_t> offsets;
    for (const Placed& p : m_entries) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), p.local.begin(), p.local.end());
    }
    // Without the directory the result is just the local records, one after another.
    if (!a_directory)
        return out;
    const uint32_t dir_start = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const std::vector<uint8_t>& c = m_entries[i].central;
        out.insert(out.end(), c.begin(), c.end());
        // The local header's offset sits at byte 42 of the record.
        const uint32_t at = static_cast<uint32_t>(out.size() - c.size() + 42);
        for (int b = 0; b < 4; ++b)
            out[at + b] = static_cast<uint8_t>(offsets[i] >> (8 * b));
    }
    // Must be measured before the end record is appended, which is not part of the directory.
    const uint32_t dir_size = static_cast<uint32_t>(out.size()) - dir_start;
    put32(out, 0x06054B50u);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // single-file archive.
    put16(out, static_cast<uint32_t>(m_entries.size()));
    put16(out, static_cast<uint32_t>(m_entries.size()));
    put32(out, dir_size);
    put32(out, dir_start);
    put16(out, 0);
    return out;
}

bool ArchiveWriter::write_file(const std::string& a_path, bool a_directory) const
{
    return write_bytes(a_path, finish(a_directory));
}

} // namespace datakit
