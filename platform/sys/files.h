// The user's documents folder, directories, case-insensitive file lookup for data written on a
// case-insensitive file system, and code page 932 text conversion.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

// The user's documents folder: XDG_DOCUMENTS_DIR of the XDG user directories, else ~/Documents
// (created when missing). No trailing slash.
std::string documents_folder();
// Test hook: a folder used instead of the documents folder; "" restores.
void set_documents_folder_override(const std::string& path);

// Opens a file as std::fopen does, except that a folder is never opened as a file, and that every
// mode (reading "r...", writing "w..." and appending "a...") opens only a regular file (after
// following links), at once: a named pipe, a device or a socket is refused without waiting and
// without a byte read or written. Another mode is refused with ERR_INVALID_PARAMETER. On failure
// returns null with last_error set to the platform code of the cause (ERR_FILE_NOT_FOUND when the
// folder is there but the file is not, ERR_PATH_NOT_FOUND when the folder is missing,
// ERR_ACCESS_DENIED for a folder in the file's place, ERR_CANT_ACCESS_FILE for a name that is no
// regular file, error_from_errno otherwise).
std::FILE* open_file(const std::string& path, const char* mode);

// Reads up to count bytes of a file as std::fread does, and sets last_error to the cause when the
// read fails (ERR_OK when it reads them all or stops at the end of the file): an input/output
// error of the medium is ERR_READ_FAULT (read_error_from_errno). Returns the bytes read.
size_t read_file(std::FILE* file, void* data, size_t count);
// Closes a file open_file opened (std::fclose); returns what std::fclose returns.
int close_file(std::FILE* file);

// Test hook: the file calls of this library ask it before each step, and a step it gives a C
// library error number for fails with that number as if the system had returned it (a full disk,
// too many open files, a failing disk: causes a test cannot make for real). 0 lets the step run.
// nullptr restores. Reads (read_file) are asked about with the path the file was opened by, for
// the files open_file opened while a hook was installed.
enum class FileStep { Open, CreateDirectory, Write, Flush, Close, Rename, Read };
using FileFaultHook = std::function<int(FileStep step, const std::string& path)>;
void set_file_fault_hook(FileFaultHook hook);

// Creates one directory (the parent must exist). False with last_error set on failure,
// ERR_ALREADY_EXISTS when it exists already, ERR_PATH_NOT_FOUND when the parent is missing.
bool create_directory(const std::string& path);

// Replaces a file's contents: the bytes go to a new file beside it, which is flushed to the disk
// and renamed over the old one, so a failure at any point leaves the old file as it was. The new
// file keeps the old one's mode. A symbolic link is written through: the file at the end of its
// chain is replaced and the link stays. A file whose owner may not write it (its mode has no
// owner write bit, whoever runs the program) is left as it is and refused with
// ERR_ACCESS_DENIED; so is a folder, and a name that is no regular file with
// ERR_CANT_ACCESS_FILE. False (last_error set, the temporary file removed) on failure.
bool write_file_replacing(const std::string& path, const void* data, size_t size);

// The file write_file_replacing replaces for a path: the end of the chain of symbolic links the
// path names, or the path itself (with '/' separators) when it is no link or its chain is broken.
std::string replaced_file(const std::string& path);

// Removes the temporary files that write_file_replacing leaves in a folder when its process is
// killed while writing: "NAME.tmpPID-N" where is_own_file(NAME) holds and process PID is not
// running (or is this process, which has nothing in writing when it starts). Every other entry is
// left alone: other names, temporary files of other files, and those of a running program.
// Returns how many files were removed.
int remove_stale_replacing_files(const std::string& folder, const std::function<bool(std::string_view)>& is_own_file);

// Finds an existing file or directory. Backslashes count as separators. The exact name is tried
// first; otherwise each component that is missing is matched ignoring ASCII case (the first in
// byte order when several match). Returns the path found (with slashes) or "" when there is none.
std::string resolve_path(const std::string& path);

// Code page 932 paths. The byte 0x5C ('\\') is also the second byte of many double-byte
// characters, so separators are looked for character by character, never byte by byte.
// True for the first byte of a double-byte character.
bool cp932_is_lead_byte(unsigned char c);
// Offset of the last separator (any byte of a_separators standing as a character of its own),
// or npos when there is none.
size_t cp932_last_separator(std::string_view path, std::string_view separators = "\\/");
// The path without its last character when that character is one of a_separators.
std::string cp932_remove_trailing_separator(std::string_view path, std::string_view separators = "\\/");
// The path with every separator character ('\\' or '/') turned into '/'.
std::string cp932_slashes(std::string_view path);

// Code page 932 text conversion. Bytes that are not valid code page 932 become U+FFFD;
// characters that code page 932 lacks become '?'.
std::u16string cp932_to_utf16(std::string_view text);
std::string cp932_to_utf8(std::string_view text);
std::string utf8_to_cp932(std::string_view text);
std::string utf16_to_cp932(std::u16string_view text);
std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);

} // namespace plat
