/*
 * Writes output files by way of a temporary file in the same folder and a rename over the final
 * path. Single files, groups and files filled by a callback all take this route. write_data_tree
 * builds on it: loose files are written as they are met, archived ones gather in one
 * ArchiveWriter, and the archive and its key follow at the end, so a failure there finds the loose
 * files already in place. The serial counter is the state that calls share.
 */
#include "tools/datakit/data_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/datakit/archive_writer.h"

namespace datakit {

namespace fs = std::filesystem;

std::string test_name_key()
{
    return "TessalineFixtureKey-0123456789abcdefghijklmnopqrstuvwxyz!?";
}

std::vector<uint8_t> text_bytes(const std::string& a_text)
{
    return {a_text.begin(), a_text.end()};
}

std::vector<uint8_t> read_file_bytes(const fs::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + a_path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

std::atomic<unsigned> g_temporary_serial{0};

// A name of our own beside the file, so that the rename stays on one file system; the process
// and a serial number keep builds running side by side apart.
std::string temporary_name_for(const fs::path& a_path)
{
    // For example "out/a.dat" becomes "out/a.dat.tmp4711-0" in process 4711, and the next name
    // ends in "-1". The counter is atomic, so two threads never draw the same number.
    return a_path.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_temporary_serial++);
}

std::runtime_error write_failure(const fs::path& a_path, const std::string& a_reason)
{
    return std::runtime_error("cannot write " + a_path.string() + ": " + a_reason);
}

std::runtime_error write_failure(const fs::path& a_path, int a_errno)
{
    return write_failure(a_path, std::strerror(a_errno));
}

// Creates the temporary file (never over an existing one) and writes the bytes into it: 0, or
// the error number of the step that failed, the file then removed.
int put_temporary(const std::string& a_temp, const uint8_t* a_data, size_t a_size)
{
    const int fd = ::open(a_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    // write may take fewer bytes than asked, so the loop moves on by what was taken; an
    // interrupted call is simply repeated.
    while (a_size > 0) {
        const ssize_t written = ::write(fd, a_data, a_size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that returns 0 sets no errno; EIO stands in, so the loop ends with a reason
            // instead of spinning.
            error = written < 0 ? errno : EIO;
            break;
        }
        a_data += written;
        a_size -= static_cast<size_t>(written);
    }
    // close can be the first call to report a failed write, so its result counts too, but an
    // earlier error is kept as the real cause.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(a_temp.c_str());
    return error;
}

void remove_files(const std::vector<std::string>& a_paths, size_t a_from = 0)
{
    for (size_t i = a_from; i < a_paths.size(); ++i)
        ::unlink(a_paths[i].c_str());
}

} // namespace

void replace_files(const std::vector<OutputFile>& a_files)
{
    std::vector<std::string> temporaries;
    for (const OutputFile& file : a_files) {
        std::string temp = temporary_name_for(file.path);
        if (const int error = put_temporary(temp, file.data.data(), file.data.size())) {
            // The list holds the finished temporaries of earlier files; put_temporary has already
            // removed the one that failed.
            remove_files(temporaries);
            throw write_failure(file.path, error);
        }
        temporaries.push_back(std::move(temp));
    }
    // A folder standing at one of the paths would stop the renames half way: refused first.
    for (const OutputFile& file : a_files) {
        struct stat st {};
        // A failing stat is no error here, since a path that does not exist yet is the usual case
        // for a new file.
        if (::stat(file.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            remove_files(temporaries);
            throw write_failure(file.path, EISDIR);
        }
    }
    for (size_t i = 0; i < a_files.size(); ++i)
        if (::rename(temporaries[i].c_str(), a_files[i].path.c_str()) != 0) {
            // errno is saved first because the unlink calls in remove_files may change it.
            const int error = errno;
            // Starts at i: the temporaries before it have been renamed and no longer exist under
            // those names.
            remove_files(temporaries, i);
            throw write_failure(a_files[i].path, error);
        }
}

void replace_file(const fs::path& a_path, const std::vector<uint8_t>& a_data)
{
    replace_files({OutputFile{a_path, a_data}});
}

void replace_file_with(const fs::path& a_path, const std::function<void(const std::string&)>& a_fill)
{
    const std::string temp = temporary_name_for(a_path);
    // Creating the file empty reserves the name before a_fill gets to open it.
    if (const int error = put_temporary(temp, nullptr, 0))
        throw write_failure(a_path, error);
    try {
        a_fill(temp);
    } catch (const std::exception& e) {
        ::unlink(temp.c_str());
        // The callback's message becomes the REASON part, so its failures read like the system's
        // own.
        throw write_failure(a_path, e.what());
    }
    if (::rename(temp.c_str(), a_path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw write_failure(a_path, error);
    }
}

void write_file_bytes(const fs::path& a_path, const std::vector<uint8_t>& a_data)
{
    // A folder that cannot be made shows as the write's own failure and reason.
    std::error_code ec;
    if (a_path.has_parent_path())
        fs::create_directories(a_path.parent_path(), ec);
    replace_file(a_path, a_data);
}

void write_data_tree(const fs::path& a_dir, const std::vector<DataTreeFile>& a_files, const std::string& a_key,
                     const std::string& a_archive)
{
    ArchiveWriter writer(a_key);
    bool any_archived = false;
    for (const DataTreeFile& file : a_files) {
        std::string name = file.name;
        if (!file.archived) {
            // Only loose names are turned to '/'; an archived name goes into its entry unchanged.
            std::replace(name.begin(), name.end(), '\\', '/');
            write_file_bytes(a_dir / name, file.data);
            continue;
        }
        ArchiveEntry entry;
        entry.name = name;
        entry.data = file.data;
        entry.own_signature = true;
        entry.deflated = true;
        entry.encrypted = true;
        writer.add(entry);
        any_archived = true;
    }
    if (!any_archived)
        return;
    const fs::path archive = a_dir / a_archive;
    fs::path key = archive;
    key.replace_extension(".key");
    // The key takes the archive's name, so "data_t.dat" gets "data_t.key". Both go through one
    // call so that neither is renamed before both are fully written.
    replace_files({OutputFile{archive, writer.finish()}, OutputFile{key, text_bytes(a_key)}});
}

} // namespace datakit
