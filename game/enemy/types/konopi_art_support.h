// The Konopi tests' art: the two Konopi pictures as four pages of 16-pixel glows with a beak at
// the left ("konopi_a.edg" green to cyan, "konopi_b.edg" red to orange), the swarm's band "konopi_c.edg" (two pages of
// 256 x 32 holding four glows each, the second shifted), and the effects and items a defeat shows.
#pragma once

#include <cstring>
#include <vector>

#include "game/hud/effects_art_support.h"
#include "game/hud/items/item_fixture_data.h"

namespace konopi_test {

// Two pages of a 256 x 32 band: four glows of the colour 64 pixels apart, the second page's 8
// pixels further right; origin at the top-left.
inline std::vector<uint8_t> band_anim(uint32_t a_rgb)
{
    datakit::QedgDoc doc;
    for (uint32_t p = 0; p < 2; ++p) {
        datakit::QedgPage page;
        page.width = 256;
        page.height = 32;
        datakit::QedgLayer layer;
        layer.name = "band";
        layer.image = datakit::img1_blank(256, 32, 0);
        const datakit::Img1Image dot = effects_test::glow(24, a_rgb);
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t left = 20 + 64 * k + 8 * p;
            for (uint32_t y = 0; y < 24; ++y)
                std::memcpy(&layer.image.rows[((y + 4) * 256 + left) * 4], &dot.rows[y * 24 * 4], 24 * 4);
        }
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// A Konopi picture: one page per colour, a 16-pixel glow with a white beak at its left (the way the
// pictures face).
inline std::vector<uint8_t> konopi_anim(const std::vector<uint32_t>& a_colors)
{
    datakit::QedgDoc doc;
    for (uint32_t color : a_colors) {
        datakit::QedgPage page;
        page.width = 16;
        page.height = 16;
        datakit::QedgLayer layer;
        layer.name = "konopi";
        layer.image = effects_test::glow(16, color);
        for (uint32_t y = 6; y < 10; ++y)
            for (uint32_t x = 1; x < 5; ++x)
                std::memset(&layer.image.rows[(y * 16 + x) * 4], 0xFF, 4);
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

inline std::vector<datakit::DataTreeFile> art_files()
{
    using effects_test::glow_anim;
    using effects_test::shared_file;
    std::vector<datakit::DataTreeFile> files = {
        {shared_file(62), konopi_anim({0x40FF80, 0x40FFC0, 0x40FFFF, 0x40FFC0}), false},
        {shared_file(63), konopi_anim({0xFF4040, 0xFF6040, 0xFF9040, 0xFF6040}), false},
        {shared_file(64), band_anim(0xC0A0FF), false},
        {shared_file(2), glow_anim({0xFFFFFF, 0xFFC040, 0x40C0FF}, 16), false},
        {shared_file(4), glow_anim({0xFFFF80}, 24), false},
        {shared_file(23), glow_anim({0xC08040}, 32), false},
    };
    for (datakit::DataTreeFile& file : item_test::item_animations())
        files.push_back(file);
    return files;
}

} // namespace konopi_test
