// Block-compressed decoding and half floats.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gpu/gpu_test_support.h"
#include "platform/gpu/pixel_format.h"

namespace plat::test {
namespace {

// A colour block: two 5:6:5 end points and 2-bit indices, pixel 0 in the lowest bits.
std::vector<uint8_t> colour_block(uint16_t c0, uint16_t c1, uint32_t indices)
{
    // Low bytes come first, matching how the decoder reads the end points and the indices.
    return {uint8_t(c0),           uint8_t(c0 >> 8),       uint8_t(c1),           uint8_t(c1 >> 8), uint8_t(indices),
            uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
}

TEST(BlockFormats, Dxt1FourAndThreeColourModes)
{
    // Red and blue end points; pixels 0..3 use indices 0, 1, 2, 3.
    uint32_t out[16];
    // Read from the low end the index bits are 0, 1, 2, 3. Red is 0xF800, numerically above blue's
    // 0x001F, which selects the four-colour mode.
    auto b = colour_block(0xF800, 0x001F, 0b11100100);
    decode_dxt1_block(b.data(), out);
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0xFF0000FFu);
    EXPECT_EQ(out[2], 0xFFAA0055u); // (2 x 255 + 0 + 1) / 3, (0 + 255 + 1) / 3
    EXPECT_EQ(out[3], 0xFF5500AAu);
    EXPECT_EQ(out[4], 0xFFFF0000u); // remaining pixels use index 0
    // c0 <= c1: the midpoint and transparent black.
    b = colour_block(0x001F, 0xF800, 0b11100100);
    decode_dxt1_block(b.data(), out);
    EXPECT_EQ(out[2], 0xFF800080u); // (255 + 0 + 1) / 2 = 128 for both
    EXPECT_EQ(out[3], 0x00000000u);
}

TEST(BlockFormats, Dxt3ExplicitAndDxt5InterpolatedAlpha)
{
    uint32_t out[16];
    // Each byte holds two pixels, low half first: 0x0F makes pixel 0 opaque and pixel 1 clear,
    // 0xF0 does the reverse for pixels 2 and 3, and the 7 in the last byte belongs to pixel 15.
    std::vector<uint8_t> b3 = {0x0F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70};
    // Both end points are white, so any change to the colour bits by the alpha step would show.
    auto col = colour_block(0xFFFF, 0xFFFF, 0);
    b3.insert(b3.end(), col.begin(), col.end());
    decode_dxt3_block(b3.data(), out);
    EXPECT_EQ(out[0] >> 24, 0xFFu);
    EXPECT_EQ(out[1] >> 24, 0x00u);
    EXPECT_EQ(out[3] >> 24, 0xFFu);
    EXPECT_EQ(out[15] >> 24, 0x77u); // 7 x 17
    EXPECT_EQ(out[0] & 0xFFFFFF, 0xFFFFFFu);
    // DXT5, a0 > a1: eight levels; indices 0,1,2,7 for pixels 0..3.
    std::vector<uint8_t> b5 = {200, 60};
    uint64_t bits = 0 | 1ull << 3 | 2ull << 6 | 7ull << 9;
    for (int i = 0; i < 6; ++i)
        b5.push_back(uint8_t(bits >> (8 * i)));
    b5.insert(b5.end(), col.begin(), col.end());
    decode_dxt5_block(b5.data(), out);
    EXPECT_EQ(out[0] >> 24, 200u);
    EXPECT_EQ(out[1] >> 24, 60u);
    // 1263 / 7 = 180; the next line gives 563 / 7 = 80.
    EXPECT_EQ(out[2] >> 24, (6 * 200u + 60 + 3) / 7);
    EXPECT_EQ(out[3] >> 24, (200u + 6 * 60 + 3) / 7);
    // a0 <= a1: six levels plus 0 and 255.
    b5[0] = 50;
    b5[1] = 100;
    // Pixels 0 to 2 use index 2, a blend giving 302 / 5 = 60, and the fixed entries 6 and 7.
    bits = 2ull | 6ull << 3 | 7ull << 6;
    for (int i = 0; i < 6; ++i)
        b5[2 + i] = uint8_t(bits >> (8 * i));
    decode_dxt5_block(b5.data(), out);
    EXPECT_EQ(out[0] >> 24, (4 * 50u + 100 + 2) / 5);
    EXPECT_EQ(out[1] >> 24, 0u);
    EXPECT_EQ(out[2] >> 24, 255u);
}

class BlockTextures : public DeviceFixture {};

TEST_F(BlockTextures, Dxt1TextureIsDecodedOnUploadAndDrawn)
{
    GpuRef<Texture> t;
    // An 8 x 4 surface is two blocks side by side, so the second starts 8 bytes after the first.
    ASSERT_EQ(dev->create_texture(8, 4, 1, 0, fmt::dxt1, pool::managed, t.put()), gpu_ok);
    LockedRect lr;
    ASSERT_EQ(t->lock_rect(0, &lr, nullptr, 0), gpu_ok);
    // Equal end points select the three-colour mode, but index 0 is still the opaque first colour.
    auto red = colour_block(0xF800, 0xF800, 0), green = colour_block(0x07E0, 0x07E0, 0);
    std::memcpy(lr.bits, red.data(), 8);
    std::memcpy(static_cast<uint8_t*>(lr.bits) + 8, green.data(), 8);
    t->unlock_rect(0);
    dev->set_texture(0, t.get());
    // With blending off the target receives the drawn colour itself.
    dev->set_render_state(rs::alpha_blend_enable, 0);
    fill(0);
    quad(0, 0, 8, 4);
    // One pixel is checked in each block, so swapped or misplaced blocks would fail.
    EXPECT_EQ(pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(pixel(6, 3), 0xFF00FF00u);
}

TEST(HalfFloat, RoundTripsAndSpecialValues)
{
    struct Case {
        float f;
        uint16_t h;
    };
    // Includes the largest finite half, 65504, a value that overflows to infinity, and 2^-24, the
    // smallest subnormal.
    const Case cases[] = {{0.0f, 0x0000},     {1.0f, 0x3C00},   {-2.0f, 0xC000},        {0.5f, 0x3800},
                          {65504.0f, 0x7BFF}, {1.0e6f, 0x7C00}, {5.9604645e-8f, 0x0001}};
    for (const Case& c : cases) {
        EXPECT_EQ(float_to_half(c.f), c.h) << c.f;
        // Infinity cannot convert back to 1.0e6, so that case is checked in one direction only.
        if (c.h != 0x7C00) {
            EXPECT_EQ(half_to_float(c.h), c.f) << c.h;
        }
    }
    EXPECT_TRUE(std::isnan(half_to_float(0x7E00)));
    EXPECT_EQ(unit_to_byte(NAN), 0);
    EXPECT_EQ(unit_to_byte(2.0f), 255);
    // 0.5 x 255 = 127.5, which rounds up.
    EXPECT_EQ(unit_to_byte(0.5f), 128);
}

} // namespace
} // namespace plat::test
