// tsl-faces: draws the conversation faces and pictures of one description
// (the language is described in face_art.h).
//   tsl-faces DESCRIPTION OUT_DIR
#include "tools/datakit/tools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/face_art.h"

namespace datakit::tsl_faces {

int run(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tsl-faces DESCRIPTION OUT_DIR\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::filesystem::path out = argv[2];
        for (const datakit::EdgeSetFile& file : datakit::build_face_set(text))
            datakit::write_file_bytes(out / file.name, file.bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-faces: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_faces
