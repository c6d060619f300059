// Debugger output, message boxes, the cursor display count, module and path names, thread ids
// and the names and texts of platform error codes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// Sends a text to the debugger output; written unchanged, no line feed added. Linux has no
// debugger channel beside standard output, where the log already writes every line, so the texts
// go to standard error only when the environment variable TSL_DEBUG_OUTPUT is set to a value other
// than "" or "0".
void debug_output(const char* text);
// Whether debug_output writes. Test hook: set_debug_output_enabled overrides the environment.
bool debug_output_enabled();
void set_debug_output_enabled(bool on);

// Shows a modal box with an OK button. Without a display (or when the box cannot be shown) the
// caption and the text go to standard error instead. Returns when the box is closed.
void message_box(const std::string& caption, const std::string& text);

// Test hook: while set, message_box calls it instead of showing anything. nullptr restores.
using MessageBoxHook = std::function<void(const std::string& caption, const std::string& text)>;
void set_message_box_hook(MessageBoxHook hook);

// The stop for memory that runs out on a thread the platform runs by itself (a movie's decoding,
// the sound device's mixing), where no caller is there to catch std::bad_alloc: the engine sets
// its not-enough-memory stop here. a_doing says what the thread was doing ("playing a movie").
// While none is set, out_of_memory_stop writes one line to standard error and ends the program
// with exit code 1: never an abort.
using OutOfMemoryStop = void (*)(const char* a_doing);
void set_out_of_memory_stop(OutOfMemoryStop a_stop);
[[noreturn]] void out_of_memory_stop(const char* a_doing);

// Raises (true) or lowers (false) the cursor display count and returns the new count; the
// cursor is shown over our windows while the count is 0 or more. The count starts at 0.
int show_cursor(bool show);
// The current display count, without changing it.
int cursor_display_count();

// Full path of the running executable.
std::string module_file_name();
// Absolute form of a path (relative to the working directory), with "." and ".." folded and
// backslashes turned into slashes. The file need not exist.
std::string full_path_name(const std::string& path);
// Numeric id of the calling thread (the kernel's thread id).
uint32_t current_thread_id();

// Platform error codes. File-system failures are reported with these numbers.
constexpr int32_t ERR_OK = 0;
constexpr int32_t ERR_FILE_NOT_FOUND = 2;
constexpr int32_t ERR_PATH_NOT_FOUND = 3;
constexpr int32_t ERR_TOO_MANY_OPEN_FILES = 4;
constexpr int32_t ERR_ACCESS_DENIED = 5;
constexpr int32_t ERR_INVALID_HANDLE = 6;
constexpr int32_t ERR_NOT_ENOUGH_MEMORY = 8;
constexpr int32_t ERR_NOT_SAME_DEVICE = 17;
constexpr int32_t ERR_WRITE_PROTECT = 19;
constexpr int32_t ERR_NOT_READY = 21;
constexpr int32_t ERR_CRC = 23;
constexpr int32_t ERR_READ_FAULT = 30;
constexpr int32_t ERR_SHARING_VIOLATION = 32;
constexpr int32_t ERR_LOCK_VIOLATION = 33;
constexpr int32_t ERR_NOT_SUPPORTED = 50;
constexpr int32_t ERR_INVALID_PARAMETER = 87;
constexpr int32_t ERR_DISK_FULL = 112;
constexpr int32_t ERR_DIR_NOT_EMPTY = 145;
constexpr int32_t ERR_ALREADY_EXISTS = 183;
constexpr int32_t ERR_FILENAME_TOO_LONG = 206;
constexpr int32_t ERR_FILE_TOO_LARGE = 223;
constexpr int32_t ERR_IO_DEVICE = 1117;
constexpr int32_t ERR_FILE_CORRUPT = 1392;
constexpr int32_t ERR_TIMEOUT = 1460;
// A name that is there but is no file data can be read from: a named pipe, a device, a socket.
constexpr int32_t ERR_CANT_ACCESS_FILE = 1920;
constexpr int32_t ERR_CANT_RESOLVE_FILENAME = 1921;

// Codes of C library errors that have no platform code for their cause: the error number with
// bit 29 set, the bit that marks codes outside the platform's own. error_name gives the error
// number's symbolic name ("ESTALE") and error_text the C library's own text for it.
constexpr int32_t ERR_C_LIBRARY = 0x20000000;

// The platform code for the cause behind a C library error number (errno): the code the desktop
// system reports for that cause (ENOSPC: ERR_DISK_FULL, EISDIR: ERR_ACCESS_DENIED, EMFILE:
// ERR_TOO_MANY_OPEN_FILES, ...), else ERR_C_LIBRARY | number. 0 gives ERR_OK.
int32_t error_from_errno(int number);
// The platform code for a read of a file's data that failed with a C library error number: an
// input/output error there is a read fault of the medium (ERR_READ_FAULT) and a failed checksum
// of the file system a data error (ERR_CRC), as the desktop system names them; anything else as
// error_from_errno.
int32_t read_error_from_errno(int number);

// The calling thread's last platform error code (set by the calls that document it), and a
// way to set it.
int32_t last_error();
void set_last_error(int32_t code);

// Symbolic name of a platform error or result code, as the original platform names it
// ("ERROR_ALREADY_EXISTS", "D3DERR_DEVICELOST", ...); "Unknown" when the code has none.
std::string error_name(int32_t code);
// The system's text for the code, ending with a line feed; "" when there is none.
std::string error_text(int32_t code);
// Lets another platform library add names for its own result codes (an existing entry is replaced).
void register_error_code(int32_t code, const std::string& name, const std::string& text);

} // namespace plat
