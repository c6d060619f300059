// Seeds for the raw EDGE2 fuzz target: 8-bit documents with and without a palette, a 24-bit
// document, a single-page one and an empty one.
#include "tests/fuzz/anim_seed_docs.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace anim_seeds;
    return write_seeds(argv[1], {
        {"pal8.edgex", datakit::edge2_file(edge_doc(8, 3, 3, true))},
        {"nopal8.edgex", datakit::edge2_file(edge_doc(8, 2, 2, false))},
        {"rgb24.edgex", datakit::edge2_file(edge_doc(24, 3, 3, true))},
        {"one.edgex", datakit::edge2_file(edge_doc(24, 1, 1, false), 0)},
        {"empty.edgex", datakit::edge2_file(edge_doc(8, 0, 0, false))},
    });
}
