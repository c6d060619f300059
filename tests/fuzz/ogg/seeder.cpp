// Writes the Ogg Vorbis fuzz seeds: mono and stereo files and a chained stream of two links.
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
    auto chained = mono;
    chained.insert(chained.end(), stereo.begin(), stereo.end());
    bool ok = !mono.empty() && !stereo.empty();
    ok &= datakit::write_bytes((dir / "mono.ogg").string(), mono);
    ok &= datakit::write_bytes((dir / "stereo.ogg").string(), stereo);
    ok &= datakit::write_bytes((dir / "chained.ogg").string(), chained);
    return ok ? 0 : 1;
}
