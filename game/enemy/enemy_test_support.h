// Shared pieces of the enemy tests: a video device with a fixture data tree holding the shared
// "enemy.lua", the settings the enemies read, an item script that counts the drops asked of it
// and a test enemy's own file; a headless world over a floor at y 400 with a wall at x 600, the
// camera's view at (0, 0)-(640, 480); both generators seeded; a test player 1; and a small
// concrete enemy that records what the base class asks of it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/random.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/rand_test_support.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_stats.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_test_support.h"
#include "game/hud/hud_test_support.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/items/item_table.h"
#include "game/player/player.h"
#include "game/stage/mana.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace enemy_test {

using lua_test::ReportWatch;

inline const std::vector<QMapLine> kMap = {{-1000, 400, 600, 400}, {600, 400, 600, -1000}};

inline std::string shared_lua()
{
    return "damage_blink_time = 4\nitem_delay = 0\nparalyze_time = 3\nparalyze_vibration = {2, 1}\n"
           "fadein_time = 20\n";
}

inline std::string settings_lua()
{
    return "EnemyAttackKnockbackTime = 6\nEnemyAttackKnockbackDist = 30\nEnemyAttackKnockbackRestoreTime = 5\n"
           "PlayerAttackKnockbackCheckDist = 0.0\nPlayerAttackKnockbackInitSpeed = 0.0\n";
}

// Every per-enemy key, the trigger distances 0 (no test).
inline std::string enemy_lua()
{
    return "hp = 30\nattack_point = 5\nattack_attr = 1024\nscore = 100\n"
           "damage_back_pow0 = 4\ndamage_back_pow1 = 8\ndamage_back_time = 5\n"
           "damage_restore_time = 6\ndamage_restore_time_byslash = 9\nmana_density_gain = 0.25\n"
           "trigger_xdist = 0\ntrigger_ydist = 0\n";
}

// A concrete enemy: counts its defeat effects and active steps.
class TestEnemy : public tslCEnemy {
public:
    TestEnemy(QLua* a_params, float a_x, float a_y, bool a_startNow = true)
    {
        LoadParams(a_params, -1, a_x, a_y, a_startNow);
    }
    void SpawnDefeatEffects(const QVec2*) override { ++defeatEffects; }
    void StepActive() override { ++activeSteps; }

    int32_t defeatEffects = 0;
    int32_t activeSteps = 0;
};

class EnemyTest : public hud_test::HudVideoTest {
protected:
    void SetUp() override
    {
        hud_test::HudVideoTest::SetUp();
        write({text("enemy.luabin", shared_lua()), text("settings.luabin", settings_lua()),
               text("enemy_t.luabin", enemy_lua()),
               text("item.luabin", "drops = 0\nfunction GetEnemyItem() drops = drops + 1 return {} end\n")});
        tslSettings_Load();
        tslParams_LoadEnemy();
        tslEnemyCounts = tslEnemyCountsRecord{};
        qrand_init(&m_stageRand, 51);
        qrand_init(&g_qrand, 2026);
        g_stageRand = &m_stageRand;
        g_manaDensity = 0.0f;
        g_manaDensityEffect = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
        m_world = std::make_unique<TestWorld>(kMap);
        tslItem_AcquireTable();
        m_params = tslEnemy_RunScript("enemy_t.lua");
        m_player = new TestChara;
        m_player->m_flags = 0;
        m_player->m_collGroup = 1;
        m_player->m_pos = {100.0f, 400.0f};
        m_world->Join(m_player);
        g_player = m_player;
    }
    void TearDown() override
    {
        m_params->release();
        m_world.reset();
        tslItem_ReleaseTable();
        tslEdgeCache_Clear();
        if (g_gauge) {
            g_gauge->release();
            g_gauge = nullptr;
        }
        g_stageRand = nullptr;
        g_player = nullptr;
        tslSettings_Release();
        hud_test::HudVideoTest::TearDown();
    }

    // A test enemy joined to the world.
    TestEnemy* Spawn(float a_x, float a_y, bool a_startNow = true)
    {
        return m_world->Join(new TestEnemy(m_params, a_x, a_y, a_startNow));
    }
    void Frames(int a_count)
    {
        for (int i = 0; i < a_count; ++i)
            m_world->Step();
    }
    bool Active(const tslCChara* a_chara) const { return m_world->IsActive(a_chara); }
    // The characters of type T waiting to join the world.
    template <class T>
    std::vector<T*> Queued() const
    {
        std::vector<T*> found;
        for (tslCChara* c : m_world->m_manager.m_pending)
            if (auto* t = dynamic_cast<T*>(c))
                found.push_back(t);
        return found;
    }
    // The gem roll of a defeat, shared by the ordinary enemies: a play draw below 80 of 100 leaves
    // a gem, 80 leaves none. a_make makes the enemy and brings it to where a_hit defeats it.
    template <class Make>
    void ExpectGemBelow80(Make a_make, const tslHitRecord& a_hit)
    {
        for (const auto& [roll, gems] : {std::pair<int32_t, size_t>{79, 1}, {80, 0}}) {
            SCOPED_TRACE(roll);
            tslCChara* enemy = a_make();
            rand_test::queue_ints(&m_stageRand, {{roll, 100}});
            tslHitRecord hit = a_hit;
            enemy->OnDamaged(&hit);
            EXPECT_EQ(Queued<tslCGemItem>().size(), gems);
            Frames(1);
        }
    }
    // Whether one frame's touches dealt a damageable victim of the player's side (an 8 x 8 box on
    // a_point) exactly one hit of a_damage without attributes.
    ::testing::AssertionResult TouchDeals(QVec2 a_point, int32_t a_damage)
    {
        auto* victim = m_world->Join(new BoxChara(1, 1, 0));
        victim->m_flags = TSL_CHARA_DAMAGEABLE;
        victim->m_pos = a_point;
        victim->boxes[TSL_BOX_DAMAGE].push_back({-4, -4, 4, 4});
        Frames(1);
        const std::vector<tslHitRecord> hits = victim->damaged_by;
        victim->Kill();
        if (hits.size() != 1)
            return ::testing::AssertionFailure() << hits.size() << " hits";
        if (hits[0].damage != a_damage || hits[0].attributes != 0)
            return ::testing::AssertionFailure() << "damage " << hits[0].damage << ", attributes " << hits[0].attributes;
        return ::testing::AssertionSuccess();
    }
    // How often the item script was asked for a drop.
    int32_t Drops() const
    {
        lua_State* ls = tslItem_RawState();
        lua_getglobal(ls, "drops");
        const int32_t n = static_cast<int32_t>(lua_tointeger(ls, -1));
        lua_pop(ls, 1);
        return n;
    }
    // The HUD, so that defeats roll its score counter.
    void MakeGauge()
    {
        write({{"gauge.edgex", datakit::edge2_file(hud_test::gauge_sheet()), false},
               {"window.edgex", datakit::edge2_file(hud_test::window_sheet()), false},
               text("gauge.luabin", hud_test::gauge_lua())});
        g_gauge = new tslCGauge;
    }

    QRandom m_stageRand;
    std::unique_ptr<TestWorld> m_world;
    QLua* m_params = nullptr;
    TestChara* m_player = nullptr;
};

// The shared satellite and part animation "enemy01.ani", origin (4, 4): four pages of an 8 x 8
// picture holding a 4 x 4 square at its centre, each in its colour (page 3 the satellite, white),
// drawn with alpha blending.
inline std::vector<uint8_t> orbit_ani(const std::vector<uint32_t>& a_colours = {0xFF4040, 0x40FF40, 0x4040FF,
                                                                                0xFFFFFF})
{
    datakit::AniDoc doc;
    doc.origin_x = 4;
    doc.origin_y = 4;
    for (uint32_t colour : a_colours) {
        datakit::AniPage page;
        page.base = 1;
        datakit::AniLayer layer;
        layer.name = "square";
        layer.image = datakit::img1_blank(8, 8, 0);
        for (size_t y = 2; y < 6; ++y)
            for (size_t x = 2; x < 6; ++x) {
                uint8_t* p = &layer.image.rows[(y * 8 + x) * 4];
                p[0] = colour & 0xFF;
                p[1] = (colour >> 8) & 0xFF;
                p[2] = (colour >> 16) & 0xFF;
                p[3] = 0xFF;
            }
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::ani_file(doc);
}

// The parts' own parameters: a little life, no trigger distances.
inline std::string enemypart_lua()
{
    return "hp = 3\nattack_point = 2\nattack_attr = 0\nscore = 10\n"
           "damage_back_pow0 = 2\ndamage_back_pow1 = 4\ndamage_back_time = 5\n"
           "damage_restore_time = 6\ndamage_restore_time_byslash = 9\nmana_density_gain = 0.05\n"
           "trigger_xdist = 0\ntrigger_ydist = 0\n";
}

} // namespace enemy_test
