// Shared pieces of the Izuminus attack-object tests: the enemy tests' stage (a floor at y 400, a
// wall at x 600, the view at (0, 0)-(640, 480), both generators seeded, a test player at
// (100, 400)) with the cube textures, the muzzle and ring glows, the beam flash, the mana sparkle, the Konopi pictures
// and the effect and gem art that hits and defeats make, helpers to list characters and make hits,
// and the sounds an attack is heard to ask for.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/anim/edge.h"
#include "game/boss/common/cell.h"
#include "game/boss/common/cell_test_support.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/types/konopi_art_support.h"
#include "game/hud/effects_art_support.h"
#include "tools/datakit/anim_writer.h"

namespace izuminus_test {

// A picture of one colour, held at its middle.
inline datakit::Img1Image plate(uint32_t a_w, uint32_t a_h, uint32_t a_rgb)
{
    datakit::Img1Image img = datakit::img1_solid(a_w, a_h, a_rgb);
    img.origin_x = static_cast<int32_t>(a_w / 2);
    img.origin_y = static_cast<int32_t>(a_h / 2);
    return img;
}

// One page per picture; pages listed in a_loops are loop frames.
inline std::vector<uint8_t> anim(const std::vector<datakit::Img1Image>& a_pictures,
                                 const std::vector<int>& a_loops = {})
{
    datakit::QedgDoc doc;
    for (size_t i = 0; i < a_pictures.size(); ++i) {
        datakit::QedgPage page;
        page.width = a_pictures[i].width;
        page.height = a_pictures[i].height;
        for (int l : a_loops)
            if (static_cast<size_t>(l) == i)
                page.label = QEDGE_LABEL_LOOP;
        datakit::QedgLayer layer;
        layer.name = "p" + std::to_string(i);
        layer.label = page.label;
        layer.image = a_pictures[i];
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// The core's pictures: the core (pages 1-2 the closed loop, 4 the open loop), its halo and the
// three panel animations.
inline std::vector<datakit::DataTreeFile> core_art()
{
    using effects_test::glow;
    using effects_test::shared_file;
    return {{shared_file(34),
             anim({glow(48, 0x606060), glow(48, 0x4060A0), glow(48, 0x4070B0), glow(48, 0xA0A040), glow(48, 0xFFE060),
                   glow(48, 0xA08040)},
                  {1, 2, 4}),
             false},
            {shared_file(35), anim({glow(64, 0x2040FF), glow(64, 0x2040FF), glow(64, 0x40A0FF), glow(64, 0xFFFFFF)}),
             false},
            {shared_file(38), anim({plate(16, 8, 0x80FFE0), plate(16, 8, 0x40A080), plate(16, 8, 0x60C0FF)}), false},
            {shared_file(39), anim({plate(16, 8, 0xFFA0A0), plate(16, 8, 0xFF6060)}), false},
            {shared_file(40), anim({plate(16, 8, 0xFF8040), plate(16, 8, 0xC06020)}), false}};
}

// The sounds asked for since the last call, each as "kind:name", joined by spaces (kind 1 is a
// queued effect; kinds 2 to 4 play nothing).
inline std::string heard(sound_test::SoundRecorder& a_played)
{
    std::string out;
    for (const sound_test::PlayedSound& sound : a_played.take())
        out += (out.empty() ? "" : " ") + std::to_string(sound.kind) + ":" + sound.name;
    return out;
}

// The effect an attack queues as it enters a state, by state; the other states are silent.
using Announcements = std::map<int32_t, std::string>;

// What a step from state a_before to a_after is to be heard saying, as heard() puts it.
inline std::string announced(const Announcements& a_table, int32_t a_before, int32_t a_after)
{
    if (a_before == a_after)
        return "";
    const auto it = a_table.find(a_after);
    return it == a_table.end() ? "" : "1:" + it->second;
}

class IzuminusScene : public enemy_test::EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        using effects_test::glow_anim;
        using effects_test::shared_file;
        write(
            {{"cube.png",
              cell_test::cube_sheet({0xFFE04040, 0xFF40E040, 0xFF4040E0, 0xFFE0E040, 0xFFE040E0, 0xFF40E0E0}), false},
             {"cube2.png",
              cell_test::cube_sheet({0xFF803020, 0xFF208030, 0xFF203080, 0xFF808020, 0xFF802080, 0xFF208080}), false}});
        write(konopi_test::art_files());
        write({{shared_file(8), glow_anim({0xFF8040, 0xFFE0A0, 0x4080FF}, 32), false},
               {shared_file(5), glow_anim({0x4080FF, 0x40FF80, 0xFF4080}, 32), false},
               {shared_file(6), glow_anim({0x80FFFF, 0xFF80FF}, 32), false},
               {shared_file(18), glow_anim({0xFF4020}, 16), false},
               {shared_file(24), glow_anim({0xC0C0C0, 0x808080}, 16), false},
               {shared_file(25), glow_anim({0xC0C0C0, 0x808080}, 16), false},
               {shared_file(75), glow_anim({0x80C0FF}, 8), false}});
        // The ring glow's sprites and the beam flash's pages.
        write({{shared_file(81), glow_anim({0xFFC080}, 16), false},
               {shared_file(82), glow_anim({0x80C0FF}, 16), false},
               {shared_file(21), glow_anim({0xFFFFFF, 0xC0E0FF, 0x80A0FF}, 32), false}});
        tslCell_ColorMode = 0;
        tslGameFlags[25] = 0;
    }
    void TearDown() override
    {
        m_world.reset();
        EXPECT_EQ(g_cellShared.m_users, 0);
        tslGameFlags[25] = 0;
        EnemyTest::TearDown();
    }

    // The live characters of type T, active or waiting to join.
    template <class T>
    std::vector<T*> Live() const
    {
        std::vector<T*> found;
        for (const auto* list : {&m_world->m_manager.m_active, &m_world->m_manager.m_pending})
            for (tslCChara* c : *list)
                if (auto* t = dynamic_cast<T*>(c); t && !(c->m_flags & TSL_CHARA_KILLED))
                    found.push_back(t);
        return found;
    }

    static tslHitRecord Hit(int32_t a_damage, int32_t a_attributes)
    {
        tslHitRecord h;
        h.vector = {3.0f, 0.0f};
        h.direction = {1.0f, 0.0f};
        h.damage = a_damage;
        h.attributes = a_attributes;
        h.hitPoint = {300.0f, 200.0f};
        return h;
    }

    int32_t stage_draws() const { return m_stageRand.m_draws; }
};

} // namespace izuminus_test
