// Static buffers: a whole decoded sound in one device buffer, played once per pass; the watcher
// thread shared by all static buffers notices the end of a pass and starts the next while
// loops remain.
#include "engine/sound/sound_buffer.h"

#include <algorithm>

#include "engine/app/log.h"

QStaticSoundBuffer* QStaticSoundBuffer::create(plat::AudioBuffer* a_dsbuf)
{
    QASSERT(a_dsbuf, "a_dsbuf");
    uint32_t size = 0;
    plat::PcmFormat format;
    a_dsbuf->get_size(&size);
    a_dsbuf->get_format(&format);
    auto* b = new QStaticSoundBuffer();
    // The header follows the device format; 8-bit sounds keep their own block size so
    // positions in seconds stay right.
    b->m_header = QWaveHeader::build(format.channels, format.samples_per_sec, size);
    if (format.bits_per_sample != 16) {
        b->m_header.set_u16(34, format.bits_per_sample);
        b->m_header.set_u16(32, format.block_align);
        b->m_header.set_u32(28, format.avg_bytes_per_sec);
    }
    b->m_length = size;
    b->m_dsbuf = a_dsbuf;
    a_dsbuf->addref();
    a_dsbuf->set_volume(plat::kVolumeMax);
    // Comes last because the watcher thread may call watch() on the buffer as soon as it is
    // listed, and that needs m_dsbuf.
    QStaticSoundWatcher::instance().add(b);
    return b;
}

QStaticSoundBuffer* QStaticSoundBuffer::create(QSoundReader* a_reader)
{
    QASSERT(a_reader, "a_reader");
    const QWaveHeader& h = a_reader->header();
    plat::AudioBuffer* dsbuf = qsound_create_dsbuffer(static_cast<int32_t>(h.data_size()), h);
    if (!dsbuf)
        return nullptr;
    // No loop counter is passed: the repeats of a static sound are made by watch().
    qsound_fill_buffer(dsbuf, 0, static_cast<int32_t>(h.data_size()), a_reader, nullptr, 0, 0);
    QStaticSoundBuffer* b = create(dsbuf);
    dsbuf->release();
    return b;
}

QStaticSoundBuffer::~QStaticSoundBuffer()
{
    // Must come first: once remove() returns, no pass can reach this buffer, so its device buffer
    // can be let go.
    QStaticSoundWatcher::instance().remove(this);
    if (m_dsbuf) {
        m_dsbuf->stop();
        m_dsbuf->release();
    }
}

// Called by run() with this buffer's lock held. A loop count of 2 gives three passes: the end of
// the first lowers it to 1, the end of the second to 0, and the end of the third stops. A negative
// count is never lowered, so the sound repeats without end.
void QStaticSoundBuffer::watch()
{
    if (!m_playing)
        return;
    uint32_t status = 0;
    m_dsbuf->get_status(&status);
    if (status & plat::kStatusPlaying)
        return;
    if (m_loop_count == 0) {
        m_playing = false;
        return;
    }
    if (m_loop_count > 0)
        --m_loop_count;
    m_dsbuf->set_current_position(0);
    m_dsbuf->play(0);
}

void QStaticSoundBuffer::play()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Without kPlayLooping the device stops by itself at the end, which is the sign watch() looks
    // for.
    if (!m_playing)
        m_dsbuf->play(0);
    m_playing = true;
}

void QStaticSoundBuffer::set_position(int32_t a_bytes)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_dsbuf->set_current_position(static_cast<uint32_t>(std::max(a_bytes, 0)));
}

int32_t QStaticSoundBuffer::get_position()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    uint32_t cursor = 0;
    m_dsbuf->get_current_position(&cursor, nullptr);
    return wrap_into_loop(static_cast<int32_t>(cursor), static_cast<int32_t>(m_length));
}

void QStaticSoundBuffer::wait_polls()
{
    QStaticSoundWatcher::instance().wait_polls();
}

// ---- the watcher ----

QStaticSoundWatcher& QStaticSoundWatcher::instance()
{
    // Never destroyed: buffers released during the program's exit may still unregister.
    static QStaticSoundWatcher* watcher = new QStaticSoundWatcher();
    return *watcher;
}

void QStaticSoundWatcher::add(QStaticSoundBuffer* a_buffer)
{
    // remove() holds m_life across its join, so no new thread can start, and m_stop cannot be
    // cleared, while the old thread is still ending.
    std::lock_guard<std::mutex> life(m_life);
    std::lock_guard<std::mutex> hold(m_mutex);
    m_buffers.push_back(a_buffer);
    if (!m_thread.joinable()) {
        m_stop = false;
        qthread_start(m_thread, "starting a sound", "playing a sound", [this] { run(); });
    }
}

// The caller must not hold the lock of a listed buffer: run() takes that lock while holding
// m_mutex, so the two could wait for each other.
void QStaticSoundWatcher::remove(QStaticSoundBuffer* a_buffer)
{
    std::lock_guard<std::mutex> life(m_life);
    std::thread ending;
    {
        // Taking the list's lock waits for a pass that is looking at the buffer.
        std::lock_guard<std::mutex> hold(m_mutex);
        m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), a_buffer), m_buffers.end());
        if (m_buffers.empty() && m_thread.joinable()) {
            m_stop = true;
            // Moved out so that the join happens after m_mutex is free; run() must take that mutex
            // again to see m_stop.
            ending = std::move(m_thread);
        }
    }
    m_wake.notify_all();
    if (ending.joinable())
        ending.join();
}

void QStaticSoundWatcher::wait_polls()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    // With m_mutex held no pass is under way, so both passes counted here begin after the call:
    // from 5 it waits for 7. Without a running thread the wait ends at once.
    const uint64_t target = m_passes + 2;
    m_wake.wait(hold, [&] { return m_passes >= target || !m_thread.joinable(); });
}

void QStaticSoundWatcher::run()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    while (!m_stop) {
        for (QStaticSoundBuffer* b : m_buffers) {
            std::lock_guard<std::recursive_mutex> buffer(b->lock());
            b->watch();
        }
        ++m_passes;
        m_wake.notify_all();
        // Frees m_mutex for up to 10 ms, which lets add() and remove() in; m_stop set by remove()
        // ends the wait early.
        m_wake.wait_for(hold, std::chrono::milliseconds(10), [this] { return m_stop; });
    }
    m_wake.notify_all();
}
