// tsl-img: converts between PNG and IMG1 for people who make data.
//   tsl-img [--format N] [--origin X,Y] [--compress] [--bounds CELL] IN OUT
// A PNG input becomes an IMG1 image: format 0 (ARGB32) by default, 7 (8-bit indices) for
// palette PNGs; --format picks 0, 1, 2, 4-7 for palette PNGs whose indices fit, or 10 (alpha
// only: each pixel's byte is its alpha). --origin sets the drawing origin, --compress stores the
// pixels zlib-compressed, --bounds CELL stores a bounds list of the runs of CELL-sized cells that
// hold visible pixels.
// An IMG1 input becomes a PNG: RGBA for formats 0-2 and for 10 (white through the alpha), a
// palette PNG for the indexed formats. A file that cannot be written is left as it was.
#include "tools/datakit/tools.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/img1_writer.h"
#include "tools/datakit/png_image.h"

namespace datakit::tsl_img {

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tsl-img [--format N] [--origin X,Y] [--compress] [--bounds CELL] IN OUT\n");
    return 2;
}

} // namespace

int run(int argc, char** argv)
{
    datakit::PngToImg1Options options;
    datakit::Img1WriteOptions write;
    std::vector<std::string> args;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--format" && i + 1 < argc) {
                options.format = std::stoi(argv[++i]);
            } else if (arg == "--origin" && i + 1 < argc) {
                if (std::sscanf(argv[++i], "%d,%d", &options.origin_x, &options.origin_y) != 2)
                    return usage();
            } else if (arg == "--compress") {
                write.compressed = true;
            } else if (arg == "--bounds" && i + 1 < argc) {
                options.bounds_cell = static_cast<uint32_t>(std::stoul(argv[++i]));
            } else if (arg.rfind("--", 0) == 0) {
                return usage();
            } else {
                args.push_back(arg);
            }
        }
    } catch (const std::exception&) {
        return usage();
    }
    if (args.size() != 2)
        return usage();

    std::vector<uint8_t> output;
    try {
        const std::vector<uint8_t> input = datakit::read_file_bytes(args[0]);
        if (input.size() >= 4 && std::memcmp(input.data(), "IMG1", 4) == 0) {
            output = datakit::png_encode(datakit::img1_to_png(datakit::img1_parse(input).image));
        } else {
            output = datakit::img1_file(datakit::png_to_img1(datakit::png_decode(input), options), write);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-img: %s: %s\n", args[0].c_str(), e.what());
        return 1;
    }
    try {
        datakit::replace_file(args[1], output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-img: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_img
