// Small generated versions of the files the effects read, for tests and benchmarks: the shared
// effect animations as glows of one colour per page centred on their origin, "effect.lua",
// "gauge.lua", the download ring's settings and the cut-in background "effect12.ani".
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "game/core/edge_res.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"

namespace effects_test {

// A 32-bit picture of w x h: a round glow of the colour whose alpha falls off from the centre
// (opaque there), with its origin at the centre.
inline datakit::Img1Image glow(uint32_t a_size, uint32_t a_rgb)
{
    datakit::Img1Image img = datakit::img1_blank(a_size, a_size, 0);
    img.origin_x = static_cast<int32_t>(a_size / 2);
    img.origin_y = static_cast<int32_t>(a_size / 2);
    const float half = static_cast<float>(a_size) / 2.0f;
    for (uint32_t y = 0; y < a_size; ++y)
        for (uint32_t x = 0; x < a_size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float d = std::sqrt(dx * dx + dy * dy);
            const uint32_t alpha = d >= 1.0f ? 0 : static_cast<uint32_t>(255.0f * (1.0f - d));
            uint8_t* p = &img.rows[y * a_size * 4 + x * 4];
            p[0] = a_rgb & 0xFF;
            p[1] = (a_rgb >> 8) & 0xFF;
            p[2] = (a_rgb >> 16) & 0xFF;
            p[3] = static_cast<uint8_t>(alpha);
        }
    return img;
}

// A cache-form animation of one page per colour; each page holds a_layers layers of that glow.
inline std::vector<uint8_t> glow_anim(const std::vector<uint32_t>& a_colors, uint32_t a_size, int a_layers = 1)
{
    datakit::QedgDoc doc;
    for (uint32_t color : a_colors) {
        datakit::QedgPage page;
        page.width = a_size;
        page.height = a_size;
        for (int i = 0; i < a_layers; ++i) {
            datakit::QedgLayer layer;
            layer.name = "glow" + std::to_string(i);
            layer.image = glow(a_size - 4 * static_cast<uint32_t>(i), color);
            page.layers.push_back(layer);
        }
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// The cooked file of a shared animation id ("effect06.edg" -> "effect06.edgex").
inline std::string shared_file(int32_t a_id)
{
    std::string name = tslEdgeRes_FileName(a_id);
    return name.substr(0, name.size() - 4) + ".edgex";
}

// The shared animations the effects draw, "effect.lua", "gauge.lua" and "effect12.ani".
inline std::vector<datakit::DataTreeFile> effect_files()
{
    std::vector<datakit::DataTreeFile> files = {
        {shared_file(2), glow_anim({0xFFFFFF, 0xFFC040, 0x40C0FF}, 16), false},
        {shared_file(4), glow_anim({0xFFFF80}, 24), false},
        {shared_file(5), glow_anim({0x4080FF, 0x40FF80, 0xFF4080}, 32, 2), false},
        {shared_file(6), glow_anim({0x80FFFF, 0xFF80FF}, 32), false},
        {shared_file(17), glow_anim({0xFFA040}, 32), false},
        {shared_file(18), glow_anim({0xFF4020}, 16), false},
        {shared_file(23), glow_anim({0xC08040}, 32), false},
    };
    datakit::AniDoc cutin;
    for (int i = 0; i < 2; ++i) {
        datakit::AniPage page;
        page.name = "bg" + std::to_string(i);
        page.blend = 1;
        page.layers.push_back({-1, "bg", glow(8, 0x2040FF)});
        cutin.pages.push_back(page);
    }
    files.push_back({"effect12.ani", datakit::ani_file(cutin), false});
    files.push_back({"effect.luabin", datakit::text_bytes("muzp_s = 0.5\nmuzp_c = 30\n"), false});
    files.push_back({"gauge.luabin", datakit::text_bytes("dlr_s0 = 0.5\ndlr_s1 = 1.5\ndlr_t = 8\n"), false});
    files.push_back({"settings.luabin",
                     datakit::text_bytes("DownloadingRingEffectTime = 6\n"
                                         "DownloadingRingEffectAlphaStart = 200\n"
                                         "DownloadingRingEffectAlphaEnd = 20\n"
                                         "DownloadingRingEffectScalingStart = 1.5\n"
                                         "DownloadingRingEffectScalingEnd = 0.5\n"),
                     false});
    return files;
}

} // namespace effects_test
