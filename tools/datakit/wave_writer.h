// Writes RIFF/WAVE files of PCM samples for test fixtures and sample data, including the chunk
// layouts readers must cope with: an 18-byte format chunk, the 40-byte extensible format chunk,
// extra chunks before the data (odd sizes padded to even), and other format tags.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datakit {

struct WaveOptions {
    uint16_t format_tag = 1;      // 1: PCM
    bool extended_format = false; // 18-byte format chunk ending in an extra size of 0
    // 40-byte extensible format chunk (format tag 0xFFFE) whose sub-format GUID carries this
    // format code (1: PCM); format_tag and extended_format are then not used.
    bool extensible = false;
    uint16_t sub_format = 1;
    // Chunks written between the format chunk and "data", each padded to an even size.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks_before_data;
};

// A whole WAVE file holding `pcm` (interleaved samples of `bits` 8 or 16).
std::vector<uint8_t> wave_file(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& pcm,
                               const WaveOptions& options = {});

// 16-bit samples as little-endian bytes.
std::vector<uint8_t> pcm16_bytes(const std::vector<int16_t>& samples);

// `frames` frames of a sine tone (interleaved, the same in every channel) at `amplitude`.
std::vector<int16_t> sine_tone(uint32_t frames, uint16_t channels, uint32_t rate, double hz, int16_t amplitude = 12000);

// Writes bytes to a file through a temporary name (replace_file, data_tree.h); false when it
// cannot be written.
bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace datakit
