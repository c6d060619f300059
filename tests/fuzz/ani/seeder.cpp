// Seeds for the .ani fuzz target: animations of one and three pages with loop sections,
// variants and info records, and one without pages.
#include "tests/fuzz/anim_seed_docs.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace anim_seeds;
    return write_seeds(argv[1], {
                                    {"three.ani", datakit::ani_file(ani_doc(3))},
                                    {"one.ani", datakit::ani_file(ani_doc(1))},
                                    {"none.ani", datakit::ani_file(ani_doc(0))},
                                });
}
