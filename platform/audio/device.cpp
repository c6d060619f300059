// The sound device and its buffers. With an SDL audio device the mix runs in SDL's callback;
// without one (no sound card, or SDL's dummy driver) the cursors follow the platform clock,
// advanced whenever a buffer is asked about; in capture mode they move only when a test renders.
#include "platform/audio/mixer.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/thread.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <thread>

namespace plat {

namespace {

std::atomic<int32_t> g_capture_rate{0};
std::atomic<int32_t> g_fail_create{0};
std::atomic<int32_t> g_fail_duplicate{0};
std::atomic<bool> g_close_abandoned{false};

// The closes held by the test hook. Never destroyed: a close left behind may still wait on it
// while the process ends.
struct HeldCloses {
    std::mutex lock;
    std::condition_variable changed;
    bool hold = false;
    int waiting = 0;
};

HeldCloses& held_closes()
{
    static auto* held = new HeldCloses;
    return *held;
}

bool close_is_held()
{
    HeldCloses& held = held_closes();
    std::lock_guard<std::mutex> guard(held.lock);
    return held.hold;
}

// Stands in for an output device's close that waits on a server that does not answer.
void held_close()
{
    HeldCloses& held = held_closes();
    std::unique_lock<std::mutex> guard(held.lock);
    ++held.waiting;
    held.changed.wait(guard, [&] { return !held.hold; });
    --held.waiting;
    held.changed.notify_all();
}

// A close under way, shared by the closing thread and the release that waits for it.
struct Closing {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
};

// Closes the output device and ends SDL's audio (or stands in for that while the hook holds).
void close_output(MixerCore& a_core, bool a_held)
{
    if (a_held) {
        held_close();
        return;
    }
    SDL_CloseAudioDevice(a_core.device_id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// SDL's names of the audio drivers it tries of its own accord, for a start that found none.
std::string tried_drivers()
{
    std::string names;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string name = SDL_GetAudioDriver(i);
        // Only ever used when chosen.
        if (name == "disk" || name == "dummy")
            continue;
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

std::string sdl_reason()
{
    const char* error = SDL_GetError();
    return error && *error ? error : "no reason given";
}

// The platform clock (the manual clock under tests), widened across its 32-bit wrap.
int64_t clock_now_ms()
{
    static std::mutex lock;
    static uint32_t last = 0;
    static int64_t high = 0;
    std::lock_guard<std::mutex> hold(lock);
    const uint32_t now = time_ms();
    if (now < last)
        high += int64_t{1} << 32;
    last = now;
    return high + now;
}

// Runs on SDL's audio thread, which has no catch of its own: memory that runs out in the mix
// ends the program with the stop for it (the mixer lock let go first).
void sdl_callback(void* user, Uint8* stream, int len)
{
    auto* core = static_cast<MixerCore*>(user);
    try {
        std::lock_guard<std::mutex> hold(core->lock);
        core->mix(reinterpret_cast<int16_t*>(stream), len / 4);
    } catch (const std::bad_alloc&) {
        out_of_memory_stop("mixing the sound");
    }
}

bool valid_format(const PcmFormat& f)
{
    return f.format_tag == kFormatPcm && (f.bits_per_sample == 8 || f.bits_per_sample == 16) && f.channels >= 1
           && f.channels <= 8 && f.samples_per_sec >= 100 && f.samples_per_sec <= 384000
           && f.block_align == f.bits_per_sample / 8 * f.channels;
}

// Holds the mixer lock, first folding in the time that passed when the cursors follow the clock.
class Guard {
public:
    explicit Guard(MixerCore& core)
        : m_hold(core.lock)
    {
        if (core.output == AudioOutput::Clock)
            core.catch_up();
    }

private:
    std::lock_guard<std::mutex> m_hold;
};

} // namespace

void audio_use_capture(int32_t rate)
{
    g_capture_rate = rate;
}

void audio_fail_next_create(int32_t code)
{
    g_fail_create = code;
}

void audio_fail_next_duplicate(int32_t code)
{
    g_fail_duplicate = code;
}

void audio_hold_close(bool hold)
{
    HeldCloses& held = held_closes();
    std::unique_lock<std::mutex> guard(held.lock);
    held.hold = hold;
    held.changed.notify_all();
    if (!hold)
        held.changed.wait_for(guard, std::chrono::seconds(10), [&] { return held.waiting == 0; });
}

bool audio_close_abandoned()
{
    return g_close_abandoned.load();
}

void MixerCore::catch_up()
{
    const int64_t now = clock_now_ms();
    const int64_t elapsed = now - clock_ms;
    clock_ms = now;
    if (elapsed <= 0)
        return;
    const int64_t total = elapsed * rate + clock_frac;
    clock_frac = total % 1000;
    int64_t frames = total / 1000;
    while (frames > 0) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, 1 << 20));
        mix(nullptr, n);
        frames -= n;
    }
}

// ---- device ----

AudioDevice::AudioDevice()
    : m_core(std::make_shared<MixerCore>())
{
}

AudioDevice::~AudioDevice()
{
    g_close_abandoned = false;
    const bool held = close_is_held();
    if (m_core->device_id == 0 && !held)
        return;
    // The close runs on a thread of its own so that a sound server that stopped answering cannot
    // keep the program from ending. The thread holds the mixer, which SDL's audio thread mixes
    // from until the close returns; one left behind is never waited for again.
    auto closing = std::make_shared<Closing>();
    // Without room for that thread the close is made here.
    std::thread closer;
    if (!thread_try_start(closer, "closing the sound device", "closing the sound device", [core = m_core, closing, held] {
            close_output(*core, held);
            std::lock_guard<std::mutex> guard(closing->lock);
            closing->done = true;
            closing->finished.notify_all();
        })) {
        close_output(*m_core, held);
        return;
    }
    bool done = false;
    {
        std::unique_lock<std::mutex> guard(closing->lock);
        done = closing->finished.wait_for(guard, std::chrono::milliseconds(kAudioCloseDeadlineMs),
                                          [&] { return closing->done; });
    }
    if (done) {
        closer.join();
    } else {
        closer.detach();
        g_close_abandoned = true;
    }
}

int32_t audio_create_device(AudioDevice** out)
{
    if (!out)
        return kAudioInvalidParam;
    *out = nullptr;
    if (const int32_t code = g_fail_create.exchange(0); code != 0)
        return code;
    auto* device = new AudioDevice();
    MixerCore& core = *device->m_core;
    if (const int32_t rate = g_capture_rate.load(); rate > 0) {
        core.output = AudioOutput::Capture;
        core.rate = rate;
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        const char* chosen = std::getenv("SDL_AUDIODRIVER");
        if (chosen && *chosen)
            device->m_silence = "driver \"" + std::string(chosen) + "\" chosen in SDL_AUDIODRIVER: " + sdl_reason();
        else
            device->m_silence = "no driver could be started (" + tried_drivers() + "): " + sdl_reason();
    } else {
        const char* driver = SDL_GetCurrentAudioDriver();
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = sdl_callback;
        want.userdata = &core;
        SDL_AudioSpec have{};
        SDL_AudioDeviceID id = 0;
        if (!driver || std::strcmp(driver, "dummy") != 0)
            id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id != 0) {
            core.output = AudioOutput::Speakers;
            core.device_id = id;
            core.rate = have.freq;
            SDL_PauseAudioDevice(id, 0);
        } else {
            if (!driver || std::strcmp(driver, "dummy") != 0)
                device->m_silence = "driver \"" + std::string(driver ? driver : "") + "\": " + sdl_reason();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    if (core.output == AudioOutput::Clock)
        core.clock_ms = clock_now_ms();
    *out = device;
    return kAudioOk;
}

uint32_t AudioDevice::addref()
{
    return ++m_refs;
}

uint32_t AudioDevice::release()
{
    const uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

int32_t AudioDevice::set_cooperative_level(void* window, uint32_t level)
{
    if (!window || (level != kCoopNormal && level != kCoopPriority))
        return kAudioInvalidParam;
    return kAudioOk;
}

int32_t AudioDevice::create_buffer(const BufferDesc& desc, AudioBuffer** out)
{
    if (!out)
        return kAudioInvalidParam;
    *out = nullptr;
    if (!desc.format || desc.buffer_bytes == 0)
        return kAudioInvalidParam;
    if (!valid_format(*desc.format))
        return kAudioBadFormat;
    if (desc.buffer_bytes < desc.format->block_align || desc.buffer_bytes > (1u << 30))
        return kAudioInvalidParam;
    auto state = std::make_shared<BufferState>();
    state->format = *desc.format;
    state->samples = std::make_shared<std::vector<uint8_t>>(desc.buffer_bytes, 0);
    Guard hold(*m_core);
    return add_buffer(std::move(state), out);
}

int32_t AudioDevice::duplicate_buffer(AudioBuffer* source, AudioBuffer** out)
{
    if (!source || !out)
        return kAudioInvalidParam;
    *out = nullptr;
    if (const int32_t code = g_fail_duplicate.exchange(0); code != 0)
        return code;
    auto state = std::make_shared<BufferState>();
    Guard hold(*m_core);
    state->format = source->m_state->format;
    state->samples = source->m_state->samples;
    state->volume = source->m_state->volume;
    state->gain_q16 = source->m_state->gain_q16;
    return add_buffer(std::move(state), out);
}

int32_t AudioDevice::add_buffer(std::shared_ptr<BufferState> state, AudioBuffer** out)
{
    m_core->prepare(*state);
    if (!state->direct && !state->converter)
        return kAudioBadFormat;
    m_core->attach(state);
    *out = new AudioBuffer(m_core, std::move(state));
    return kAudioOk;
}

AudioOutput AudioDevice::output() const
{
    return m_core->output;
}

int32_t AudioDevice::output_rate() const
{
    return m_core->rate;
}

std::vector<int16_t> AudioDevice::capture(int32_t frames)
{
    std::vector<int16_t> out(static_cast<size_t>(std::max(frames, 0)) * 2);
    if (m_core->output != AudioOutput::Capture || frames <= 0)
        return out;
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->mix(out.data(), frames);
    return out;
}

// ---- buffers ----

AudioBuffer::AudioBuffer(std::shared_ptr<MixerCore> core, std::shared_ptr<BufferState> state)
    : m_core(std::move(core)),
      m_state(std::move(state))
{
}

AudioBuffer::~AudioBuffer()
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->detach(m_state);
}

uint32_t AudioBuffer::addref()
{
    return ++m_refs;
}

uint32_t AudioBuffer::release()
{
    const uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

int32_t AudioBuffer::lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                          uint32_t* bytes2)
{
    if (!part1 || !bytes1)
        return kAudioInvalidParam;
    auto& data = *m_state->samples;
    const uint32_t size = static_cast<uint32_t>(data.size());
    if (offset >= size || bytes == 0 || bytes > size)
        return kAudioInvalidParam;
    const uint32_t first = std::min(bytes, size - offset);
    *part1 = data.data() + offset;
    *bytes1 = first;
    if (part2 && bytes2) {
        *part2 = first < bytes ? data.data() : nullptr;
        *bytes2 = bytes - first;
    }
    return kAudioOk;
}

int32_t AudioBuffer::unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2)
{
    auto& data = *m_state->samples;
    const auto* begin = data.data();
    const auto* end = begin + data.size();
    const auto* p1 = static_cast<const uint8_t*>(part1);
    if (!p1 || p1 < begin || p1 + bytes1 > end)
        return kAudioInvalidParam;
    const auto* p2 = static_cast<const uint8_t*>(part2);
    if (p2 && (p2 != begin || p2 + bytes2 > end))
        return kAudioInvalidParam;
    return kAudioOk;
}

int32_t AudioBuffer::play(uint32_t flags)
{
    Guard hold(*m_core);
    BufferState& b = *m_state;
    b.looping = (flags & kPlayLooping) != 0;
    if (!b.playing)
        b.converter_dirty = true;
    b.playing = true;
    return kAudioOk;
}

int32_t AudioBuffer::stop()
{
    Guard hold(*m_core);
    m_state->playing = false;
    m_state->converter_dirty = true;
    return kAudioOk;
}

int32_t AudioBuffer::get_current_position(uint32_t* play_cursor, uint32_t* write_cursor)
{
    Guard hold(*m_core);
    if (play_cursor)
        *play_cursor = m_state->cursor;
    if (write_cursor)
        *write_cursor = m_state->cursor;
    return kAudioOk;
}

int32_t AudioBuffer::set_current_position(uint32_t play_cursor)
{
    Guard hold(*m_core);
    BufferState& b = *m_state;
    const uint32_t size = static_cast<uint32_t>(b.samples->size());
    if (play_cursor >= size)
        return kAudioInvalidParam;
    b.cursor = play_cursor - play_cursor % std::max<uint32_t>(1, b.format.block_align);
    b.converter_dirty = true;
    return kAudioOk;
}

int32_t AudioBuffer::set_volume(int32_t hundredths_db)
{
    if (hundredths_db < kVolumeMin || hundredths_db > kVolumeMax)
        return kAudioInvalidParam;
    const int32_t gain = gain_to_q16(hundredths_db);
    Guard hold(*m_core);
    m_state->volume = hundredths_db;
    m_state->gain_q16 = gain;
    return kAudioOk;
}

int32_t AudioBuffer::get_volume(int32_t* hundredths_db)
{
    if (!hundredths_db)
        return kAudioInvalidParam;
    Guard hold(*m_core);
    *hundredths_db = m_state->volume;
    return kAudioOk;
}

int32_t AudioBuffer::get_status(uint32_t* status)
{
    if (!status)
        return kAudioInvalidParam;
    Guard hold(*m_core);
    *status = m_state->playing ? (kStatusPlaying | (m_state->looping ? kStatusLooping : 0u)) : 0u;
    return kAudioOk;
}

int32_t AudioBuffer::get_size(uint32_t* bytes)
{
    if (!bytes)
        return kAudioInvalidParam;
    *bytes = static_cast<uint32_t>(m_state->samples->size());
    return kAudioOk;
}

int32_t AudioBuffer::get_format(PcmFormat* format)
{
    if (!format)
        return kAudioInvalidParam;
    *format = m_state->format;
    return kAudioOk;
}

} // namespace plat
