// Surface formats the device stores: their sizes, lock pitches and the conversion of their pixels
// to the 32-bit A8R8G8B8 form that sampling works on (block-compressed formats are decoded here).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

struct FormatInfo {
    uint32_t format;
    int bits_per_pixel; // 0 for block-compressed formats
    int block_bytes;    // bytes per 4x4 block, 0 for plain formats
    bool has_alpha;
};

// Information on a format the device can create, or null.
const FormatInfo* format_info(uint32_t format);
bool format_is_block_compressed(uint32_t format);
// Bytes from one locked row to the next: whole pixels rounded up to 4 bytes, or for block formats
// one row of 4x4 blocks.
uint32_t format_pitch(uint32_t format, uint32_t width);
// Number of locked rows (block rows for block formats).
uint32_t format_rows(uint32_t format, uint32_t height);

// Converts a whole surface of the given format to A8R8G8B8 words (width x height, tightly packed).
// Channels a format lacks read as 1.0 (255), except the colour of A8, which reads as 0.
void decode_to_argb(uint32_t format, const uint8_t* src, uint32_t pitch, uint32_t width, uint32_t height,
                    uint32_t* dst);

float half_to_float(uint16_t h);
uint16_t float_to_half(float f);
// [0, 1] to a byte, rounded to nearest; out-of-range values are clamped, NaN gives 0.
uint8_t unit_to_byte(float f);

// One 4x4 block to 16 A8R8G8B8 words in row order.
void decode_dxt1_block(const uint8_t* block, uint32_t out[16]);
void decode_dxt3_block(const uint8_t* block, uint32_t out[16]);
void decode_dxt5_block(const uint8_t* block, uint32_t out[16]);

} // namespace plat
