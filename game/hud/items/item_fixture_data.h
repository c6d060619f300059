// The fixture data of the item tests and benchmark: an "item.lua" with records and the stand's
// globals, the shared animations the items draw ("item.edg" pages 0-16, "item_stand.edg",
// "effect05.edg", "effect09.edg"), each page a grey disc whose level names it, and a map of a
// floor at y 400 with a wall at x 600.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/coll/vectormap.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"

namespace item_test {

// The floor the items land on and the wall they bounce off.
inline constexpr float kFloorY = 400.0f;
inline constexpr float kWallX = 600.0f;
inline const std::vector<QMapLine> kMap = {{-1000, 400, 600, 400}, {600, 400, 600, -1000}};

// The grey level of page p of "item.edg" (other animations: 200 + 10 x page).
inline int item_grey(int a_page)
{
    return 40 + 10 * a_page;
}

// A document of one-layer a_size x a_size pages over a grey ramp (index i is grey i, 0
// transparent), each a disc of grey a_grey(page) with a darker ring inside.
template <class Grey>
std::vector<uint8_t> disc_pages(int a_pages, int a_size, Grey a_grey)
{
    datakit::EdgeRawDoc doc;
    doc.bpp = 8;
    std::array<uint32_t, 256> ramp{};
    for (uint32_t i = 0; i < 256; ++i)
        ramp[i] = i * 0x010101u;
    doc.palettes.push_back(ramp);
    const int c = a_size / 2;
    for (int p = 0; p < a_pages; ++p) {
        const int grey = a_grey(p);
        datakit::EdgeRawPage page;
        page.width = static_cast<uint16_t>(a_size);
        page.height = static_cast<uint16_t>(a_size);
        datakit::EdgeRawLayer layer;
        layer.name = "art";
        for (int y = 0; y < a_size; ++y) {
            for (int x = 0; x < a_size; ++x) {
                const int d2 = (x - c) * (x - c) + (y - c) * (y - c);
                const int index = d2 >= c * c ? 0 : d2 >= (c - 3) * (c - 3) ? grey / 2 : grey;
                layer.pixels.push_back(static_cast<uint8_t>(index));
            }
        }
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::edge2_file(doc);
}

inline std::string default_item_lua()
{
    return "ItemTable = {\n"
           "  {id = 5, icon_index = 1, download = 120, time = 600, shot = 3, tag = 'first'},\n"
           "  {id = 5, tag = 'second'},\n"
           "  'not a record',\n"
           "  {id = '7', tag = 'numeric text'},\n"
           "  {id = 8.4, tag = 'rounded'},\n"
           "}\n"
           "function GetEnemyItem() return {} end\n"
           "itemstand_interval = 30\n"
           "itemstand_custom_rect = {-32, -16, 32, 0}\n"
           "itemstand_rotspeed = 0.05\n";
}

// The shared animations of the items as loose files.
inline std::vector<datakit::DataTreeFile> item_animations()
{
    return {{"item.edgex", disc_pages(17, 16, item_grey), false},
            {"item_stand.edgex", disc_pages(2, 32, [](int p) { return 200 + 10 * p; }), false},
            {"effect05.edgex", disc_pages(4, 32, [](int p) { return 120 + 10 * p; }), false},
            {"effect09.edgex", disc_pages(4, 32, [](int p) { return 160 + 10 * p; }), false}};
}

} // namespace item_test
