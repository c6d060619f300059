// The mixer: adds every playing buffer into a 32-bit accumulator at its gain and clamps the sum
// to 16 bits. Buffers already in the output format are added directly; others pass through an
// SDL audio stream that converts their rate, sample size and channel count.
#include "platform/audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace plat {

namespace {

constexpr int32_t kChunkFrames = 4096;

struct MixFaults {
    std::mutex lock;
    std::function<bool()> hook;
};

// Never destroyed: SDL's audio thread may still mix while the process ends.
MixFaults& mix_faults()
{
    static auto* faults = new MixFaults;
    return *faults;
}

bool mix_fails()
{
    MixFaults& faults = mix_faults();
    std::lock_guard<std::mutex> hold(faults.lock);
    return faults.hook && faults.hook();
}

SDL_AudioFormat sdl_format(const PcmFormat& f)
{
    return f.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
}

void add_scaled(int32_t* acc, const int16_t* src, int32_t samples, int32_t gain_q16)
{
    if (gain_q16 == 65536) {
        for (int32_t i = 0; i < samples; ++i)
            acc[i] += src[i];
    } else {
        for (int32_t i = 0; i < samples; ++i)
            acc[i] += (src[i] * gain_q16) >> 16;
    }
}

} // namespace

void audio_set_mix_fault_hook(std::function<bool()> hook)
{
    MixFaults& faults = mix_faults();
    std::lock_guard<std::mutex> hold(faults.lock);
    faults.hook = std::move(hook);
}

void StreamDeleter::operator()(_SDL_AudioStream* stream) const
{
    SDL_FreeAudioStream(stream);
}

float audio_gain(int32_t hundredths_db)
{
    if (hundredths_db <= kVolumeMin)
        return 0.0f;
    if (hundredths_db >= kVolumeMax)
        return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredths_db / 2000.0));
}

int32_t gain_to_q16(int32_t hundredths_db)
{
    return static_cast<int32_t>(std::lround(audio_gain(hundredths_db) * 65536.0f));
}

void MixerCore::attach(const std::shared_ptr<BufferState>& state)
{
    buffers.push_back(state);
}

void MixerCore::detach(const std::shared_ptr<BufferState>& state)
{
    buffers.erase(std::remove(buffers.begin(), buffers.end(), state), buffers.end());
}

void MixerCore::prepare(BufferState& b)
{
    const PcmFormat& f = b.format;
    b.direct = f.bits_per_sample == 16 && f.channels == 2 && static_cast<int32_t>(f.samples_per_sec) == rate;
    if (b.direct) {
        b.converter.reset();
        return;
    }
    if (!b.converter) {
        b.converter.reset(SDL_NewAudioStream(sdl_format(f), static_cast<Uint8>(f.channels),
                                             static_cast<int>(f.samples_per_sec), AUDIO_S16SYS, 2, rate));
    } else {
        SDL_AudioStreamClear(b.converter.get());
    }
    b.converter_dirty = false;
    b.draining = false;
}

void MixerCore::mix_direct(BufferState& b, int32_t* acc, int32_t frames)
{
    const uint32_t size = static_cast<uint32_t>(b.samples->size()) & ~3u;
    const auto* src = reinterpret_cast<const int16_t*>(b.samples->data());
    int32_t done = 0;
    while (done < frames && b.playing) {
        if (b.cursor >= size) {
            b.cursor = 0;
            if (!b.looping || size == 0) {
                b.playing = false;
                break;
            }
        }
        const int32_t n = std::min<int32_t>(frames - done, static_cast<int32_t>((size - b.cursor) / 4));
        if (acc && b.gain_q16 > 0)
            add_scaled(acc + done * 2, src + b.cursor / 2, n * 2, b.gain_q16);
        b.cursor += static_cast<uint32_t>(n) * 4;
        done += n;
    }
    if (b.playing && b.cursor >= size) {
        // The last frame has been mixed: a looping buffer wraps, one played once ends here.
        b.cursor = 0;
        b.playing = b.looping;
    }
}

void MixerCore::mix_converted(BufferState& b, int32_t* acc, int32_t frames)
{
    SDL_AudioStream* conv = b.converter.get();
    if (!conv) {
        b.playing = false;
        return;
    }
    const uint32_t block = std::max<uint32_t>(1, b.format.block_align);
    const uint32_t size = static_cast<uint32_t>(b.samples->size()) / block * block;
    const int32_t need = frames * 4;
    int32_t got = 0;
    scratch.resize(static_cast<size_t>(kChunkFrames) * 4);
    while (got < need && b.playing) {
        const int avail = SDL_AudioStreamAvailable(conv);
        if (avail >= 4) {
            const int take = std::min(avail, need - got) & ~3;
            const int n = SDL_AudioStreamGet(conv, scratch.data(), take);
            if (n <= 0)
                break;
            if (acc && b.gain_q16 > 0)
                add_scaled(acc + got / 2, reinterpret_cast<const int16_t*>(scratch.data()), n / 2, b.gain_q16);
            got += n;
            continue;
        }
        if (b.draining) {
            // Everything the converter held has been mixed: the buffer has ended.
            b.draining = false;
            b.playing = false;
            break;
        }
        if (b.cursor >= size) {
            b.cursor = 0;
            if (!b.looping || size == 0) {
                SDL_AudioStreamFlush(conv);
                b.draining = true;
                continue;
            }
        }
        const uint64_t want_frames
            = static_cast<uint64_t>((need - got) / 4) * b.format.samples_per_sec / static_cast<uint32_t>(rate) + 16;
        const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(want_frames * block, size - b.cursor));
        if (SDL_AudioStreamPut(conv, b.samples->data() + b.cursor, static_cast<int>(bytes)) != 0) {
            b.playing = false;
            break;
        }
        b.cursor += bytes;
    }
    // A looping buffer whose last bytes are in the converter goes on from its start: between two
    // mixes the cursor lies inside the buffer, as a device's play cursor does.
    if (b.playing && b.looping && b.cursor >= size)
        b.cursor = 0;
}

void MixerCore::mix(int16_t* out, int32_t frames)
{
    // A test's refusal stands for a heap without room for the accumulator and the conversion's
    // scratch, which grow on the first mixes.
    if (mix_fails())
        throw std::bad_alloc();
    while (frames > 0) {
        const int32_t n = std::min(frames, kChunkFrames);
        int32_t* acc = nullptr;
        if (out) {
            accum.assign(static_cast<size_t>(n) * 2, 0);
            acc = accum.data();
        }
        for (const auto& b : buffers) {
            if (!b->playing)
                continue;
            if (b->direct)
                mix_direct(*b, acc, n);
            else {
                if (b->converter_dirty)
                    prepare(*b);
                mix_converted(*b, acc, n);
            }
        }
        if (out) {
            for (int32_t i = 0; i < n * 2; ++i)
                out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
            out += static_cast<size_t>(n) * 2;
        }
        frames -= n;
    }
}

} // namespace plat
