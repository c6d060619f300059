// Small helpers shared by the fuzz seeders: the seed folder from the command line, and text seeds
// written through the data kit's byte writer.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "tools/datakit/wave_writer.h"

namespace tsl_fuzz {

// The seed folder named by the only argument, created when missing. Empty when the seeder was
// not called with exactly one argument (the caller then exits with status 2).
inline std::filesystem::path seed_folder(int argc, char** argv)
{
    if (argc != 2)
        return {};
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes one text seed byte for byte; true when the file was written whole.
inline bool write_seed(const std::filesystem::path& a_file, std::string_view a_text)
{
    return datakit::write_bytes(a_file.string(), std::vector<uint8_t>(a_text.begin(), a_text.end()));
}

} // namespace tsl_fuzz
