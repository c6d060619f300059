// Decodes arbitrary bytes as a PNG picture into a texture on a windowless software device, and
// reads back every texel of what loads. Chunk checksums are not checked: most mutations would
// otherwise be refused at the checksum and never reach the decoding.
#include <cstdint>

#include "engine/gfx/tex.h"
#include "engine/io/stream.h"
#include "game/core/png_texture.h"
#include "tests/fuzz/anim_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    anim_fuzz::setup();
    tslData_SetPngChecksumsIgnoredForFuzzing(true);
    QLinkedMemoryStream* mem
        = QLinkedMemoryStream::create(static_cast<int32_t>(size), "fuzz.png", const_cast<uint8_t*>(data));
    if (QTex* tex = tslData_DecodePngTexture(mem)) {
        int32_t pitch = 0;
        if (const auto* bits = static_cast<const uint8_t*>(tex->lock(QIMG_LOCK_READ, &pitch))) {
            volatile uint32_t sum = 0; // every texel read, so the sanitizer sees each
            for (int32_t y = 0; y < tex->getheight(); ++y)
                for (int32_t x = 0; x < tex->getwidth() * 4; ++x)
                    sum = sum + bits[static_cast<size_t>(y) * pitch + x];
            tex->unlock();
        }
        tex->release();
    }
    mem->release();
    return 0;
}
