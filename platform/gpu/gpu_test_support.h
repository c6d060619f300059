// Helpers shared by the device's unit tests: a headless device, the engine's vertex layout and
// small drawing and read-back helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/gpu_math.h"
#include "platform/gpu/pixel_pipeline.h"

namespace plat::test {

// The engine's 40-byte vertex (format 0x1D2).
struct EngineVertex {
    float x, y, z;
    float nx = 0, ny = 0, nz = -1;
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t specular = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(EngineVertex) == 40);

inline uint32_t ch(uint32_t c, int i)
{
    return (c >> (8 * i)) & 0xFF;
}
inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// A device with a back buffer of w x h and a depth-stencil buffer, no window.
class DeviceFixture : public ::testing::Test {
protected:
    void make_device(uint32_t w = 64, uint32_t h = 64, const DeviceCaps* caps = nullptr)
    {
        gpu.reset();
        dev.reset();
        *gpu.put() = Gpu::create(32);
        if (caps)
            gpu->set_caps(*caps);
        PresentParameters pp;
        pp.back_buffer_width = w;
        pp.back_buffer_height = h;
        pp.flags = 1; // lockable back buffer
        ASSERT_EQ(gpu->create_device(0, device_type::hal, nullptr,
                                     create_flag::hardware_vertex_processing | create_flag::multithreaded, &pp,
                                     dev.put()),
                  gpu_ok);
        // The engine's 2D setup: no lighting, no culling, blending in mode 1, texture x diffuse.
        dev->set_render_state(rs::lighting, 0);
        dev->set_render_state(rs::cull_mode, cull::none);
        dev->set_render_state(rs::z_enable, 0);
        dev->set_fvf(fvf::engine_vertex);
        dev->set_texture_stage_state(0, tss::alpha_op, top::modulate);
        dev->set_texture_stage_state(0, tss::color_arg2, ta::diffuse);
        dev->set_texture_stage_state(0, tss::alpha_arg2, ta::diffuse);
        dev->set_sampler_state(0, samp::address_u, tex_address::clamp);
        dev->set_sampler_state(0, samp::address_v, tex_address::clamp);
        set_screen(w, h);
    }
    void SetUp() override { make_device(); }

    // Pixel coordinates: a point (x, y) lands on pixel (x, y) (the half-pixel shift included).
    void set_screen(uint32_t w, uint32_t h)
    {
        Matrix world = matrix_multiply(
            matrix_translation(-0.5f, -0.5f, 0),
            matrix_multiply(matrix_translation(-float(w) * 0.5f, -float(h) * 0.5f, 0), matrix_scaling(1, -1, 1)));
        dev->set_transform(ts::world, &world);
        Matrix proj = matrix_ortho_lh(float(w), float(h), -268435456.0f, 268435456.0f);
        dev->set_transform(ts::projection, &proj);
        Matrix id = matrix_identity();
        dev->set_transform(ts::view, &id);
    }

    Surface* target()
    {
        Surface* s = nullptr;
        dev->get_render_target(0, &s);
        s->release(); // the device keeps its own reference
        return s;
    }
    uint32_t pixel(int x, int y) { return target()->row32(uint32_t(y))[x]; }
    void fill(uint32_t c) { dev->clear(0, nullptr, clear_flag::target, c, 1.0f, 0); }

    void set_blend(uint32_t op, uint32_t src, uint32_t dst)
    {
        dev->set_render_state(rs::alpha_blend_enable, 1);
        dev->set_render_state(rs::blend_op, op);
        dev->set_render_state(rs::src_blend, src);
        dev->set_render_state(rs::dest_blend, dst);
    }

    // A rectangle as a two-triangle strip with texel coordinates u0..u1, v0..v1.
    GpuResult quad(float l, float t, float r, float b, uint32_t diffuse = 0xFFFFFFFFu, uint32_t specular = 0,
                   float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1, float z = 0)
    {
        EngineVertex v[4] = {{l, t, z, 0, 0, -1, diffuse, specular, u0, v0},
                             {r, t, z, 0, 0, -1, diffuse, specular, u1, v0},
                             {l, b, z, 0, 0, -1, diffuse, specular, u0, v1},
                             {r, b, z, 0, 0, -1, diffuse, specular, u1, v1}};
        return dev->draw_primitive_up(prim::triangle_strip, 2, v, sizeof(EngineVertex));
    }

    // A managed A8R8G8B8 texture filled from a function of (x, y).
    template <class F>
    GpuRef<Texture> make_texture(uint32_t w, uint32_t h, F f, uint32_t format = fmt::a8r8g8b8)
    {
        GpuRef<Texture> t;
        EXPECT_EQ(dev->create_texture(w, h, 1, 0, format, pool::managed, t.put()), gpu_ok);
        LockedRect lr;
        EXPECT_EQ(t->lock_rect(0, &lr, nullptr, 0), gpu_ok);
        for (uint32_t y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch);
            for (uint32_t x = 0; x < w; ++x)
                row[x] = f(x, y);
        }
        t->unlock_rect(0);
        return t;
    }

    GpuRef<Gpu> gpu;
    GpuRef<Device> dev;
};

} // namespace plat::test
