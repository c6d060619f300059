// Loads arbitrary bytes as an fm1 font on a windowless software device, then locates and draws
// a few glyphs of what loaded (codes from the input's own table, plus one it may lack).
#include <cstdint>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/font.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/stream.h"
#include "platform/gpu/device.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace {

void make_device()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    plat::Gpu* gpu = plat::Gpu::create(32);
    plat::PresentParameters pp = g_default_present_parameters;
    pp.back_buffer_width = 64;
    pp.back_buffer_height = 64;
    plat::Device* dev = nullptr;
    if (plat::gpu_failed(gpu->create_device(0, plat::device_type::hal, nullptr,
                                            plat::create_flag::hardware_vertex_processing, &pp, &dev)))
        return;
    d3ddev_set_default_renderstates(dev);
    d3ddev_set_default_texturestates(dev);
    d3ddev_set_identity_transforms(dev);
    g_qvideo = new QVideo(dev, pp);
    dev->release();
    qvideo_set_screen(64, 64);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A page may inflate about a thousandfold; keep the pictures and textures small.
    if (size > (1u << 14))
        return 0;
    tsl_fuzz_quiet();
    make_device();
    auto* bytes = const_cast<uint8_t*>(data);
    QLinkedMemoryStream* mem = QLinkedMemoryStream::create(static_cast<int32_t>(size), "fuzz", bytes);
    if (QFont* font = QFont::create(mem)) {
        int drawn = 0;
        for (const auto& [code, index] : font->m_codes) {
            int32_t page = 0, x = 0, y = 0;
            font->locate_glyph(index, &page, &x, &y);
            font->draw_glyph(code, 3, 5, drawn & 1 ? 0 : 9, drawn & 2 ? 0 : 7);
            if (++drawn == 4)
                break;
        }
        font->draw_glyph(0xFFFF, 0, 0, 0, 0);
        font->release();
    }
    mem->release();
    return 0;
}
