#include "engine/gfx/video.h"

#include "engine/app/log.h"
#include "platform/sys/window.h"

QVideo* g_qvideo = nullptr;

QVideo* QVideo::create_from_windowsize(plat::Window* a_window)
{
    auto* video = new QVideo;
    video->m_window = a_window;
    int32_t width = 640;
    int32_t height = 480;
    if (a_window)
        a_window->client_size(&width, &height);
    video->m_width = width;
    video->m_height = height;
    video->m_ready = true;
    g_qvideo_base = video;
    return video;
}

QVideo::~QVideo()
{
    if (g_qvideo_base == this)
        g_qvideo_base = nullptr;
}

int QVideo::reset(int a_width, int a_height, int a_mode)
{
    if (a_width > 0 && a_height > 0) {
        m_width = a_width;
        m_height = a_height;
    }
    if (a_mode >= 0)
        m_windowed = a_mode == 0;
    if (m_window && !m_window->set_fullscreen(!m_windowed, m_width, m_height)) {
        m_ready = false;
        return -1;
    }
    m_ready = true;
    return 0;
}

bool QVideo::rendertarget_size(int* a_width, int* a_height) const
{
    *a_width = m_width;
    *a_height = m_height;
    return true;
}

void QVideo::clear(uint32_t a_color)
{
    m_clear = a_color;
}

int QVideo::present()
{
    return m_ready ? 0 : -2;
}
