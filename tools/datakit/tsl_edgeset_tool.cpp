// tsl-edgeset: makes a whole set of placeholder animations and pictures from one description
// (the language is described in edge_set.h).
//   tsl-edgeset DESCRIPTION OUT_DIR
#include "tools/datakit/tools.h"

#include <cstdio>
#include <filesystem>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/edge_set.h"

namespace datakit {

int run_file_set_program(int argc, char** argv, const char* a_program,
                         std::vector<EdgeSetFile> (*a_build)(const std::string&))
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DESCRIPTION OUT_DIR\n", a_program);
        return 2;
    }
    std::vector<OutputFile> files;
    try {
        const std::vector<uint8_t> bytes = read_file_bytes(argv[1]);
        const std::string text(bytes.begin(), bytes.end());
        for (EdgeSetFile& file : a_build(text))
            files.push_back({std::filesystem::path(argv[2]) / file.name, std::move(file.bytes)});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s: %s\n", a_program, argv[1], e.what());
        return 1;
    }
    // The set is written as one: a failure leaves none of its files in the folder.
    try {
        // A folder that cannot be made shows as its first file's failure and reason.
        std::error_code ignored;
        for (const OutputFile& file : files)
            std::filesystem::create_directories(file.path.parent_path(), ignored);
        replace_files(files);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", a_program, e.what());
        return 1;
    }
    return 0;
}

namespace tsl_edgeset {

int run(int argc, char** argv)
{
    return run_file_set_program(argc, argv, "tsl-edgeset", build_edge_set);
}

} // namespace tsl_edgeset

} // namespace datakit
