// tsl-pack: packs a folder into a data archive.
//   tsl-pack [--key KEYFILE] [--store] [--plain] FOLDER ARCHIVE
// Every file under FOLDER becomes an entry named by its path relative to FOLDER with '\'
// separators, in byte order of the names. Entries are deflated and encrypted unless --store or
// --plain say otherwise. With --key, the first 58 bytes of KEYFILE scramble the entry names
// (own signatures) and are written beside the archive as the key file it travels with.
#include "tools/datakit/tools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/datakit/archive_writer.h"
#include "tools/datakit/data_tree.h"

namespace datakit::tsl_pack {

namespace fs = std::filesystem;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tsl-pack [--key KEYFILE] [--store] [--plain] FOLDER ARCHIVE\n");
    return 2;
}

std::string key_path_for(const fs::path& a_archive)
{
    fs::path key = a_archive;
    key.replace_extension(".key");
    return key.string();
}

} // namespace

int run(int argc, char** argv)
{
    std::string key_file;
    bool store = false;
    bool plain = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--key" && i + 1 < argc)
            key_file = argv[++i];
        else if (arg == "--store")
            store = true;
        else if (arg == "--plain")
            plain = true;
        else if (arg.rfind("--", 0) == 0)
            return usage();
        else
            args.push_back(arg);
    }
    if (args.size() != 2)
        return usage();
    const fs::path folder = args[0];
    const fs::path archive = args[1];

    std::string key;
    if (!key_file.empty()) {
        std::vector<uint8_t> bytes;
        try {
            bytes = datakit::read_file_bytes(key_file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tsl-pack: %s\n", e.what());
            return 1;
        }
        if (bytes.size() < 58) {
            std::fprintf(stderr, "tsl-pack: %s holds fewer than 58 bytes\n", key_file.c_str());
            return 1;
        }
        key.assign(bytes.begin(), bytes.begin() + 58);
    }

    std::error_code ec;
    std::vector<std::pair<std::string, fs::path>> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::string name = fs::relative(it->path(), folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        files.emplace_back(name, it->path());
    }
    if (ec) {
        std::fprintf(stderr, "tsl-pack: cannot read %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());

    try {
        datakit::ArchiveWriter writer(key);
        for (const auto& [name, path] : files) {
            datakit::ArchiveEntry entry;
            entry.name = name;
            entry.data = datakit::read_file_bytes(path);
            entry.own_signature = !key.empty();
            entry.deflated = !store;
            entry.encrypted = !plain;
            writer.add(entry);
        }
        // The archive and its key travel together: both are written, or neither.
        std::vector<datakit::OutputFile> out = {{archive, writer.finish()}};
        if (!key.empty())
            out.push_back({key_path_for(archive), datakit::text_bytes(key)});
        datakit::replace_files(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-pack: %s\n", e.what());
        return 1;
    }
    std::printf("tsl-pack: %zu entries -> %s\n", files.size(), archive.c_str());
    return 0;
}

} // namespace datakit::tsl_pack
