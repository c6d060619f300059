/*
 * Encodes small PNG pictures in memory, loads them through the texture decoder and compares the
 * resulting pixels with hand-written 0xAARRGGBB values. picture() and palette_picture() describe
 * the samples, the fixture's load() stores the encoded bytes as a data file and opens it by name,
 * and texels() reads the texture back. Broken input, chunk checksums and a missing file are
 * covered as well. A texture that loads belongs to the test, which has to release it.
 */
#include "game/core/png_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gfx/tex.h"
#include "engine/io/stream.h"
#include "game/core/core_test_support.h"
#include "tools/datakit/png_image.h"

namespace {

using core_test::DataTreeVideoTest;

// The height follows from the number of samples: six samples of type 2 (three channels) at width 2
// give 6 / 3 / 2 = 1 row. Types 0 and 3 have one channel. The width must not be zero, and samples
// that do not fill a row are lost in the division.
datakit::PngSamples picture(int a_type, int a_depth, uint32_t a_width, std::vector<uint16_t> a_samples)
{
    datakit::PngSamples pic;
    pic.color_type = a_type;
    pic.bit_depth = a_depth;
    pic.width = a_width;
    const uint32_t channels = a_type == 2 ? 3 : a_type == 6 ? 4 : a_type == 4 ? 2 : 1;
    pic.height = static_cast<uint32_t>(a_samples.size() / channels / a_width);
    pic.samples = std::move(a_samples);
    return pic;
}

// Makes a picture one row high, with one pixel per index.
datakit::PngSamples palette_picture(int a_depth, std::vector<uint16_t> a_indices, std::vector<uint8_t> a_trns)
{
    // Taken before the call below, which moves the indices away.
    const auto width = static_cast<uint32_t>(a_indices.size());
    datakit::PngSamples pic = picture(3, a_depth, width, std::move(a_indices));
    pic.palette = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    // A PNG palette may not have more entries than the bit depth can index, so depth 1 keeps two
    // of the four colours and depths from 2 up keep all four.
    pic.palette.resize(std::min<size_t>(pic.palette.size(), size_t{1} << a_depth));
    pic.trns_alpha = std::move(a_trns);
    return pic;
}

// The texture's pixels as 0xAARRGGBB, rows top first.
std::vector<uint32_t> texels(QTex* a_tex)
{
    std::vector<uint32_t> out;
    int32_t pitch = 0;
    const auto* bits = static_cast<const uint8_t*>(a_tex->lock(QIMG_LOCK_READ, &pitch));
    // A failed lock gives an empty list, which then differs from the expected pixels and fails the
    // test.
    if (!bits)
        return out;
    for (int32_t y = 0; y < a_tex->getheight(); ++y)
        for (int32_t x = 0; x < a_tex->getwidth(); ++x) {
            // Rows are a pitch apart, which may be more than width * 4 bytes, so the address is
            // built from the pitch. The bytes lie in memory as B, G, R, A.
            const uint8_t* p = bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4;
            out.push_back(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    a_tex->unlock();
    return out;
}

class PngTexture : public DataTreeVideoTest {
protected:
    // Writes the picture as a loose file (or into the archive) and loads it.
    QTex* load(const std::string& a_name, const std::vector<uint8_t>& a_bytes, bool a_archived = false)
    {
        // The same call serves loose and archived files; the last field decides where the bytes
        // go.
        write({{a_name, a_bytes, a_archived}});
        return tslData_LoadPngTexture(a_name.c_str());
    }
};

// Low grey depths are scaled to the full range: 1 of 3 at depth 2 is 0x55, and 3 of 15 at depth 4
// is 0x33. 16-bit samples lose their low byte without rounding, so 0x22FF gives 0x22 and not 0x23.
TEST_F(PngTexture, EveryColourTypeAndDepthLoads)
{
    // The first pixel equals the colour key, so applying the key would show up as a pixel with
    // alpha 0.
    datakit::PngSamples grey_key = picture(0, 8, 2, {0x12, 0xFE});
    grey_key.trns_color = {0x12};
    datakit::PngSamples rgb_key = picture(2, 8, 1, {0x11, 0x22, 0x33});
    rgb_key.trns_color = {0x11, 0x22, 0x33};
    const struct {
        const char* what;
        datakit::PngSamples pic;
        std::vector<uint32_t> want;
    } cases[] = {
        {"grey 1", picture(0, 1, 3, {1, 0, 1}), {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"grey 2", picture(0, 2, 2, {3, 1}), {0xFFFFFFFF, 0xFF555555}},
        {"grey 4", picture(0, 4, 2, {0xF, 0x3}), {0xFFFFFFFF, 0xFF333333}},
        {"grey 8", picture(0, 8, 2, {0x12, 0xFE}), {0xFF121212, 0xFFFEFEFE}},
        {"grey 16", picture(0, 16, 2, {0x1234, 0xABCD}), {0xFF121212, 0xFFABABAB}},
        // A colour key of a grey or RGB picture is not applied: those pictures are opaque.
        {"grey 8 with a key", grey_key, {0xFF121212, 0xFFFEFEFE}},
        {"grey+alpha 8", picture(4, 8, 2, {0x40, 0x80, 0xFF, 0x00}), {0x80404040, 0x00FFFFFF}},
        {"grey+alpha 16", picture(4, 16, 1, {0x40FF, 0x8001}), {0x80404040}},
        {"RGB 8", picture(2, 8, 2, {0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC}), {0xFF112233, 0xFFAABBCC}},
        {"RGB 16", picture(2, 16, 1, {0x1199, 0x2288, 0x3377}), {0xFF112233}},
        {"RGB 8 with a key", rgb_key, {0xFF112233}},
        {"RGBA 8", picture(6, 8, 2, {0x11, 0x22, 0x33, 0x44, 1, 2, 3, 0}), {0x44112233, 0x00010203}},
        {"RGBA 16", picture(6, 16, 1, {0x1100, 0x22FF, 0x3380, 0x4401}), {0x44112233}},
        {"palette 1", palette_picture(1, {1, 0, 1}, {}), {0xFF405060, 0xFF102030, 0xFF405060}},
        {"palette 2", palette_picture(2, {3, 2, 0}, {}), {0xFFA0B0C0, 0xFF708090, 0xFF102030}},
        {"palette 4", palette_picture(4, {2, 3}, {}), {0xFF708090, 0xFFA0B0C0}},
        {"palette 8", palette_picture(8, {0, 3}, {}), {0xFF102030, 0xFFA0B0C0}},
    };
    for (const auto& c : cases) {
        // The name is reused, so each round replaces the picture of the one before.
        QTex* tex = load("pic.png", datakit::png_encode_samples(c.pic));
        ASSERT_NE(tex, nullptr) << c.what;
        EXPECT_EQ(tex->getwidth(), static_cast<int32_t>(c.pic.width)) << c.what;
        EXPECT_EQ(texels(tex), c.want) << c.what;
        tex->release();
    }
}

// The decoder compares every index with the first byte of the chunk and clears the colour of a
// match along with its alpha. With {2, 0, 0} the third pixel is therefore 0x00000000 and not
// 0x00708090. The value 255 matches none of the indices 0 to 3, so nothing becomes transparent.
TEST_F(PngTexture, APaletteTransparencyChunkMakesOnlyTheIndexOfItsFirstByteTransparent)
{
    const struct {
        const char* what;
        std::vector<uint8_t> trns;
        std::vector<uint32_t> want; // indices 0, 1, 2, 3
    } cases[] = {
        // Index 1's half alpha is not honoured: only index 0 (the first byte) is transparent.
        {"first byte 0", {0, 0x80}, {0x00000000, 0xFF405060, 0xFF708090, 0xFFA0B0C0}},
        // The first byte is taken as an index: 2 is transparent, index 0 (alpha 2) stays opaque.
        {"first byte 2", {2, 0, 0}, {0xFF102030, 0xFF405060, 0x00000000, 0xFFA0B0C0}},
        {"first byte 255", {0xFF}, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}},
    };
    // At depth 2 all four indices share one byte, which must be unpacked before the comparison; at
    // depth 8 each index has its own byte.
    for (int depth : {2, 8}) {
        for (const auto& c : cases) {
            QTex* tex = load("cube.png", datakit::png_encode_samples(palette_picture(depth, {0, 1, 2, 3}, c.trns)));
            ASSERT_NE(tex, nullptr) << c.what;
            EXPECT_EQ(texels(tex), c.want) << c.what << " depth " << depth;
            tex->release();
        }
    }
}

TEST_F(PngTexture, InterlacedPicturesFromTheArchiveHaveTheirOriginAtTheCentre)
{
    // 7 x 5 RGBA pixels, each different, stored Adam7-interlaced in the archive.
    std::vector<uint16_t> samples;
    std::vector<uint32_t> want;
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x) {
            // Red grows with x and green with y, so a pixel put in the wrong place by the
            // interlace passes changes the comparison. Red reaches 180, green 160, and alpha falls
            // no lower than 255 - 24 = 231, so every value fits in a byte.
            const uint32_t r = x * 30, g = y * 40, b = x + y, a = 0xFF - x * y;
            samples.insert(samples.end(), {uint16_t(r), uint16_t(g), uint16_t(b), uint16_t(a)});
            want.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    datakit::PngSamples pic = picture(6, 8, 7, samples);
    pic.interlaced = true;
    QTex* tex = load("effect14.png", datakit::png_encode_samples(pic), true);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->getwidth(), 7);
    EXPECT_EQ(tex->getheight(), 5);
    // The origin is half the size with the fraction dropped: 7 / 2 = 3 and 5 / 2 = 2.
    EXPECT_EQ(tex->m_ox, 3);
    EXPECT_EQ(tex->m_oy, 2);
    EXPECT_EQ(texels(tex), want);
    tex->release();
}

TEST_F(PngTexture, BrokenPicturesGiveNull)
{
    // A picture big enough for several compressed blocks of image data.
    std::vector<uint16_t> noise;
    // A fixed seed makes the same noise on every run. Noise hardly compresses, which keeps the
    // file large enough for the cuts below.
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < 64 * 64 * 4; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The top byte of the 32-bit state is a sample from 0 to 255, as bit depth 8 requires.
        noise.push_back(static_cast<uint16_t>(seed >> 24));
    }
    const std::vector<uint8_t> good = datakit::png_encode_samples(picture(6, 8, 64, noise));
    ASSERT_GT(good.size(), 1000u);
    std::vector<uint8_t> damaged = good;
    // XOR with a nonzero value is sure to change the byte, here in the middle of the file.
    damaged[good.size() / 2] ^= 0x5A;
    // A well-formed picture of 5000 x 1 pixels. It passes the header step and is refused when the
    // texture is created, before any row memory is allocated.
    datakit::PngSamples too_wide = picture(0, 1, 5000, std::vector<uint16_t>(5000, 1));

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"not a PNG", datakit::text_bytes("just some text, no picture")},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"cut in the image data", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"damaged image data", damaged},
        {"wider than the device allows", datakit::png_encode_samples(too_wide)},
    };
    for (const auto& c : cases) {
        // Taken anew in each round as a baseline. The check is for more, not for exactly one more,
        // because the decoder may report the cause before tslData_LoadPngTexture() reports the
        // path.
        const int32_t reports = gfx_test::report_count();
        EXPECT_EQ(load("broken.png", c.bytes), nullptr) << c.what;
        EXPECT_GT(gfx_test::report_count(), reports) << c.what;
    }
    // The stream-level decoder reads from where the stream stands and leaves it to the caller.
    QMemoryStream* mem = QMemoryStream::create_from_buffer("good.png", good.data(), static_cast<int32_t>(good.size()));
    QTex* tex = tslData_DecodePngTexture(mem);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->getwidth(), 64);
    tex->release();
    // A count of 1 means the decoder neither kept a reference to the stream nor released the
    // caller's.
    EXPECT_EQ(mem->refcount(), 1);
    mem->release();
}

// Chunks whose checksum does not match are refused; only the fuzz target, whose mutations would
// otherwise rarely get past the checksums, has them read as they are.
TEST_F(PngTexture, ChunkChecksumsAreCheckedUnlessTheFuzzTargetSaysOtherwise)
{
    const std::vector<uint16_t> samples = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
    std::vector<uint8_t> bytes = datakit::png_encode_samples(picture(6, 8, 3, samples));
    // The chunks follow the 8-byte signature: length, type, data, checksum.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        // Chunk lengths are big-endian and count the data alone, so a whole chunk takes 12 bytes
        // more. The first one, IHDR, has 13 data bytes: it starts at 8, its checksum is at 29 and
        // the next chunk begins at 33.
        const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 | size_t(bytes[at + 2]) << 8
                              | bytes[at + 3];
        const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        // Only the checksum is altered, not the data, so the pixels still decode correctly once
        // the check is off.
        if (type == "IHDR" || type == "IDAT")
            bytes[at + 8 + length] ^= 0xFF;
        at += 12 + length;
    }
    // Opens a new stream for each attempt, since decoding moves the position. The caller owns the
    // texture returned.
    auto decode = [&] {
        QMemoryStream* mem = QMemoryStream::create_from_buffer("crc.png", bytes.data(), static_cast<int32_t>(bytes.size()));
        QTex* tex = tslData_DecodePngTexture(mem);
        mem->release();
        return tex;
    };
    const int32_t reports = gfx_test::report_count();
    EXPECT_EQ(decode(), nullptr);
    EXPECT_GT(gfx_test::report_count(), reports);

    tslData_SetPngChecksumsIgnoredForFuzzing(true);
    QTex* tex = decode();
    // The switch is one global for the whole process. It is reset before the ASSERT, which would
    // leave the test early on failure and carry the setting into later tests.
    tslData_SetPngChecksumsIgnoredForFuzzing(false);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(texels(tex), (std::vector<uint32_t>{0xFFFF0000u, 0x8000FF00u, 0x000000FFu}));
    tex->release();
    EXPECT_EQ(decode(), nullptr) << "switched off again";
}

using PngTextureDeathTest = PngTexture;

// EXPECT_EXIT runs the load in a child process, so the exit does not stop the test program. No
// file is written first, which leaves cube2.png missing.
TEST_F(PngTextureDeathTest, AMissingFileEndsTheProgram)
{
    EXPECT_EXIT(tslData_LoadPngTexture("cube2.png"), ::testing::ExitedWithCode(tslData_MissingFileExitCode), "");
}

} // namespace
