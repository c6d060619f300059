// Writes the Ogg Vorbis fuzz seeds: mono and stereo files, a chained stream of two links, and a
// stream of several pages whose last page claims a billion samples.
#include <filesystem>

#include "tools/datakit/ogg_writer.h"
#include "tools/datakit/wave_writer.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const auto mono = datakit::ogg_vorbis_file(datakit::sine_tone(3000, 1, 11025, 300.0), 1, 11025, 0.0f, 5);
    const auto stereo = datakit::ogg_vorbis_file(datakit::sine_tone(4000, 2, 22050, 500.0), 2, 22050, 0.1f, 6);
    const auto claim = datakit::ogg_vorbis_file(datakit::sine_tone(100000, 1, 11025, 300.0), 1, 11025, 0.0f, 7,
                                                1000000000);
    auto chained = mono;
    chained.insert(chained.end(), stereo.begin(), stereo.end());
    bool ok = !mono.empty() && !stereo.empty() && !claim.empty();
    ok &= datakit::write_bytes((dir / "mono.ogg").string(), mono);
    ok &= datakit::write_bytes((dir / "stereo.ogg").string(), stereo);
    ok &= datakit::write_bytes((dir / "chained.ogg").string(), chained);
    ok &= datakit::write_bytes((dir / "claim.ogg").string(), claim);
    return ok ? 0 : 1;
}
