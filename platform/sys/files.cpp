#include "platform/sys/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "platform/sys/debug.h"

namespace plat {
namespace {

std::mutex g_override_lock;
std::string g_documents_override;

std::string home_folder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::string strip_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// XDG_DOCUMENTS_DIR from the user-dirs file, "" when not set there.
std::string xdg_documents(const std::string& home)
{
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else
        config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"') {
            const auto end = value.find('"', 1);
            value = value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        }
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        else if (value.empty() || value.front() != '/')
            continue;
        found = strip_trailing_slashes(value);
    }
    // A documents folder equal to the home folder means "not set".
    if (found == strip_trailing_slashes(home))
        return "";
    return found;
}

std::mutex g_fault_lock;
FileFaultHook g_fault_hook;
// While a hook is installed: the path each file open_file opened was opened by, so that the hook
// can be asked about its reads. Nothing is kept without a hook.
std::map<const std::FILE*, std::string> g_fault_paths;
std::atomic<bool> g_fault_hook_set{false};

// The error number the test hook gives a step, 0 when it lets the step run (or there is none).
int injected_fault(FileStep step, const std::string& path)
{
    FileFaultHook hook;
    {
        std::lock_guard<std::mutex> guard(g_fault_lock);
        hook = g_fault_hook;
    }
    return hook ? hook(step, path) : 0;
}

// The code for a failed call that makes or renames a name in a folder (mkdir, a new temporary
// file, a rename): there a missing name means its folder is missing.
int32_t folder_call_error(int error)
{
    return error == ENOENT ? ERR_PATH_NOT_FOUND : error_from_errno(error);
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

char fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII case is ignored in single-byte characters only: the second byte of a double-byte
// character may look like a letter but stands for another character when changed.
bool equal_ignoring_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (cp932_is_lead_byte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

// The entry of a folder whose name matches ignoring ASCII case (first in byte order), or "".
std::string find_ignoring_case(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return "";
    std::string best;
    bool have = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..")
            continue;
        if (equal_ignoring_case(candidate, name) && (!have || candidate < best)) {
            best = candidate;
            have = true;
        }
    }
    closedir(dir);
    return best;
}

// ---- text conversion ----

struct Converter {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    ~Converter()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

enum class Direction { Cp932ToUtf16, Utf8ToCp932, Utf8ToUtf16, Utf16ToUtf8, Utf16ToCp932 };

iconv_t converter(Direction d)
{
    thread_local Converter converters[5];
    Converter& c = converters[static_cast<int>(d)];
    if (c.cd == reinterpret_cast<iconv_t>(-1)) {
        static const char* const to[] = {"UTF-16LE", "CP932", "UTF-16LE", "UTF-8", "CP932"};
        static const char* const from[] = {"CP932", "UTF-8", "UTF-8", "UTF-16LE", "UTF-16LE"};
        c.cd = iconv_open(to[static_cast<int>(d)], from[static_cast<int>(d)]);
    }
    return c.cd;
}

// Length of the input character at p for skipping over it after a conversion failure.
size_t skip_length(Direction d, const unsigned char* p, size_t left)
{
    size_t n = 1;
    if (d == Direction::Utf8ToCp932 || d == Direction::Utf8ToUtf16) {
        if (p[0] >= 0xF0 && p[0] < 0xF8)
            n = 4;
        else if (p[0] >= 0xE0)
            n = 3;
        else if (p[0] >= 0xC0)
            n = 2;
        // Stop at the first byte that cannot continue the character.
        for (size_t i = 1; i < n && i < left; ++i)
            if ((p[i] & 0xC0) != 0x80) {
                n = i;
                break;
            }
    } else if (d == Direction::Utf16ToUtf8 || d == Direction::Utf16ToCp932) {
        // A surrogate pair is one character.
        n = 2;
        if (left >= 4 && (p[1] & 0xFC) == 0xD8 && (p[3] & 0xFC) == 0xDC)
            n = 4;
    }
    return std::min(n, left);
}

std::string convert(Direction d, const char* data, size_t size, const std::string& replacement)
{
    std::string out;
    iconv_t cd = converter(d);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(data);
    size_t in_left = size;
    std::vector<char> buffer(std::max<size_t>(64, size * 4 + 16));
    while (in_left > 0) {
        char* dst = buffer.data();
        size_t dst_left = buffer.size();
        const size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
        out.append(buffer.data(), buffer.size() - dst_left);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        out += replacement;
        if (errno == EINVAL) // cut off in the middle of a character
            break;
        const size_t skip = skip_length(d, reinterpret_cast<const unsigned char*>(in), in_left);
        in += skip;
        in_left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer.data();
    size_t dst_left = buffer.size();
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer.data(), buffer.size() - dst_left);
    return out;
}

std::u16string from_utf16le(const std::string& bytes)
{
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
                                            | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

std::string to_utf16le(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

const std::string kUtf16Replacement("\xFD\xFF", 2); // U+FFFD, little-endian

} // namespace

bool cp932_is_lead_byte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

size_t cp932_last_separator(std::string_view path, std::string_view separators)
{
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        if (cp932_is_lead_byte(static_cast<unsigned char>(path[i])) && i + 1 < path.size())
            ++i;
        else if (separators.find(path[i]) != std::string_view::npos)
            last = i;
    }
    return last;
}

std::string cp932_remove_trailing_separator(std::string_view path, std::string_view separators)
{
    const size_t last = cp932_last_separator(path, separators);
    if (!path.empty() && last == path.size() - 1)
        path.remove_suffix(1);
    return std::string(path);
}

std::string cp932_slashes(std::string_view path)
{
    std::string out(path);
    for (size_t i = 0; i < out.size(); ++i) {
        if (cp932_is_lead_byte(static_cast<unsigned char>(out[i])) && i + 1 < out.size())
            ++i;
        else if (out[i] == '\\')
            out[i] = '/';
    }
    return out;
}

std::string documents_folder()
{
    {
        std::lock_guard<std::mutex> guard(g_override_lock);
        if (!g_documents_override.empty())
            return g_documents_override;
    }
    const std::string home = home_folder();
    std::string folder = xdg_documents(home);
    if (folder.empty())
        folder = strip_trailing_slashes(home) + "/Documents";
    if (!exists(folder))
        ::mkdir(folder.c_str(), 0777);
    return folder;
}

void set_documents_folder_override(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_override_lock);
    g_documents_override = strip_trailing_slashes(path);
}

void set_file_fault_hook(FileFaultHook hook)
{
    std::lock_guard<std::mutex> guard(g_fault_lock);
    g_fault_hook = std::move(hook);
    g_fault_hook_set.store(static_cast<bool>(g_fault_hook));
    if (!g_fault_hook)
        g_fault_paths.clear();
}

size_t read_file(std::FILE* file, void* data, size_t count)
{
    set_last_error(ERR_OK);
    if (!file || !data || count == 0)
        return 0;
    if (g_fault_hook_set.load()) {
        std::string path;
        {
            std::lock_guard<std::mutex> guard(g_fault_lock);
            const auto found = g_fault_paths.find(file);
            if (found != g_fault_paths.end())
                path = found->second;
        }
        if (const int error = path.empty() ? 0 : injected_fault(FileStep::Read, path)) {
            set_last_error(read_error_from_errno(error));
            return 0;
        }
    }
    // The error flag is sticky: cleared first, it tells of this read only (the end-of-file flag
    // is set again by a read that reaches the end).
    std::clearerr(file);
    errno = 0;
    const size_t got = std::fread(data, 1, count, file);
    if (got < count && std::ferror(file))
        set_last_error(read_error_from_errno(errno ? errno : EIO));
    return got;
}

int close_file(std::FILE* file)
{
    if (!file)
        return EOF;
    if (g_fault_hook_set.load()) {
        std::lock_guard<std::mutex> guard(g_fault_lock);
        g_fault_paths.erase(file);
    }
    return std::fclose(file);
}

namespace {

// Sets last_error for an open that failed with a C library error number. A missing name is a
// missing file when its folder is there, else a missing path.
std::FILE* open_failed(const std::string& path, int error)
{
    if (error == ENOENT) {
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
        struct stat parent {};
        set_last_error(::stat(folder.c_str(), &parent) == 0 && S_ISDIR(parent.st_mode) ? ERR_FILE_NOT_FOUND
                                                                                       : ERR_PATH_NOT_FOUND);
        return nullptr;
    }
    set_last_error(error_from_errno(error));
    return nullptr;
}

// Sets last_error for a name that is there but is not a regular file: a folder is refused as the
// desktop system refuses it, anything else (a named pipe, a device, a socket) as a file that
// cannot be accessed.
std::FILE* not_a_file(const struct stat& st)
{
    set_last_error(S_ISDIR(st.st_mode) ? ERR_ACCESS_DENIED : ERR_CANT_ACCESS_FILE);
    return nullptr;
}

// The stream over a descriptor opened without waiting, when it is a regular file: anything else
// is closed and refused. The stream waits again as any file does.
std::FILE* regular_file_stream(int fd, const std::string& path, const char* mode)
{
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno ? errno : EIO;
        ::close(fd);
        return open_failed(path, error);
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return not_a_file(opened);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* file = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, mode);
    if (!file) {
        const int error = errno ? errno : EIO;
        ::close(fd);
        return open_failed(path, error);
    }
    set_last_error(ERR_OK);
    return file;
}

// Reading and writing take a regular file only: one whose size is known before a byte is read,
// and that keeps what is written to it. The name is looked at before it is opened, so a device is
// never opened at all, and opened without waiting, so a named pipe put there meanwhile cannot
// block the open until its other end comes (a pipe opened for writing without a reader fails at
// once instead); what was opened is looked at again before it is handed out. Writing makes a
// missing file as std::fopen does, emptied ("w") or added to ("a").
std::FILE* open_regular(const std::string& path, const char* mode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return not_a_file(st);
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (mode[0] == 'r') {
        flags |= update ? O_RDWR : O_RDONLY;
    } else {
        flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
        if (std::strchr(mode, 'x'))
            flags |= O_EXCL;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return open_failed(path, errno ? errno : EIO);
    return regular_file_stream(fd, path, mode);
}

} // namespace

std::FILE* open_file(const std::string& path, const char* mode)
{
    if (path.empty() || !mode) {
        set_last_error(path.empty() ? ERR_PATH_NOT_FOUND : ERR_INVALID_PARAMETER);
        return nullptr;
    }
    if (const int error = injected_fault(FileStep::Open, path))
        return open_failed(path, error);
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') {
        set_last_error(ERR_INVALID_PARAMETER);
        return nullptr;
    }
    std::FILE* file = open_regular(path, mode);
    if (file && g_fault_hook_set.load()) {
        std::lock_guard<std::mutex> guard(g_fault_lock);
        g_fault_paths[file] = path;
    }
    return file;
}

bool create_directory(const std::string& path)
{
    const std::string p = cp932_slashes(path);
    if (p.empty()) {
        set_last_error(ERR_PATH_NOT_FOUND);
        return false;
    }
    int error = injected_fault(FileStep::CreateDirectory, p);
    if (!error && ::mkdir(p.c_str(), 0777) == 0) {
        set_last_error(ERR_OK);
        return true;
    }
    if (!error)
        error = errno;
    set_last_error(folder_call_error(error));
    return false;
}

std::string resolve_path(const std::string& path)
{
    const std::string p = cp932_slashes(path);
    if (p.empty())
        return "";
    if (exists(p))
        return p;
    const bool absolute = p.front() == '/';
    std::string current = absolute ? "/" : "";
    size_t pos = 0;
    bool first = true;
    while (pos < p.size()) {
        size_t end = p.find('/', pos);
        if (end == std::string::npos)
            end = p.size();
        const std::string name = p.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty() || name == ".")
            continue;
        const std::string prefix = current.empty() || current.back() == '/' ? current : current + "/";
        std::string next = prefix + name;
        if (name != ".." && !exists(next)) {
            const std::string match = find_ignoring_case(current.empty() ? "." : current, name);
            if (match.empty())
                return "";
            next = prefix + match;
        }
        current = next;
        first = false;
    }
    if (first || !exists(current))
        return "";
    return current;
}

std::u16string cp932_to_utf16(std::string_view text)
{
    return from_utf16le(convert(Direction::Cp932ToUtf16, text.data(), text.size(), kUtf16Replacement));
}

std::string cp932_to_utf8(std::string_view text)
{
    return utf16_to_utf8(cp932_to_utf16(text));
}

std::string utf8_to_cp932(std::string_view text)
{
    return convert(Direction::Utf8ToCp932, text.data(), text.size(), "?");
}

std::string utf16_to_cp932(std::u16string_view text)
{
    const std::string bytes = to_utf16le(text);
    return convert(Direction::Utf16ToCp932, bytes.data(), bytes.size(), "?");
}

std::string utf16_to_utf8(std::u16string_view text)
{
    const std::string bytes = to_utf16le(text);
    return convert(Direction::Utf16ToUtf8, bytes.data(), bytes.size(), "\xEF\xBF\xBD");
}

std::u16string utf8_to_utf16(std::string_view text)
{
    return from_utf16le(convert(Direction::Utf8ToUtf16, text.data(), text.size(), kUtf16Replacement));
}

} // namespace plat

namespace plat {

namespace {

// Temporary files are named "NAME.tmpPID-N": the file they stand for, the process writing them
// and a serial number of that process.
constexpr std::string_view kTemporaryMark = ".tmp";

// The name a temporary file of write_file_replacing stands for and the process that wrote it, or
// false when the name is not "NAME.tmpPID-N".
bool split_temporary_name(std::string_view name, std::string_view* file, pid_t* writer)
{
    const size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0)
        return false;
    const std::string_view rest = name.substr(mark + kTemporaryMark.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size())
        return false;
    auto all_digits
        = [](std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; };
    if (!all_digits(rest.substr(0, dash)) || !all_digits(rest.substr(dash + 1)))
        return false;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (error != std::errc() || pid <= 0)
        return false;
    *file = name.substr(0, mark);
    *writer = pid;
    return true;
}

bool process_running(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// The end of the chain of symbolic links a path names (a relative link is read from the link's
// folder), or the path itself when it is no link. 0, or the error number of a link that cannot
// be read or a chain that does not end.
int follow_links(std::string path, std::string* a_end)
{
    // As many links as the system follows in one lookup.
    constexpr int kMaxLinks = 40;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *a_end = path;
            return 0;
        }
        if (links == kMaxLinks)
            return ELOOP;
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0)
            return errno ? errno : EIO;
        if (got == 0 || static_cast<size_t>(got) >= buffer.size())
            return ENOENT;
        std::string next(buffer.data(), static_cast<size_t>(got));
        const size_t slash = path.find_last_of('/');
        if (next.front() != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        path = next;
    }
}

// The file write_file_replacing writes for a path, in *a_target, and the mode bits it keeps, in
// *a_mode (0 for a new file). A link is written through: the file at the end of its chain is
// replaced and the link stays. A file the player may not write (no write permission for its
// owner, which also holds for a program that runs with every right) is not replaced, and neither
// is a name that is not a regular file. 0 to go on; an error number for the cause; -1 for a name
// that is no regular file.
int replacing_target(const std::string& path, std::string* a_target, mode_t* a_mode)
{
    if (const int error = follow_links(path, a_target))
        return error;
    struct stat st {};
    if (::stat(a_target->c_str(), &st) != 0)
        return 0;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return -1;
    if ((st.st_mode & S_IWUSR) == 0)
        return EACCES;
    if (::faccessat(AT_FDCWD, a_target->c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS))
        return errno;
    *a_mode = st.st_mode & 07777;
    return 0;
}

} // namespace

int remove_stale_replacing_files(const std::string& folder, const std::function<bool(std::string_view)>& is_own_file)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        std::string_view file;
        pid_t writer = 0;
        if (!split_temporary_name(name, &file, &writer) || !is_own_file(file))
            continue;
        if (writer != ::getpid() && process_running(writer))
            continue;
        stale.emplace_back(name);
    }
    closedir(dir);
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

std::string replaced_file(const std::string& path)
{
    std::string named = path;
    std::replace(named.begin(), named.end(), '\\', '/');
    std::string end;
    return follow_links(named, &end) == 0 ? end : named;
}

bool write_file_replacing(const std::string& path, const void* data, size_t size)
{
    std::string named = path;
    std::replace(named.begin(), named.end(), '\\', '/');
    std::string target;
    mode_t keep_mode = 0;
    if (const int refused = replacing_target(named, &target, &keep_mode)) {
        set_last_error(refused < 0 ? ERR_CANT_ACCESS_FILE : folder_call_error(refused));
        return false;
    }
    // A name of our own beside the file (so the rename stays on one file system), created
    // exclusively with the usual permissions, or with those of the file it replaces.
    static std::atomic<unsigned> s_serial{0};
    const std::string temp = target + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-"
                             + std::to_string(s_serial.fetch_add(1));
    int error = injected_fault(FileStep::Open, temp);
    const int fd = error ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keep_mode ? 0600 : 0666);
    if (fd < 0) {
        error = error ? error : errno;
        set_last_error(folder_call_error(error));
        return false;
    }
    if (keep_mode && ::fchmod(fd, keep_mode) != 0)
        error = errno;
    // Each step keeps the error number of its own failure: a later call may change errno.
    const auto* bytes = static_cast<const char*>(data);
    while (!error && size > 0) {
        error = injected_fault(FileStep::Write, temp);
        if (error)
            break;
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error is a full disk.
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    // The new contents must be on the disk before the name points at them.
    if (!error && ((error = injected_fault(FileStep::Flush, temp)) == 0) && ::fsync(fd) != 0)
        error = errno;
    const int close_fault = injected_fault(FileStep::Close, temp);
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error)
        error = close_fault;
    if (!error && ((error = injected_fault(FileStep::Rename, target)) == 0)
        && ::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.c_str());
        set_last_error(folder_call_error(error));
        return false;
    }
    set_last_error(ERR_OK);
    return true;
}

} // namespace plat
