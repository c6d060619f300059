// Shared pieces of the item tests: a video device on a 640 x 480 screen with a fixture data tree
// holding "item.lua", a "message.lua" whose two notifications append their arguments to a file,
// the HUD's "gauge.lua" and "settings.lua", and the shared animations the items draw ("item.edg"
// pages 0-16, "item_stand.edg", "effect05.edg", "effect09.edg"), each page a grey disc whose
// level names it; a headless world over a floor at y 400 with a wall at x 600; the generators
// seeded; and a test player 1 in the player side's collision group.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_test_support.h"
#include "game/hud/hud_test_support.h"
#include "game/hud/items/item_stand.h"
#include "game/hud/items/item_table.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"

namespace item_test {

using lua_test::ReportWatch;

// The floor the items land on and the wall they bounce off.
inline constexpr float kFloorY = 400.0f;
inline constexpr float kWallX = 600.0f;
inline const std::vector<QMapLine> kMap = {{-1000, 400, 600, 400}, {600, 400, 600, -1000}};

// The grey level of page p of "item.edg" (other animations: 200 + 10 x page).
inline int item_grey(int a_page)
{
    return 40 + 10 * a_page;
}

// A document of one-layer a_size x a_size pages, each a disc of grey a_grey(page) with a darker
// ring inside, over transparency.
template <class Grey>
std::vector<uint8_t> disc_pages(int a_pages, int a_size, Grey a_grey)
{
    std::vector<hud_test::PageArt> pages;
    for (int p = 0; p < a_pages; ++p) {
        const int grey = a_grey(p);
        pages.push_back({static_cast<uint16_t>(a_size), static_cast<uint16_t>(a_size), [=](int x, int y) {
                             const int c = a_size / 2;
                             const int d2 = (x - c) * (x - c) + (y - c) * (y - c);
                             if (d2 >= c * c)
                                 return uint8_t{0};
                             return static_cast<uint8_t>(d2 >= (c - 3) * (c - 3) ? grey / 2 : grey);
                         }});
    }
    return hud_test::edge_file(pages);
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

// The player 1 of the item tests: a body box (-8, -32)-(8, 0), 300 of 500 life, a mana store
// of 100 with recovery waits 20 (after use) and 90 (after running empty).
inline TestChara* make_player(float a_x, float a_y)
{
    auto* p = new TestChara;
    p->m_flags = 0; // stands where it is put
    p->m_collGroup = 1;
    p->m_pos = {a_x, a_y};
    p->m_maxLife = 500;
    p->m_life = 300;
    p->m_mana->maximum = 100;
    p->m_mana->amount = 50;
    p->m_mana->waitAfterUse = 20;
    p->m_mana->waitAfterEmpty = 90;
    return p;
}

class ItemTest : public hud_test::HudVideoTest {
protected:
    void SetUp() override
    {
        hud_test::HudVideoTest::SetUp();
        m_log = (m_dir / "notifications.txt").string();
        WriteItemLua(default_item_lua());
        write({text("message.luabin", message_lua()), text("gauge.luabin", hud_test::gauge_lua()),
               text("settings.luabin", hud_test::settings_lua()),
               {"item.edgex", disc_pages(17, 16, item_grey), false},
               {"item_stand.edgex", disc_pages(2, 32, [](int p) { return 200 + 10 * p; }), false},
               {"effect05.edgex", disc_pages(4, 32, [](int p) { return 120 + 10 * p; }), false},
               {"effect09.edgex", disc_pages(4, 32, [](int p) { return 160 + 10 * p; }), false}});
        tslSettings_Load();
        qrand_init(&m_stageRand, 29);
        qrand_init(&g_qrand, 2026);
        g_stageRand = &m_stageRand;
        g_itemStandPhase = 0.0f;
        m_world = std::make_unique<TestWorld>(kMap);
    }
    void TearDown() override
    {
        m_world.reset();
        if (g_gauge) {
            g_gauge->release();
            g_gauge = nullptr;
        }
        g_stageRand = nullptr;
        g_player = nullptr;
        tslSettings_Release();
        hud_test::HudVideoTest::TearDown();
    }

    void WriteItemLua(const std::string& a_text)
    {
        write({text("item.luabin", a_text)});
        tslData_ClearLuabinCache();
    }

    // The message script: each notification appends "hp|mana value percent add" to the log.
    std::string message_lua() const
    {
        return "local LOG = [[" + m_log + "]]\n"
               "local function note(kind, v, p, a)\n"
               "  local f = io.open(LOG, 'a') f:write(kind, ' ', v, ' ', p, ' ', a, '\\n') f:close()\n"
               "  return 'ok'\n"
               "end\n"
               "function msg_hp_changed(v, p, a) return note('hp', v, p, a) end\n"
               "function msg_mana_changed(v, p, a) return note('mana', v, p, a) end\n";
    }
    std::vector<std::string> Notifications() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Joins player 1 to the world.
    TestChara* JoinPlayer(float a_x, float a_y)
    {
        TestChara* p = m_world->Join(make_player(a_x, a_y));
        g_player = p;
        return p;
    }
    template <class T>
    T* Join(T* a_chara)
    {
        return m_world->Join(a_chara);
    }
    // One stage frame: the decoration step's update group 3, then the world step and the rest of
    // the tick.
    void Frame()
    {
        tslStage_StepUpdateGroup(3);
        m_world->Step();
    }
    void Frames(int a_count)
    {
        for (int i = 0; i < a_count; ++i)
            Frame();
    }
    bool Active(const tslCChara* a_chara) const { return m_world->IsActive(a_chara); }
    template <class T>
    std::vector<T*> ActiveOf() const
    {
        std::vector<T*> out;
        for (tslCChara* c : m_world->m_manager.m_active)
            if (auto* t = dynamic_cast<T*>(c))
                out.push_back(t);
        return out;
    }

    QRandom m_stageRand{};
    std::unique_ptr<TestWorld> m_world;
    std::string m_log;
};

} // namespace item_test
