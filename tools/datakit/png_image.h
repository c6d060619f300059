// PNG pictures for the data kit (libpng): decoding and encoding, and conversion between PNG and
// IMG1 so that fixtures and sample images can be drawn in an ordinary image editor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/img1_writer.h"

namespace datakit {

struct PngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb; // width x height pixels, 0xAARRGGBB, rows top first
    // Palette images keep their indices and palette (alpha from the transparency chunk).
    bool indexed = false;
    std::vector<uint8_t> indices;
    std::vector<uint32_t> palette;
};

// Throw std::runtime_error for data libpng cannot read or write.
PngPicture png_decode(const std::vector<uint8_t>& a_bytes);
// An RGBA image, or a palette image when the picture is indexed.
std::vector<uint8_t> png_encode(const PngPicture& a_picture);

// A PNG of any colour type and bit depth, for fixtures of readers that must take every kind.
// Samples are given one per channel per pixel, rows top first, at the bit depth (0 to 2^depth - 1):
// grey (type 0), grey and alpha (4), R G B (2), R G B A (6) or a palette index (3).
struct PngSamples {
    uint32_t width = 0;
    uint32_t height = 0;
    int color_type = 6;
    int bit_depth = 8;
    bool interlaced = false; // Adam7
    std::vector<uint16_t> samples;
    std::vector<uint32_t> palette;    // type 3: 0xRRGGBB entries
    std::vector<uint8_t> trns_alpha;  // type 3: the transparency chunk's alpha bytes (none when empty)
    std::vector<uint16_t> trns_color; // types 0 and 2: the colour key (grey, or R G B), none when empty
};
// Throws std::runtime_error for a combination libpng refuses.
std::vector<uint8_t> png_encode_samples(const PngSamples& a_picture);

struct PngToImg1Options {
    int32_t format = -1; // -1: 7 for palette PNGs, 0 for the others
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    uint32_t bounds_cell = 0; // > 0: store a bounds list of runs of non-empty cells this size
};

// Formats 0, 1, 2 from any PNG; 4-7 from palette PNGs whose indices fit the format (the
// transparent index is the first palette entry with alpha 0); 10 (alpha only) from any PNG, each
// pixel's byte its alpha. Throws std::runtime_error.
Img1Image png_to_img1(const PngPicture& a_picture, const PngToImg1Options& a_options = {});
// Formats 0, 1, 2 as RGBA pictures, 4-7 as palette pictures (the transparent index with alpha 0),
// 10 as white seen through each pixel's alpha. Throws std::runtime_error for the others.
PngPicture img1_to_png(const Img1Image& a_image);

// The runs of cells (a_cell x a_cell, from the top-left) holding a pixel with alpha, one
// rectangle per run along each cell row.
std::vector<Img1Rect> cell_bounds(const PngPicture& a_picture, uint32_t a_cell);

} // namespace datakit
