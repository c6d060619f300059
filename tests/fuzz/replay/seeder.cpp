// Writes the replay fuzzer's seed corpus: short and full records, user values, an empty replay
// and a few broken tails.
#include <filesystem>
#include <string>

#include "tools/datakit/keyscript.h"
#include "tools/datakit/replay_writer.h"

// Builds four replays in memory and saves each one. A failed save does not stop the later ones but
// makes the exit code 1. The key script must yield at least two frames, since the broken replays
// reuse frames[0] and frames[1].
int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    auto save = [&](const std::string& a_name, const datakit::ReplayWriter& a_writer) {
        return a_writer.write_file((dir / a_name).string());
    };
    bool ok = true;

    ok &= save("empty.rep", datakit::ReplayWriter(0));

    const auto frames = datakit::keyscript_frames(datakit::parse_keyscript("right*3 right+z*2 - down+x*2 left+up+c*2"));
    datakit::ReplayWriter mixed(12345);
    // Even frames become short records and odd ones full, with the index repeated in each byte of
    // the user value: frame 3 gets 0x03030303.
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i % 2)
            mixed.add_full(frames[i], static_cast<uint32_t>(i * 0x01010101u));
        else
            mixed.add_short(frames[i], static_cast<uint32_t>(i));
    }
    ok &= save("mixed.rep", mixed);

    datakit::ReplayWriter broken(7);
    broken.add_short(frames[0], 1);
    // Passes a count of 4 with an empty byte list; the add_record calls below pass counts that
    // match their lists.
    broken.add_record(datakit::kReplayFullTag, {1, 2, 3}, 4, {});
    ok &= save("truncated.rep", broken);

    datakit::ReplayWriter sizes(7);
    sizes.add_record(datakit::kReplayShortTag, std::vector<int16_t>(10, -1), 8, {1, 2, 3, 4, 5, 6, 7, 8});
    sizes.add_record(0xBEEF, {}, 4, {0, 0, 0, 0});
    // A regular record after the odd ones, for a reader that gets past them.
    sizes.add_full(frames[1], 0xFFFFFFFFu);
    ok &= save("bad_records.rep", sizes);
    return ok ? 0 : 1;
}
