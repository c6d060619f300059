// The texture side of layered animations (edge_textures.cpp), shared by the loaders.
#pragma once

#include <cstdint>

class QImg;
class QPic;
class QStream;

// One layer image of a cache document: an IMG1 stream loaded as a texture; null on failure.
QImg* qedge_load_layer_image(QStream* a_strm);
// A power-of-two texture copy of a picture with the picture at its top-left, the rest a_fill.
QImg* qedge_texture_copy(QImg* a_img, uint32_t a_fill);
