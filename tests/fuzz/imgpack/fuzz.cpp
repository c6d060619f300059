// Loads arbitrary bytes as a texture-pack index on a windowless software device, then draws
// every image whole and by a source rectangle, locks it (assembling it from its page), lists
// its pieces and origin, drops the page textures and draws once more; finally reads the bytes
// as a texture stream (IMG1 or an IMGP record).
#include <cstdint>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/texpack.h"
#include "engine/gfx/video.h"
#include "engine/io/stream.h"
#include "platform/gpu/device.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace {

void make_video()
{
    if (g_qvideo)
        return;
    plat::Gpu* gpu = plat::Gpu::create(32);
    plat::PresentParameters pp = g_default_present_parameters;
    pp.back_buffer_width = 64;
    pp.back_buffer_height = 64;
    plat::Device* dev = nullptr;
    gpu->create_device(0, plat::device_type::hal, nullptr, plat::create_flag::hardware_vertex_processing, &pp, &dev);
    g_qvideo = new QVideo(dev, pp);
    dev->release();
    gpu->release();
    qvideo_set_screen(64, 64);
}

void exercise_images()
{
    const size_t count = g_texpack.images.size();
    for (size_t i = 0; i < count && i < 64; ++i) {
        const QTexPackImage& image = *g_texpack.images[i];
        auto* pack = new QTexPack(image.handle, image.width, image.height);
        pack->draw(10, 10);
        pack->drawrect(QRect{0, 0, 64, 64}, QRect{image.width / 2, 0, image.width, image.height});
        // The lock assembles the record the handle finds (its low 16 bits index the records),
        // which need not be this one: its size bounds the picture made.
        const QTexPackImage* locked = qtexpack_find(&g_texpack, image.handle);
        if (locked && static_cast<int64_t>(locked->width) * locked->height <= (1 << 16)) {
            if (pack->lock(QIMG_LOCK_READ, nullptr)) {
                pack->lock(QIMG_LOCK_READ, nullptr);
                pack->unlock();
                pack->unlock();
            }
        }
        std::vector<QRect> rects;
        qtexpack_get_image_rects(image.handle, &rects);
        int32_t x = 0;
        int32_t y = 0;
        qtexpack_get_origin(image.handle, &x, &y);
        pack->release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    tsl_fuzz_quiet();
    make_video();
    auto* bytes = const_cast<uint8_t*>(data);
    QLinkedMemoryStream* mem = QLinkedMemoryStream::create(static_cast<int32_t>(size), "fuzz", bytes);
    g_qvideo->m_device->begin_scene();
    if (qtexpack_load(mem)) {
        exercise_images();
        qtexpack_release_textures();
        exercise_images();
    }
    mem->seek(0, 0);
    if (QTex* tex = QTex::create_from_stream(mem)) {
        tex->draw(0, 0);
        tex->release();
    }
    g_qvideo->m_device->end_scene();
    qtexpack_clear();
    mem->release();
    return 0;
}
