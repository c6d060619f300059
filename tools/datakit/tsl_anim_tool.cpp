// tsl-anim: builds an EDGE2, qedg, .ani, .anilist or background file from a text description
// and PNG pictures (the language is described in anim_desc.h).
//   tsl-anim DESCRIPTION OUT
#include "tools/datakit/tools.h"

#include <cstdio>
#include <stdexcept>

#include "tools/datakit/anim_desc.h"
#include "tools/datakit/data_tree.h"

namespace datakit::tsl_anim {

int run(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tsl-anim DESCRIPTION OUT\n");
        return 2;
    }
    try {
        datakit::replace_file(argv[2], datakit::build_anim_file(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-anim: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_anim
