/*
 * Builds WAVE files in memory by appending fields to one byte vector, and fills in the outer size
 * once everything is in place. Samples from sine_tone go through pcm16_bytes to become the data
 * that wave_file wraps, and write_bytes puts a finished file on disk. No state is kept between
 * calls.
 */
#include "tools/datakit/wave_writer.h"

#include <cmath>
#include <cstdio>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/le_bytes.h"

namespace datakit {

namespace {

// A tag always takes four bytes: a shorter one is filled with spaces and a longer one is cut.
void put_tag(std::vector<uint8_t>& out, const std::string& tag)
{
    for (size_t i = 0; i < 4; ++i)
        out.push_back(i < tag.size() ? static_cast<uint8_t>(tag[i]) : ' ');
}

} // namespace

std::vector<uint8_t> wave_file(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& pcm,
                               const WaveOptions& options)
{
    // Bytes per frame across all channels: 16-bit stereo gives 16 / 8 * 2 = 4, so a rate of 44100
    // means 176400 bytes per second.
    const uint16_t block = static_cast<uint16_t>(bits / 8 * channels);
    std::vector<uint8_t> out;
    put_tag(out, "RIFF");
    put32(out, 0); // patched below
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    // 40 is the 16 basic bytes, the 2-byte extra size and the 22 bytes it announces.
    put32(out, options.extensible ? 40 : options.extended_format ? 18 : 16);
    put16(out, options.extensible ? 0xFFFE : options.format_tag);
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * block);
    put16(out, block);
    put16(out, bits);
    if (options.extensible) {
        put16(out, 22);                      // extra size
        put16(out, bits);                    // valid bits per sample
        put32(out, channels == 2 ? 3u : 4u); // speaker mask: front left and right, or centre
        // The sub-format GUID: the format code in its first field, then the fixed tail.
        put16(out, options.sub_format);
        const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        out.insert(out.end(), tail, tail + 14);
    } else if (options.extended_format) {
        put16(out, 0);
    }
    for (const auto& [tag, body] : options.chunks_before_data) {
        put_tag(out, tag);
        // The size field leaves out the pad byte: a 3-byte body is recorded as 3 but takes 4
        // bytes.
        put32(out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() % 2)
            out.push_back(0);
    }
    put_tag(out, "data");
    put32(out, static_cast<uint32_t>(pcm.size()));
    out.insert(out.end(), pcm.begin(), pcm.end());
    if (pcm.size() % 2)
        out.push_back(0);
    // The RIFF size leaves out its own tag and size field: a 48-byte file stores 40.
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return out;
}

std::vector<uint8_t> pcm16_bytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples)
        put16(out, static_cast<uint16_t>(s));
    return out;
}

std::vector<int16_t> sine_tone(uint32_t frames, uint16_t channels, uint32_t rate, double hz, int16_t amplitude)
{
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames) * channels);
    // Phase advance per frame in radians: 1000 Hz at rate 8000 gives pi / 4, a cycle of 8 frames.
    const double step = 2.0 * 3.14159265358979323846 * hz / rate;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(step * i)));
        for (uint16_t c = 0; c < channels; ++c)
            out.push_back(v);
    }
    return out;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    try {
        replace_file(path, bytes);
        // Only runtime errors turn into false; other exceptions, such as std::bad_alloc, reach the
        // caller.
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace datakit
