#include "engine/io/search_paths.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/io/loose_files.h"
#include "engine/io/stream.h"

namespace {

// Longest path a path buffer holds (without its terminator).
constexpr size_t kMaxPath = 259;

std::vector<std::string>& path_list()
{
    static std::vector<std::string> list;
    return list;
}

std::string trim(const char* a_text)
{
    std::string s = a_text ? a_text : "";
    size_t begin = 0;
    while (begin < s.size() && std::isspace(static_cast<unsigned char>(s[begin])))
        ++begin;
    size_t end = s.size();
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}

} // namespace

std::recursive_mutex& qfs_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

void qfs_add_path(const char* a_path)
{
    std::lock_guard guard(qfs_lock());
    std::string path = trim(a_path);
    if (!path.empty() && (path.back() == '\\' || path.back() == '/') && path.size() > 1)
        path.pop_back();
    if (path.size() > kMaxPath)
        return;
    path_list().push_back(path);
}

void qfs_clear_paths()
{
    std::lock_guard guard(qfs_lock());
    path_list().clear();
    path_list().shrink_to_fit();
}

bool qfs_find(const char* a_path, std::string* a_full)
{
    std::lock_guard guard(qfs_lock());
    if (a_full)
        a_full->clear();
    if (!a_path || !*a_path || std::strlen(a_path) > kMaxPath)
        return false;
    const auto found = [&](const std::string& a_existing) {
        if (a_existing.empty())
            return false;
        if (a_full)
            *a_full = qio_full_path(a_existing);
        return true;
    };
    if (path_list().empty() || !qio_is_relative(a_path))
        return found(qio_existing_path(a_path));
    for (const std::string& entry : path_list())
        if (found(qio_existing_path(qio_join(entry, a_path))))
            return true;
    return false;
}

std::FILE* qfs_fopen(std::string* a_full, const char* a_path, const char* a_mode)
{
    std::lock_guard guard(qfs_lock());
    std::string full;
    if (!qfs_find(a_path, &full) || !a_mode) {
        if (a_full)
            a_full->clear();
        return nullptr;
    }
    if (a_full)
        *a_full = full;
    return std::fopen(full.c_str(), a_mode);
}

bool qfs_open_in(const char* a_entry, const char* a_mode, const char* a_path, QStream** a_out)
{
    std::lock_guard guard(qfs_lock());
    if (a_out)
        *a_out = nullptr;
    if (!a_entry || !a_mode || !a_path || !a_out)
        return false;
    if (qio_is_directory(a_entry)) {
        std::FILE* file = qio_fopen(qio_join(a_entry, a_path), a_mode);
        *a_out = QFileStream::create_from_file(file, a_path);
        return *a_out != nullptr;
    }
    return false;
}

bool qfs_open(const char* a_path, const char* a_mode, QStream** a_out)
{
    std::lock_guard guard(qfs_lock());
    if (a_out)
        *a_out = nullptr;
    if (!a_path || !*a_path || !a_mode || !a_out || std::strlen(a_path) > kMaxPath)
        return false;
    if (path_list().empty() || !qio_is_relative(a_path)) {
        *a_out = QFileStream::create_from_file(qio_fopen(a_path, a_mode), a_path);
        return *a_out != nullptr;
    }
    for (const std::string& entry : path_list())
        if (qfs_open_in(entry.c_str(), a_mode, a_path, a_out))
            return true;
    return false;
}
