// The one video object: the software device for the main window, its creation with fall-backs
// and log reports, the initial device state, device loss, reset and present, plus the drawing
// state kept in it (blend mode, pen position, scene depth, debug font).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/app/ref.h"
#include "engine/app/video_base.h"

// The device types stay declared only, so that code using the window layer can include this.
namespace plat {
class Window;
class Gpu;
class Device;
class Font;
struct PresentParameters;
struct DeviceCaps;
} // namespace plat

class QImg;

class QVideo : public QRef, public QVideoBase {
public:
    // Creates the device object and the video object for the window. Always asks for a 640 x 480
    // back buffer. Null when no device can be created.
    static QVideo* create_from_windowsize(plat::Window* a_window);
    // Creates the device from an existing device object (the present parameters are the
    // defaults) and wraps it. Null when the device cannot be created.
    static QVideo* create(plat::Gpu* a_d3d, plat::Window* a_window);

    QVideo(plat::Device* a_device, const plat::PresentParameters& a_pp);

    // New back-buffer size (0 or less keeps it) and mode (above 0 full screen, 0 window,
    // negative keeps it). 0 on success, -1 on failure (the object is then not ready).
    int reset(int a_width, int a_height, int a_mode) override;
    bool rendertarget_size(int* a_width, int* a_height) const override;
    // Shows the back buffer: 0 on success; -1 when the device is lost but can be reset now, -2
    // while it is still lost.
    int present();

    // Blend modes 0 to 10 (see draw.cpp); anything else stops the program.
    void setblend(int32_t a_mode);
    // Selects an image's texture on stage 0 (none for null). False, after a report, for an image
    // that is not backed by a texture or whose texture is gone (a render target not restored
    // after a reset); false without a report for a pack image. The selection is then unchanged.
    bool settexture(QImg* a_image);
    // Fills the whole current render target with one colour (ARGB).
    void clear(uint32_t a_color);

    int32_t m_blend = 1;
    float m_pen[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_scenedepth = 0;
    plat::Device* m_device = nullptr;
    plat::Font* m_font = nullptr;
    std::unique_ptr<plat::PresentParameters> m_pp;
    plat::Gpu* m_d3d = nullptr;
    // The back-buffer size of m_pp, for the window code that sizes itself after the device.
    int m_width = 0;
    int m_height = 0;

protected:
    ~QVideo() override;
};

extern QVideo* g_qvideo;
extern plat::Device* g_d3ddev;
extern uint32_t g_color;
extern uint32_t g_specular;
extern plat::PresentParameters g_default_present_parameters;

plat::Device* d3ddev_create(plat::Gpu* a_d3d, plat::PresentParameters* a_pp, plat::Window* a_window);
plat::Device* d3ddev_rawcreate(plat::Gpu* a_d3d, plat::Window* a_window, plat::PresentParameters* a_pp);
void d3ddev_check_displaymodes(plat::Gpu* a_d3d);
void d3ddev_log_present_parameters(const plat::PresentParameters& a_pp);
void d3ddev_log_caps(const plat::DeviceCaps& a_caps);
void d3ddev_set_default_renderstates(plat::Device* a_dev);
void d3ddev_set_default_texturestates(plat::Device* a_dev);
void d3ddev_set_identity_transforms(plat::Device* a_dev);
// The 12-character label of a back-buffer or display format in the display-mode report.
std::string d3dfmt_label(uint32_t a_format);
