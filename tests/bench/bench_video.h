// The video object every drawing benchmark draws with: a 640 x 480 software device with the
// engine's default states, made the global g_qvideo over the whole screen.
#pragma once

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"

inline void bench_open_video(plat::GpuRef<plat::Gpu>& a_gpu)
{
    *a_gpu.put() = plat::Gpu::create(32);
    plat::PresentParameters pp = g_default_present_parameters;
    pp.back_buffer_width = 640;
    pp.back_buffer_height = 480;
    plat::Device* dev = nullptr;
    a_gpu->create_device(0, plat::device_type::hal, nullptr, plat::create_flag::hardware_vertex_processing, &pp, &dev);
    d3ddev_set_default_renderstates(dev);
    d3ddev_set_default_texturestates(dev);
    d3ddev_set_identity_transforms(dev);
    g_qvideo = new QVideo(dev, pp);
    dev->release();
    qvideo_set_screen(640, 480);
}
