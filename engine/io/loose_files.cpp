/*
 * Resolves, opens and describes loose files by combining the platform layer's code page 932 and
 * case-insensitive lookups with std::filesystem. Opening goes through qio_existing_path first, and
 * error texts are built from the platform's last error code. The path tests at the end work on the
 * text alone and do not touch the disk.
 */
#include "engine/io/loose_files.h"

#include <filesystem>
#include <system_error>

#include "platform/sys/debug.h"
#include "platform/sys/files.h"

namespace {

// Paths are code page 932: a 0x5C that ends a double-byte character is not a separator.
std::string slashes(const std::string& a_path)
{
    return plat::cp932_slashes(a_path);
}

} // namespace

bool qio_is_relative(const char* a_path)
{
    return !a_path || (a_path[0] != '/' && a_path[0] != '\\');
}

// "data" and "x.bin" give "data/x.bin"; a folder that already ends in a separator gets no second
// one.
std::string qio_join(const std::string& a_dir, const std::string& a_path)
{
    if (a_dir.empty())
        return a_path;
    if (plat::cp932_last_separator(a_dir) == a_dir.size() - 1)
        return a_dir + a_path;
    return a_dir + "/" + a_path;
}

std::string qio_existing_path(const std::string& a_path)
{
    if (a_path.empty())
        return {};
    return plat::resolve_path(a_path);
}

bool qio_is_directory(const std::string& a_path)
{
    const std::string found = qio_existing_path(a_path);
    std::error_code ec;
    // The error_code overload reports a failed query as false instead of throwing.
    return !found.empty() && std::filesystem::is_directory(found, ec);
}

std::string qio_full_path(const std::string& a_path)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(slashes(a_path), ec);
    // Normalising is purely textual: ".." is folded without following links, and the path need not
    // exist.
    return ec ? a_path : full.lexically_normal().string();
}

std::FILE* qio_fopen(const std::string& a_path, const char* a_mode)
{
    if (a_path.empty() || !a_mode)
        return nullptr;
    // A name found in another case is opened as found; any other is opened as written, so that
    // a failure leaves the platform's code for its cause (a folder in the way is refused).
    const std::string found = qio_existing_path(a_path);
    return plat::open_file(found.empty() ? slashes(a_path) : found, a_mode);
}

std::string qio_open_failure(const std::string& a_path)
{
    std::FILE* file = qio_fopen(a_path, "rb");
    if (file) {
        plat::close_file(file);
        return {};
    }
    // The last error must be read right after the failed open, before another platform call can
    // replace it.
    return qio_error_cause(plat::last_error());
}

std::string qio_error_cause(int32_t a_code)
{
    std::string text = plat::error_text(a_code);
    // Trailing line ends are removed so that the code's name stays on the same line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text + " (" + plat::error_name(a_code) + ")";
}

std::string qio_file_name(const std::string& a_path)
{
    const size_t cut = plat::cp932_last_separator(a_path);
    return cut == std::string::npos ? a_path : a_path.substr(cut + 1);
}

// Tracks the depth below the start: "a/../b" goes 1, 0, 1 and passes, while "a/../../b" reaches -1
// and fails at once, whatever follows. Empty parts and "." leave the depth alone.
bool qio_stays_inside(const std::string& a_path)
{
    int depth = 0;
    size_t begin = 0;
    const std::string path = slashes(a_path);
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + begin, end - begin);
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        begin = end + 1;
    }
    return true;
}
