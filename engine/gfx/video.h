// The one video object: the device for the main window, its back buffer and its ready flag.
#pragma once

#include <cstdint>

#include "engine/app/ref.h"
#include "engine/app/video_base.h"

namespace plat {
class Window;
}

class QVideo : public QRef, public QVideoBase {
public:
    // A device whose back buffer has the window's client size.
    static QVideo* create_from_windowsize(plat::Window* a_window);

    int reset(int a_width, int a_height, int a_mode) override;
    bool rendertarget_size(int* a_width, int* a_height) const override;
    // Shows the back buffer in the window. 0 on success; -2 while the device is lost, -1 once it
    // can be reset.
    int present();
    // Fills the back buffer with one colour (ARGB).
    void clear(uint32_t a_color);

    plat::Window* m_window = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_windowed = true;
    uint32_t m_clear = 0xFF000000;

private:
    QVideo() = default;
    ~QVideo() override;
};

extern QVideo* g_qvideo;
