// Uploading pictures from memory into surfaces of each plain format.
#include "platform/gpu/gpu_test_support.h"
#include "platform/gpu/pixel_format.h"
#include "platform/gpu/surface_load.h"

namespace plat::test {
namespace {

class SurfaceLoad : public DeviceFixture {};

// Each format is checked by reading the surface back as 32-bit words, so the expected values show
// what precision the format loses.
TEST_F(SurfaceLoad, ConvertsIntoEveryPlainFormatAndBack)
{
    const uint32_t pic[4] = {0xFF336699u, 0x80FF0000u, 0x0000FF00u, 0xFFFFFFFFu};
    struct Case {
        uint32_t format;
        uint32_t back[4];
    };
    // In a4r4g4b4, alpha 0x80 becomes 8 of 15 and reads back as 0x88, while 0x33, 0x66 and 0x99
    // survive exactly. In a1r5g5b5, 0x33 becomes 6 of 31 and reads back as 0x31, and alpha 0x80
    // counts as opaque. The a8 format keeps no colour, so it reads back black.
    const Case cases[] = {
        {fmt::a8r8g8b8, {0xFF336699u, 0x80FF0000u, 0x0000FF00u, 0xFFFFFFFFu}},
        {fmt::x8r8g8b8, {0xFF336699u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFFFFu}},
        {fmt::a4r4g4b4, {0xFF336699u, 0x88FF0000u, 0x0000FF00u, 0xFFFFFFFFu}},
        {fmt::a1r5g5b5, {0xFF31639Cu, 0xFFFF0000u, 0x0000FF00u, 0xFFFFFFFFu}},
        {fmt::a8, {0xFF000000u, 0x80000000u, 0x00000000u, 0xFF000000u}},
    };
    Rect src_rect{0, 0, 2, 2};
    for (const Case& c : cases) {
        GpuRef<Texture> t;
        ASSERT_EQ(dev->create_texture(2, 2, 1, 0, c.format, pool::managed, t.put()), gpu_ok);
        // The filter value does not matter here: both rectangles are 2 by 2, so pixels are copied
        // without sampling.
        ASSERT_EQ(load_surface_from_memory(t->surface(), nullptr, nullptr, pic, fmt::a8r8g8b8, 8, nullptr, &src_rect,
                                           default_value, 0),
                  gpu_ok);
        uint32_t stride;
        const uint32_t* px = t->surface()->texels(&stride);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(px[(i / 2) * stride + i % 2], c.back[i]) << "format " << c.format << " pixel " << i;
    }
}

TEST_F(SurfaceLoad, ScalesRectanglesAndAppliesTheColourKey)
{
    const uint32_t pic[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFFFF00FFu};
    GpuRef<Texture> t;
    dev->create_texture(8, 8, 1, 0, fmt::a8r8g8b8, pool::managed, t.put());
    // Two source pixels spread over four destination pixels each way, so columns 2 and 3 repeat
    // the first source column and columns 4 and 5 the second.
    Rect s{0, 0, 2, 2}, d{2, 2, 6, 6};
    ASSERT_EQ(load_surface_from_memory(t->surface(), nullptr, &d, pic, fmt::a8r8g8b8, 8, nullptr, &s, tex_filter::point,
                                       0xFFFF00FFu),
              gpu_ok);
    uint32_t stride;
    const uint32_t* px = t->surface()->texels(&stride);
    EXPECT_EQ(px[2 * stride + 2], 0xFF000001u);
    EXPECT_EQ(px[3 * stride + 3], 0xFF000001u);
    EXPECT_EQ(px[2 * stride + 4], 0xFF000002u);
    EXPECT_EQ(px[5 * stride + 5], 0u); // the keyed pixel
    EXPECT_EQ(px[0], 0u);              // outside the destination rectangle
    GpuRef<Texture> dxt;
    dev->create_texture(4, 4, 1, 0, fmt::dxt1, pool::managed, dxt.put());
    EXPECT_EQ(load_surface_from_memory(dxt->surface(), nullptr, nullptr, pic, fmt::a8r8g8b8, 8, nullptr, &s,
                                       tex_filter::point, 0),
              gpu_err_invalid_call);
    // One pixel too wide and too high for the 8 by 8 surface, which must be refused rather than
    // clipped.
    Rect bad{0, 0, 9, 9};
    EXPECT_EQ(
        load_surface_from_memory(t->surface(), nullptr, &bad, pic, fmt::a8r8g8b8, 8, nullptr, &s, tex_filter::point, 0),
        gpu_err_invalid_call);
    // A source row far wider than the pitch, even where its byte count overflows 32 bits.
    Rect wide{0x40000000, 0, 0x40000002, 2}, small{0, 0, 2, 2};
    // The right edge needs 0x40000002 * 4 = 0x100000008 bytes, whose low 32 bits are 8, exactly
    // the pitch passed. Only a 64-bit comparison refuses it.
    EXPECT_EQ(load_surface_from_memory(t->surface(), nullptr, &small, pic, fmt::a8r8g8b8, 8, nullptr, &wide,
                                       tex_filter::point, 0),
              gpu_err_invalid_call);
}

} // namespace
} // namespace plat::test
