// Writes short movies for tests and sample data with the FFmpeg encoders: an AVI file of one
// video stream (and optionally a silent PCM sound stream) from frames given as pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datakit {

struct MovieSpec {
    int width = 0;
    int height = 0;
    int fps = 25;
    // An FFmpeg video encoder name: "ffv1" and "rawvideo" are lossless, "mpeg4" is not.
    std::string codec = "ffv1";
    // Adds a sound stream of 16-bit mono PCM (a quiet tone) beside the video.
    bool with_sound = false;
    // When above 0: the file's headers (the main header and the video stream's format) declare
    // this size instead of the frames' own, as a damaged or hostile file may.
    int declared_width = 0;
    int declared_height = 0;
};

// frames: each holds width x height pixels 0x00RRGGBB, top row first. False when the file
// cannot be written or the encoder is missing, with FFmpeg's text of why in a_error when given.
bool write_movie(const std::string& a_path, const MovieSpec& a_spec,
                 const std::vector<std::vector<uint32_t>>& a_frames, std::string* a_error = nullptr);

} // namespace datakit
