// A scan of an archive's local headers that reads every header and name but never the entry
// data: what tools and the key check need to know about an archive without opening entries.
// Unlike the entry lookup, which treats damage as "not found", the scan says what is wrong and
// where, so a damaged archive can be reported to its owner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/archive.h"

class QStream;

enum class QZipScanError {
    none,
    truncated_header, // the archive ends inside a local header or a data descriptor
    name_too_long,    // a name length beyond what the format holds
    past_end,         // a name, extra field or entry data runs past the end of the archive
};

struct QZipScanEntry {
    QZipLocalHeader m_header;
    std::string m_name;    // the name as stored (still scrambled for own-signature entries)
    uint32_t m_offset = 0; // where the local header starts
    bool own() const { return m_header.m_signature == kQZipOwnLocalSig; }
};

struct QZipScan {
    std::vector<QZipScanEntry> m_entries; // the entries read before the scan ended
    QZipScanError m_error = QZipScanError::none;
    uint32_t m_error_offset = 0; // the local header where the damage was found
};

// Reads every local header from the start up to the first thing that is not one (the central
// directory, or the end). a_own_only keeps only own-signature entries in the result.
QZipScan qzip_scan_headers(QStream* a_archive, bool a_own_only = false);
// True when the archive holds at least one own-signature entry (stops at the first one).
bool qzip_has_own_entries(QStream* a_archive);
// A short English description of a scan error.
const char* qzip_scan_error_text(QZipScanError a_error);

// True when a_name can be the name of a file: it holds no control character and reads as code
// page 932 text (the game's own names) or as UTF-8 text (names packed from a folder of this
// system), in which no character stands alone that Windows keeps out of file names
// (< > : " | ? *). The second byte of a double-byte character may be any byte code page 932
// allows there, '\' and '|' included. The empty name is a file name here: it says nothing about
// a key.
bool qzip_is_file_name(std::string_view a_name);
// True when a_key unscrambles the name of every own-signature entry of a_entries into a file name
// (qzip_is_file_name). The key of another archive, or one changed by hand, unscrambles names
// into bytes no file name holds: this tells such a key from the archive's own.
bool qzip_key_reads_names(const std::vector<QZipScanEntry>& a_entries, const std::string& a_key);
