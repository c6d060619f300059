// Seeds for the background fuzz target: backgrounds with one and with two line lists, and a
// bare line list.
#include "tests/fuzz/anim_seed_docs.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace anim_seeds;
    return write_seeds(argv[1], {
                                    {"one.bg", datakit::bg_file(bg_doc(false))},
                                    {"two.bg", datakit::bg_file(bg_doc(true))},
                                    {"empty.bg", datakit::bg_file(datakit::BgDoc{})},
                                    {"lines.bin", datakit::linelist_bytes({{1, 2, 3, 4}, {5, 6, 7, 8}})},
                                });
}
