// The preset boss of the sample data set: "enemy05.lua" reads without a report, its animation has
// the closed and the open loop sections the boss relies on, and a whole cycle runs through, from
// the ring destroyed to the four shots and a new ring.
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/ani.h"
#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/io/search_paths.h"
#include "engine/script/lua_test_support.h"
#include "game/boss/presetboss/preset_boss.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/enemy_stats.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace {

class PresetBossSample : public core_test::SampleVideoTest {
protected:
    void SetUp() override
    {
        core_test::SampleVideoTest::SetUp();
        tslSettings_Load();
        tslParams_LoadEnemy();
        qrand_init(&m_rand, 5);
        g_stageRand = &m_rand;
    }
    void TearDown() override
    {
        g_player = nullptr;
        g_stageRand = nullptr;
        tslEdgeCache_Clear();
        core_test::SampleVideoTest::TearDown();
    }

    QRandom m_rand{};
};

TEST_F(PresetBossSample, TheSampleCoreOpensFiresAndRegrowsItsRing)
{
    lua_test::ReportWatch reports;
    TestWorld world({{-1000, 400, 2000, 400}});
    auto* player = new TestChara;
    player->m_flags = 0;
    player->m_collGroup = 1;
    player->m_pos = {160.0f, 400.0f};
    world.Join(player);
    g_player = player;
    auto* boss = static_cast<CBoss*>(CBoss_Create(480.0f, 200.0f, -1, 0));
    world.m_manager.FlushPending();

    // Loop section 0 holds the first page (the closed core the boss starts in), loop section 1
    // the last (the open core, left past its end to close).
    const QAni* ani = boss->m_edge;
    ASSERT_NE(ani, nullptr);
    ASSERT_GE(ani->m_loop_count, 2);
    EXPECT_EQ(ani->m_loops[0][0], 0);
    EXPECT_EQ(ani->m_loops[1][0] + ani->m_loops[1][1], ani->page_count());
    EXPECT_EQ(boss->m_ani->get_loop_index(), 0);

    for (size_t i = 0; i < boss->m_parts.size(); ++i)
        boss->PartAt(i)->Kill();
    int32_t shots = 0;
    bool rebuilt = false;
    for (int frame = 0; frame < 1200 && !rebuilt; ++frame) {
        world.Step();
        for (tslCChara* c : world.m_manager.m_active)
            if (auto* shot = dynamic_cast<tslCEnemyShot*>(c); shot && shot->m_shotLife == 360)
                ++shots;
        rebuilt = boss->m_bossState == CBOSS_RING && boss->m_livingParts == 16;
    }
    EXPECT_TRUE(rebuilt) << "stuck in state " << boss->m_bossState;
    EXPECT_EQ(shots, 4);
    EXPECT_EQ(boss->m_ani->get_loop_index(), 0);
    EXPECT_EQ(reports.count(), 0) << reports.last();
}

} // namespace
