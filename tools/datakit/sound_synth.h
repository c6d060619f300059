// Sound descriptions: a few lines of text that describe a short sound (tones, sweeps, notes,
// noise, fades), synthesised into 16-bit PCM and encoded as Ogg Vorbis for the sample data.
//
//   # comment                  whole-line comments and blank lines are skipped
//   rate 22050                 sample rate (8000 .. 48000; default 22050)
//   channels 1                 1 or 2 (default 1; the same signal in both)
//   seconds 0.2                length (required, above 0 and at most 60)
//   quality 0.1                Vorbis quality -0.1 .. 1.0 (default 0.1)
//   tone HZ AMP                a sine over the whole sound
//   sweep FROM_HZ TO_HZ AMP    a sine gliding from one pitch to another over the whole sound
//   note HZ START LENGTH AMP   a sine from START for LENGTH seconds, with short edges
//   noise AMP                  white noise (a fixed generator, so builds are repeatable)
//   fade IN OUT                fade-in and fade-out in seconds
// Amplitudes are 0..1 of full scale; the sum is clipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datakit {

struct SynthSound {
    int rate = 22050;
    int channels = 1;
    float quality = 0.1f;
    std::vector<int16_t> samples; // interleaved
};

// Synthesises a description. Throws std::invalid_argument naming the line on a bad description
// ("line 3: unknown word 'tne'").
SynthSound synthesise_sound(const std::string& a_text);

// The description as an Ogg Vorbis file; throws like synthesise_sound, or std::runtime_error
// when the encoder fails.
std::vector<uint8_t> sound_description_to_ogg(const std::string& a_text);

} // namespace datakit
