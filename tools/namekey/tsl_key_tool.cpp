// tsl-key: recovers the name key of a data archive from its scrambled entry names.
//   tsl-key ARCHIVE [-o KEYFILE]
// Reads the archive's local headers (never its data) and, when every key position that a name
// reaches is decided, writes the key file beside the archive (ARCHIVE with the extension
// ".key") or to KEYFILE. An archive whose key cannot be told exactly gets no key file.
#include "tools/namekey/tools.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/namekey/key_recovery.h"

namespace namekey::tsl_key {

namespace fs = std::filesystem;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tsl-key ARCHIVE [-o KEYFILE]\n");
    return 2;
}

// "0-3, 7, 9-10"
std::string ranges(const std::vector<int>& a_positions)
{
    std::string out;
    for (size_t i = 0; i < a_positions.size();) {
        size_t j = i;
        while (j + 1 < a_positions.size() && a_positions[j + 1] == a_positions[j] + 1)
            ++j;
        if (!out.empty())
            out += ", ";
        out += std::to_string(a_positions[i]);
        if (j > i) {
            out += '-';
            out += std::to_string(a_positions[j]);
        }
        i = j + 1;
    }
    return out;
}

// Written through a temporary file and a rename, so a failed write leaves no half key behind.
bool write_key(const fs::path& a_path, const std::string& a_key)
{
    const fs::path temp = a_path.string() + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(a_key.data(), 1, a_key.size(), f) == a_key.size();
    if (std::fclose(f) != 0 || !written) {
        fs::remove(temp);
        return false;
    }
    std::error_code ec;
    fs::rename(temp, a_path, ec);
    if (ec)
        fs::remove(temp);
    return !ec;
}

} // namespace

int run(int argc, char** argv)
{
    std::string archive;
    std::string key_file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc && key_file.empty())
            key_file = argv[++i];
        else if (arg.empty() || arg[0] == '-' || !archive.empty())
            return usage();
        else
            archive = arg;
    }
    if (archive.empty())
        return usage();
    if (key_file.empty())
        key_file = fs::path(archive).replace_extension(".key").string();

    namekey::KeyRecovery r;
    std::string error;
    if (!namekey::recover_key_from_file(archive, &r, &error)) {
        std::fprintf(stderr, "tsl-key: %s\n", error.c_str());
        return 1;
    }
    std::printf("tsl-key: %s: %zu entries, %zu with scrambled names\n", archive.c_str(), r.entries, r.own_entries);
    if (r.own_entries == 0) {
        std::printf("tsl-key: no entry name is scrambled: the archive needs no key; nothing written\n");
        return 0;
    }
    const std::vector<int> ambiguous = r.positions(namekey::KeyByte::ambiguous);
    const std::vector<int> uncovered = r.positions(namekey::KeyByte::uncovered);
    if (!r.exact()) {
        std::fprintf(stderr,
                     "tsl-key: the key cannot be told exactly: key positions %s are ambiguous (too few names "
                     "reach them to decide); %zu of %zu scrambled names could be read; no key written\n",
                     ranges(ambiguous).c_str(), r.readable, r.own_entries);
        return 1;
    }
    std::printf("tsl-key: all %zu scrambled names can now be read, %zu of them as file names the game opens\n",
                r.own_entries, r.known);
    if (!r.by_spelling.empty())
        std::printf("tsl-key: key positions %s differ from their twins only in the letter case they give names; "
                    "they were set so the names read as the game spells them (names are matched ignoring case, "
                    "so every entry reads the same)\n",
                    ranges(r.by_spelling).c_str());
    if (!uncovered.empty())
        std::printf("tsl-key: key positions %s are reached by no name and never needed (written as 0)\n",
                    ranges(uncovered).c_str());
    if (!write_key(key_file, r.key)) {
        std::fprintf(stderr, "tsl-key: cannot write %s\n", key_file.c_str());
        return 1;
    }
    std::printf("tsl-key: key written to %s\n", key_file.c_str());
    return 0;
}

} // namespace namekey::tsl_key
