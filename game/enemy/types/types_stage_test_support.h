// The stage double the enemy types are tested in: the enemy fixture's headless world (floor at
// y 400 up to a wall at x 600, view (0, 0)-(640, 480), seeded generators, a test player) with
// the shared animations these enemies, their Chalazis and their effects play, and helpers that
// count what they queue.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "game/core/edge_res.h"
#include "game/enemy/enemy_test_support.h"
#include "game/hud/effects_art_support.h"
#include "tools/datakit/anim_writer.h"

namespace types_test {

// A 32-bit picture painted by a_paint(x, y) -> ARGB, origin at (a_ox, a_oy).
template <class Paint>
datakit::Img1Image picture(uint32_t a_w, uint32_t a_h, int32_t a_ox, int32_t a_oy, Paint a_paint)
{
    datakit::Img1Image img = datakit::img1_blank(a_w, a_h, 0);
    img.origin_x = a_ox;
    img.origin_y = a_oy;
    for (uint32_t y = 0; y < a_h; ++y)
        for (uint32_t x = 0; x < a_w; ++x) {
            const uint32_t argb = a_paint(static_cast<int32_t>(x), static_cast<int32_t>(y));
            uint8_t* p = &img.rows[(y * a_w + x) * 4];
            p[0] = argb & 0xFF;
            p[1] = (argb >> 8) & 0xFF;
            p[2] = (argb >> 16) & 0xFF;
            p[3] = (argb >> 24) & 0xFF;
        }
    return img;
}

// An enemy sheet: a_pages pages of one layer, each from a_art(page); the pages a_loopFirst to
// a_loopLast (inclusive, none when a_loopFirst < 0) labelled as the first loop section.
template <class Art>
std::vector<uint8_t> sheet(int a_pages, int a_loopFirst, int a_loopLast, Art a_art)
{
    datakit::QedgDoc doc;
    for (int i = 0; i < a_pages; ++i) {
        datakit::QedgPage page;
        page.layers.push_back({"body", false, false, 1, 0xFFFFFFFF, a_art(i), {}});
        page.width = page.layers[0].image.width;
        page.height = page.layers[0].image.height;
        if (i >= a_loopFirst && i <= a_loopLast && a_loopFirst >= 0) {
            page.label = QEDGE_LABEL_LOOP;
            page.layers[0].label = QEDGE_LABEL_LOOP;
        }
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// The Tank's art, facing right, standing on its origin (bottom centre): a hull, a turret with a
// barrel to the right and a row of road wheels; a_page lights one of four lamps on the hull.
inline datakit::Img1Image tank_art(int a_page, uint32_t a_hull)
{
    return picture(48, 32, 24, 32, [&](int x, int y) -> uint32_t {
        if (y >= 26 && (x % 8) >= 1 && (x % 8) <= 6 && x >= 4 && x < 44)
            return 0xFF202020; // wheels
        if (y >= 14 && y < 26 && x >= 2 && x < 46) {
            if (y >= 17 && y < 20 && x >= 8 + a_page * 8 && x < 12 + a_page * 8)
                return 0xFFFFF060; // the page's lamp
            return 0xFF000000 | a_hull;
        }
        if (y >= 6 && y < 14 && x >= 14 && x < 30)
            return 0xFF000000 | ((a_hull >> 1) & 0x7F7F7F); // turret
        if (y >= 8 && y < 11 && x >= 30 && x < 47)
            return 0xFF606060; // barrel, to the right
        return 0;
    });
}

// A round balloon (centre origin) and a walker (bottom-centre origin, its nose to the left).
inline datakit::Img1Image balloon_art(int a_page)
{
    return picture(32, 32, 16, 16, [&](int x, int y) -> uint32_t {
        const int dx = x - 16, dy = y - 16;
        return dx * dx + dy * dy < 15 * 15 ? 0xFF000000u | (0xC04060u + static_cast<uint32_t>(a_page) * 0x1010) : 0u;
    });
}

inline datakit::Img1Image walker_art(int a_page, uint32_t a_rgb)
{
    return picture(24, 32, 12, 32, [&](int x, int y) -> uint32_t {
        if (y < 12 && x < 6)
            return 0xFFFFFFFF; // nose
        if (y < 24 && x >= 4 && x < 20)
            return 0xFF000000 | a_rgb;
        return (y >= 24 && (x == 6 + a_page || x == 16 - a_page)) ? 0xFF303030 : 0u;
    });
}

class TypesTest : public enemy_test::EnemyTest {
protected:
    void SetUp() override
    {
        enemy_test::EnemyTest::SetUp();
        using effects_test::glow_anim;
        using effects_test::shared_file;
        const auto tank = [](uint32_t a_hull) { return [a_hull](int a_page) { return tank_art(a_page, a_hull); }; };
        const auto walker = [](uint32_t a_rgb) { return [a_rgb](int a_page) { return walker_art(a_page, a_rgb); }; };
        write({{shared_file(1), glow_anim({0x80C0FF, 0x4080FF}, 32), false},
               {shared_file(2), glow_anim({0xFFFFFF, 0xFFC040}, 16), false},
               {shared_file(4), glow_anim({0xFFFF80}, 24), false},
               {shared_file(7), glow_anim({0xC0C0C0, 0x808080}, 16), false},
               {shared_file(23), glow_anim({0xC08040}, 32), false},
               {shared_file(27), glow_anim(std::vector<uint32_t>(17, 0x40FF80), 16), false},
               {shared_file(55), glow_anim({0xFF6060, 0xFF8080}, 16), false},
               text("chalazi.xmlbin", "<?xml?><chara name=\"chalazi\"/>"),
               {shared_file(69), sheet(4, 0, 1, walker(0x8060C0)), false},
               {shared_file(70), sheet(4, 0, 1, walker(0x40C0A0)), false},
               {shared_file(71), sheet(6, 0, 1, balloon_art), false},
               {shared_file(72), sheet(4, -1, -1, tank(0x6A7040)), false},
               {shared_file(73), sheet(4, -1, -1, tank(0x405A80)), false}});
    }

    // Characters of the type code waiting to join: what the last frame queued.
    int Queued(int32_t a_type) const
    {
        int n = 0;
        for (tslCChara* c : m_world->m_manager.m_pending)
            n += c->m_type == a_type ? 1 : 0;
        return n;
    }
    using enemy_test::EnemyTest::Queued;
    // The characters matching a_match that have joined the world since the last call (the
    // world joins what a frame queued at the end of that frame).
    template <class Match>
    int Joined(Match a_match)
    {
        int n = 0;
        for (tslCChara* c : m_world->m_manager.m_active)
            if (a_match(c) && m_seen.insert(c->m_id).second)
                ++n;
        return n;
    }
    int Joined(int32_t a_type)
    {
        return Joined([a_type](const tslCChara* a_chara) { return a_chara->m_type == a_type; });
    }
    template <class T>
    int JoinedOf()
    {
        return Joined([](tslCChara* a_chara) { return dynamic_cast<T*>(a_chara) != nullptr; });
    }

    std::set<int32_t> m_seen;
};

} // namespace types_test
