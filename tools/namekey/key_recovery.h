// Recovers an archive's 58-byte name key from the scrambled names of its own-signature entries.
// Each stored name byte i is the plain byte XOR key[i mod 58]. A key byte is accepted only when
// exactly one value remains after two kinds of evidence:
//  - every name byte at its position must read as a plausible path byte (code page 932 text,
//    '\', '.', '_', digits, letters);
//  - the names must read as the file names the game is known to open (known_file_names(),
//    whole or after a folder prefix, or as the eight hex digits of such a name's CRC-32): a
//    position that such a name reaches takes a value under which one of them reads.
// Code page 932 structure narrows further (a byte that starts a character cannot be a second
// byte only). Where the names then read as known file names under two values that differ only
// in the case of letters, a name stored under its CRC-32 (lower-case hex digits) decides, and
// failing that the game's own spelling of the names (these positions are listed: the other
// value would change only the case of letters in names, which the reader ignores). Anything
// still open is reported as ambiguous and the key is not exact; positions no stored name
// reaches are reported as uncovered (never needed).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/archive.h"
#include "engine/io/archive_scan.h"

namespace namekey {

enum class KeyByte : uint8_t { uncovered, exact, ambiguous };

struct KeyRecovery {
    // The key; positions that are not exact hold 0.
    std::string key = std::string(kQZipKeyLength, '\0');
    std::array<KeyByte, kQZipKeyLength> state{};
    size_t entries = 0;     // every entry scanned
    size_t own_entries = 0; // entries whose names are scrambled
    size_t readable = 0;    // scrambled names whose every byte the key now reads
    size_t known = 0;       // scrambled names that read as a file name the game opens
    // Exact positions decided by the game's spelling of letters alone (see above).
    std::vector<int> by_spelling;

    // The positions in the given state, in order.
    std::vector<int> positions(KeyByte a_state) const;
    // True when the archive has scrambled names and no position they reach is ambiguous.
    bool exact() const;
};

// Recovers the key from scanned entries (standard-signature entries are counted and ignored).
KeyRecovery recover_key(const std::vector<QZipScanEntry>& a_entries);
// Scans an archive file's local headers (never its data) and recovers its key. False, with
// a_error set, when the file cannot be opened or its headers are damaged.
bool recover_key_from_file(const std::string& a_archive, KeyRecovery* a_out, std::string* a_error);

} // namespace namekey
