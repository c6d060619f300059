// tsl-edgeset: makes a whole set of placeholder animations and pictures from one description
// (the language is described in edge_set.h).
//   tsl-edgeset DESCRIPTION OUT_DIR
#include "tools/datakit/tools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/edge_set.h"

namespace datakit::tsl_edgeset {

int run(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tsl-edgeset DESCRIPTION OUT_DIR\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::filesystem::path out = argv[2];
        for (const datakit::EdgeSetFile& file : datakit::build_edge_set(text))
            datakit::write_file_bytes(out / file.name, file.bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-edgeset: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_edgeset
