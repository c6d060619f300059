// The helper library's small text font for diagnostic overlays. It is a built-in bitmap font:
// printable ASCII from a 5x7 pixel glyph table in a 6-pixel cell, hiragana and katakana (with
// the long vowel mark) from a 12x12 full-width table, every other character (kanji included) as
// a hollow full-width box, half-width forms as a half-width box.
// Text is drawn straight into the current render target, alpha-blended in the given colour.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/gpu_types.h"

namespace plat {

class Device;

struct FontDesc {
    int32_t height = 12;
    uint32_t width = 0, weight = 0, mip_levels = 0;
    int32_t italic = 0;
    uint8_t charset = 1, output_precision = 0, quality = 0, pitch_and_family = 0;
    char face_name[32] = {};
};

namespace text_format {
inline constexpr uint32_t left = 0x0, top = 0x0, single_line = 0x20, no_clip = 0x100, calc_rect = 0x400;
}

class Font : public GpuObject {
public:
    // Draws text (UTF-8; count < 0: up to its terminating zero) with its top-left corner at the
    // rectangle's top-left. Returns the height of the text in pixels, 0 on failure. With
    // calc_rect nothing is drawn and the rectangle receives the text's extent. Without no_clip the
    // text is also clipped to the rectangle.
    int draw_text(void* sprite, const char* text, int count, Rect* rect, uint32_t format, uint32_t color);
    // The same for wide-character text.
    int draw_text_w(void* sprite, const wchar_t* text, int count, Rect* rect, uint32_t format, uint32_t color);
    const FontDesc& desc() const { return desc_; }
    GpuResult get_device(Device** out) const;

    // Cell size of a code point at this height.
    int advance(char32_t c) const;
    int line_height() const;

protected:
    ~Font() override;

private:
    friend GpuResult create_font_indirect(Device*, const FontDesc*, Font**);
    Font() = default;
    int draw_code_points(const std::u32string& text, Rect* rect, uint32_t format, uint32_t color);
    Device* device_ = nullptr;
    FontDesc desc_;
    int scale_ = 1;
};

GpuResult create_font_indirect(Device* device, const FontDesc* desc, Font** out);

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string utf8_to_u32(const char* text, size_t length);

} // namespace plat
