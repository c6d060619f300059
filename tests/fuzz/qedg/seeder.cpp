// Seeds for the qedg fuzz target: documents of one, two and no pages, without the leading
// "qedg" that the target puts in front of every input.
#include "tests/fuzz/anim_seed_docs.h"

namespace {

std::vector<uint8_t> body(const std::vector<uint8_t>& a_file)
{
    return {a_file.begin() + 4, a_file.end()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace anim_seeds;
    return write_seeds(argv[1], {
                                    {"two.edgex", body(datakit::qedg_file(qedg_doc(2)))},
                                    {"one.edgex", body(datakit::qedg_file(qedg_doc(1)))},
                                    {"none.edgex", body(datakit::qedg_file(qedg_doc(0)))},
                                });
}
