// Shared pieces of the item tests: a video device on a 640 x 480 screen with a fixture data tree
// holding "item.lua", a "message.lua" whose two notifications append their arguments to a file,
// the HUD's "gauge.lua" and "settings.lua", and the shared animations the items draw
// (item_fixture_data.h); a headless world over a floor at y 400 with a wall at x 600; the
// generators seeded; and a test player 1 in the player side's collision group.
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
#include "game/hud/items/item_fixture_data.h"
#include "game/hud/items/item_stand.h"
#include "game/hud/items/item_table.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"

namespace item_test {

using lua_test::ReportWatch;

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
        std::vector<datakit::DataTreeFile> files = item_animations();
        files.push_back(text("message.luabin", message_lua()));
        files.push_back(text("gauge.luabin", hud_test::gauge_lua()));
        files.push_back(text("settings.luabin", hud_test::settings_lua()));
        write(files);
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
