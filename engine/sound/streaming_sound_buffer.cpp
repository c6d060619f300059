// Streaming buffers: a device buffer of two halves played looping; the refill thread reads the
// next data into a half once the play cursor has left it, and stops the sound when the cursor
// enters a half that has no more data.
#include "engine/sound/sound_buffer.h"

#include "engine/app/log.h"

QStreamingSoundBuffer* QStreamingSoundBuffer::create(QSoundReader* a_reader)
{
    QASSERT(a_reader, "a_reader");
    const QWaveHeader& h = a_reader->header();
    plat::AudioBuffer* dsbuf = qsound_create_dsbuffer(2 * kHalf, h);
    if (!dsbuf)
        return nullptr;
    auto* b = new QStreamingSoundBuffer();
    b->m_header = h;
    b->m_reader = a_reader;
    a_reader->addref();
    b->m_dsbuf = dsbuf;
    dsbuf->set_volume(plat::kVolumeMax);
    b->m_thread.start(b->m_lock, [b] { b->refill(); });
    return b;
}

QStreamingSoundBuffer::~QStreamingSoundBuffer()
{
    m_thread.finish(m_lock, 1000);
    if (m_dsbuf) {
        m_dsbuf->stop();
        m_dsbuf->release();
    }
    qref_release(m_reader);
}

// Reads into a half at the reader's position; returns the bytes read.
int32_t QStreamingSoundBuffer::fill_half(int32_t a_half, int32_t a_bytes)
{
    m_half_pos[a_half] = m_reader->tell();
    return qsound_fill_buffer(m_dsbuf, a_half * kHalf, a_bytes, m_reader, &m_loop_count, m_loop_start, m_loop_end);
}

void QStreamingSoundBuffer::play()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_playing)
        return;
    if (m_needs_prefill) {
        // Only the first half is decoded here, on the caller's thread; the refill thread reads
        // the second on its next poll, long before the cursor gets there.
        m_half_pos[0] = m_reader->tell();
        m_half_pos[1] = m_half_pos[0] + kHalf;
        const int32_t got
            = qsound_fill_buffer(m_dsbuf, 0, kHalf, m_reader, &m_loop_count, m_loop_start, m_loop_end);
        if (got > 0) {
            m_dsbuf->set_current_position(0);
            m_dsbuf->play(plat::kPlayLooping);
        }
        // With nothing read at all the sound has ended before it began; a short first half
        // holds all of it.
        m_half_state[0] = got > 0 ? kFilled : kNoMoreData;
        m_half_state[1] = got >= kHalf ? kStale : kNoMoreData;
        m_last_half = 0;
        m_needs_prefill = false;
    } else {
        m_dsbuf->play(plat::kPlayLooping);
    }
    m_playing = true;
}

void QStreamingSoundBuffer::refill()
{
    if (!m_playing)
        return;
    // The half after the one play() started in, which play() left to this thread. Filled before
    // the cursor is looked at, so that the data stays in order even when the cursor has reached
    // that half already.
    const int32_t pending = 1 - m_last_half;
    if (m_half_state[m_last_half] == kFilled && m_half_state[pending] == kStale)
        m_half_state[pending] = fill_half(pending, kHalf) > 0 ? kFilled : kNoMoreData;
    uint32_t cursor = 0;
    m_dsbuf->get_current_position(&cursor, nullptr);
    const int32_t half = static_cast<int32_t>(cursor) / kHalf;
    if (m_last_half != half) {
        // The cursor has left the other half: read the next data into it.
        const int32_t done = m_last_half;
        if (m_half_state[done] != kNoMoreData)
            m_half_state[done] = fill_half(done, kHalf) > 0 ? kFilled : kNoMoreData;
        m_last_half = half;
    }
    if (m_half_state[half] == kStale)
        refill_under_cursor(half);
    if (m_half_state[half] == kNoMoreData) {
        m_dsbuf->stop();
        m_playing = false;
    }
}

void QStreamingSoundBuffer::refill_under_cursor(int32_t a_half)
{
    // The mixer reads the half under the cursor: pause the device while it is written, then
    // play the new data from the start of the half.
    m_dsbuf->stop();
    m_half_state[a_half] = fill_half(a_half, kHalf) > 0 ? kFilled : kNoMoreData;
    if (m_half_state[a_half] != kFilled)
        return;
    // This fill has done the prefill's work: a resume after stop goes on from here.
    m_needs_prefill = false;
    // The other half is not being read now; it takes the data that follows.
    const int32_t other = 1 - a_half;
    if (m_half_state[other] == kStale)
        m_half_state[other] = fill_half(other, kHalf) > 0 ? kFilled : kNoMoreData;
    m_dsbuf->set_current_position(static_cast<uint32_t>(a_half * kHalf));
    m_dsbuf->play(plat::kPlayLooping);
}

void QStreamingSoundBuffer::set_position(int32_t a_bytes)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_needs_prefill = true;
    m_reader->seek(a_bytes, 0);
    m_half_state[0] = kStale;
    m_half_state[1] = kStale;
}

int32_t QStreamingSoundBuffer::get_position()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    uint32_t cursor = 0;
    m_dsbuf->get_current_position(&cursor, nullptr);
    const int32_t half = static_cast<int32_t>(cursor) / kHalf;
    const int32_t pos = m_half_pos[half] + static_cast<int32_t>(cursor) % kHalf;
    return wrap_into_loop(pos, m_reader->getsize());
}

int32_t QStreamingSoundBuffer::getlength()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_reader->getsize();
}
