// Texture packs: the "_imgpack.imgs" index (images assembled from rectangular pieces of shared
// texture pages, each page an IMG1 picture inside the file), the 24-byte "IMGP" records that
// stand for a pack image in a texture stream, and a packer that cuts pictures into pieces and
// places them on pages. Independent of the engine's own pack code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/png_image.h"

namespace datakit {

struct ImgPackPiece {
    int32_t dx = 0, dy = 0; // position inside the image
    int32_t sx = 0, sy = 0; // position on the page
    int32_t width = 0, height = 0;
    bool operator==(const ImgPackPiece&) const = default;
};

struct ImgPackImage {
    int32_t page = -1; // negative: the image has no page (nothing visible)
    uint32_t handle = 0;
    int32_t origin_x = 0, origin_y = 0;
    int32_t width = 0, height = 0;
    std::string name; // below 260 bytes
    std::vector<ImgPackPiece> pieces;
};

struct ImgPackPage {
    // Two values the engine keeps without using them; this kit writes the page's width and
    // height there.
    uint32_t value1 = 0, value2 = 0;
    std::vector<uint8_t> data; // the page picture (an IMG1 stream)
};

struct ImgPack {
    std::vector<ImgPackImage> images; // image i answers to handles whose low 16 bits are i
    std::vector<ImgPackPage> pages;
};

// The whole "_imgpack.imgs" file.
std::vector<uint8_t> imgpack_file(const ImgPack& a_pack);
// Parses one; throws std::runtime_error for anything malformed.
ImgPack imgpack_parse(const std::vector<uint8_t>& a_bytes);

// "IMGP", handle, width, height, origin x, origin y.
std::vector<uint8_t> imgp_record(uint32_t a_handle, uint32_t a_width, uint32_t a_height, int32_t a_origin_x,
                                 int32_t a_origin_y);

// The handle this kit gives image a_index: the index in the low 16 bits and, above, 15 bits
// of the name's CRC-32 (never 0), so a record that names an image of another pack is noticed.
uint32_t imgpack_handle(uint32_t a_index, const std::string& a_name);

struct ImgPackSource {
    std::string name;
    PngPicture picture;
    int32_t origin_x = 0, origin_y = 0;
};

struct ImgPackOptions {
    uint32_t page_size = 256; // square pages of this power-of-two side, at most 1024
    uint32_t cell = 16;       // pieces are runs of cells of this size holding visible pixels
};

// Cuts every picture into pieces (runs of cells with a visible pixel, no wider than a page) and
// places each picture's pieces together on one page, opening a new page when they do not fit.
// Throws std::runtime_error for a picture whose pieces do not fit an empty page.
ImgPack imgpack_build(const std::vector<ImgPackSource>& a_sources, const ImgPackOptions& a_options = {});

} // namespace datakit
