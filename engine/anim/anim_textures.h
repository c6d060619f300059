// Textures for the animation and background loaders.
#pragma once

#include <cstdint>

class QImg;
class QStream;

// An IMG1 stream (or texture-pack record) loaded as a texture; null after a report.
QImg* qanim_load_texture(QStream* a_strm);
// A power-of-two texture holding a copy of the image at its top-left, the rest a_fill.
QImg* qanim_texture_copy(QImg* a_img, uint32_t a_fill);
