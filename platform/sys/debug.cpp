/*
 * Provides small system services: debug text, message boxes, the stop for exhausted memory, the
 * cursor count, path names and platform error codes. Their state is shared by the process and held
 * in atomics or under a lock, except the last error, which each thread has for itself. For error
 * codes, errno is first mapped to a platform code, which a caller may store with set_last_error.
 * error_name and error_text then look the code up in one table and turn to the C library for codes
 * marked with ERR_C_LIBRARY.
 */
#include "platform/sys/debug.h"

#include <SDL.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/sys/files.h"
#include "platform/sys/internal.h"

namespace plat {
namespace {

// Guards g_box_hook, since a std::function cannot be copied while another thread replaces it.
std::mutex g_hook_lock;
MessageBoxHook g_box_hook;
std::atomic<int> g_cursor_count{0};
std::atomic<OutOfMemoryStop> g_out_of_memory_stop{nullptr};
thread_local int32_t t_last_error = 0;

struct ErrorEntry {
    std::string name;
    std::string text;
};

std::mutex& error_table_lock()
{
    // A function-local static is built on first use, so register_error_code also works from the
    // initialisers of other files.
    static std::mutex lock;
    return lock;
}

// Callers hold error_table_lock() while they use the returned reference, because
// register_error_code may change the map at any time.
std::map<int32_t, ErrorEntry>& error_table()
{
    // The codes this program can meet: file and folder calls, the video device and its helper
    // library, the sound device and the pads.
    static std::map<int32_t, ErrorEntry> table = {
        {0, {"S_OK", "The operation completed successfully.\n"}},
        {ERR_FILE_NOT_FOUND, {"ERROR_FILE_NOT_FOUND", "The system cannot find the file specified.\n"}},
        {ERR_PATH_NOT_FOUND, {"ERROR_PATH_NOT_FOUND", "The system cannot find the path specified.\n"}},
        {ERR_TOO_MANY_OPEN_FILES, {"ERROR_TOO_MANY_OPEN_FILES", "The system cannot open the file.\n"}},
        {ERR_ACCESS_DENIED, {"ERROR_ACCESS_DENIED", "Access is denied.\n"}},
        {ERR_INVALID_HANDLE, {"ERROR_INVALID_HANDLE", "The handle is invalid.\n"}},
        {ERR_NOT_ENOUGH_MEMORY,
         {"ERROR_NOT_ENOUGH_MEMORY", "Not enough memory resources are available to process this command.\n"}},
        {ERR_NOT_SAME_DEVICE,
         {"ERROR_NOT_SAME_DEVICE", "The system cannot move the file to a different disk drive.\n"}},
        {ERR_WRITE_PROTECT, {"ERROR_WRITE_PROTECT", "The media is write protected.\n"}},
        {ERR_NOT_READY, {"ERROR_NOT_READY", "The device is not ready.\n"}},
        {ERR_CRC, {"ERROR_CRC", "Data error (cyclic redundancy check).\n"}},
        {ERR_READ_FAULT, {"ERROR_READ_FAULT", "The system cannot read from the specified device.\n"}},
        {ERR_SHARING_VIOLATION,
         {"ERROR_SHARING_VIOLATION",
          "The process cannot access the file because it is being used by another process.\n"}},
        {ERR_LOCK_VIOLATION,
         {"ERROR_LOCK_VIOLATION",
          "The process cannot access the file because another process has locked a portion of the file.\n"}},
        {ERR_NOT_SUPPORTED, {"ERROR_NOT_SUPPORTED", "The request is not supported.\n"}},
        {ERR_INVALID_PARAMETER, {"ERROR_INVALID_PARAMETER", "The parameter is incorrect.\n"}},
        {ERR_DISK_FULL, {"ERROR_DISK_FULL", "There is not enough space on the disk.\n"}},
        {ERR_DIR_NOT_EMPTY, {"ERROR_DIR_NOT_EMPTY", "The directory is not empty.\n"}},
        {ERR_ALREADY_EXISTS, {"ERROR_ALREADY_EXISTS", "Cannot create a file when that file already exists.\n"}},
        {ERR_FILENAME_TOO_LONG, {"ERROR_FILENAME_EXCED_RANGE", "The filename or extension is too long.\n"}},
        {ERR_FILE_TOO_LARGE,
         {"ERROR_FILE_TOO_LARGE", "The file size exceeds the limit allowed and cannot be saved.\n"}},
        {ERR_IO_DEVICE, {"ERROR_IO_DEVICE", "The request could not be performed because of an I/O device error.\n"}},
        {ERR_FILE_CORRUPT, {"ERROR_FILE_CORRUPT", "The file or directory is corrupted and unreadable.\n"}},
        {ERR_TIMEOUT, {"ERROR_TIMEOUT", "This operation returned because the timeout period expired.\n"}},
        {ERR_CANT_ACCESS_FILE, {"ERROR_CANT_ACCESS_FILE", "The file cannot be accessed by the system.\n"}},
        {ERR_CANT_RESOLVE_FILENAME,
         {"ERROR_CANT_RESOLVE_FILENAME", "The name of the file cannot be resolved by the system.\n"}},
        {static_cast<int32_t>(0x80004005u), {"E_FAIL", "Unspecified failure.\n"}},
        {static_cast<int32_t>(0x8007000Eu), {"E_OUTOFMEMORY", "Out of memory.\n"}},
        {static_cast<int32_t>(0x80070057u), {"E_INVALIDARG", "An argument is not valid.\n"}},
        {static_cast<int32_t>(0x80004001u), {"E_NOTIMPL", "Not implemented.\n"}},
        {static_cast<int32_t>(0x88760868u), {"D3DERR_DEVICELOST", "The video device is lost.\n"}},
        {static_cast<int32_t>(0x88760869u), {"D3DERR_DEVICENOTRESET", "The video device must be reset.\n"}},
        {static_cast<int32_t>(0x8876086Au), {"D3DERR_NOTAVAILABLE", "The requested feature is not available.\n"}},
        {static_cast<int32_t>(0x8876086Cu), {"D3DERR_INVALIDCALL", "The call is not valid.\n"}},
        {static_cast<int32_t>(0x8876017Cu), {"D3DERR_OUTOFVIDEOMEMORY", "Out of video memory.\n"}},
        {static_cast<int32_t>(0x88760827u), {"D3DERR_DRIVERINTERNALERROR", "The video driver failed.\n"}},
        {static_cast<int32_t>(0x88760B59u), {"D3DXERR_INVALIDDATA", "The data is not valid.\n"}},
        {static_cast<int32_t>(0x88780064u), {"DSERR_BADFORMAT", "The sound format is not supported.\n"}},
        {static_cast<int32_t>(0x88780078u), {"DSERR_NODRIVER", "No sound driver is available.\n"}},
        {static_cast<int32_t>(0x88780096u), {"DSERR_BUFFERLOST", "The sound buffer is lost.\n"}},
        {static_cast<int32_t>(0x80070002u), {"DIERR_NOTFOUND", "The input device was not found.\n"}},
        {static_cast<int32_t>(0x8007000Cu), {"DIERR_NOTACQUIRED", "The input device is not acquired.\n"}},
        {static_cast<int32_t>(0x8007001Eu), {"DIERR_INPUTLOST", "Access to the input device was lost.\n"}},
        {static_cast<int32_t>(0x80040205u),
         {"DIERR_NOTEXCLUSIVEACQUIRED", "The input device is not acquired exclusively.\n"}},
        {static_cast<int32_t>(0x8007047Eu),
         {"DIERR_OLDDIRECTINPUTVERSION", "The input interface version is too old.\n"}},
    };
    return table;
}

// The C library error number a code of ERR_C_LIBRARY stands for, else 0.
int c_library_number(int32_t code)
{
    // The upper 16 bits must equal the marker exactly. 0x20000074 gives 0x74 = 116 (ESTALE), while
    // a result code such as 0x80004005 gives 0.
    return (code & ~0xFFFF) == ERR_C_LIBRARY ? (code & 0xFFFF) : 0;
}

// -1 until the environment has been read, then 0 or 1.
std::atomic<int> g_debug_output{-1};

} // namespace

bool debug_output_enabled()
{
    int state = g_debug_output.load();
    if (state < 0) {
        const char* value = std::getenv("TSL_DEBUG_OUTPUT");
        state = value && *value && std::strcmp(value, "0") != 0 ? 1 : 0;
        int unknown = -1;
        // The value is stored only if the state is still unknown. If set_debug_output_enabled got
        // in first, the exchange fails, puts that setting into unknown, and it wins over the
        // environment.
        if (!g_debug_output.compare_exchange_strong(unknown, state))
            state = unknown;
    }
    return state == 1;
}

void set_debug_output_enabled(bool on)
{
    g_debug_output.store(on ? 1 : 0);
}

void debug_output(const char* text)
{
    if (!text || !debug_output_enabled())
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void set_message_box_hook(MessageBoxHook hook)
{
    std::lock_guard<std::mutex> guard(g_hook_lock);
    g_box_hook = std::move(hook);
}

void message_box(const std::string& caption, const std::string& text)
{
    // The hook is copied under the lock and called after it is released, so a hook may itself call
    // set_message_box_hook without a deadlock.
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> guard(g_hook_lock);
        hook = g_box_hook;
    }
    if (hook) {
        hook(caption, text);
        return;
    }
    // SDL returns 0 when the box was shown and closed. Any other result, or a headless driver,
    // falls through to standard error.
    if (!detail::headless_driver()
        && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "[%s]\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

void set_out_of_memory_stop(OutOfMemoryStop a_stop)
{
    g_out_of_memory_stop = a_stop;
}

void out_of_memory_stop(const char* a_doing)
{
    // The installed stop is expected not to return; if it does, the lines below still end the
    // program.
    if (const OutOfMemoryStop stop = g_out_of_memory_stop.load())
        stop(a_doing);
    // Nothing is allocated on the way out: the heap has no room.
    std::fprintf(stderr, "NOT ENOUGH MEMORY while %s\n", a_doing ? a_doing : "");
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors, which could allocate or wait on other
    // threads.
    std::_Exit(1);
}

int show_cursor(bool show)
{
    // fetch_add and fetch_sub return the old value, so the step is applied again to get the new
    // one: hiding from 0 returns -1. Each caller gets the count of its own change even when
    // threads overlap.
    const int count = show ? g_cursor_count.fetch_add(1) + 1 : g_cursor_count.fetch_sub(1) - 1;
    // This comes after the count has changed, so the visibility is worked out from the new value.
    detail::apply_cursor_visibility();
    return count;
}

int cursor_display_count()
{
    return g_cursor_count.load();
}

std::string module_file_name()
{
    std::vector<char> buffer(4096);
    // readlink writes no terminating zero, so the string is built from the returned length. A path
    // longer than 4095 bytes would be cut.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return "";
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string full_path_name(const std::string& path)
{
    // Backslashes are turned first: on Linux std::filesystem takes them for ordinary characters,
    // so ".." parts between them would not be folded.
    const std::string p = cp932_slashes(path);
    std::error_code ec;
    std::filesystem::path fp(p);
    if (fp.is_relative()) {
        const auto cwd = std::filesystem::current_path(ec);
        // If the working directory cannot be read, the path stays relative but is still folded.
        if (!ec)
            fp = cwd / fp;
    }
    // This works on the text alone, so the file need not exist and symbolic links are not
    // followed: "/a/b/../c" becomes "/a/c".
    return fp.lexically_normal().string();
}

uint32_t current_thread_id()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

int32_t last_error()
{
    return t_last_error;
}
void set_last_error(int32_t code)
{
    // The value is thread-local, so a failure on one thread does not overwrite the code another is
    // about to read.
    t_last_error = code;
}

int32_t error_from_errno(int number)
{
    switch (number) {
    case 0: return ERR_OK;
    // A missing folder on the way also gives ENOENT and so ends up as file not found; path not
    // found comes only from ENOTDIR, where a part of the path is no folder.
    case ENOENT: return ERR_FILE_NOT_FOUND;
    case ENOTDIR: return ERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERR_TOO_MANY_OPEN_FILES;
    // The desktop system refuses to open a folder as a file with "access denied".
    case EACCES:
    case EPERM:
    case EISDIR: return ERR_ACCESS_DENIED;
    case EBADF: return ERR_INVALID_HANDLE;
    case ENOMEM: return ERR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERR_NOT_SAME_DEVICE;
    case EROFS: return ERR_WRITE_PROTECT;
    case ENXIO:
    case ENODEV: return ERR_NOT_READY;
    case EBUSY:
    case ETXTBSY: return ERR_SHARING_VIOLATION;
    // On Linux EWOULDBLOCK is the same number, so a non-blocking lock that is already held lands
    // here too.
    case EAGAIN: return ERR_LOCK_VIOLATION;
    case EOPNOTSUPP: return ERR_NOT_SUPPORTED;
    case EINVAL: return ERR_INVALID_PARAMETER;
    // A user over the disk quota is told the disk is full, as on the desktop system.
    case ENOSPC:
    case EDQUOT: return ERR_DISK_FULL;
    case ENOTEMPTY: return ERR_DIR_NOT_EMPTY;
    case EEXIST: return ERR_ALREADY_EXISTS;
    case ENAMETOOLONG: return ERR_FILENAME_TOO_LONG;
    case EFBIG: return ERR_FILE_TOO_LARGE;
    case EIO: return ERR_IO_DEVICE;
    case EUCLEAN: return ERR_FILE_CORRUPT;
    case ETIMEDOUT: return ERR_TIMEOUT;
    case ELOOP: return ERR_CANT_RESOLVE_FILENAME;
    // The number has to fit the low 16 bits beside the marker: ESTALE, 116, becomes 0x20000074. A
    // negative or larger number could not be recovered by c_library_number and is reported as an
    // invalid parameter.
    default: return number > 0 && number <= 0xFFFF ? (ERR_C_LIBRARY | number) : ERR_INVALID_PARAMETER;
    }
}

int32_t read_error_from_errno(int number)
{
    switch (number) {
    // EIO is taken here before the general mapping, which would give ERR_IO_DEVICE instead of a
    // read fault.
    case EIO: return ERR_READ_FAULT;
    // EBADMSG is how the file systems report a block whose checksum fails.
    case EBADMSG: return ERR_CRC;
    default: return error_from_errno(number);
    }
}

std::string error_name(int32_t code)
{
    {
        // The lock covers the lookup and the copy of the name into the result, so a later
        // replacement of the entry cannot affect the caller.
        std::lock_guard<std::mutex> guard(error_table_lock());
        const auto it = error_table().find(code);
        // The table is asked first, so a registered entry takes precedence over the C library's
        // name.
        if (it != error_table().end())
            return it->second.name;
    }
    if (const int number = c_library_number(code)) {
        // strerrorname_np gives null for a number it does not know, and the result is then
        // "Unknown".
        if (const char* name = strerrorname_np(number))
            return name;
    }
    return "Unknown";
}

std::string error_text(int32_t code)
{
    {
        std::lock_guard<std::mutex> guard(error_table_lock());
        const auto it = error_table().find(code);
        if (it != error_table().end())
            return it->second.text;
    }
    if (const int number = c_library_number(code)) {
        char buffer[256];
        // The GNU form: the text may be a constant, not the buffer.
        return std::string(strerror_r(number, buffer, sizeof buffer)) + "\n";
    }
    return "";
}

void register_error_code(int32_t code, const std::string& name, const std::string& text)
{
    std::lock_guard<std::mutex> guard(error_table_lock());
    // Indexing creates a missing entry and overwrites an existing one, built-in codes included.
    error_table()[code] = ErrorEntry{name, text};
}

} // namespace plat
