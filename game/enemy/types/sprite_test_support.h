// Shared helpers of the ordinary enemy tests: layered animations painted in flat colours and a
// stand-in for a player shot.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "game/hud/effects_art_support.h"
#include "game/stage/world_test_support.h"
#include "tools/datakit/anim_writer.h"

namespace types_test {

// One rectangle of one layer: index 0 is transparent, 1.. the palette's colours.
struct Patch {
    int x0, y0, x1, y1;
    uint8_t index;
};

// The shared effect animations the enemies' hits, defeats and dust show.
inline std::vector<datakit::DataTreeFile> effect_edges()
{
    using effects_test::glow_anim;
    using effects_test::shared_file;
    return {{shared_file(1), glow_anim({0xC0C0C0, 0x808080}, 16), false},
            {shared_file(2), glow_anim({0xFFFFFF, 0xFFC040, 0x40C0FF}, 16), false},
            {shared_file(4), glow_anim({0xFFFF80}, 24), false},
            {shared_file(6), glow_anim({0x80FFFF, 0xFF80FF}, 32), false},
            {shared_file(23), glow_anim({0xC08040}, 32), false}};
}

// An 8-bit document whose pages hold the given layers, each painted with its patches.
inline std::vector<uint8_t> painted_edge(uint16_t a_width, uint16_t a_height,
                                         const std::vector<std::vector<std::vector<Patch>>>& a_pages,
                                         const std::vector<uint32_t>& a_colours)
{
    datakit::EdgeRawDoc doc;
    doc.bpp = 8;
    std::array<uint32_t, 256> palette{};
    for (size_t i = 0; i < a_colours.size() && i + 1 < palette.size(); ++i)
        palette[i + 1] = a_colours[i];
    doc.palettes.push_back(palette);
    for (const auto& layers : a_pages) {
        datakit::EdgeRawPage page;
        page.width = a_width;
        page.height = a_height;
        for (const auto& patches : layers) {
            datakit::EdgeRawLayer layer;
            layer.name = "art";
            layer.pixels.assign(static_cast<size_t>(a_width) * a_height, 0);
            for (const Patch& p : patches)
                for (int y = p.y0; y < p.y1; ++y)
                    for (int x = p.x0; x < p.x1; ++x)
                        layer.pixels[static_cast<size_t>(y) * a_width + static_cast<size_t>(x)] = p.index;
            page.layers.push_back(layer);
        }
        doc.pages.push_back(page);
    }
    return datakit::edge2_file(doc);
}

inline bool Killed(const tslCChara* a_chara)
{
    return (a_chara->m_flags & TSL_CHARA_KILLED) != 0;
}

// The ids of the characters of type T in the world, active or waiting to join.
template <class T>
std::set<int32_t> Ids(const tslCharaManager& a_manager)
{
    std::set<int32_t> ids;
    for (const auto* list : {&a_manager.m_active, &a_manager.m_pending})
        for (tslCChara* c : *list)
            if (dynamic_cast<T*>(c))
                ids.insert(c->m_id);
    return ids;
}

// One layer picture of a cache-form document: w x h with its origin, opaque rectangles of
// 0xRRGGBB colours on a transparent ground.
struct Sprite {
    uint32_t w, h;
    int32_t ox, oy;
    std::vector<std::pair<std::array<int, 4>, uint32_t>> rects; // (x0, y0, x1, y1), colour
};

// A cache-form document whose pages hold the given layers.
inline std::vector<uint8_t> sprite_edge(const std::vector<std::vector<Sprite>>& a_pages)
{
    datakit::QedgDoc doc;
    for (const auto& layers : a_pages) {
        datakit::QedgPage page;
        for (const Sprite& sprite : layers) {
            datakit::QedgLayer layer;
            layer.name = "art";
            layer.image = datakit::img1_blank(sprite.w, sprite.h, 0);
            layer.image.origin_x = sprite.ox;
            layer.image.origin_y = sprite.oy;
            for (const auto& [r, rgb] : sprite.rects)
                for (int y = r[1]; y < r[3]; ++y)
                    for (int x = r[0]; x < r[2]; ++x) {
                        uint8_t* px
                            = &layer.image.rows[(static_cast<size_t>(y) * sprite.w + static_cast<size_t>(x)) * 4];
                        px[0] = rgb & 0xFF;
                        px[1] = (rgb >> 8) & 0xFF;
                        px[2] = (rgb >> 16) & 0xFF;
                        px[3] = 0xFF;
                    }
            page.width = std::max(page.width, sprite.w);
            page.height = std::max(page.height, sprite.h);
            page.layers.push_back(layer);
        }
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// A shot of the player's side (type code 3) with an attack box of its own, fired by a_ownerId
// (its parameter 60). Update group 0: the world leaves it where the test puts it.
class ShotChara : public BoxChara {
public:
    explicit ShotChara(int32_t a_ownerId = 0, int32_t a_group = 1)
        : BoxChara(a_group, 0, 0),
          m_ownerId(a_ownerId)
    {
        m_type = 3;
        boxes[1] = {{-4, -4, 4, 4}};
    }
    float GetParam(int32_t a_id) override
    {
        return a_id == 60 ? static_cast<float>(m_ownerId) : tslCChara::GetParam(a_id);
    }
    int32_t m_ownerId;
};

} // namespace types_test
