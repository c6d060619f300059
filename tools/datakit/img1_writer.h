// Writes IMG1 images in every form the engine's reader accepts (any pixel format, palette
// block, bounds block, raw or zlib-compressed pixel block), and parses them back for the
// data kit's converters and for tests that check what the engine wrote. Independent of the
// engine's own image code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datakit {

struct Img1Palette {
    int32_t transparent = -1;     // index read as fully transparent, or negative for none
    std::vector<uint32_t> colors; // 0xAARRGGBB; its size is the stored count
};

struct Img1Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Img1Rect&) const = default;
};

struct Img1Image {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    std::optional<Img1Palette> palette;          // written when present
    std::optional<std::vector<Img1Rect>> bounds; // 'B' block when present, else 'b'
    std::vector<uint8_t> rows;                   // height rows of img1_pitch bytes
};

struct Img1WriteOptions {
    bool compressed = false;  // 'Z' and a zlib stream instead of raw rows
    int level = 6;            // zlib level of a compressed block
    uint8_t raw_marker = 'z'; // the byte in front of raw rows (any byte but 'Z' means raw)
};

// Bits per pixel of the formats the engine keeps in memory (0 for the others).
uint32_t img1_bits(uint32_t a_format);
// Palette entries a format carries (2, 4, 16, 256 for formats 4-7 and 10; else 0).
uint32_t img1_palette_entries(uint32_t a_format);
// Row pitch: ((bits x width + 31) / 32) x 4 bytes.
uint32_t img1_pitch(uint32_t a_format, uint32_t a_width);
// A picture of the given size and format with zeroed rows and, for indexed formats, a grey
// palette of the format's entries and no transparent index.
Img1Image img1_blank(uint32_t a_width, uint32_t a_height, uint32_t a_format);
// A 32-bit picture (format 0) of one opaque colour (0xRRGGBB).
Img1Image img1_solid(uint32_t a_width, uint32_t a_height, uint32_t a_rgb);

// The whole IMG1 stream.
std::vector<uint8_t> img1_file(const Img1Image& a_image, const Img1WriteOptions& a_options = {});

struct Img1Parsed {
    Img1Image image;
    bool compressed = false;
    // The blocks in stream order, e.g. "IMG1 header P B z rows IMG1".
    std::string blocks;
    size_t size = 0; // bytes the stream took
};

// Parses an IMG1 stream; throws std::runtime_error for anything malformed.
Img1Parsed img1_parse(const std::vector<uint8_t>& a_bytes);

// Index of pixel x of an indexed row (formats 4-7 and 10), the first pixel in the top bits.
uint32_t img1_get_index(const uint8_t* a_row, uint32_t a_format, uint32_t a_x);
void img1_set_index(uint8_t* a_row, uint32_t a_format, uint32_t a_x, uint32_t a_index);

} // namespace datakit
