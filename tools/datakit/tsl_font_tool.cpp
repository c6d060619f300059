// tsl-font: renders a TrueType/OpenType font into an fm1 bitmap font for a list of characters.
//   tsl-font [--font PATH] [--face N] [--size PX] [--cell W,H] [--page W,H] SOURCE [TEXTS...] OUT
// SOURCE is a UTF-8 text file: leading lines "font PATH", "face N", "size PX", "cell W H",
// "page W H" and "code 0xHHHH" (one extra code, such as the blank), '#' comment lines and blank
// lines, then a line "text" after which every character of the rest of the file is one glyph
// (line breaks and tabs excepted; repeats are rendered once). Options override the file.
// Each TEXTS argument is a UTF-8 text, or a folder whose ".txt" files (at any depth) are: every
// character they use becomes a glyph too, so the font always covers the texts it is made for;
// one the face lacks is an error naming the text.
#include "tools/datakit/tools.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/fm1_writer.h"

namespace datakit::tsl_font {

namespace {

int usage()
{
    std::fprintf(
        stderr,
        "usage: tsl-font [--font PATH] [--face N] [--size PX] [--cell W,H] [--page W,H] SOURCE [TEXTS...] OUT\n");
    return 2;
}

std::string read_text(const std::string& a_path)
{
    const std::vector<uint8_t> bytes = datakit::read_file_bytes(a_path);
    return {bytes.begin(), bytes.end()};
}

void parse_pair(const std::string& a_text, int32_t* a_first, int32_t* a_second)
{
    if (std::sscanf(a_text.c_str(), "%d,%d", a_first, a_second) != 2)
        throw std::invalid_argument("expected W,H: " + a_text);
}

// Fills the options, codes included, from the description.
void parse_source(const std::string& a_text, datakit::FontRenderOptions& a_options)
{
    std::istringstream in(a_text);
    std::string line;
    std::vector<uint16_t> extra;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        bool ok = true;
        if (key == "text") {
            const std::string rest(std::istreambuf_iterator<char>(in), {});
            std::vector<uint16_t> codes = extra;
            for (uint16_t c : datakit::fm1_codes_from_utf8(rest)) {
                bool seen = false;
                for (uint16_t e : extra)
                    seen = seen || e == c;
                if (!seen)
                    codes.push_back(c);
            }
            a_options.codes = std::move(codes);
            return;
        } else if (key == "font") {
            std::getline(words >> std::ws, a_options.font_path);
            ok = !a_options.font_path.empty();
        } else if (key == "face") {
            ok = static_cast<bool>(words >> a_options.face_index);
        } else if (key == "size") {
            ok = static_cast<bool>(words >> a_options.pixel_size);
        } else if (key == "cell") {
            ok = static_cast<bool>(words >> a_options.cell_width >> a_options.cell_height);
        } else if (key == "page") {
            ok = static_cast<bool>(words >> a_options.page_width >> a_options.page_height);
        } else if (key == "code") {
            std::string value;
            ok = static_cast<bool>(words >> value);
            if (ok) {
                const unsigned long code = std::stoul(value, nullptr, 0);
                ok = code <= 0xFFFF;
                extra.push_back(static_cast<uint16_t>(code));
            }
        } else {
            ok = false;
        }
        if (!ok)
            throw std::runtime_error("line " + std::to_string(number) + ": cannot read \"" + line + "\"");
    }
    throw std::runtime_error("no \"text\" line");
}

// The texts an argument names: the file itself, or the ".txt" files under a folder in name order.
std::vector<std::filesystem::path> texts_of(const std::filesystem::path& a_path)
{
    namespace fs = std::filesystem;
    if (!fs::is_directory(a_path))
        return {a_path};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(a_path))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Adds the characters of the texts to the options' codes (new ones at the end); each must be in
// the face.
void add_text_codes(const std::vector<std::string>& a_texts, datakit::FontRenderOptions& a_options)
{
    for (const std::string& arg : a_texts) {
        for (const std::filesystem::path& file : texts_of(arg)) {
            std::vector<uint16_t> codes;
            try {
                codes = datakit::fm1_codes_from_utf8(read_text(file.string()));
            } catch (const std::exception& e) {
                throw std::runtime_error(file.string() + ": " + e.what());
            }
            const std::vector<uint16_t> missing = datakit::fm1_codes_missing(a_options, codes);
            if (!missing.empty()) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", missing.front());
                throw std::runtime_error(file.string() + ": " + code + " is not in the font " + a_options.font_path);
            }
            for (uint16_t c : codes)
                if (std::find(a_options.codes.begin(), a_options.codes.end(), c) == a_options.codes.end())
                    a_options.codes.push_back(c);
        }
    }
}

} // namespace

int run(int argc, char** argv)
{
    datakit::FontRenderOptions overrides;
    bool set_font = false, set_face = false, set_size = false, set_cell = false, set_page = false;
    std::vector<std::string> args;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--font" && i + 1 < argc) {
                overrides.font_path = argv[++i];
                set_font = true;
            } else if (arg == "--face" && i + 1 < argc) {
                overrides.face_index = std::stoi(argv[++i]);
                set_face = true;
            } else if (arg == "--size" && i + 1 < argc) {
                overrides.pixel_size = std::stoi(argv[++i]);
                set_size = true;
            } else if (arg == "--cell" && i + 1 < argc) {
                parse_pair(argv[++i], &overrides.cell_width, &overrides.cell_height);
                set_cell = true;
            } else if (arg == "--page" && i + 1 < argc) {
                parse_pair(argv[++i], &overrides.page_width, &overrides.page_height);
                set_page = true;
            } else if (arg.rfind("--", 0) == 0) {
                return usage();
            } else {
                args.push_back(arg);
            }
        }
    } catch (const std::exception&) {
        return usage();
    }
    if (args.size() < 2)
        return usage();
    const std::string output = args.back();
    const std::vector<std::string> texts(args.begin() + 1, args.end() - 1);

    try {
        datakit::FontRenderOptions options;
        parse_source(read_text(args[0]), options);
        if (set_font)
            options.font_path = overrides.font_path;
        if (set_face)
            options.face_index = overrides.face_index;
        if (set_size)
            options.pixel_size = overrides.pixel_size;
        if (set_cell) {
            options.cell_width = overrides.cell_width;
            options.cell_height = overrides.cell_height;
        }
        if (set_page) {
            options.page_width = overrides.page_width;
            options.page_height = overrides.page_height;
        }
        if (options.font_path.empty())
            throw std::runtime_error("no font named");
        add_text_codes(texts, options);
        datakit::replace_file(output, datakit::fm1_file(datakit::fm1_render(options)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-font: %s: %s\n", args[0].c_str(), e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_font
