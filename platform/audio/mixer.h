// Inside of the sound device: the buffer states and the mixer that renders them. Only the
// platform's audio sources include this header.
#pragma once

#include "platform/audio/audio.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct _SDL_AudioStream;

namespace plat {

// Converts one buffer's PCM into the output format when the two differ.
struct StreamDeleter {
    void operator()(_SDL_AudioStream* stream) const;
};
using ConverterPtr = std::unique_ptr<_SDL_AudioStream, StreamDeleter>;

struct BufferState {
    std::shared_ptr<std::vector<uint8_t>> samples; // shared between a buffer and its duplicates
    PcmFormat format;
    uint32_t cursor = 0; // play cursor in bytes, always a whole block
    int32_t volume = kVolumeMax;
    int32_t gain_q16 = 65536;
    bool playing = false;
    bool looping = false;
    bool direct = false;    // same format as the output: mixed without conversion
    ConverterPtr converter; // otherwise converted through this stream
    bool converter_dirty = false;
    bool draining = false; // the source has ended; the converter still holds output
};

struct MixerCore {
    std::mutex lock;
    std::vector<std::shared_ptr<BufferState>> buffers; // every live buffer
    AudioOutput output = AudioOutput::Clock;
    int32_t rate = 44100;
    uint32_t device_id = 0; // SDL device while output is Speakers
    int64_t clock_ms = 0;   // last clock reading folded into the cursors (Clock output)
    int64_t clock_frac = 0; // leftover output frames × 1000 not yet advanced
    std::vector<int32_t> accum;
    std::vector<uint8_t> scratch;

    // Mixes `frames` stereo frames of every playing buffer into `out` (null: only advances).
    // Call with the lock held.
    void mix(int16_t* out, int32_t frames);
    // Clock output: advances the cursors by the time passed since the last call (lock held).
    void catch_up();
    void attach(const std::shared_ptr<BufferState>& state);
    void detach(const std::shared_ptr<BufferState>& state);
    // Sets the conversion of a buffer whose format or cursor changed (lock held).
    void prepare(BufferState& state);

private:
    void mix_direct(BufferState& b, int32_t* acc, int32_t frames);
    void mix_converted(BufferState& b, int32_t* acc, int32_t frames);
};

int32_t gain_to_q16(int32_t hundredths_db);

} // namespace plat
