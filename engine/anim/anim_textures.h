// Textures for the animation and background loaders.
#pragma once

#include <cstdint>

class QImg;
class QStream;

// The width, height and pixel format at the start of an IMG1 stream, read without moving the
// stream; false when the stream does not start with an IMG1 header.
bool qanim_peek_img1_head(QStream* a_strm, uint32_t* a_width, uint32_t* a_height, uint32_t* a_format);
// An IMG1 stream (or texture-pack record) loaded as a texture; null after a report.
QImg* qanim_load_texture(QStream* a_strm);
// A power-of-two texture holding a copy of the image at its top-left, the rest a_fill.
QImg* qanim_texture_copy(QImg* a_img, uint32_t a_fill);
