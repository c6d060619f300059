// tsl-replay: records a replay from a key script.
//   tsl-replay SOURCE OUT
// The source's first line is "seed N"; the rest is a key script (keyscript.h), held frame by
// frame. The replay holds the seed and one full record per frame with the key state the engine
// counts from those keys, each with user value 0.
#include "tools/datakit/tools.h"

#include <cstdint>
#include <cstdio>
#include <exception>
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
        const std::vector<uint8_t> bytes = read_file_bytes(argv[1]);
        const ReplaySource source = parse_replay_source(std::string(bytes.begin(), bytes.end()));
        replace_file(argv[2], keyscript_replay(source.seed, source.frames, true));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-replay: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_replay
