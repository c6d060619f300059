#include "engine/anim/anim_textures.h"

#include "engine/gfx/img.h"
#include "engine/gfx/img1_io.h"

// PLACEHOLDER until the texture creators land: pictures stand in for textures.
QImg* qanim_load_texture(QStream* a_strm)
{
    return qimg_load(a_strm);
}

QImg* qanim_texture_copy(QImg* a_img, uint32_t a_fill)
{
    return nullptr;
}
