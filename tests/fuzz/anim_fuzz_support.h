// Set-up shared by the animation and background fuzz targets: quiet error reports, the bounds
// settings of the game, and a video object on a windowless software device, so that layer
// images load as textures as they do in the game.
#pragma once

#include "engine/app/log.h"
#include "engine/gfx/bounds.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace anim_fuzz {

inline void setup()
{
    tsl_fuzz_quiet();
    qbound_base_unit = 8;
    qbound_max_cells = 32;
    if (g_qvideo)
        return;
    static plat::GpuRef<plat::Gpu> gpu;
    *gpu.put() = plat::Gpu::create(32);
    plat::PresentParameters pp = g_default_present_parameters;
    pp.back_buffer_width = 64;
    pp.back_buffer_height = 64;
    plat::Device* dev = nullptr;
    if (gpu->create_device(0, plat::device_type::hal, nullptr, plat::create_flag::hardware_vertex_processing, &pp, &dev)
        != plat::gpu_ok)
        return;
    d3ddev_set_default_renderstates(dev);
    d3ddev_set_default_texturestates(dev);
    d3ddev_set_identity_transforms(dev);
    g_qvideo = new QVideo(dev, pp);
    dev->release();
}

} // namespace anim_fuzz
