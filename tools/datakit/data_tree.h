// Data trees: the folder layout the game reads its data from, loose files beside a data archive
// whose entries have scrambled names and travel with their name key. Test fixtures and the sample
// builder both write their data through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace datakit {

struct DataTreeFile {
    // Relative path. Loose files accept '/' or '\' separators; an archived file is stored under
    // this name exactly, as the game asks for it.
    std::string name;
    std::vector<uint8_t> data;
    bool archived = false; // packed into the archive instead of written loose
};

// A 58-character name key for fixtures.
std::string test_name_key();

// Writes every loose file under a_dir (creating folders) and packs the archived ones into
// a_dir / a_archive (own signatures and scrambled names, deflated and encrypted) with the key
// file beside it. No archive is written when nothing is archived.
// Throws std::runtime_error naming the file that could not be written.
void write_data_tree(const std::filesystem::path& a_dir, const std::vector<DataTreeFile>& a_files,
                     const std::string& a_key, const std::string& a_archive = "data_t.dat");

// Writes one file, creating its folder; throws std::runtime_error naming the file on failure.
void write_file_bytes(const std::filesystem::path& a_path, const std::vector<uint8_t>& a_data);

// Reads one whole file; throws std::runtime_error "cannot read PATH" when it cannot be opened.
std::vector<uint8_t> read_file_bytes(const std::filesystem::path& a_path);

// The bytes of a text.
std::vector<uint8_t> text_bytes(const std::string& a_text);

} // namespace datakit
