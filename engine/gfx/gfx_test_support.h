// Shared pieces of the graphics library's tests: a video object on a windowless software device
// (its render target read back byte for byte), a log written to a temporary file, error reports
// counted without message boxes, and small texture helpers.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"
#include "platform/gpu/gpu_math.h"
#include "platform/sys/debug.h"
#include "engine/gfx/golden_test_support.h"
#include "tools/datakit/png_image.h"
#include "tools/datakit/wave_writer.h"

namespace gfx_test {

inline uint32_t channel(uint32_t a_color, int a_index)
{
    return (a_color >> (8 * a_index)) & 0xFF;
}

// Number of error reports of this thread and the latest text.
inline int32_t report_count()
{
    std::lock_guard<std::recursive_mutex> guard(qerr_lock());
    return qerr_get_thread_record()->m_count;
}

inline std::string last_report()
{
    std::lock_guard<std::recursive_mutex> guard(qerr_lock());
    return qerr_get_thread_record()->m_last;
}

// Makes qassert_fail write its text to standard error (for death tests) instead of a box.
inline void quiet_message_boxes()
{
    qerr_flags = 0;
    plat::set_message_box_hook(
        [](const std::string&, const std::string& a_text) { std::fputs(a_text.c_str(), stderr); });
}

// The log goes to a temporary file for the fixture's lifetime.
class LogCapture {
public:
    LogCapture()
    {
        char pattern[] = "/tmp/tsl-gfx-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        m_path = pattern;
        qlog_open(m_path.c_str());
    }
    ~LogCapture()
    {
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
        std::remove(m_path.c_str());
    }
    std::string text() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};

// A video object (g_qvideo) on a windowless device with a w x h back buffer.
class VideoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        quiet_message_boxes();
        make_video(640, 480);
    }
    void TearDown() override
    {
        qref_release(g_qvideo);
        qvideo_matrix_init(nullptr);
        gpu.reset();
    }

    void make_video(uint32_t a_width, uint32_t a_height)
    {
        qref_release(g_qvideo);
        gpu.reset();
        *gpu.put() = plat::Gpu::create(32);
        plat::PresentParameters pp = g_default_present_parameters;
        pp.back_buffer_width = a_width;
        pp.back_buffer_height = a_height;
        plat::Device* dev = nullptr;
        ASSERT_EQ(gpu->create_device(0, plat::device_type::hal, nullptr,
                                     plat::create_flag::hardware_vertex_processing | plat::create_flag::multithreaded,
                                     &pp, &dev),
                  plat::gpu_ok);
        d3ddev_set_default_renderstates(dev);
        d3ddev_set_default_texturestates(dev);
        d3ddev_set_identity_transforms(dev);
        g_qvideo = new QVideo(dev, pp);
        dev->release();
        g_color = 0xFFFFFFFF;
        g_specular = 0;
        g_texel_offset = 0.0f;
    }

    plat::Device* dev() const { return g_qvideo->m_device; }
    plat::Surface* target() const
    {
        plat::Surface* s = nullptr;
        dev()->get_render_target(0, &s);
        s->release(); // the device keeps its own reference
        return s;
    }
    uint32_t pixel(int a_x, int a_y) const { return target()->row32(static_cast<uint32_t>(a_y))[a_x]; }
    void fill(uint32_t a_color) { g_qvideo->clear(a_color); }

    // A managed ARGB texture image filled from f(x, y).
    template <class F>
    QTex* make_tex(uint32_t a_width, uint32_t a_height, F a_f)
    {
        plat::Texture* t = nullptr;
        EXPECT_EQ(dev()->create_texture(a_width, a_height, 1, 0, plat::fmt::a8r8g8b8, plat::pool::managed, &t),
                  plat::gpu_ok);
        plat::LockedRect lr;
        t->lock_rect(0, &lr, nullptr, 0);
        for (uint32_t y = 0; y < a_height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch);
            for (uint32_t x = 0; x < a_width; ++x)
                row[x] = a_f(x, y);
        }
        t->unlock_rect(0);
        auto* tex = new QTex;
        tex->load(t);
        t->release();
        return tex;
    }

    plat::GpuRef<plat::Gpu> gpu;
};

#ifdef TSL_GOLDEN_DIR
// Compares a surface with tests/golden/NAME exactly; TSL_UPDATE_GOLDEN=1 writes it anew instead
// (look at every changed image before committing it).
inline void expect_golden(plat::Surface* a_surface, const std::string& a_name)
{
    datakit::PngPicture got;
    got.width = a_surface->width();
    got.height = a_surface->height();
    for (uint32_t y = 0; y < got.height; ++y)
        got.argb.insert(got.argb.end(), a_surface->row32(y), a_surface->row32(y) + got.width);
    expect_golden_picture(got, std::string(TSL_GOLDEN_DIR) + "/" + a_name);
}
#endif

} // namespace gfx_test
