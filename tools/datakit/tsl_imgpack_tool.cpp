// tsl-imgpack: packs a folder of pictures into a texture pack.
//   tsl-imgpack [--page N] [--cell N] [--records DIR] IN OUT
// Every PNG or IMG1 file of the folder IN (in name order) becomes one pack image named after the
// file without its extension; an IMG1 picture keeps its origin, a PNG's origin is (0, 0) unless
// pack.txt gives one. Each picture is cut into runs of CELL-sized cells (default 16) holding
// visible pixels, and its pieces are placed together on square pages of N pixels (a power of
// two up to 1024, default 256). OUT is the "_imgpack.imgs" file. --records DIR also writes
// NAME.imgp, the 24-byte IMGP record that stands for each image in a texture stream.
// A file "pack.txt" in the folder may hold lines "page N", "cell N" (the command line wins) and
// "origin NAME X Y" (the origin of a PNG picture); '#' starts a comment.
#include "tools/datakit/tools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/img1_writer.h"
#include "tools/datakit/imgpack_writer.h"
#include "tools/datakit/png_image.h"

namespace datakit::tsl_imgpack {

namespace {

namespace fs = std::filesystem;

int usage()
{
    std::fprintf(stderr, "usage: tsl-imgpack [--page N] [--cell N] [--records DIR] IN OUT\n");
    return 2;
}

bool starts_with(const std::vector<uint8_t>& a_bytes, const char* a_sign, size_t a_len)
{
    return a_bytes.size() >= a_len && std::memcmp(a_bytes.data(), a_sign, a_len) == 0;
}

// The pictures of the folder in name order; files that are neither PNG nor IMG1 are skipped.
std::vector<datakit::ImgPackSource> read_folder(const fs::path& a_dir)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(a_dir))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<datakit::ImgPackSource> sources;
    for (const fs::path& file : files) {
        const std::vector<uint8_t> bytes = datakit::read_file_bytes(file);
        datakit::ImgPackSource src;
        src.name = file.stem().string();
        try {
            if (starts_with(bytes, "IMG1", 4)) {
                const datakit::Img1Image img = datakit::img1_parse(bytes).image;
                src.picture = datakit::img1_to_png(img);
                src.origin_x = img.origin_x;
                src.origin_y = img.origin_y;
            } else if (starts_with(bytes, "\x89PNG", 4)) {
                src.picture = datakit::png_decode(bytes);
            } else {
                continue;
            }
        } catch (const std::exception& e) {
            throw std::runtime_error(file.string() + ": " + e.what());
        }
        sources.push_back(std::move(src));
    }
    return sources;
}

struct PackText {
    uint32_t page = 0;
    uint32_t cell = 0;
    std::map<std::string, std::pair<int32_t, int32_t>> origins;
};

PackText read_pack_text(const fs::path& a_path)
{
    PackText text;
    std::ifstream in(a_path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        bool ok = false;
        if (key == "page") {
            ok = static_cast<bool>(words >> text.page);
        } else if (key == "cell") {
            ok = static_cast<bool>(words >> text.cell);
        } else if (key == "origin") {
            std::string name;
            int32_t x = 0;
            int32_t y = 0;
            ok = static_cast<bool>(words >> name >> x >> y);
            text.origins[name] = {x, y};
        }
        if (!ok)
            throw std::runtime_error(a_path.string() + ":" + std::to_string(number) + ": cannot read '" + line + "'");
    }
    return text;
}

} // namespace

int run(int argc, char** argv)
{
    datakit::ImgPackOptions options;
    std::string records;
    bool page_given = false;
    bool cell_given = false;
    std::vector<std::string> args;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--page" && i + 1 < argc) {
                options.page_size = static_cast<uint32_t>(std::stoul(argv[++i]));
                page_given = true;
            } else if (arg == "--cell" && i + 1 < argc) {
                options.cell = static_cast<uint32_t>(std::stoul(argv[++i]));
                cell_given = true;
            } else if (arg == "--records" && i + 1 < argc)
                records = argv[++i];
            else if (arg.rfind("--", 0) == 0)
                return usage();
            else
                args.push_back(arg);
        }
    } catch (const std::exception&) {
        return usage();
    }
    if (args.size() != 2)
        return usage();
    datakit::ImgPack pack;
    try {
        if (!fs::is_directory(args[0]))
            throw std::runtime_error("not a folder");
        std::vector<datakit::ImgPackSource> sources = read_folder(args[0]);
        const fs::path pack_text = fs::path(args[0]) / "pack.txt";
        if (fs::exists(pack_text)) {
            const PackText text = read_pack_text(pack_text);
            if (text.page && !page_given)
                options.page_size = text.page;
            if (text.cell && !cell_given)
                options.cell = text.cell;
            for (datakit::ImgPackSource& src : sources)
                if (const auto it = text.origins.find(src.name); it != text.origins.end()) {
                    src.origin_x = it->second.first;
                    src.origin_y = it->second.second;
                }
        }
        pack = datakit::imgpack_build(sources, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-imgpack: %s: %s\n", args[0].c_str(), e.what());
        return 1;
    }
    // The pack and its records are written as one: a failure leaves none of them.
    try {
        std::vector<datakit::OutputFile> files = {{args[1], datakit::imgpack_file(pack)}};
        if (!records.empty()) {
            for (const datakit::ImgPackImage& img : pack.images)
                files.push_back({fs::path(records) / (img.name + ".imgp"),
                                 datakit::imgp_record(img.handle, static_cast<uint32_t>(img.width),
                                                      static_cast<uint32_t>(img.height), img.origin_x, img.origin_y)});
            // A folder that cannot be made shows as the first record's failure and reason.
            std::error_code ignored;
            fs::create_directories(records, ignored);
        }
        datakit::replace_files(files);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-imgpack: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_imgpack
