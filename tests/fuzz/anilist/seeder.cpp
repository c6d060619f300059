// Seeds for the .anilist fuzz target: lists with full and empty entries.
#include "tests/fuzz/anim_seed_docs.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace anim_seeds;
    return write_seeds(argv[1], {
                                    {"tft.anilist", datakit::anilist_file({ani_doc(1), std::nullopt, ani_doc(2)})},
                                    {"f.anilist", datakit::anilist_file({std::nullopt})},
                                    {"empty.anilist", datakit::anilist_file({})},
                                });
}
