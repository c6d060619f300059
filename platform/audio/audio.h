// The sound device: PCM buffers with lock/unlock, play cursors, volume in hundredths of a decibel,
// looping and duplicates that share sample memory, all mixed into one 16-bit stereo output.
// Buffers keep advancing on the clock when no output device can be opened, and a capture mode
// renders the mix into memory for tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// Results: 0 success, negative failure (the numbers the engine reports).
constexpr int32_t kAudioOk = 0;
constexpr int32_t kAudioFail = static_cast<int32_t>(0x80004005);
constexpr int32_t kAudioInvalidParam = static_cast<int32_t>(0x80070057);
constexpr int32_t kAudioOutOfMemory = static_cast<int32_t>(0x8007000E);
constexpr int32_t kAudioNoDriver = static_cast<int32_t>(0x88780078);
constexpr int32_t kAudioBadFormat = static_cast<int32_t>(0x88780064);

// Buffer capability flags, cooperative levels, play flags and status bits.
constexpr uint32_t kBufferCtrlVolume = 0x00000080;
constexpr uint32_t kBufferGlobalFocus = 0x00008000;
constexpr uint32_t kCoopNormal = 1;
constexpr uint32_t kCoopPriority = 2;
constexpr uint32_t kPlayLooping = 0x00000001;
constexpr uint32_t kStatusPlaying = 0x00000001;
constexpr uint32_t kStatusLooping = 0x00000004;

// Volumes in hundredths of a decibel: linear gain 10^(v / 2000).
constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kVolumeMax = 0;

constexpr uint16_t kFormatPcm = 1;

struct PcmFormat {
    uint16_t format_tag = kFormatPcm;
    uint16_t channels = 2;
    uint32_t samples_per_sec = 44100;
    uint32_t avg_bytes_per_sec = 176400;
    uint16_t block_align = 4;
    uint16_t bits_per_sample = 16;
    uint16_t extra_size = 0;
};

struct BufferDesc {
    uint32_t size = 36; // size of the description record
    uint32_t flags = 0;
    uint32_t buffer_bytes = 0;
    uint32_t reserved = 0;
    const PcmFormat* format = nullptr;
};

struct MixerCore;
struct BufferState;

// A PCM buffer. Reference counted: created with one reference, freed by the last release.
class AudioBuffer {
public:
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    uint32_t addref();
    uint32_t release();

    // Locks a region of `bytes` at `offset` (wrapping past the end into a second part).
    int32_t lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2, uint32_t* bytes2);
    int32_t unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
    int32_t play(uint32_t flags);
    int32_t stop();
    int32_t get_current_position(uint32_t* play_cursor, uint32_t* write_cursor);
    int32_t set_current_position(uint32_t play_cursor);
    int32_t set_volume(int32_t hundredths_db);
    int32_t get_volume(int32_t* hundredths_db);
    int32_t get_status(uint32_t* status);
    int32_t get_size(uint32_t* bytes);
    int32_t get_format(PcmFormat* format);

private:
    friend class AudioDevice;
    AudioBuffer(std::shared_ptr<MixerCore> core, std::shared_ptr<BufferState> state);
    ~AudioBuffer();

    std::shared_ptr<MixerCore> m_core;
    std::shared_ptr<BufferState> m_state;
    std::atomic<uint32_t> m_refs{1};
};

enum class AudioOutput {
    Speakers, // the system's audio device through SDL
    Clock,    // no device: cursors advance with the platform clock, nothing is heard
    Capture,  // rendered on request into memory (tests)
};

class AudioDevice {
public:
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    uint32_t addref();
    uint32_t release();

    int32_t set_cooperative_level(void* window, uint32_t level);
    int32_t create_buffer(const BufferDesc& desc, AudioBuffer** out);
    // A new buffer over the same sample memory, with its own cursor, volume and state.
    int32_t duplicate_buffer(AudioBuffer* source, AudioBuffer** out);

    AudioOutput output() const;
    int32_t output_rate() const;
    // Why the device plays nothing although sound was asked for: the driver tried and SDL's
    // reason (no sound card, no sound server, an unknown SDL_AUDIODRIVER). "" when it plays, and
    // when silence was chosen (SDL's dummy driver, capture).
    const std::string& silence_reason() const { return m_silence; }
    // Capture mode: mixes `frames` stereo frames and returns them interleaved (left, right).
    std::vector<int16_t> capture(int32_t frames);

private:
    friend int32_t audio_create_device(AudioDevice** out);
    AudioDevice();
    ~AudioDevice();
    // Sets up the conversion of a new buffer state and adds it to the mix (mixer lock held).
    int32_t add_buffer(std::shared_ptr<BufferState> state, AudioBuffer** out);

    std::shared_ptr<MixerCore> m_core;
    std::atomic<uint32_t> m_refs{1};
    std::string m_silence;
};

// The last reference's release closes the output device. A sound server that stopped answering
// would keep that close from returning, so the release waits for it this long at most and then
// goes on without it, leaving the close to finish (or not) on its own.
constexpr int32_t kAudioCloseDeadlineMs = 2000;
// True when the last device close was left behind at its deadline.
bool audio_close_abandoned();

// Creates the device: the speakers when an SDL audio device opens, otherwise the clock.
int32_t audio_create_device(AudioDevice** out);

// Linear gain of a volume in hundredths of a decibel (0 at or below kVolumeMin).
float audio_gain(int32_t hundredths_db);

// Test hooks. Devices created after audio_use_capture(rate) (44100 or 48000; 0 to stop) render
// only on AudioDevice::capture. audio_fail_next_create makes the next creation fail with `code`.
void audio_use_capture(int32_t rate);
void audio_fail_next_create(int32_t code);
// Buffers whose duplication fails next (test hook for the duplicate failure path).
void audio_fail_next_duplicate(int32_t code);
// Test hook for a sound server that stops answering: while held, the close of a device (any
// output) stands in for the output device's close and does not return. Letting go lets every
// held close return and waits (up to a deadline) until they have.
void audio_hold_close(bool hold);
// Test hook for memory that runs out while mixing: while set, every mix asks it first, and a true
// answer refuses the mix's buffers as a heap without room does (std::bad_alloc). On the device's
// own mixing thread that ends the program through out_of_memory_stop ("mixing the sound").
// Null restores.
void audio_set_mix_fault_hook(std::function<bool()> hook);

} // namespace plat
