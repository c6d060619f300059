// Shared pieces of the Slime and Trooper tests: the enemy tests' world with the effects' art,
// the stage library's "stagelib.lua", the enemies' pictures (with the loop sections and layers
// their actions play), their character documents, scripts that record what they were given, and
// what the Chalazis the Trooper throws read.
#pragma once

#include <lua.hpp>

#include <array>
#include <string>
#include <vector>

#include "engine/anim/edge.h"
#include "game/enemy/enemy_test_support.h"
#include "game/hud/effects_art_support.h"
#include "game/hud/effects_test_support.h"

namespace scripted_test {

using namespace enemy_test;

// The Slime's picture: pages 0-1 the standing loop, pages 2-4 the attack (two ticks, one, two).
inline datakit::EdgeRawDoc slime_picture(uint32_t a_rgb)
{
    datakit::EdgeRawDoc doc = effects_test::square_pages({2, 2, 2, 1, 2}, 16, a_rgb);
    doc.pages[0].label = QEDGE_LABEL_LOOP;
    doc.pages[1].label = QEDGE_LABEL_LOOP;
    return doc;
}

// A w x h picture of one colour with a white border, its origin at (ox, oy).
inline datakit::Img1Image framed(uint32_t a_w, uint32_t a_h, int32_t a_ox, int32_t a_oy, uint32_t a_rgb)
{
    datakit::Img1Image img = datakit::img1_blank(a_w, a_h, 0);
    img.origin_x = a_ox;
    img.origin_y = a_oy;
    for (uint32_t y = 0; y < a_h; ++y)
        for (uint32_t x = 0; x < a_w; ++x) {
            const bool edge = x == 0 || y == 0 || x == a_w - 1 || y == a_h - 1;
            const uint32_t rgb = edge ? 0xFFFFFF : a_rgb;
            uint8_t* p = &img.rows[(y * a_w + x) * 4];
            p[0] = rgb & 0xFF;
            p[1] = (rgb >> 8) & 0xFF;
            p[2] = (rgb >> 16) & 0xFF;
            p[3] = 0xFF;
        }
    return img;
}

// The Trooper's picture, facing left: pages 0-3 the body (stand, run, brake, turn) standing on its
// origin, whose layers are the frames (the turn four one-tick layers); pages 4-6 the three
// shields, one layer each, placed where their sensor boxes lie (at the drawing scale of 2).
inline datakit::QedgDoc trooper_picture(uint32_t a_rgb)
{
    datakit::QedgDoc doc;
    const auto add_page = [&doc](int a_layers, const datakit::Img1Image& a_image) {
        datakit::QedgPage page;
        page.width = a_image.width;
        page.height = a_image.height;
        for (int i = 0; i < a_layers; ++i)
            page.layers.push_back({"l" + std::to_string(i), false, false, 1, 0xFFFFFFFF, a_image, {}});
        doc.pages.push_back(page);
    };
    for (const int layers : {2, 2, 2, 4})
        add_page(layers, framed(24, 56, 12, 56, a_rgb));
    add_page(1, framed(8, 24, 4, 70, 0x3060C0));
    add_page(1, framed(8, 70, 4, 70, 0x3060C0));
    add_page(1, framed(40, 50, 30, 70, 0x3060C0));
    return doc;
}

// "slime.jml": the action "MAIN" firing "CreateShot" on its fourth frame (the second of the
// attack, one tick long), "vec" keys stopping the Slime on the first attack frame.
inline const char* const kSlimeDoc = R"(<?xml version="1.0"?>
<chara name="slime"><action name="MAIN">
<frame/><frame/><frame vec="0,0"/><frame call0="CreateShot"/><frame/>
</action></chara>)";

// "trooper.jml": "MAIN" with the powder commands on its frames.
inline const char* const kTrooperDoc = R"(<?xml version="1.0"?>
<chara name="trooper"><action name="MAIN">
<frame call0="GNPowder"/><frame call0="GNPowderRapid"/><frame call0="GNPowderBrake"/><frame/>
</action></chara>)";

// A script that counts its "init" and "main" calls and notes where "init" saw the enemy.
inline const char* const kCountingScript = "inits = 0\nmains = 0\n"
                                           "function init(me) inits = inits + 1\n"
                                           "  init_x = l_objfunc(me, 21) init_y = l_objfunc(me, 22) end\n"
                                           "function main(me) mains = mains + 1 end\n";

class ScriptedEnemyTest : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        using effects_test::glow_anim;
        using effects_test::shared_file;
        write({{shared_file(0), glow_anim({0xFF4040}, 8), false},
               {shared_file(1), glow_anim({0x40C0FF, 0x40A0E0}, 16), false},
               {shared_file(2), glow_anim({0xFFFFFF, 0xFFC040, 0x40C0FF}, 8), false},
               {shared_file(4), glow_anim({0xFFFF80}, 16), false},
               {shared_file(5), glow_anim({0x4080FF, 0x40FF80}, 16), false},
               {shared_file(23), glow_anim({0xC08040}, 16), false},
               {shared_file(27), glow_anim(std::vector<uint32_t>(17, 0x80FF80), 8), false},
               {shared_file(55), glow_anim(std::vector<uint32_t>(4, 0xFF6060), 16), false},
               {shared_file(168), glow_anim(std::vector<uint32_t>(6, 0xE0A0FF), 16, 2), false},
               {shared_file(41), datakit::edge2_file(slime_picture(0x40C040)), false},
               {shared_file(42), datakit::edge2_file(slime_picture(0xC040C0)), false},
               {shared_file(43), datakit::qedg_file(trooper_picture(0x40A040)), false},
               {shared_file(44), datakit::qedg_file(trooper_picture(0xA06030)), false},
               text("stagelib.luabin", "function wait(n) for i = 1, (n or 1) do coroutine.yield(0) end end\n"),
               text("slime.xmlbin", kSlimeDoc),
               text("trooper.xmlbin", kTrooperDoc),
               text("chalazi.xmlbin", "<?xml version=\"1.0\"?>\n<chara name=\"chalazi\"/>"),
               text("slime.luabin", kCountingScript),
               text("trooper.luabin", kCountingScript)});
    }

    // A global of an enemy's script as a number.
    static double Global(QLua* a_script, const char* a_name)
    {
        lua_State* ls = a_script->state();
        lua_getglobal(ls, a_name);
        const double value = lua_tonumber(ls, -1);
        lua_pop(ls, 1);
        return value;
    }
    // The characters of type T queued or active.
    template <class T>
    std::vector<T*> All() const
    {
        std::vector<T*> found;
        for (const auto* list : {&m_world->m_manager.m_active, &m_world->m_manager.m_pending})
            for (tslCChara* c : *list)
                if (auto* t = dynamic_cast<T*>(c))
                    found.push_back(t);
        return found;
    }
};

} // namespace scripted_test
