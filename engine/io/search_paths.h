// The ordered list of data search paths. Each entry is a directory (names are loose files in
// it) or an archive file (names are its entries); the first entry that holds a name serves it.
// Every operation holds one recursive lock for its whole run, archive scans and inflation
// included, so the main thread and the loading worker never load data at the same time.
// An archive's 58-character name key travels with it: the first 58 bytes of the file beside it
// with the same name and the extension ".key" ("./data_t.dat" -> "./data_t.key"); when there is
// none there, a file of that name in a key folder (qfs_add_key_folder) serves. Without a key
// file the archive still serves its standard-signature entries (logged once per archive).
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class QStream;

// A data file that is there but fails to read (a failing disk, a medium taken away): the file the
// read failed in (an archive, or a loose file) and the platform code of the cause.
struct QReadFailure {
    std::string m_file;
    int32_t m_code = 0;
};

// Appends a path (trimmed, one trailing separator removed).
void qfs_add_path(const char* a_path);
// Forgets every path and key folder (program end).
void qfs_clear_paths();
// The entries in search order, as they were added (for reports naming where a file was looked for).
std::vector<std::string> qfs_get_paths();
// Adds a folder where archives' key files are looked for when none lies beside the archive
// (for data folders the player cannot write to).
void qfs_add_key_folder(const char* a_folder);
// The key file that travels beside an archive: its path with the extension ".key".
std::string qfs_key_file_beside(const char* a_archive);
// The existing key file of an archive (beside it, then in the key folders in order), or "".
std::string qfs_find_key_file(const char* a_archive);
// True when the archive can be read, has own-signature entries and no usable key file is found
// (none, or one shorter than a key).
bool qfs_archive_needs_key(const char* a_archive);
// True when the archive can be read and its key file holds a whole key that is not the archive's
// own: a scrambled name of the archive does not read as a file name under it (the key of
// another archive, or one changed by hand; qzip_key_reads_names).
bool qfs_archive_key_misfits(const char* a_archive);
// The platform code of the read that failed in the key file of a_archive (qfs_find_key_file), 0
// when it reads or is not there.
int32_t qfs_key_file_read_error(const char* a_archive);
// Opens a relative path through the search paths, or an absolute path (or any path while the
// list is empty) directly. The stream belongs to the caller. An archive that fails to read is
// passed over like one that does not hold the name; when no later path serves it, the open fails
// with *a_failure naming the archive and the cause, or, without a_failure, after a line in the
// log that says so.
bool qfs_open(const char* a_path, const char* a_mode, QStream** a_out, QReadFailure* a_failure = nullptr);
// Opens a relative path inside one search-path entry (directory or archive). An archive that
// fails to read fills *a_failure (when given).
bool qfs_open_in(const char* a_entry, const char* a_mode, const char* a_path, QStream** a_out,
                 QReadFailure* a_failure = nullptr);
// The full path of the first search-path directory holding a_path; archives are not consulted.
bool qfs_find(const char* a_path, std::string* a_full);
// qfs_find, then fopen of the path found; a_full is emptied when nothing is found.
std::FILE* qfs_fopen(std::string* a_full, const char* a_path, const char* a_mode);

// The lock every search-path operation holds.
std::recursive_mutex& qfs_lock();
