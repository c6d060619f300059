// Writes seed packs for the texture-pack fuzz target: packs made by the data kit's packer from
// small pictures (several pages, images without a page, pieces cut by cells), hand-made indexes
// with odd handles and pieces, and IMGP records.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/seed_support.h"
#include "tools/datakit/imgpack_writer.h"
#include "tools/datakit/wave_writer.h"

namespace {

datakit::PngPicture picture(uint32_t a_w, uint32_t a_h, uint32_t a_seed)
{
    datakit::PngPicture p;
    p.width = a_w;
    p.height = a_h;
    for (uint32_t y = 0; y < a_h; ++y)
        for (uint32_t x = 0; x < a_w; ++x)
            p.argb.push_back(((x + y + a_seed) % 5 == 0) ? 0u : 0xFF000000u | (x * 16 + a_seed) << 8 | y * 16);
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    int written = 0;
    auto write = [&](const std::string& a_name, const std::vector<uint8_t>& a_bytes) {
        written += datakit::write_bytes((dir / a_name).string(), a_bytes) ? 1 : 0;
    };
    std::vector<datakit::ImgPackSource> sources = {
        {"a", picture(12, 10, 1), 2, 3},
        {"empty", datakit::PngPicture{4, 4, std::vector<uint32_t>(16, 0), false, {}, {}}, 0, 0},
        {"b", picture(20, 6, 7), -1, 0},
        {"c", picture(9, 17, 3), 0, 5},
    };
    write("packed.imgs", datakit::imgpack_file(datakit::imgpack_build(sources, {32, 4})));
    write("one_page.imgs", datakit::imgpack_file(datakit::imgpack_build(sources, {64, 8})));
    datakit::ImgPack odd = datakit::imgpack_build(sources, {32, 4});
    odd.images[0].handle = 0x12340000; // a handle stored under another value
    odd.images[2].pieces.push_back({-3, 30, 15, -2, 40, 5});
    odd.images[2].pieces.push_back({2147483644, 0, -2147483647, 0, 8, 8});
    odd.images[3].page = 7;
    odd.pages.push_back({1, 2, datakit::imgp_record(odd.images[0].handle, 4, 4, 0, 0)});
    write("odd.imgs", datakit::imgpack_file(odd));
    write("empty.imgs", datakit::imgpack_file(datakit::ImgPack{}));
    write("record.imgp", datakit::imgp_record(0x00010002, 20, 6, 1, 2));
    std::printf("wrote %d seeds to %s\n", written, dir.c_str());
    return written == 5 ? 0 : 1;
}
