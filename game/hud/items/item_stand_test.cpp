/*
 * Steps item stands in the fixture's headless world and checks what they read from the item
 * script, how they heal player 1, when the HUD highlight goes on and off, and what they draw.
 * Stands come from stand_at and are mostly joined to the world, where a touch found in one frame's
 * contact pass takes effect in the stand's next step. Unless a test writes its own script, the
 * expected numbers rest on an interval of 30, a rotation speed of 0.05 and a player with 300 of
 * 500 life.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/gfx/video.h"
#include "game/core/screen_draw.h"
#include "game/hud/effects.h"
#include "game/hud/effects_gun.h"
#include "game/hud/items/item_stand.h"
#include "game/hud/items/item_test_support.h"

namespace {

using item_test::ItemTest;
using item_test::ReportWatch;
using ItemStand = ItemTest;

// The constructor takes a reference to the item table, so the caller must join the stand to the
// world or release it. It also reads the globals at once: a test with its own script has to write
// it before this call.
tslCItemStand* stand_at(float a_x, float a_y)
{
    auto* stand = new tslCItemStand;
    stand->m_pos = {a_x, a_y};
    return stand;
}

TEST_F(ItemStand, ReadsItsGlobalsAndHoldsTheScript)
{
    // Not joined to the world, so the release at the end must bring the table's count back to 0.
    tslCItemStand* stand = stand_at(300.0f, 400.0f);
    EXPECT_EQ(tslItem_TableRefCount(), 1);
    EXPECT_EQ(stand->m_interval, 30);
    EXPECT_FLOAT_EQ(stand->m_rotSpeed, 0.05f);
    QRect box;
    // The box is relative to the stand: placed at (300, 400), it still answers with the script's
    // own numbers.
    ASSERT_NE(stand->GetBox(&box, TSL_BOX_SENSOR, 0), 0);
    EXPECT_EQ(std::vector<int32_t>({box.left, box.top, box.right, box.bottom}), std::vector<int32_t>({-32, -16, 32, 0}));
    // With a null rectangle the call only tells whether the box exists; the stand has a single
    // sensor box, index 0, and no body box.
    EXPECT_EQ(stand->GetBox(nullptr, TSL_BOX_BODY, 0), 0);
    EXPECT_EQ(stand->GetBox(nullptr, TSL_BOX_SENSOR, 1), 0);
    EXPECT_EQ(stand->m_type, 12);
    EXPECT_EQ(stand->m_collGroup, 3);
    EXPECT_EQ(stand->m_updateGroup, 3);
    EXPECT_EQ(stand->m_drawLayer, 14);
    ASSERT_NE(stand->m_ring, nullptr);
    EXPECT_EQ(stand->m_ring->m_life, 45);
    EXPECT_EQ(stand->m_ring->m_scale.m_curve, QTWEEN_SMOOTH);
    stand->release();
    EXPECT_EQ(tslItem_TableRefCount(), 0);
}

TEST_F(ItemStand, HealsOnMultiplesOfTheIntervalAndSwitchesOffTwoStepsAfterLeaving)
{
    // Without a gauge there is no highlight to set, and healing has to work all the same.
    g_gauge = nullptr;
    TestChara* p = JoinPlayer(300.0f, 400.0f);
    tslCItemStand* stand = Join(stand_at(300.0f, 400.0f));
    std::vector<int> heals;
    // The contact of frame 1 comes after that frame's step, so recovering begins in frame 2: 95
    // frames give 94 recover steps, and the ages 30, 60 and 90 give three heals.
    for (int frame = 1; frame <= 95; ++frame) {
        const int32_t life = p->m_life;
        Frame();
        if (p->m_life != life) {
            heals.push_back(stand->m_age);
            EXPECT_EQ(p->m_life - life, 5); // 1 % of 500
        }
        EXPECT_EQ(p->m_standRecovery, 1);
    }
    EXPECT_EQ(heals, (std::vector<int>{30, 60, 90}));
    // Recovery particles on the first recover step (frame 2) and every 8th after it.
    EXPECT_EQ(stand->m_sparkles, 94);
    EXPECT_EQ(ActiveOf<tslCRecoveryParticleEffect>().size() > 0, true);
    EXPECT_EQ(Notifications().size(), 3u);
    EXPECT_EQ(Notifications()[0], "hp 1 1 1");

    p->m_pos = {-300.0f, 400.0f};
    Frame(); // the last touch's counter: one more recover step
    EXPECT_EQ(p->m_standRecovery, 1);
    EXPECT_EQ(stand->m_sparkles, 95);
    Frame();
    EXPECT_EQ(p->m_standRecovery, 0);
    EXPECT_EQ(stand->m_sparkles, 95);
    // These frames cross age 120, where a stand still being touched would heal again; life stays
    // at 300 + 3 * 5 = 315.
    Frames(40);
    EXPECT_EQ(p->m_life, 315);
}

TEST_F(ItemStand, TheHudHighlightFollowsTheTouch)
{
    write({{"gauge.edgex", datakit::edge2_file(hud_test::gauge_sheet()), false},
           {"window.edgex", datakit::edge2_file(hud_test::window_sheet()), false}});
    // The fixture's TearDown releases this gauge.
    g_gauge = new tslCGauge;
    TestChara* p = JoinPlayer(300.0f, 400.0f);
    Join(stand_at(300.0f, 400.0f));
    Frame();
    EXPECT_TRUE(g_gauge->m_standHighlight);
    p->m_pos = {-300.0f, 400.0f};
    // Two frames, because the first still acts on the touch left over from before the move.
    Frames(2);
    EXPECT_FALSE(g_gauge->m_standHighlight);
}

TEST_F(ItemStand, NothingForAPartnerOrAMaximumLifeBelow100)
{
    // The partner stands in the box while player 1 is far away; in the other round player 1 is in
    // the box, but 1 * 99 / 100 is 0 in integer division. That round still counts as recovering,
    // so m_standRecovery is 1 although life stays at 50.
    for (const bool partner : {true, false}) {
        SCOPED_TRACE(partner ? "partner" : "max life 99");
        TestChara* p = JoinPlayer(300.0f, 400.0f);
        TestChara* toucher = p;
        if (partner) {
            p->m_pos = {-300.0f, 400.0f};
            toucher = Join(item_test::make_player(300.0f, 400.0f));
        } else {
            p->m_maxLife = 99;
            p->m_life = 50;
        }
        tslCItemStand* stand = Join(stand_at(300.0f, 400.0f));
        const int32_t life = p->m_life;
        // Long enough to pass two healing ages, 30 and 60.
        Frames(65);
        EXPECT_EQ(p->m_life, life);
        EXPECT_EQ(toucher->m_life, partner ? 300 : 50);
        EXPECT_EQ(p->m_standRecovery, partner ? 0 : 1);
        stand->Kill();
        p->Kill();
        toucher->Kill();
        Frames(2);
    }
}

TEST_F(ItemStand, AnIntervalBelow1CountsAs1ReportedOnce)
{
    WriteItemLua("itemstand_interval = 0\nitemstand_custom_rect = {-32, -16, 32, 0}\nitemstand_rotspeed = 0.1\n");
    ReportWatch reports;
    tslCItemStand* first = Join(stand_at(300.0f, 400.0f));
    tslCItemStand* second = Join(stand_at(300.0f, 400.0f));
    EXPECT_EQ(first->m_interval, 1);
    EXPECT_EQ(second->m_interval, 1);
    EXPECT_EQ(reports.count(), 1); // the only stand script of this program with such an interval
    TestChara* p = JoinPlayer(300.0f, 400.0f);
    Frames(4);
    // Each stand heals on every recover step (frames 2-4).
    EXPECT_EQ(p->m_life, 330);
}

// Every stand of a stage reads its globals from the one shared item state: each must leave that
// state's stack as it found it, or a stage with many stands overflows it.
TEST_F(ItemStand, EachStandLeavesTheSharedScriptStackAsItFoundIt)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Join(stand_at(100.0f * static_cast<float>(i), 400.0f));
        ASSERT_NE(tslItem_RawState(), nullptr);
        EXPECT_EQ(lua_gettop(tslItem_RawState()), 0);
    }
}

TEST_F(ItemStand, MissingGlobalsStopTheProgram)
{
    struct Case {
        const char* lua;
        std::string message;
    };
    // Each stop names the script below its own text.
    const std::string file = "\n\t?item\\.luabin\n";
    // One case for each global missing, plus a rectangle of the wrong type. The texts are regular
    // expressions: the tab before the file name is optional and the dot is escaped.
    const Case cases[] = {
        {"itemstand_custom_rect = {0, 0, 1, 1}\nitemstand_rotspeed = 0.1\n",
         "LuaValueIsNotNumber: itemstand_interval" + file},
        {"itemstand_interval = 30\nitemstand_rotspeed = 0.1\n", "LuaValueIsNotTable: itemstand_custom_rect" + file},
        {"itemstand_interval = 30\nitemstand_custom_rect = 5\nitemstand_rotspeed = 0.1\n",
         "LuaValueIsNotTable: itemstand_custom_rect" + file},
        {"itemstand_interval = 30\nitemstand_custom_rect = {0, 0, 1, 1}\n",
         "LuaValueIsNotNumber: itemstand_rotspeed" + file},
    };
    for (const Case& c : cases) {
        WriteItemLua(c.lua);
        // The stand is built in the death test's child process, so this process never holds a
        // table reference and each case loads the script just written.
        EXPECT_EXIT(stand_at(0.0f, 0.0f), ::testing::ExitedWithCode(1), c.message);
    }
}

TEST_F(ItemStand, TwoStandsDrawnInAFrameTurnTwiceAsFast)
{
    Join(stand_at(100.0f, 300.0f));
    Join(stand_at(300.0f, 300.0f));
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    // SetUp puts the phase at 0, and each of the two stands adds its 0.05 when drawn.
    EXPECT_FLOAT_EQ(g_itemStandPhase, 0.1f);
}

TEST_F(ItemStand, StandGolden)
{
    // Far from both stands, so neither is touched and the picture shows them idle.
    JoinPlayer(-300.0f, 0.0f);
    Join(stand_at(200.0f, 300.0f));
    Frames(12);
    // A fixed phase makes the rotation repeatable. The second stand joins only now, so the picture
    // holds one stand after 13 frames and one after a single frame.
    g_itemStandPhase = 0.9f;
    Join(stand_at(440.0f, 300.0f));
    Frame();
    fill(0xFF102030);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "item_stand.png");
}

} // namespace
