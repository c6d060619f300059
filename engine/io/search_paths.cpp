#include "engine/io/search_paths.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "engine/app/log.h"
#include "engine/io/archive.h"
#include "engine/io/archive_scan.h"
#include "engine/io/loose_files.h"
#include "engine/io/stream.h"
#include "platform/sys/files.h"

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

// The key file that travels beside an archive: its name with the extension ".key".
std::string key_file_beside(const std::string& a_archive)
{
    std::string key_path = a_archive;
    const size_t slash = key_path.find_last_of("/\\");
    const size_t dot = key_path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        key_path.resize(dot);
    return key_path + ".key";
}

std::vector<std::string>& key_folders()
{
    static std::vector<std::string> folders;
    return folders;
}

// The key a key file holds: its first 58 bytes, or "" when it holds fewer, is not there or fails
// to read (*a_read_error then tells the cause).
std::string read_key_file(const std::string& a_path, int32_t* a_read_error = nullptr)
{
    if (a_read_error)
        *a_read_error = 0;
    std::string key(kQZipKeyLength, '\0');
    QFileStream* file
        = a_path.empty() ? nullptr : QFileStream::create_from_file(qio_fopen(a_path, "rb"), a_path.c_str());
    if (!file)
        return {};
    const int32_t got = file->read(key.data(), kQZipKeyLength);
    if (a_read_error)
        *a_read_error = file->read_error();
    const bool whole = got == kQZipKeyLength && file->read_error() == 0;
    file->release();
    return whole ? key : std::string();
}

// The name key of an archive: the first bytes of its key file (qfs_find_key_file). Without
// one, own-signature names cannot be unscrambled; that is logged once per archive.
std::string archive_key(const std::string& a_archive)
{
    const std::string key_file = qfs_find_key_file(a_archive.c_str());
    int32_t read_error = 0;
    std::string key = read_key_file(key_file, &read_error);
    if (!key.empty())
        return key;
    static std::set<std::string> reported;
    if (!reported.insert(a_archive).second)
        return {};
    // A key file that is there but does not open or read is named with the cause, not taken for
    // none.
    if (read_error)
        qlog_printf("%s: the key file \"%s\" cannot be read: %s; entries with scrambled names are skipped\n",
                    a_archive.c_str(), key_file.c_str(), qio_error_cause(read_error).c_str());
    else if (const std::string cause = key_file.empty() ? std::string() : qio_open_failure(key_file); !cause.empty())
        qlog_printf("%s: the key file \"%s\" cannot be opened: %s; entries with scrambled names are skipped\n",
                    a_archive.c_str(), key_file.c_str(), cause.c_str());
    else
        qlog_printf("%s: no usable key file \"%s\"; entries with scrambled names are skipped\n", a_archive.c_str(),
                    key_file_beside(a_archive).c_str());
    return {};
}

// What tells one version of an archive file from another: a rewrite changes its size or its
// times, a replacement its identity.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileStamp& a_other) const
    {
        return device == a_other.device && inode == a_other.inode && size == a_other.size
               && modified.tv_sec == a_other.modified.tv_sec && modified.tv_nsec == a_other.modified.tv_nsec
               && changed.tv_sec == a_other.changed.tv_sec && changed.tv_nsec == a_other.changed.tv_nsec;
    }
};

bool stamp_of(std::FILE* a_file, FileStamp* a_stamp)
{
    struct stat st {};
    if (!a_file || fstat(fileno(a_file), &st) != 0)
        return false;
    *a_stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

// An archive's entry index with the file version and the key it was made from.
struct CachedIndex {
    bool made = false;
    FileStamp stamp;
    std::string key;
    QZipIndex index;
};

// Never destroyed: a search-path user's own static clean-up may clear the paths (and with them
// the indexes) after this function's statics would be gone.
std::map<std::string, CachedIndex>& archive_indexes()
{
    static auto* indexes = new std::map<std::string, CachedIndex>;
    return *indexes;
}

// The entry index of the archive open as a_archive (opened from a_path), made again when the
// file or the key changed since it was made; null when the file cannot be told apart from
// another version (the caller walks the archive instead).
const QZipIndex* archive_index(const std::string& a_path, QFileStream* a_archive, const std::string& a_key)
{
    FileStamp stamp;
    if (!stamp_of(a_archive->handle(), &stamp))
        return nullptr;
    CachedIndex& cached = archive_indexes()[a_path];
    if (!cached.made || !(cached.stamp == stamp) || cached.key != a_key) {
        cached.made = true;
        cached.stamp = stamp;
        cached.key = a_key;
        cached.index = qzip_index_entries(a_archive, a_key);
        // A walk that a failed read ended early is no index of the archive: made again next time.
        if (a_archive->read_error())
            cached.made = false;
    }
    return &cached.index;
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
    if (path.size() > 1)
        path = plat::cp932_remove_trailing_separator(path);
    if (path.size() > kMaxPath)
        return;
    path_list().push_back(path);
}

void qfs_clear_paths()
{
    std::lock_guard guard(qfs_lock());
    path_list().clear();
    path_list().shrink_to_fit();
    key_folders().clear();
    archive_indexes().clear();
}

void qfs_add_key_folder(const char* a_folder)
{
    std::lock_guard guard(qfs_lock());
    if (a_folder && *a_folder)
        key_folders().emplace_back(a_folder);
}

std::string qfs_key_file_beside(const char* a_archive)
{
    return key_file_beside(a_archive ? a_archive : "");
}

std::string qfs_find_key_file(const char* a_archive)
{
    std::lock_guard guard(qfs_lock());
    if (!a_archive || !*a_archive)
        return {};
    const std::string beside = key_file_beside(a_archive);
    std::string found = qio_existing_path(beside);
    for (size_t i = 0; found.empty() && i < key_folders().size(); ++i)
        found = qio_existing_path(qio_join(key_folders()[i], qio_file_name(beside)));
    return found;
}

bool qfs_archive_needs_key(const char* a_archive)
{
    std::lock_guard guard(qfs_lock());
    if (!a_archive || !*a_archive || !read_key_file(qfs_find_key_file(a_archive)).empty())
        return false;
    QFileStream* archive = QFileStream::create_from_file(qio_fopen(a_archive, "rb"), a_archive);
    if (!archive)
        return false;
    const bool own = qzip_has_own_entries(archive);
    archive->release();
    return own;
}

bool qfs_archive_key_misfits(const char* a_archive)
{
    std::lock_guard guard(qfs_lock());
    const std::string key = a_archive && *a_archive ? read_key_file(qfs_find_key_file(a_archive)) : std::string();
    if (key.empty())
        return false;
    QFileStream* archive = QFileStream::create_from_file(qio_fopen(a_archive, "rb"), a_archive);
    if (!archive)
        return false;
    const bool fits = qzip_key_reads_names(qzip_scan_headers(archive, true).m_entries, key);
    archive->release();
    return !fits;
}

int32_t qfs_key_file_read_error(const char* a_archive)
{
    std::lock_guard guard(qfs_lock());
    int32_t read_error = 0;
    if (a_archive && *a_archive)
        read_key_file(qfs_find_key_file(a_archive), &read_error);
    return read_error;
}

std::vector<std::string> qfs_get_paths()
{
    std::lock_guard guard(qfs_lock());
    return path_list();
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
    // A name that climbs out of the search paths with ".." is not theirs to give.
    if (!qio_stays_inside(a_path))
        return false;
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
    return plat::open_file(full, a_mode);
}

bool qfs_open_in(const char* a_entry, const char* a_mode, const char* a_path, QStream** a_out, QReadFailure* a_failure)
{
    std::lock_guard guard(qfs_lock());
    if (a_out)
        *a_out = nullptr;
    if (!a_entry || !a_mode || !a_path || !a_out)
        return false;
    if (qio_is_directory(a_entry)) {
        // Only files inside the folder: a relative name may not climb out of it with "..".
        if (!qio_stays_inside(a_path))
            return false;
        std::FILE* file = qio_fopen(qio_join(a_entry, a_path), a_mode);
        *a_out = QFileStream::create_from_file(file, a_path);
        return *a_out != nullptr;
    }
    // Anything else is taken as an archive, reopened at every open and looked up in its entry
    // index, which one walk of the archive makes and keeps while the file stays the same.
    QFileStream* archive = QFileStream::create_from_file(qio_fopen(a_entry, "rb"), a_entry);
    if (!archive)
        return false;
    const std::string key = archive_key(a_entry);
    const QZipIndex* index = archive_index(a_entry, archive, key);
    *a_out = index ? qzip_open_indexed(archive, *index, a_path) : qzip_open_entry(archive, a_path, key);
    // A read that failed on the way (its entry's data, or a header before it) is no sign that the
    // name is absent.
    if (const int32_t code = archive->read_error(); code && !*a_out && a_failure)
        *a_failure = QReadFailure{a_entry, code};
    archive->release();
    return *a_out != nullptr;
}

bool qfs_open(const char* a_path, const char* a_mode, QStream** a_out, QReadFailure* a_failure)
{
    std::lock_guard guard(qfs_lock());
    if (a_out)
        *a_out = nullptr;
    if (a_failure)
        *a_failure = {};
    if (!a_path || !*a_path || !a_mode || !a_out || std::strlen(a_path) > kMaxPath)
        return false;
    if (path_list().empty() || !qio_is_relative(a_path)) {
        *a_out = QFileStream::create_from_file(qio_fopen(a_path, a_mode), a_path);
        return *a_out != nullptr;
    }
    QReadFailure failure;
    for (const std::string& entry : path_list()) {
        QReadFailure here;
        if (qfs_open_in(entry.c_str(), a_mode, a_path, a_out, &here))
            return true;
        if (failure.m_code == 0)
            failure = here;
    }
    if (failure.m_code == 0)
        return false;
    if (a_failure)
        *a_failure = failure;
    else
        qlog_printf("%s: \"%s\" cannot be read: %s\n", a_path, failure.m_file.c_str(),
                    qio_error_cause(failure.m_code).c_str());
    return false;
}
