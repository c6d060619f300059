// tsl-replay: records a replay from a key script.
//   tsl-replay SOURCE OUT
// The source's first line is "seed N"; the rest is a key script (keyscript.h), held frame by
// frame. The replay holds the seed and one full record per frame with the key state the engine
// counts from those keys, each with user value 0.
#include "tools/datakit/tools.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/keyscript.h"

namespace datakit::tsl_replay {

int run(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tsl-replay SOURCE OUT\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> source = read_file_bytes(argv[1]);
        std::istringstream text(std::string(source.begin(), source.end()));
        std::string word;
        long long seed = -1;
        if (!(text >> word >> seed) || word != "seed" || seed < 0 || seed > INT32_MAX) {
            std::fprintf(stderr, "tsl-replay: %s: the first line must be \"seed N\" (N from 0)\n", argv[1]);
            return 1;
        }
        const std::string script((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
        const std::vector<KeyFrame> frames = keyscript_frames(parse_keyscript(script));
        replace_file(argv[2], keyscript_replay(static_cast<int32_t>(seed), frames, true));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-replay: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_replay
