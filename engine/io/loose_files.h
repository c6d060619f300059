// File-system helpers of the data sources: path joining, the relative test and the loose-file
// lookup that accepts '\' separators and resolves names case-insensitively, so data laid out
// for a case-insensitive file system is found here too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// True unless the path starts at the root (either separator).
bool qio_is_relative(const char* a_path);
// a_dir and a_path joined by one separator.
std::string qio_join(const std::string& a_dir, const std::string& a_path);
// The existing file or directory a_path names (after separator and case resolution), or "".
std::string qio_existing_path(const std::string& a_path);
bool qio_is_directory(const std::string& a_path);
// The absolute, normalised form of a path.
std::string qio_full_path(const std::string& a_path);
// fopen through the lookup; a path that does not exist yet is opened as written (with '/'
// separators) so write modes can create it. A folder is never opened. On failure the platform's
// last error names the cause (plat::open_file).
std::FILE* qio_fopen(const std::string& a_path, const char* a_mode);
// A platform error code as the reports of failed file calls name it, the system's text and the
// code's name: "The system cannot read from the specified device. (ERROR_READ_FAULT)".
std::string qio_error_cause(int32_t a_code);
// Why a file that is there cannot be opened for reading, as the platform names the cause
// ("Access is denied. (ERROR_ACCESS_DENIED)"); "" when it opens.
std::string qio_open_failure(const std::string& a_path);
// The part after the last separator of either kind (code page 932: a double-byte character
// whose second byte is 0x5C is part of a name).
std::string qio_file_name(const std::string& a_path);
// False when the relative path climbs above its starting folder with ".." at any point.
bool qio_stays_inside(const std::string& a_path);
