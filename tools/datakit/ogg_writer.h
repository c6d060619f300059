// Encodes 16-bit PCM as Ogg Vorbis for test fixtures and sample data. Two encoded files
// concatenated (with different serial numbers) form a chained stream of two links.
#pragma once

#include <cstdint>
#include <vector>

namespace datakit {

// Interleaved 16-bit samples of `channels` channels at `rate`, encoded at variable-bitrate
// `quality` (-0.1 .. 1.0). Empty on an encoder failure. A `declared_frames` of 0 or more is
// written as the last page's granule position (the length a reader takes for the stream's) in
// place of the true count, for files that claim another length than they hold.
std::vector<uint8_t> ogg_vorbis_file(const std::vector<int16_t>& samples, int channels, int rate, float quality = 0.3f,
                                     int serial = 1, int64_t declared_frames = -1);

} // namespace datakit
