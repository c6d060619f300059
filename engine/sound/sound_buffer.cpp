/*
 * Sets up the sound device and holds the logic its buffers share: volume mapping, positions in
 * seconds, loop sections, fades and filling device memory. Sample data goes from a reader through
 * _readsound into the region that qsound_fill_buffer has locked. A volume goes from m_volume,
 * scaled by m_fade, through set_raw_volume to the device in hundredths of a decibel. Callers and
 * polling threads meet on the buffer's recursive lock, which guards the device calls, the playing
 * flag and the loop fields. ds_create has to succeed before a device buffer can be made.
 */
#include "engine/sound/sound_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/app/log.h"

plat::AudioDevice* g_qsound_ds = nullptr;

namespace qsound {

bool ds_create(plat::Window* window)
{
    // A refused create returns before g_qsound_ds is touched, so a device that was already there
    // stays in use.
    QASSERT(window, "window");
    plat::AudioDevice* device = nullptr;
    const int32_t hr = plat::audio_create_device(&device);
    if (hr != plat::kAudioOk || !device) {
        qerr_printf_win32(hr, "DirectSoundを初期化できません\n");
        return false;
    }
    if (device->set_cooperative_level(window, plat::kCoopPriority) != plat::kAudioOk)
        qerr_printf("SetCooperativeLevel\n");
    // The game plays on in silence without a sound device; the log says why.
    if (!device->silence_reason().empty())
        qlog_printf("NO SOUND DEVICE, playing without sound: %s\n", device->silence_reason().c_str());
    // The old device goes only once the new one exists; ds_release also clears the global, so the
    // assignment has to follow it.
    ds_release();
    g_qsound_ds = device;
    return true;
}

void ds_release()
{
    if (g_qsound_ds) {
        // A result of 0 means the last reference went and the device really closed; only then is
        // it worth asking whether that close was given up.
        const bool closed = g_qsound_ds->release() == 0;
        g_qsound_ds = nullptr;
        if (closed && plat::audio_close_abandoned())
            qlog_printf("SOUND DEVICE NOT ANSWERING, going on without closing it: it did not close within %d ms\n",
                        plat::kAudioCloseDeadlineMs);
    }
}

} // namespace qsound

int32_t qsound_volume_to_db(int32_t a_volume)
{
    if (a_volume <= 0)
        return plat::kVolumeMin;
    if (a_volume > 255)
        return plat::kVolumeMax;
    // Scaled so that 1 lands on -10000 and 255 on 0: 128 gives 10000 * log(128/255) / log(255),
    // cut to -1243. Zero is handled above because it has no logarithm.
    return static_cast<int32_t>(10000.0 * (std::log10(a_volume / 255.0) / std::log10(255.0)));
}

int32_t qsound_db_to_volume(int32_t a_db)
{
    if (a_db <= plat::kVolumeMin)
        return 0;
    if (a_db >= plat::kVolumeMax)
        return 255;
    // The inverse of the logarithmic map, rounded to the nearest step.
    const double v = std::pow(255.0, a_db / 10000.0 + 1.0);
    // Rounding undoes the cut made on the way to decibels, so 2 to 255 survive the round trip; 1
    // shares the minimum with 0 and comes back as 0.
    return std::clamp(static_cast<int32_t>(std::lround(v)), 0, 255);
}

// ---- common operations ----

int32_t QSoundBuffer::block_size() const
{
    // At least 1, because callers take remainders by it and a header without a format would
    // otherwise divide by zero.
    return std::max(1, m_header.block_size());
}

void QSoundBuffer::set_volume(int32_t a_volume)
{
    m_volume = std::clamp(a_volume, 0, 255);
    // m_volume keeps the level asked for and the fade only scales what the device gets: 400 is
    // stored as 255, and at a fade of 0.5 the device gets 127.
    set_raw_volume(static_cast<int32_t>(m_fade * static_cast<float>(m_volume)));
}

void QSoundBuffer::set_position_sec(float a_sec)
{
    if (a_sec < 0.0f)
        a_sec = 0.0f;
    const auto bytes = static_cast<int64_t>(static_cast<double>(m_header.avg_bytes_per_sec()) * a_sec);
    const int64_t clamped = std::min<int64_t>(bytes, INT32_MAX);
    // Rounded down to a whole block so that playing never starts inside a sample frame; with
    // 4-byte blocks the largest position is 2147483644.
    set_position(static_cast<int32_t>(clamped - clamped % block_size()));
}

float QSoundBuffer::get_position_sec()
{
    const uint32_t avg = m_header.avg_bytes_per_sec();
    return avg ? static_cast<float>(get_position()) / static_cast<float>(avg) : 0.0f;
}

float QSoundBuffer::getlength_sec()
{
    const uint32_t avg = m_header.avg_bytes_per_sec();
    return avg ? static_cast<float>(getlength()) / static_cast<float>(avg) : 0.0f;
}

void QSoundBuffer::set_loop_range(float a_start, float a_end)
{
    const double avg = m_header.avg_bytes_per_sec();
    const auto to_bytes = [&](float s) {
        const int64_t b = std::clamp<int64_t>(static_cast<int64_t>(avg * s), INT32_MIN, INT32_MAX);
        return static_cast<int32_t>(b - b % block_size());
    };
    // Both ends change under one hold of the lock, so a polling thread never pairs a new start
    // with an old end. At 176400 bytes a second, 0.25 to 0.75 becomes 44100 to 132300.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_loop_start = to_bytes(a_start);
    m_loop_end = to_bytes(a_end);
}

void QSoundBuffer::set_loop_count(int32_t a_count)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_loop_count = a_count;
}

int32_t QSoundBuffer::get_loop_count()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_loop_count;
}

int32_t QSoundBuffer::get_loop_start()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_loop_start;
}

int32_t QSoundBuffer::get_loop_end()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_loop_end;
}

// m_fade_left counts down to 0 and then rests at -1, so a fade of 60 takes 61 calls: the first
// applies the start value, the 31st is halfway and the 61st sets the exact target, stops the sound
// if asked and returns false.
bool QSoundBuffer::step_fade()
{
    const int32_t n = m_fade_left;
    if (n > 0) {
        m_fade = m_fade_target
                 + (m_fade_start - m_fade_target) * static_cast<float>(n) / static_cast<float>(m_fade_length);
        set_raw_volume(static_cast<int32_t>(m_fade * static_cast<float>(m_volume)));
        m_fade_left = n - 1;
        return true;
    }
    if (n == 0) {
        m_fade = m_fade_target;
        set_raw_volume(static_cast<int32_t>(m_fade * static_cast<float>(m_volume)));
        m_fade_left = -1;
        if (m_stop_at_fade_end)
            stop();
        return false;
    }
    return false;
}

// Takes no lock itself, so the caller should hold m_lock. With a section of 44100 to 132300,
// position 154350 is 22050 past the end and becomes 66150; positions before the section are left
// alone, so an intro still plays.
int32_t QSoundBuffer::wrap_into_loop(int32_t a_pos, int32_t a_length) const
{
    if (m_loop_count == 0)
        return a_pos;
    const int32_t start = std::max(m_loop_start, 0);
    const int32_t end = m_loop_end > 0 ? m_loop_end : a_length;
    // An empty or inverted loop section has nothing to wrap into.
    if (end <= start)
        return a_pos;
    if (a_pos >= end)
        a_pos = start + (a_pos - end) % (end - start);
    return a_pos;
}

void QSoundBuffer::apply_device_volume(plat::AudioBuffer* a_dsbuf, int32_t a_volume)
{
    if (!a_dsbuf || a_dsbuf->set_volume(qsound_volume_to_db(a_volume)) != plat::kAudioOk)
        qerr_printf("FailedToIDirectSoundBufferSetVolume\n");
}

int32_t QSoundBuffer::read_device_volume(plat::AudioBuffer* a_dsbuf)
{
    // Starting from the minimum makes a missing buffer read as volume 0.
    int32_t db = plat::kVolumeMin;
    if (a_dsbuf)
        a_dsbuf->get_volume(&db);
    return qsound_db_to_volume(db);
}

// ---- reading and filling ----

int32_t _readsound(QSoundReader* a_reader, uint8_t* a_dst, int32_t a_size, int32_t* a_loop_count, int32_t a_loop_start,
                   int32_t a_loop_end)
{
    if (a_loop_start < 0)
        a_loop_start = 0;
    if (a_loop_end <= 0)
        a_loop_end = a_reader->getsize();
    int32_t loops = a_loop_count ? *a_loop_count : 0;
    // A loop section that is empty or inverted cannot be repeated: reading stops at its end
    // instead of seeking back to it for ever.
    const bool can_loop = a_loop_start < a_loop_end;
    int32_t pos = a_reader->tell();
    int32_t done = 0;
    while (done < a_size) {
        // Reading never crosses the loop end, even with a count of 0. On a 400-byte sound with
        // section 40 to 80 and two loops, the result is 80 + 40 + 40 = 160 bytes.
        if (pos < a_loop_end) {
            const int32_t n = std::min(a_loop_end - pos, a_size - done);
            const int32_t got = a_reader->read(a_dst + done, n);
            if (got <= 0)
                break;
            pos += got;
            done += got;
            continue;
        }
        // Reached only while the request still wants bytes. A request that fills up exactly at the
        // loop end leaves the jump and the lowered count to the next call.
        if (loops == 0 || !can_loop)
            break;
        if (loops > 0)
            --loops;
        if (!a_reader->seek(a_loop_start, 0))
            break;
        pos = a_loop_start;
    }
    // Handing back what remains lets the next refill carry on with the same loop count.
    if (a_loop_count)
        *a_loop_count = loops;
    return done;
}

// A return of 0 can mean a failed lock as well as a reader with nothing left.
int32_t qsound_fill_buffer(plat::AudioBuffer* a_dsbuf, int32_t a_offset, int32_t a_bytes, QSoundReader* a_reader,
                           int32_t* a_loop_count, int32_t a_loop_start, int32_t a_loop_end)
{
    void* part = nullptr;
    uint32_t part_bytes = 0;
    if (!a_dsbuf || a_bytes <= 0
        || a_dsbuf->lock(static_cast<uint32_t>(a_offset), static_cast<uint32_t>(a_bytes), &part, &part_bytes, nullptr,
                         nullptr)
               != plat::kAudioOk)
        return 0;
    // Cleared first, so a reader that runs short leaves zeros behind its data and not old sound.
    std::memset(part, 0, part_bytes);
    const int32_t got = _readsound(a_reader, static_cast<uint8_t*>(part), static_cast<int32_t>(part_bytes),
                                   a_loop_count, a_loop_start, a_loop_end);
    a_dsbuf->unlock(part, part_bytes, nullptr, 0);
    return got;
}

plat::AudioBuffer* qsound_create_dsbuffer(int32_t a_bytes, const plat::PcmFormat& a_format)
{
    plat::BufferDesc desc;
    desc.flags = plat::kBufferCtrlVolume | plat::kBufferGlobalFocus;
    desc.buffer_bytes = static_cast<uint32_t>(std::max(a_bytes, 0));
    desc.format = &a_format;
    plat::AudioBuffer* buffer = nullptr;
    // Having no device takes the same reporting path as a refused buffer, so callers only need to
    // check for null.
    const int32_t hr = g_qsound_ds ? g_qsound_ds->create_buffer(desc, &buffer) : plat::kAudioNoDriver;
    if (hr != plat::kAudioOk || !buffer) {
        qerr_printf_win32(hr, "FailedtoIDirectSoundBufferCreateSoundBuffer\n");
        return nullptr;
    }
    return buffer;
}

plat::AudioBuffer* qsound_create_dsbuffer(int32_t a_bytes, const QWaveHeader& a_header)
{
    plat::PcmFormat format;
    format.channels = a_header.channels();
    format.samples_per_sec = a_header.rate();
    format.avg_bytes_per_sec = a_header.avg_bytes_per_sec();
    format.block_align = a_header.block_align();
    format.bits_per_sample = a_header.bits();
    return qsound_create_dsbuffer(a_bytes, format);
}

// ---- polling threads ----

void QSoundThread::finish(std::recursive_mutex& a_lock, int a_wait_ms)
{
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock<std::recursive_mutex> hold(a_lock);
        // Set under the lock the thread holds while it checks the flag, so the request cannot slip
        // in between that check and its sleep.
        m_stop = true;
        m_wake.notify_all();
        if (!m_wake.wait_for(hold, std::chrono::milliseconds(a_wait_ms), [this] { return m_ended; }))
            qlog_printf("failed to terminate sound thread\n");
    }
    // A thread that overran the wait is still asked to stop and joined, never killed.
    m_thread.join();
}

void QSoundThread::wait_polls(std::recursive_mutex& a_lock)
{
    std::unique_lock<std::recursive_mutex> hold(a_lock);
    // Two more counted polls ensure that one ran completely after the call. The thread must have
    // been started, or the wait has nothing to end it.
    const uint64_t target = m_polls + 2;
    m_wake.notify_all();
    m_wake.wait(hold, [&] { return m_polls >= target || m_ended; });
}

void QDeviceSoundBuffer::stop()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The device and the flag change under one hold of the lock, so a poll never sees one without
    // the other. The polling thread keeps running.
    m_dsbuf->stop();
    m_playing = false;
}

bool QDeviceSoundBuffer::is_playing()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // This is the buffer's own flag, not the device's state, so a sound that has run out can still
    // count as playing until its thread next looks.
    return m_playing;
}

void QDeviceSoundBuffer::set_raw_volume(int32_t a_volume)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    apply_device_volume(m_dsbuf, a_volume);
}

int32_t QDeviceSoundBuffer::get_raw_volume()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return read_device_volume(m_dsbuf);
}
