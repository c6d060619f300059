// Writes the WAVE fuzz seeds: the chunk layouts the reader must walk (the extensible format
// chunk among them), in 8- and 16-bit PCM.
#include <filesystem>
#include <string>

#include "tools/datakit/wave_writer.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // The channel count and rate given here are repeated in each wave_file call that takes pcm16,
    // so they have to change together.
    const auto pcm16 = datakit::pcm16_bytes(datakit::sine_tone(600, 2, 22050, 440.0));
    // 301 bytes is an odd length, as is the five-byte LIST body below; RIFF aligns chunks to even
    // offsets, so such sizes test how a reader steps to the next chunk.
    const std::vector<uint8_t> pcm8(301, 0x90);
    datakit::WaveOptions extended;
    extended.extended_format = true;
    datakit::WaveOptions extensible;
    extensible.extensible = true;
    datakit::WaveOptions chunks;
    chunks.chunks_before_data = {{"LIST", {'I', 'N', 'F', 'O', 'x'}}, {"fact", {1, 0, 0, 0}}};
    bool ok = true;
    // The &= does not short-circuit: after a failed write the remaining files are still attempted,
    // and the exit code reports the failure.
    ok &= datakit::write_bytes((dir / "plain16.wav").string(), datakit::wave_file(2, 22050, 16, pcm16));
    ok &= datakit::write_bytes((dir / "mono8.wav").string(), datakit::wave_file(1, 8000, 8, pcm8));
    ok &= datakit::write_bytes((dir / "extended.wav").string(), datakit::wave_file(2, 22050, 16, pcm16, extended));
    ok &= datakit::write_bytes((dir / "extensible.wav").string(), datakit::wave_file(2, 22050, 16, pcm16, extensible));
    ok &= datakit::write_bytes((dir / "chunks.wav").string(), datakit::wave_file(1, 11025, 8, pcm8, chunks));
    return ok ? 0 : 1;
}
