// Playing sounds: the common buffer base with volume, fades, positions and loop points; static
// buffers holding a whole decoded sound (watched by one thread shared by all of them, which
// restarts loops); streaming
// buffers refilled half by half from a reader by their own thread; the file-name cache whose
// sources are duplicated (sharing sample memory); and the sound channel, a list of playing
// buffers with a volume, a voice limit and group fades.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/memory.h"
#include "engine/app/ref.h"
#include "engine/sound/sound_reader.h"
#include "platform/audio/audio.h"

namespace plat {
class Window;
}

// The one sound device (null until qsound::ds_create succeeds).
extern plat::AudioDevice* g_qsound_ds;

namespace qsound {
// Creates the device for the window; false (after a report) when the platform has none.
bool ds_create(plat::Window* window);
// Releases the device.
void ds_release();
} // namespace qsound

// Volume 0..255 to hundredths of a decibel and back.
int32_t qsound_volume_to_db(int32_t a_volume);
int32_t qsound_db_to_volume(int32_t a_db);

class QSoundBuffer : public QRef {
public:
    virtual QSoundReader* getreader() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool is_playing() = 0;
    virtual void set_raw_volume(int32_t a_volume) = 0;
    virtual int32_t get_raw_volume() = 0;
    virtual void set_position(int32_t a_bytes) = 0;
    virtual int32_t get_position() = 0;
    virtual int32_t getlength() = 0;

    virtual void set_volume(int32_t a_volume);
    virtual int32_t get_volume() { return m_volume; }
    virtual void set_position_sec(float a_sec);
    virtual float get_position_sec();
    virtual float getlength_sec();

    // One fade step (once a frame through the channel); true while the fade runs.
    bool step_fade();
    // Loop section in seconds; an end at or below 0 means the sound's end. The loop fields are
    // read by the buffer's thread while it plays, so they change only under the buffer's lock.
    void set_loop_range(float a_start, float a_end);
    // Passes of the loop section still to play after the current one; negative: for ever.
    void set_loop_count(int32_t a_count);
    int32_t get_loop_count();
    int32_t get_loop_start();
    int32_t get_loop_end();

    // The lock that guards the device calls, the flags and the loop fields (recursive: the
    // buffer's own operations take it again).
    std::recursive_mutex& lock() { return m_lock; }

    float m_fade_start = 0.0f;
    float m_fade_target = 0.0f;
    float m_fade = 1.0f;
    int32_t m_fade_left = -1;
    int32_t m_fade_length = 0;
    bool m_stop_at_fade_end = false;
    int32_t m_volume = 255;
    QWaveHeader m_header;

protected:
    QSoundBuffer() = default;

    std::recursive_mutex m_lock;
    int32_t m_loop_count = 0;
    int32_t m_loop_start = 0;
    int32_t m_loop_end = 0;
    int32_t block_size() const;
    // A position wrapped back into the loop section while loops remain.
    int32_t wrap_into_loop(int32_t a_pos, int32_t a_length) const;
    void apply_device_volume(plat::AudioBuffer* a_dsbuf, int32_t a_volume);
    int32_t read_device_volume(plat::AudioBuffer* a_dsbuf);
};

// Runs a streaming buffer's refill thread: every 10 ms until asked to stop; the owner's release
// asks and joins it. Also lets tests wait until the thread has looked at the buffer again.
class QSoundThread {
public:
    template <class Poll>
    void start(std::recursive_mutex& a_lock, Poll a_poll);
    // Asks the thread to end and joins it; logs when it overran `a_wait_ms`.
    void finish(std::recursive_mutex& a_lock, int a_wait_ms);
    // Test hook: returns once the thread has run at least one whole poll after this call.
    void wait_polls(std::recursive_mutex& a_lock);

private:
    std::thread m_thread;
    std::condition_variable_any m_wake;
    bool m_stop = false;
    bool m_ended = false;
    uint64_t m_polls = 0;
};

// What the static and the streaming buffer share: one device buffer played under the buffer's
// lock, with the polling thread that watches or refills it.
class QDeviceSoundBuffer : public QSoundBuffer {
public:
    void stop() override;
    bool is_playing() override;
    void set_raw_volume(int32_t a_volume) override;
    int32_t get_raw_volume() override;

    plat::AudioBuffer* dsbuf() const { return m_dsbuf; }
    // Test hook: returns once the thread that watches or refills the buffer has run at least
    // one whole poll after this call.
    virtual void wait_polls() = 0;

protected:
    QDeviceSoundBuffer() = default;

    plat::AudioBuffer* m_dsbuf = nullptr;
    bool m_playing = false;
};

class QStaticSoundBuffer : public QDeviceSoundBuffer {
public:
    // From a device buffer (one reference added), or from a reader decoded whole; null when the
    // device buffer cannot be made.
    static QStaticSoundBuffer* create(plat::AudioBuffer* a_dsbuf);
    static QStaticSoundBuffer* create(QSoundReader* a_reader);
    // A streaming buffer over a fresh reader of the file, or a static one duplicated from the
    // file-name cache's source of the file. Null when the file cannot be opened or decoded.
    static QSoundBuffer* create_dupplicated(const char* a_name, bool a_streamed);

    ~QStaticSoundBuffer() override;

    QSoundReader* getreader() override { return nullptr; }
    void play() override;
    void set_position(int32_t a_bytes) override;
    int32_t get_position() override;
    int32_t getlength() override { return static_cast<int32_t>(m_length); }
    void wait_polls() override;

private:
    friend class QStaticSoundWatcher;

    QStaticSoundBuffer() = default;
    // One look by the watcher (buffer lock held): restarts a finished pass while loops remain.
    void watch();

    uint32_t m_length = 0;
};

// The one thread that watches every static buffer (the game caches hundreds of sounds, each
// with duplicates): every 10 ms it looks at each registered buffer under that buffer's lock.
// It runs while at least one static buffer exists.
class QStaticSoundWatcher {
public:
    static QStaticSoundWatcher& instance();

    void add(QStaticSoundBuffer* a_buffer);
    // Once this returns the watcher never looks at the buffer again; the thread ends with the
    // last buffer.
    void remove(QStaticSoundBuffer* a_buffer);
    // Returns once at least one whole pass over the buffers has run after this call.
    void wait_polls();

private:
    QStaticSoundWatcher() = default;
    void run();

    std::mutex m_life;  // held by add and remove, so starting and joining never overlap
    std::mutex m_mutex; // guards the buffer list and the pass count
    std::condition_variable m_wake;
    std::vector<QStaticSoundBuffer*> m_buffers;
    std::thread m_thread;
    bool m_stop = false;
    uint64_t m_passes = 0;
};

class QStreamingSoundBuffer : public QDeviceSoundBuffer {
public:
    static constexpr int32_t kHalf = 262144;

    // A streaming buffer over the reader (one reference added), or null.
    static QStreamingSoundBuffer* create(QSoundReader* a_reader);
    ~QStreamingSoundBuffer() override;

    QSoundReader* getreader() override { return m_reader; }
    void play() override;
    void set_position(int32_t a_bytes) override;
    int32_t get_position() override;
    int32_t getlength() override;
    void wait_polls() override { m_thread.wait_polls(m_lock); }

private:
    enum HalfState : int32_t { kStale = 0, kFilled = 1, kNoMoreData = 3 };

    QStreamingSoundBuffer() = default;
    void refill();
    int32_t fill_half(int32_t a_half, int32_t a_bytes);
    // Refills the stale half under the play cursor with the device paused, so nothing is
    // written where the mixer reads, and restarts play at that half's start.
    void refill_under_cursor(int32_t a_half);

    QSoundThread m_thread;
    QSoundReader* m_reader = nullptr;
    bool m_needs_prefill = true;
    int32_t m_half_state[2] = {kStale, kStale};
    int32_t m_last_half = 0;
    int32_t m_half_pos[2] = {0, 0};
};

// The file-name cache: one decoded source buffer per file name (byte-wise, case-sensitive).
// Its user creates it (making it the current cache) and deletes it.
class QSoundCache {
public:
    QSoundCache();
    ~QSoundCache();
    QSoundCache(const QSoundCache&) = delete;
    QSoundCache& operator=(const QSoundCache&) = delete;

    std::map<std::string, QStaticSoundBuffer*> m_sources;
};
extern QSoundCache* g_qsound_cache;

void qsound_cache_clear(QSoundCache* a_cache);

// A reader for a file of the data sources, or null.
QSoundReader* qsound_open_file(const char* a_name);

// Reads up to a_size PCM bytes, following the loop section: at the loop end a positive loop
// count is lowered by one and reading goes on from the loop start; a negative count loops for
// ever; 0 reads on to the end. Returns the bytes written.
int32_t _readsound(QSoundReader* a_reader, uint8_t* a_dst, int32_t a_size, int32_t* a_loop_count, int32_t a_loop_start,
                   int32_t a_loop_end);
// Zeroes a region of a device buffer and fills it from the reader; returns the bytes read.
int32_t qsound_fill_buffer(plat::AudioBuffer* a_dsbuf, int32_t a_offset, int32_t a_bytes, QSoundReader* a_reader,
                           int32_t* a_loop_count, int32_t a_loop_start, int32_t a_loop_end);
// A device buffer of a_bytes in the PCM format, or null after a report.
plat::AudioBuffer* qsound_create_dsbuffer(int32_t a_bytes, const plat::PcmFormat& a_format);
// The same, in the PCM format a reader's header describes.
plat::AudioBuffer* qsound_create_dsbuffer(int32_t a_bytes, const QWaveHeader& a_header);

class QSoundChannel {
public:
    QSoundChannel() = default;
    ~QSoundChannel() { clear(); }
    QSoundChannel(const QSoundChannel&) = delete;
    QSoundChannel& operator=(const QSoundChannel&) = delete;

    // Starts the buffer in the channel (a reference is added); returns its index.
    int32_t play(QSoundBuffer* a_buffer);
    void fadeout(int32_t a_frames);
    void fade_to(int32_t a_volume, int32_t a_frames);
    void update();
    void clear();

    std::vector<QSoundBuffer*> m_buffers; // oldest first
    int32_t m_volume = 255;
    int32_t m_voice_limit = 1; // 0 or less: unlimited
};

// ---- template implementation ----

template <class Poll>
void QSoundThread::start(std::recursive_mutex& a_lock, Poll a_poll)
{
    qthread_start(m_thread, "starting a sound", "playing a sound", [this, &a_lock, a_poll]() {
        std::unique_lock<std::recursive_mutex> hold(a_lock);
        while (!m_stop) {
            a_poll();
            ++m_polls;
            m_wake.notify_all();
            m_wake.wait_for(hold, std::chrono::milliseconds(10), [this] { return m_stop; });
        }
        m_ended = true;
        m_wake.notify_all();
    });
}
