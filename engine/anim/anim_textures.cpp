#include "engine/anim/anim_textures.h"

#include "engine/gfx/tex.h"

QImg* qanim_load_texture(QStream* a_strm)
{
    return QTex::create_from_stream(a_strm);
}

QImg* qanim_texture_copy(QImg* a_img, uint32_t a_fill)
{
    return QTex::create_copy(a_img, QTEX_COPY_POW2 | QTEX_COPY_LEFT | QTEX_COPY_TOP, a_fill);
}
