#include "tools/datakit/data_tree.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/datakit/archive_writer.h"
#include "tools/datakit/wave_writer.h"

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

void write_file_bytes(const fs::path& a_path, const std::vector<uint8_t>& a_data)
{
    std::error_code ec;
    if (a_path.has_parent_path())
        fs::create_directories(a_path.parent_path(), ec);
    if (!write_bytes(a_path.string(), a_data))
        throw std::runtime_error("cannot write " + a_path.string());
}

void write_data_tree(const fs::path& a_dir, const std::vector<DataTreeFile>& a_files, const std::string& a_key,
                     const std::string& a_archive)
{
    ArchiveWriter writer(a_key);
    bool any_archived = false;
    for (const DataTreeFile& file : a_files) {
        std::string name = file.name;
        if (!file.archived) {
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
    if (!writer.write_file(archive.string()))
        throw std::runtime_error("cannot write " + archive.string());
    fs::path key = archive;
    key.replace_extension(".key");
    if (!write_key_file(key.string(), a_key))
        throw std::runtime_error("cannot write " + key.string());
}

} // namespace datakit
