#include "engine/anim/anim_textures.h"

#include <cstring>

#include "engine/app/log.h"
#include "engine/gfx/img.h"
#include "engine/gfx/img1_io.h"
#include "engine/gfx/tex.h"
#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"

namespace {

bool texture_source(uint32_t a_width, uint32_t a_height, uint32_t a_format)
{
    const bool convertible = a_format == QFMT_ARGB32 || (a_format >= QFMT_P1 && a_format <= QFMT_P8);
    return convertible && a_width > 0 && a_height > 0;
}

} // namespace

bool qanim_peek_img1_head(QStream* a_strm, uint32_t* a_width, uint32_t* a_height, uint32_t* a_format)
{
    uint8_t head[16];
    if (a_strm->peek(head, sizeof head) != sizeof head || std::memcmp(head, "IMG1", 4) != 0)
        return false;
    *a_width = qio_le32(head + 4);
    *a_height = qio_le32(head + 8);
    *a_format = qio_le32(head + 12);
    return true;
}

QImg* qanim_load_texture(QStream* a_strm)
{
    // Textures are made from 32-bit and indexed pictures of some size. Any other IMG1 picture
    // is read past and refused as malformed, so the stream stays in step and the texture
    // loader never meets a picture it would stop the program for.
    uint32_t width = 0, height = 0, format = 0;
    if (qanim_peek_img1_head(a_strm, &width, &height, &format) && !texture_source(width, height, format)) {
        if (QPic* pic = qimg_load(a_strm))
            pic->release();
        qerr_handle(QERR_DATA_FORMAT);
        return nullptr;
    }
    return QTex::create_from_stream(a_strm);
}

QImg* qanim_texture_copy(QImg* a_img, uint32_t a_fill)
{
    return QTex::create_copy(a_img, QTEX_COPY_POW2 | QTEX_COPY_LEFT | QTEX_COPY_TOP, a_fill);
}
