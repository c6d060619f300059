// Alpha textures made from 8-bit pictures (font pages).
#include <cstring>

#include "engine/app/log.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "platform/gpu/device.h"

// Turns an 8-bit or 32-bit picture into a managed texture of the same size, white in colour, with
// one byte of each source pixel as its alpha. Without a device, with an empty size or after a
// failed creation it reports the failure and returns null.
QTex* QTex::create_alpha(QImg* a_img)
{
    const int32_t w = a_img->getwidth();
    const int32_t h = a_img->getheight();
    plat::Texture* d3dtex = nullptr;
    if (!g_d3ddev || w <= 0 || h <= 0 ||
        plat::gpu_failed(g_d3ddev->create_texture(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, 0,
                                                  plat::fmt::a8r8g8b8, plat::pool::managed, &d3dtex))) {
        qerr_handle("テクスチャを生成できません\n");
        return nullptr;
    }
    auto* tex = new QTex;
    tex->load(d3dtex);
    // Drops only the local reference, so it has to come after load: the texture is still used
    // through tex below.
    d3dtex->release();
    tex->m_imgwidth = w;
    tex->m_imgheight = h;

    const int32_t format = a_img->getfmt();
    if (format != QFMT_P8 && format != QFMT_ARGB32)
        qassert_fail("QTex::create_alpha", "0", __LINE__, "%s", "");
    int32_t src_pitch = 0, dst_pitch = 0;
    const auto* src = static_cast<const uint8_t*>(a_img->lock(1, &src_pitch));
    auto* dst = static_cast<uint8_t*>(tex->lock(0, &dst_pitch));
    if (src && dst) {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = src + static_cast<size_t>(y) * src_pitch;
            auto* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dst_pitch);
            for (int32_t x = 0; x < w; ++x) {
                // In a 32-bit pixel s[4 * x] is the byte at the lowest address: 0x12345633 gives
                // 0x33FFFFFF.
                const uint32_t a = format == QFMT_P8 ? s[x] : s[4 * x];
                d[x] = (a << 24) | 0x00FFFFFF;
            }
        }
    }
    if (dst)
        tex->unlock();
    if (src)
        a_img->unlock();
    return tex;
}
