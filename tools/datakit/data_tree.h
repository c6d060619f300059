// Data trees: the folder layout the game reads its data from, loose files beside a data archive
// whose entries have scrambled names and travel with their name key. Test fixtures and the sample
// builder both write their data through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// Every file the data kit writes goes to a temporary name beside it ("NAME.tmpPID-N") and is
// renamed over its path only when whole, so a failure (a full disk, a folder in the way, a kill)
// never leaves a cut-off file: the path keeps what it held. Failures throw std::runtime_error
// "cannot write PATH: REASON", the reason being the system's; no temporary file is left then.
// No folder is created.
void replace_file(const std::filesystem::path& a_path, const std::vector<uint8_t>& a_data);

// The same for a writer that needs a file name of its own (an encoder library writing the file
// itself): a_fill writes the temporary file, which exists and is empty when it is called, and
// throws std::runtime_error with the reason when it fails.
void replace_file_with(const std::filesystem::path& a_path, const std::function<void(const std::string&)>& a_fill);

struct OutputFile {
    std::filesystem::path path;
    std::vector<uint8_t> data;
};
// Writes several files as one: every file goes to its temporary name first, and only when all
// are whole are they renamed into place. A failure leaves none of them written and no temporary
// file (the paths keep what they held).
void replace_files(const std::vector<OutputFile>& a_files);

// Writes one file through replace_file, creating its folder first.
void write_file_bytes(const std::filesystem::path& a_path, const std::vector<uint8_t>& a_data);

// Reads one whole file; throws std::runtime_error "cannot read PATH" when it cannot be opened.
std::vector<uint8_t> read_file_bytes(const std::filesystem::path& a_path);

// The bytes of a text.
std::vector<uint8_t> text_bytes(const std::string& a_text);

} // namespace datakit
