// What the application shell needs of the video object: its ready flag, the reset for a mode
// change and the size of render target 0 (the back buffer). The video object of the graphics
// library derives from this and registers itself in g_qvideo_base when it is created, so the
// shell does not depend on the graphics library.
#pragma once

class QVideoBase {
public:
    virtual ~QVideoBase() = default;
    // Resets the device: a new back-buffer size (0 x 0 keeps it) and mode (-1 keep, 0 window,
    // 1 full screen). Negative on failure.
    virtual int reset(int a_width, int a_height, int a_mode) = 0;
    // Size of render target 0; false (and 0 x 0) without a device.
    virtual bool rendertarget_size(int* a_width, int* a_height) const = 0;
    bool is_ready() const { return m_ready; }

    bool m_ready = false;
};

extern QVideoBase* g_qvideo_base;
