// A sound channel: the playing buffers of one group, oldest first, with the group's volume,
// its voice limit and fades applied to every buffer.
#include "engine/sound/sound_buffer.h"

#include <algorithm>

int32_t QSoundChannel::play(QSoundBuffer* a_buffer)
{
    while (m_voice_limit > 0 && static_cast<int32_t>(m_buffers.size()) >= m_voice_limit) {
        m_buffers.front()->release();
        m_buffers.erase(m_buffers.begin());
    }
    a_buffer->addref();
    a_buffer->set_volume(m_volume);
    m_buffers.push_back(a_buffer);
    a_buffer->play();
    return static_cast<int32_t>(m_buffers.size()) - 1;
}

namespace {

// Starts every buffer's fade from where it stands to a_target over a_frames.
void start_fades(std::vector<QSoundBuffer*>& a_buffers, float a_target, int32_t a_frames, bool a_stop_at_end)
{
    for (QSoundBuffer* b : a_buffers) {
        b->m_fade_start = b->m_fade;
        b->m_fade_target = a_target;
        b->m_fade_left = a_frames;
        b->m_fade_length = a_frames;
        b->m_stop_at_fade_end = a_stop_at_end;
    }
}

} // namespace

void QSoundChannel::fadeout(int32_t a_frames)
{
    start_fades(m_buffers, 0.0f, a_frames, true);
}

void QSoundChannel::fade_to(int32_t a_volume, int32_t a_frames)
{
    start_fades(m_buffers, static_cast<float>(std::clamp(a_volume, 0, 255)) / 255.0f, a_frames, false);
}

void QSoundChannel::update()
{
    for (size_t i = m_buffers.size(); i-- > 0;) {
        QSoundBuffer* b = m_buffers[i];
        b->step_fade();
        if (!b->is_playing()) {
            b->release();
            m_buffers.erase(m_buffers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void QSoundChannel::clear()
{
    for (QSoundBuffer* b : m_buffers)
        b->release();
    m_buffers.clear();
}
