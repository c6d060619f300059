// Small documents of every animation and background format, for the seeders of their fuzz
// targets: 8- and 24-bit EDGE2 with palettes, masks and loop labels; qedg; ani with loop
// sections, variants and info records; anilist; backgrounds with one and two line lists.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/datakit/anim_writer.h"
#include "tools/datakit/wave_writer.h"

namespace anim_seeds {

// Builds small documents in memory from fixed formulas, so the same arguments give the same seeds
// on each run. The qedg, ani and background builders take their pictures from image, while
// edge_doc computes its pixel bytes itself. A seeder passes the documents through datakit's
// serializers and hands the resulting name and byte pairs to write_seeds, whose result becomes the
// exit code. The functions share no state, so they can be called in any order.
inline datakit::Img1Image image(uint32_t a_w, uint32_t a_h, uint32_t a_format, int a_seed)
{
    datakit::Img1Image img = datakit::img1_blank(a_w, a_h, a_format);
    // The remainder keeps the bytes at 0 to 250, and the seed shifts the pattern so that pictures
    // differ: byte 10 with seed 1 is (290 + 7) % 251 = 46.
    for (size_t i = 0; i < img.rows.size(); ++i)
        img.rows[i] = static_cast<uint8_t>((i * 29 + a_seed * 7) % 251);
    return img;
}

inline datakit::EdgeRawDoc edge_doc(uint8_t a_bpp, int a_pages, int a_layers, bool a_palette)
{
    datakit::EdgeRawDoc doc;
    doc.bpp = a_bpp;
    for (int p = 0; p < a_pages; ++p) {
        datakit::EdgeRawPage page;
        page.name = "page" + std::to_string(p);
        page.width = 8;
        page.height = 3;
        page.delay = 100 * (p + 1) + 50;
        // Only the second and third pages get a value of their own, so a document needs at least
        // three pages to hold all three labels.
        page.label = p == 1 ? 0xFFC4FFC4 : p == 2 ? 0xFFFFA8A8 : 0xFF000000;
        for (int l = 0; l < a_layers; ++l) {
            datakit::EdgeRawLayer layer;
            layer.name = l == 0 ? "@blend=add" : "layer" + std::to_string(l);
            layer.hidden = l == 1;
            layer.delay = 250;
            // Whole bytes per pixel: an 8-bit layer takes 1 * 8 * 3 = 24 bytes, a 24-bit one 72.
            layer.pixels.resize(size_t(a_bpp / 8) * page.width * page.height);
            for (size_t i = 0; i < layer.pixels.size(); ++i)
                layer.pixels[i] = static_cast<uint8_t>(i * 13 + l);
            page.layers.push_back(layer);
        }
        doc.pages.push_back(page);
    }
    if (a_palette) {
        std::array<uint32_t, 256> pal{};
        // The product is formed before the mask, which cuts the carry out of the top byte: entry
        // 255 is 0x10100FD and becomes 0x0100FD.
        for (uint32_t i = 0; i < 256; ++i)
            pal[i] = i * 0x010203u & 0xFFFFFF;
        doc.palettes.push_back(pal);
    }
    doc.trans_index = 3;
    // This is the colour of palette entry 13 (13 * 0x010203), not of entry 3, which trans_index
    // names; the two settings therefore point at different colours.
    doc.trans_color = 0x0D1A27;
    return doc;
}

inline datakit::QedgDoc qedg_doc(int a_pages)
{
    datakit::QedgDoc doc;
    doc.name = "seed.edg";
    for (int p = 0; p < a_pages; ++p) {
        datakit::QedgPage page;
        page.name = "p" + std::to_string(p);
        page.width = 6;
        page.height = 4;
        page.label = p == 0 ? 0xFFC4FFC4 : 0xFFFFFFFF;
        for (int l = 0; l < 2; ++l) {
            datakit::QedgLayer layer;
            layer.name = "l" + std::to_string(l);
            layer.hidden = l == 1;
            // The layers differ in format as well as content. Page 0's second layer and page 1's
            // first share seed 1, but not the format.
            layer.image = image(6, 4, l == 0 ? 0 : 7, p + l);
            page.layers.push_back(layer);
        }
        doc.pages.push_back(page);
    }
    return doc;
}

inline datakit::AniDoc ani_doc(int a_pages)
{
    datakit::AniDoc doc;
    doc.origin_x = 4;
    doc.origin_y = 8;
    // Set whatever a_pages is, so even the document without pages carries a loop section.
    doc.loop_count = 1;
    doc.loops[0] = {1, 2};
    for (int p = 0; p < a_pages; ++p) {
        datakit::AniPage page;
        page.base = 1;
        page.variants = 1;
        page.delay = 2;
        page.name = "ap" + std::to_string(p);
        page.info.push_back({7, {0, 0, 4, 4, 1, 2}});
        // Only the first layer gets 3 in its leading field, the others -1. The seed p * 3 + l is
        // different for each layer of the document: page 2, layer 1 gives 7.
        for (int l = 0; l < 3; ++l)
            page.layers.push_back({l == 0 ? 3 : -1, "al" + std::to_string(l), image(5, 3, 0, p * 3 + l)});
        doc.pages.push_back(page);
    }
    return doc;
}

inline datakit::BgDoc bg_doc(bool a_secondary)
{
    datakit::BgDoc doc;
    datakit::BgLayer layer;
    layer.x = 100;
    layer.y = 20;
    layer.images = {image(4, 4, 0, 1), image(4, 4, 0, 2)};
    doc.layers.push_back(layer);
    doc.bounds = {0, 0, 2048, 480};
    doc.primary = {{0, 400, 2048, 400}, {10, 0, 10, 400}};
    if (a_secondary)
        doc.secondary = std::vector<datakit::BgLine>{{5, 6, 7, 8}};
    return doc;
}

inline int write_seeds(const char* a_dir, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& a_seeds)
{
    const std::filesystem::path dir = a_dir;
    // An existing folder is fine; one that cannot be created throws, so only failed file writes
    // reach the count below.
    std::filesystem::create_directories(dir);
    size_t written = 0;
    // A failed write does not stop the rest; it leaves the count short, which turns the result
    // into 1.
    for (const auto& [name, bytes] : a_seeds)
        if (datakit::write_bytes((dir / name).string(), bytes))
            ++written;
    std::printf("wrote %zu seeds to %s\n", written, a_dir);
    return written == a_seeds.size() ? 0 : 1;
}

} // namespace anim_seeds
