// Texture packs from the data kit: the file layout round trip, the packer's placement (every
// image whole on one page, pages opened as needed), handles, and tsl-imgpack on a folder of
// PNG and IMG1 pictures.
#include "tools/datakit/imgpack_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/datakit/img1_writer.h"
#include "tools/datakit/wave_writer.h"

namespace {

// Cells of 3 by 5 pixels are clear where x / 3 + y / 5 + a_seed is a multiple of 4: with seed 1, x
// = 9, y = 0 gives 3 + 0 + 1 = 4, so the pixel is 0. The others are opaque and hold the seed in
// red, x in green and y in blue, so a pixel copied from the wrong place or picture shows up in a
// comparison. Seed and coordinates must stay below 256 to keep to their own channel.
datakit::PngPicture picture(uint32_t a_w, uint32_t a_h, uint32_t a_seed)
{
    datakit::PngPicture p;
    p.width = a_w;
    p.height = a_h;
    for (uint32_t y = 0; y < a_h; ++y)
        for (uint32_t x = 0; x < a_w; ++x)
            p.argb.push_back((x / 3 + y / 5 + a_seed) % 4 == 0 ? 0u : 0xFF000000u | a_seed << 16 | x << 8 | y);
    return p;
}

// The image put together again from its pieces on the page pictures.
datakit::PngPicture assemble(const datakit::ImgPack& a_pack, const datakit::ImgPackImage& a_img)
{
    datakit::PngPicture out;
    out.width = static_cast<uint32_t>(a_img.width);
    out.height = static_cast<uint32_t>(a_img.height);
    // Pixels that no piece covers stay clear, so a visible pixel the packer dropped makes the
    // result differ from the source.
    out.argb.assign(size_t(out.width) * out.height, 0);
    // Page -1 marks an image with nothing to draw, and must be caught before the value is used as
    // an index.
    if (a_img.page < 0)
        return out;
    const datakit::PngPicture page
        = datakit::img1_to_png(datakit::img1_parse(a_pack.pages.at(static_cast<size_t>(a_img.page)).data).image);
    // A piece is a rectangle at (sx, sy) on the page that belongs at (dx, dy) in the image.
    for (const datakit::ImgPackPiece& p : a_img.pieces)
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x)
                out.argb[size_t(p.dy + y) * out.width + size_t(p.dx + x)]
                    = page.argb[size_t(p.sy + y) * page.width + size_t(p.sx + x)];
    return out;
}

std::vector<uint8_t> read(const std::filesystem::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which then fails in the parser or
    // comparison that uses it.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ImgPack, FilesRoundTripFieldByField)
{
    datakit::ImgPack pack;
    pack.images.push_back({-1, 0x00010000, 1, 2, 3, 4, "none", {}});
    pack.images.push_back({0, 0x00020001, -5, 6, 8, 8, "two", {{0, 0, 1, 2, 4, 8}, {4, 0, 9, 9, 4, 8}}});
    pack.pages.push_back({16, 16, {1, 2, 3}});
    const std::vector<uint8_t> bytes = datakit::imgpack_file(pack);
    // The first image takes 32 bytes plus its 4-letter name. The second takes 32 plus 3 for the
    // name and 48 for two pieces of 24 bytes.
    EXPECT_EQ(bytes.size(), 2 + 4 + (32 + 4) + (32 + 3 + 48) + 4 + 15 + 2u);
    const datakit::ImgPack back = datakit::imgpack_parse(bytes);
    ASSERT_EQ(back.images.size(), 2u);
    EXPECT_EQ(back.images[1].name, "two");
    EXPECT_EQ(back.images[1].origin_x, -5);
    EXPECT_EQ(back.images[1].pieces, pack.images[1].pieces);
    EXPECT_EQ(back.pages[0].data, pack.pages[0].data);
    EXPECT_EQ(datakit::imgp_record(0x00020001, 8, 8, -5, 6).size(), 24u);
    // A name of 260 characters has to be refused, not cut short.
    pack.images[0].name.assign(260, 'x');
    EXPECT_THROW(datakit::imgpack_file(pack), std::runtime_error);
}

TEST(ImgPack, ThePackerKeepsEachImageWholeOnOnePage)
{
    std::vector<datakit::ImgPackSource> sources;
    // The sizes run from 20 x 18 to 40 x 23. Counted in whole 8-pixel cells they take 4608 pixels,
    // more than the 4096 of a 64 x 64 page, which is why more than one page is expected.
    for (uint32_t n = 0; n < 6; ++n)
        sources.push_back({"p" + std::to_string(n), picture(20 + n * 4, 18 + n, n + 1), int32_t(n), -int32_t(n)});
    // A fully clear picture still gets its entry and handle, but no page and no pieces.
    sources.push_back({"clear", datakit::PngPicture{5, 5, std::vector<uint32_t>(25, 0), false, {}, {}}, 0, 0});
    const datakit::ImgPack pack = datakit::imgpack_build(sources, {64, 8});
    EXPECT_GT(pack.pages.size(), 1u);
    ASSERT_EQ(pack.images.size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        const datakit::ImgPackImage& img = pack.images[i];
        // The low half of a handle is the image's index. The high half is not zero and the top bit
        // is clear, so a handle is neither 0 nor negative when read as a signed 32-bit number.
        EXPECT_EQ(img.handle & 0xFFFF, i);
        EXPECT_NE(img.handle >> 16, 0u);
        EXPECT_LT(img.handle, 0x80000000u);
        EXPECT_EQ(img.name, sources[i].name);
        EXPECT_EQ(img.origin_x, sources[i].origin_x);
        EXPECT_EQ(assemble(pack, img).argb, sources[i].picture.argb);
        for (const datakit::ImgPackPiece& p : img.pieces) {
            EXPECT_LE(p.sx + p.width, 64);
            EXPECT_LE(p.sy + p.height, 64);
        }
    }
    EXPECT_EQ(pack.images.back().page, -1);
    EXPECT_TRUE(pack.images.back().pieces.empty());
    EXPECT_THROW(datakit::imgpack_build({{"big", picture(70, 70, 1), 0, 0}}, {64, 8}), std::runtime_error);
    // Every source would fit on a page of 48, so it is the page size itself that is refused.
    EXPECT_THROW(datakit::imgpack_build(sources, {48, 8}), std::runtime_error);
}

TEST(ImgPack, ToolPacksAFolderOfPngAndImg1Pictures)
{
    // The process id keeps test runs at the same time out of each other's folders.
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl-imgpack-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "in");
    ASSERT_TRUE(datakit::write_bytes((dir / "in" / "b_png.png").string(), datakit::png_encode(picture(30, 20, 2))));
    datakit::Img1Image img = datakit::png_to_img1(picture(12, 40, 3));
    // This origin travels inside the IMG1 file, while the PNG gets its origin from pack.txt.
    img.origin_x = 6;
    img.origin_y = 39;
    ASSERT_TRUE(datakit::write_bytes((dir / "in" / "a_img.img").string(), datakit::img1_file(img)));
    // A file that is no picture must be passed over, which the count of two images below confirms.
    ASSERT_TRUE(datakit::write_bytes((dir / "in" / "notes.txt").string(), {'h', 'i'}));
    const std::string pack_text = "page 32 # overridden below\norigin b_png 15 -2\n";
    ASSERT_TRUE(datakit::write_bytes((dir / "in" / "pack.txt").string(), {pack_text.begin(), pack_text.end()}));
    const std::string tool = TSL_IMGPACK_PROGRAM;
    const std::string run = tool + " --page 64 --cell 4 --records " + (dir / "rec").string() + " "
                            + (dir / "in").string() + " " + (dir / "_imgpack.imgs").string();
    ASSERT_EQ(std::system(run.c_str()), 0);
    const datakit::ImgPack pack = datakit::imgpack_parse(read(dir / "_imgpack.imgs"));
    ASSERT_EQ(pack.images.size(), 2u);
    // b_png was written first, yet a_img is expected first: the order must not depend on when the
    // files were created.
    EXPECT_EQ(pack.images[0].name, "a_img");
    EXPECT_EQ(pack.images[0].origin_y, 39);
    EXPECT_EQ(pack.images[1].name, "b_png");
    EXPECT_EQ(pack.images[1].origin_x, 15);
    EXPECT_EQ(pack.images[1].origin_y, -2);
    // The command line's 64 wins over the 32 in pack.txt.
    EXPECT_EQ(pack.pages.at(0).value1, 64u);
    EXPECT_EQ(assemble(pack, pack.images[1]).argb, picture(30, 20, 2).argb);
    EXPECT_EQ(read(dir / "rec" / "a_img.imgp"), datakit::imgp_record(pack.images[0].handle, 12, 40, 6, 39));
    const std::string bad
        = tool + " --page 100 " + (dir / "in").string() + " " + (dir / "x.imgs").string() + " 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    std::filesystem::remove_all(dir);
}

} // namespace
