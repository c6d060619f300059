// Writers for the animation and background formats: raw "EDGE2" documents (8-bit indexed or
// 24-bit layers, palettes, transparent colour, mask layers), "qedg" cache documents, ".ani"
// page animations, ".anilist" lists, "%s.bg" backgrounds and line lists. Fixtures and the
// tsl-anim tool build files through these; they depend on no engine code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datakit/img1_writer.h"

namespace datakit {

// ---- EDGE2 ---------------------------------------------------------------------------------
// A body is a sequence of chunks: tag (u16), size (u32), data. Containers hold chunks.
std::vector<uint8_t> edge2_chunk(uint16_t a_tag, const std::vector<uint8_t>& a_data);
std::vector<uint8_t> edge2_u8(uint16_t a_tag, uint8_t a_value);
std::vector<uint8_t> edge2_u16(uint16_t a_tag, uint16_t a_value);
std::vector<uint8_t> edge2_u32(uint16_t a_tag, uint32_t a_value);
// Concatenation of chunks.
std::vector<uint8_t> edge2_join(const std::vector<std::vector<uint8_t>>& a_chunks);

struct EdgeRawLayer {
    std::string name;
    bool hidden = false;
    uint8_t second_flag = 0;
    uint32_t label = 0xFFFFFFFF; // 0xAARRGGBB; stored as red, green, blue and a zero byte
    uint32_t delay = 100;        // as stored: hundredths of a tick
    std::vector<uint8_t> pixels; // rows top first: one index (8 bits) or B, G, R (24 bits)
};

struct EdgeRawPage {
    std::string name;
    uint8_t flag = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t label = 0xFFFFFFFF;
    uint32_t delay = 100;
    std::vector<EdgeRawLayer> layers;
};

struct EdgeRawDoc {
    uint8_t bpp = 8;
    std::vector<EdgeRawPage> pages;
    std::vector<std::array<uint32_t, 256>> palettes; // 0x00RRGGBB, stored blue, green, red
    uint8_t trans_index = 0;
    uint32_t trans_color = 0; // 0x00RRGGBB, stored blue, green, red
    uint8_t setting_flag = 0; // the 3007 block
    uint32_t setting_color = 0;
};

// The inflated body, and the whole file ("EDGE2", NUL, two spare bytes, the body size, zlib).
std::vector<uint8_t> edge2_body(const EdgeRawDoc& a_doc);
std::vector<uint8_t> edge2_wrap(const std::vector<uint8_t>& a_body, int a_level = 6);
std::vector<uint8_t> edge2_file(const EdgeRawDoc& a_doc, int a_level = 6);
// An 8-bit EDGE2 file of a_pages pages, each one layer of a_width x a_height pixels of palette
// index 1 in the colour a_rgb (0x00RRGGBB); a_width a multiple of 4, as 8-bit pages need.
std::vector<uint8_t> edge2_solid(uint16_t a_width, uint16_t a_height, uint32_t a_rgb, int a_pages = 1);

// ---- qedg ----------------------------------------------------------------------------------
struct QedgLayer {
    std::string name;
    bool hidden = false;
    bool second_flag = false;
    uint32_t delay = 1; // ticks
    uint32_t label = 0xFFFFFFFF;
    Img1Image image;
    // When not empty, the layer's picture as stored instead of the image's IMG1 stream: an
    // "IMGP" record of a texture pack, say.
    std::vector<uint8_t> stored;
};

struct QedgPage {
    std::string name;
    bool flag = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t delay = 1;
    uint32_t label = 0xFFFFFFFF;
    std::vector<QedgLayer> layers;
};

struct QedgDoc {
    std::string name;
    std::vector<QedgPage> pages;
};

std::vector<uint8_t> qedg_file(const QedgDoc& a_doc);

// ---- .ani / .anilist -----------------------------------------------------------------------
struct AniLayer {
    int32_t blend = -1; // negative: the page's
    std::string name;
    Img1Image image;
};

struct AniInfo {
    int32_t key = 0;
    std::array<int32_t, 6> values{};
};

struct AniPage {
    int32_t base = 0;
    int32_t variants = 0;
    int32_t delay = 1;
    int32_t carried1 = 0;
    int32_t blend = 1;
    int32_t carried2 = 0;
    std::vector<AniInfo> info;
    std::string name;
    std::vector<AniLayer> layers;
};

struct AniDoc {
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    int32_t facing = 1;
    int32_t loop_count = 0;
    std::array<std::array<int32_t, 2>, 4> loops{}; // start, length
    std::array<int32_t, 4> extra{};
    std::vector<AniPage> pages;
};

std::vector<uint8_t> ani_page_bytes(const AniPage& a_page);
std::vector<uint8_t> ani_file(const AniDoc& a_doc);
// Entries without a value are written as 'F'.
std::vector<uint8_t> anilist_file(const std::vector<std::optional<AniDoc>>& a_entries);

// ---- backgrounds and line lists ------------------------------------------------------------
struct BgLine {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct BgLayer {
    int32_t carried0 = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t draw_layer = 0; // negative: the stage gives the layer its own draw layer
    float factor1 = 1.0f;
    float factor2 = 1.0f;
    float scale = 1.0f;
    float carried_f = 0.0f;
    int32_t blend = 0;
    int32_t carried1 = 0;
    int32_t carried2 = 255;
    int32_t carried3 = 255;
    int32_t repeat = 0;
    int32_t carried4 = 0;
    std::vector<Img1Image> images;
};

struct BgDoc {
    uint32_t spare = 0;
    std::vector<BgLayer> layers;
    std::array<int32_t, 4> bounds{}; // left, top, right, bottom
    std::vector<BgLine> primary;
    std::optional<std::vector<BgLine>> secondary;
};

std::vector<uint8_t> linelist_bytes(const std::vector<BgLine>& a_lines);
std::vector<uint8_t> bg_layer_bytes(const BgLayer& a_layer);
std::vector<uint8_t> bg_file(const BgDoc& a_doc);

} // namespace datakit
