// Seeds for the raw EDGE2 fuzz target: 8-bit documents with and without a palette, a 24-bit
// document, a single-page one and an empty one, each as an inflated body (leading byte 1) and
// a few as whole files (leading byte 0).
#include "tests/fuzz/anim_seed_docs.h"

namespace {

std::vector<uint8_t> lead(uint8_t a_byte, const std::vector<uint8_t>& a_bytes)
{
    std::vector<uint8_t> out = {a_byte};
    out.insert(out.end(), a_bytes.begin(), a_bytes.end());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace anim_seeds;
    return write_seeds(argv[1], {
                                    {"pal8.body", lead(1, datakit::edge2_body(edge_doc(8, 3, 3, true)))},
                                    {"nopal8.body", lead(1, datakit::edge2_body(edge_doc(8, 2, 2, false)))},
                                    {"rgb24.body", lead(1, datakit::edge2_body(edge_doc(24, 3, 3, true)))},
                                    {"one.body", lead(1, datakit::edge2_body(edge_doc(24, 1, 1, false)))},
                                    {"empty.body", lead(1, datakit::edge2_body(edge_doc(8, 0, 0, false)))},
                                    {"pal8.edgex", lead(0, datakit::edge2_file(edge_doc(8, 3, 3, true)))},
                                    {"one.edgex", lead(0, datakit::edge2_file(edge_doc(24, 1, 1, false), 0))},
                                });
}
