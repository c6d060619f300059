// Shared pieces of the Folmyne tests: the enemy tests' world (floor at y 400, camera view
// (0, 0)-(640, 480), seeded generators, test player) with the boss's files as small fixtures:
// a body whose idle loop is pages 0-1 and whose turn is pages 2-3, an eye whose open loop is
// pages 0-1 with a two-page blink after it, four flipper layers, five wreck pieces, the core's
// script, the bolt, ring and puff animations, the tokens' pictures and "FolmyneHP".
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/boss/common/boss_fx_test_support.h"
#include "game/boss/folmyne/folmyne.h"
#include "game/core/data.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/types/sprite_test_support.h"
#include "game/hud/effects_art_support.h"
#include "game/hud/items/item_fixture_data.h"
#include "tools/datakit/anim_writer.h"

namespace folmyne_test {

inline constexpr uint32_t kLoop = 0xFFC4FFC4u;

// A cache-form animation, one page per (delay, label, colour): a 16 x 16 square of the colour.
inline std::vector<uint8_t> square_pages(const std::vector<std::array<uint32_t, 3>>& a_pages)
{
    datakit::QedgDoc doc;
    for (const auto& [delay, label, rgb] : a_pages) {
        datakit::QedgPage page;
        page.width = page.height = 16;
        page.delay = delay;
        page.label = label;
        datakit::QedgLayer layer;
        layer.name = "art";
        layer.image = boss_fx_test::picture(16, 16, [rgb](uint32_t, uint32_t) { return 0xFF000000u | rgb; });
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// Page 0 with four layers, each a frame.
inline std::vector<uint8_t> flipper_layers()
{
    datakit::QedgDoc doc;
    datakit::QedgPage page;
    page.width = page.height = 16;
    for (uint32_t rgb : {0x4080FFu, 0x40A0FFu, 0x40C0FFu, 0x40E0FFu}) {
        datakit::QedgLayer layer;
        layer.name = "fin";
        layer.delay = 2;
        layer.image = boss_fx_test::picture(16, 16, [rgb](uint32_t, uint32_t) { return 0xFF000000u | rgb; });
        page.layers.push_back(layer);
    }
    doc.pages.push_back(page);
    return datakit::qedg_file(doc);
}

inline std::vector<datakit::DataTreeFile> folmyne_files()
{
    const uint32_t none = 0xFF000000u;
    return {
        {"folmyne_base.edgex",
         square_pages({{{4, kLoop, 0x808080}, {4, kLoop, 0x909090}, {2, none, 0x606060}, {2, none, 0x404040}}}), false},
        {"folmyne_eye.edgex",
         square_pages({{{6, kLoop, 0xFFFFFF}, {6, kLoop, 0xF0F0F0}, {2, none, 0x800000}, {2, none, 0x400000}}}), false},
        {"folmyne_flipper.edgex", flipper_layers(), false},
        {"folmyne_dead.edgex",
         square_pages({{{1, none, 0x806040},
                        {1, none, 0x806050},
                        {1, none, 0x806060},
                        {1, none, 0x806070},
                        {1, none, 0x806080}}}),
         false},
        {"folmyne_water.edgex", boss_fx_test::water_anim(), false},
        {effects_test::shared_file(21), boss_fx_test::bolt_anim(), false},
        {effects_test::shared_file(35), square_pages({{{1, none, 0x80FF80}, {1, none, 0xFFFFFF}}}), false},
        {"enemy01.ani", enemy_test::orbit_ani(), false},
    };
}

class FolmyneTest : public enemy_test::EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write(types_test::effect_edges());
        write(item_test::item_animations());
        write(folmyne_files());
        write({{"token.edgex", square_pages({{{1, 0xFF000000u, 0x40C040}}}), false}});
        write({text("settings.luabin", enemy_test::settings_lua() + "FolmyneHP = 1000\n"),
               text("enemy_folmyne_token.luabin", enemy_test::enemy_lua())});
        tslData_ClearLuabinCache();
        tslSettings_Load();
    }
    // A boss at (a_x, 300) joined to the world, facing left.
    CFolmyne* Spawn(int32_t a_x = 400)
    {
        auto* boss = static_cast<CFolmyne*>(CFolmyne_Create(a_x, 300));
        return m_world->Join(boss);
    }
};

} // namespace folmyne_test
