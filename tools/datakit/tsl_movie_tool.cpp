// tsl-movie: writes a short placeholder movie (AVI, lossless) from a small description: a band of
// the colour sweeping over a dark ground, so a player shows at a glance that frames advance.
//   tsl-movie DESCRIPTION OUT
// The description holds "key value" lines ('#' starts a comment): size W H (160 120), fps N (15),
// frames N (30), colour RRGGBB (40c0ff).
#include "tools/datakit/tools.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/movie_writer.h"

namespace datakit::tsl_movie {

namespace {

datakit::MovieSpec parse(std::istream& a_in, int* a_frames, uint32_t* a_colour)
{
    datakit::MovieSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.fps = 15;
    std::string text;
    for (int line = 1; std::getline(a_in, text); ++line) {
        if (const size_t hash = text.find('#'); hash != std::string::npos)
            text.resize(hash);
        std::istringstream words(text);
        std::string key;
        if (!(words >> key))
            continue;
        bool ok = true;
        if (key == "size")
            ok = static_cast<bool>(words >> spec.width >> spec.height) && spec.width > 0 && spec.height > 0
                 && spec.width % 2 == 0 && spec.height % 2 == 0 && spec.width <= 1920 && spec.height <= 1080;
        else if (key == "fps")
            ok = static_cast<bool>(words >> spec.fps) && spec.fps > 0 && spec.fps <= 60;
        else if (key == "frames")
            ok = static_cast<bool>(words >> *a_frames) && *a_frames > 0 && *a_frames <= 600;
        else if (key == "colour")
            ok = static_cast<bool>(words >> std::hex >> *a_colour) && *a_colour <= 0xFFFFFF;
        else
            throw std::runtime_error(std::to_string(line) + ": unknown key '" + key + "'");
        if (!ok)
            throw std::runtime_error(std::to_string(line) + ": bad value for '" + key + "'");
    }
    return spec;
}

} // namespace

int run(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tsl-movie DESCRIPTION OUT\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in)
            throw std::runtime_error("cannot read it");
        int frames = 30;
        uint32_t colour = 0x40C0FF;
        const datakit::MovieSpec spec = parse(in, &frames, &colour);
        std::vector<std::vector<uint32_t>> pictures;
        for (int f = 0; f < frames; ++f) {
            std::vector<uint32_t> pixels(static_cast<size_t>(spec.width) * static_cast<size_t>(spec.height));
            const int band = f * spec.width / frames;
            for (int y = 0; y < spec.height; ++y) {
                for (int x = 0; x < spec.width; ++x) {
                    const int d = x - band < 0 ? band - x : x - band;
                    // Near the band the colour at full strength, elsewhere a dark ground.
                    const uint32_t level = d < spec.width / 8 ? 255 : 40 + 40 * y / spec.height;
                    uint32_t c = 0;
                    for (int shift : {0, 8, 16})
                        c |= (((colour >> shift) & 0xFF) * level / 255) << shift;
                    pixels[static_cast<size_t>(y) * spec.width + x] = c;
                }
            }
            pictures.push_back(std::move(pixels));
        }
        datakit::replace_file_with(argv[2], [&](const std::string& a_temp) {
            std::string error;
            if (!datakit::write_movie(a_temp, spec, pictures, &error))
                throw std::runtime_error(error);
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-movie: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_movie
