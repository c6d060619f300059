// The item factory: the class an id makes, the drops "GetEnemyItem" decides (scheduled, at once,
// none, odd elements, failing calls that leave the raw state's stack as it was), and the stands
// placed at anchors or in the view by the thirds rule and the map's facing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/gfx/gfx_test_support.h"
#include "game/core/params.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/items/item_factory.h"
#include "game/hud/items/item_stand.h"
#include "game/hud/items/item_test_support.h"
#include "game/hud/items/powerup_item.h"
#include "game/stage/stage_map.h"

namespace {

using item_test::ReportWatch;

class ItemFactory : public item_test::ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        m_savedEnemy = tslParams_Enemy;
    }
    void TearDown() override
    {
        tslParams_Enemy = m_savedEnemy;
        ItemTest::TearDown();
    }

    // Holds the item script open and makes "GetEnemyItem" return the Lua expression.
    lua_State* UseDrops(const std::string& a_expression)
    {
        if (!m_held) {
            tslItem_AcquireTable();
            m_held = true;
        }
        lua_State* ls = tslItem_RawState();
        const std::string chunk = "function GetEnemyItem() return " + a_expression + " end";
        EXPECT_EQ(luaL_dostring(ls, chunk.c_str()), 0);
        return ls;
    }
    void Release()
    {
        if (m_held)
            tslItem_ReleaseTable();
        m_held = false;
    }

    std::vector<tslCChara*> Pending() const { return m_world->m_manager.m_pending; }
    size_t Scheduled() const { return m_world->m_manager.m_schedule->entries.size(); }

    tslParamsEnemy m_savedEnemy;
    bool m_held = false;
};

TEST_F(ItemFactory, TheIdChoosesTheItem)
{
    enum Kind { Coin, SmallGem, BigGem, PowerUp, General };
    const struct {
        int32_t id;
        Kind kind;
        int32_t coin_value;
    } cases[] = {{205, Coin, 1},    {206, Coin, 0},     {200, Coin, 32},     {399, Coin, 0},  {400, General, 0},
                 {-5, PowerUp, 0},  {0, PowerUp, 0},    {99, PowerUp, 0},    {100, General, 0}, {199, General, 0},
                 {108, SmallGem, 0}, {109, BigGem, 0}, {110, General, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        tslCChara* item = tslItem_CreateById(c.id, 120, 340, true, "msg");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_pos.x, 120.0f);
        EXPECT_EQ(item->m_pos.y, 340.0f);
        switch (c.kind) {
        case Coin: {
            auto* coin = dynamic_cast<tslCCoinItem*>(item);
            ASSERT_NE(coin, nullptr);
            EXPECT_EQ(coin->m_value, c.coin_value);
            break;
        }
        case SmallGem:
        case BigGem: {
            auto* gem = dynamic_cast<tslCGemItem*>(item);
            ASSERT_NE(gem, nullptr);
            EXPECT_EQ(gem->m_big, c.kind == BigGem ? 1 : 0);
            break;
        }
        case PowerUp: {
            auto* powerup = dynamic_cast<tslCStaticItem*>(item);
            ASSERT_NE(powerup, nullptr);
            EXPECT_EQ(powerup->m_itemId, c.id);
            EXPECT_EQ(powerup->m_state, 0) << "on a stand";
            EXPECT_EQ(powerup->m_message, "msg");
            break;
        }
        case General: EXPECT_NE(dynamic_cast<tslCItem*>(item), nullptr); break;
        }
        item->release();
    }
    EXPECT_EQ(tslItem_TableRefCount(), 0);

    tslCChara* stand = tslItemStand_Create(50, 60);
    EXPECT_NE(dynamic_cast<tslCItemStand*>(stand), nullptr);
    EXPECT_EQ(stand->m_pos.x, 50.0f);
    EXPECT_EQ(stand->m_pos.y, 60.0f);
    stand->release();
}

// One item with "item_delay" 30 waits in the schedule for 30 frames; two come at once; an empty
// table drops nothing; an element that is no number (nor numeric text) is the item of id 0.
TEST_F(ItemFactory, EnemyDropsFollowGetEnemyItem)
{
    tslParams_Enemy.item_delay = 30;
    UseDrops("{201}");
    const int32_t now = m_world->m_manager.m_schedule->frame;
    tslItem_CreateByEnemy(150, 360);
    EXPECT_TRUE(Pending().empty());
    ASSERT_EQ(Scheduled(), 1u);
    EXPECT_EQ(m_world->m_manager.m_schedule->entries.begin()->first, now + 30);
    auto* coin = dynamic_cast<tslCCoinItem*>(m_world->m_manager.m_schedule->entries.begin()->second.chara);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->m_value, 16);
    EXPECT_EQ(coin->m_pos.x, 150.0f);
    Frames(30);
    EXPECT_FALSE(Active(coin));
    Frame();
    EXPECT_TRUE(Active(coin));

    UseDrops("{201, 108}");
    tslItem_CreateByEnemy(150, 360);
    ASSERT_EQ(Pending().size(), 2u);
    EXPECT_NE(dynamic_cast<tslCCoinItem*>(Pending()[0]), nullptr);
    EXPECT_NE(dynamic_cast<tslCGemItem*>(Pending()[1]), nullptr);
    EXPECT_EQ(Scheduled(), 0u);
    Frame();

    UseDrops("{}");
    tslItem_CreateByEnemy(150, 360);
    UseDrops("nil");
    tslItem_CreateByEnemy(150, 360);
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(Scheduled(), 0u);

    tslParams_Enemy.item_delay = 0;
    UseDrops("{'apple', '205', 400.4}");
    tslItem_CreateByEnemy(150, 360);
    ASSERT_EQ(Pending().size(), 3u);
    auto* zero = dynamic_cast<tslCStaticItem*>(Pending()[0]);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->m_itemId, 0);
    ASSERT_NE(dynamic_cast<tslCCoinItem*>(Pending()[1]), nullptr);
    EXPECT_EQ(dynamic_cast<tslCCoinItem*>(Pending()[1])->m_value, 1);
    EXPECT_NE(dynamic_cast<tslCItem*>(Pending()[2]), nullptr);

    // Without a delay a single item comes at once too.
    UseDrops("{206}");
    tslItem_CreateByEnemy(150, 360);
    EXPECT_EQ(Pending().size(), 4u);
    Release();
}

// A failing "GetEnemyItem" (missing, raising an error) is reported and drops nothing, and the raw
// state's stack stays where it was however often it fails; so does an item script that fails to
// run at all. Each drop holds the script only for its call.
TEST_F(ItemFactory, FailingDropsAreReportedAndKeepTheStack)
{
    lua_State* ls = UseDrops("{201}");
    lua_pushinteger(ls, 7);
    lua_pushstring(ls, "kept");
    const int height = lua_gettop(ls);
    for (const char* failing : {"GetEnemyItem = nil", "function GetEnemyItem() error('no drops') end",
                                "GetEnemyItem = {201}"}) {
        SCOPED_TRACE(failing);
        ASSERT_EQ(luaL_dostring(ls, failing), 0);
        for (int round = 0; round < 3; ++round) {
            ReportWatch reports;
            tslItem_CreateByEnemy(150, 360);
            EXPECT_EQ(reports.count(), 1);
            EXPECT_NE(reports.last().find("tslItem_CreateByEnemy"), std::string::npos) << reports.last();
            EXPECT_EQ(lua_gettop(ls), height);
        }
    }
    UseDrops("{201, 202}");
    tslItem_CreateByEnemy(150, 360);
    EXPECT_EQ(lua_gettop(ls), height);
    EXPECT_EQ(Pending().size(), 2u);
    Frame();
    for (tslCCoinItem* coin : ActiveOf<tslCCoinItem>())
        coin->Kill();
    Frame();
    Frame();
    Release();
    EXPECT_EQ(tslItem_TableRefCount(), 0);

    WriteItemLua("ItemTable = {\nthis is not Lua\n");
    ReportWatch reports;
    tslItem_CreateByEnemy(150, 360);
    EXPECT_GE(reports.count(), 2) << "the script and the call";
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(tslItem_TableRefCount(), 0);
}

// With a stand: the item on it (its arrival), both queued; a negative id makes the stand alone.
// The drops of one defeat are held to a limit: a long list, or a sparse one whose Lua length is a
// huge border, makes no more than the limit and is reported.
TEST_F(ItemFactory, TheDropsOfOneDefeatAreHeldToTheirLimit)
{
    const std::string sparse = lua_test::sparse_list("201");
    const struct {
        std::string list;
        size_t items;
        bool reported;
    } cases[] = {
        {"(function() local t = {} for i = 1, 1000 do t[i] = 201 end return t end)()", 1000, false},
        {"(function() local t = {} for i = 1, 1001 do t[i] = 201 end return t end)()", 1000, true},
        {sparse, 1000, true},
    };
    tslParams_Enemy.item_delay = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        lua_State* ls = UseDrops(c.list);
        ASSERT_EQ(luaL_dostring(ls, ("return #" + c.list).c_str()), 0);
        const auto length = static_cast<int64_t>(lua_tonumber(ls, -1));
        lua_pop(ls, 1);
        EXPECT_EQ(length > 1000, c.reported) << length;
        lua_test::ReportWatch reports;
        tslItem_CreateByEnemy(150, 360);
        EXPECT_EQ(Pending().size(), c.items);
        EXPECT_EQ(reports.count(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(reports.last(), "[item.lua] 'GetEnemyItem' " + std::to_string(length)
                                          + " is above the limit 1000; 1000 is used\n");
        }
        Frame();
        for (tslCChara* item : m_world->m_manager.m_active)
            item->Kill();
        Frame();
    }
    Release();
}

TEST_F(ItemFactory, AnItemWithItsStand)
{
    tslCChara* item = nullptr;
    tslCChara* stand = nullptr;
    tslItem_CreateWithStand(5, 200, 300, "hello", &item, &stand);
    auto* powerup = dynamic_cast<tslCStaticItem*>(item);
    ASSERT_NE(powerup, nullptr);
    EXPECT_EQ(powerup->m_state, 0);
    EXPECT_EQ(powerup->m_message, "hello");
    ASSERT_NE(dynamic_cast<tslCItemStand*>(stand), nullptr);
    EXPECT_EQ(stand->m_pos.x, 200.0f);
    EXPECT_EQ(stand->m_pos.y, 300.0f);
    EXPECT_EQ(Pending(), (std::vector<tslCChara*>{item, stand}));
    Frame();

    item = stand;
    stand = nullptr;
    tslItem_CreateWithStand(-1, 210, 310, "", &item, &stand);
    EXPECT_EQ(item, nullptr);
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(Pending(), (std::vector<tslCChara*>{stand}));
    tslItem_CreateWithStand(205, 210, 310, "", nullptr, nullptr);
    EXPECT_EQ(Pending().size(), 3u);
}

// An anchor of the map gives the place; "@auto" in any case places in the view without a log
// line; a name the map lacks is logged once per call and placed in the view.
TEST_F(ItemFactory, AnchorsAutoAndUnknownNames)
{
    gfx_test::LogCapture log;
    m_world->m_stage.m_map.data->anchors = {{"gate", "", 100, 50}, {"spot", "", 250, 330}};
    JoinPlayer(320, 380);
    tslCChara* item = nullptr;
    tslCChara* stand = nullptr;
    tslItem_CreateAtAnchor("spot", 5, "", &item, &stand);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_pos.x, 250.0f);
    EXPECT_EQ(item->m_pos.y, 330.0f);
    EXPECT_EQ(stand->m_pos.x, 250.0f);

    for (const char* name : {"@auto", "@AUTO", "@Auto"}) {
        tslItem_CreateAtAnchor(name, 5, "", &item, &stand);
        EXPECT_EQ(item->m_pos.x, 480.0f) << name; // the middle third, the map leading right
        EXPECT_EQ(item->m_pos.y, 300.0f) << name; // 100 above the floor at 400
    }
    tslItem_CreateAtAnchor("nowhere", 5, "", &item, &stand);
    tslItem_CreateAtAnchor(nullptr, 5, "", &item, &stand);
    EXPECT_EQ(item->m_pos.x, 480.0f);
    const std::string text = log.text();
    // "@auto" is no anchor name to report (the log's system report may hold an "@" of its own).
    EXPECT_EQ(text.find("named @"), std::string::npos) << text;
    const size_t first = text.find("no ancher named nowhere\n");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("no ancher named nowhere", first + 1), std::string::npos) << text;
}

// The place in the view of width 640: player left of it -> the centre; in the left third -> two
// thirds across; in the middle third -> three quarters across ("muki" 0 or more) or one quarter
// ("muki" negative); in the right third -> one third across; right of the view -> the centre.
// 100 pixels above the ground below, or at -100 with no ground.
TEST_F(ItemFactory, TheThirdsRuleAndTheMapsFacing)
{
    m_world->m_stage.SetCamera(320.0f, 240.0f); // view 0 .. 640
    TestChara* player = JoinPlayer(0, 380);
    const struct {
        float px;
        int32_t muki;
        int32_t x;
    } cases[] = {{-1, 1, 320},   {0, 1, 426},     {212.9f, 1, 426}, {213, 1, 480},  {213, 0, 480},
                 {213, -1, 160}, {425, -1, 160},  {426, 1, 213},    {639, 1, 213},  {640, 1, 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << " muki " << c.muki);
        player->m_pos.x = c.px;
        m_world->m_stage.m_map.attributes.muki = c.muki;
        tslCChara* item = nullptr;
        tslItem_CreateAtAnchor("@auto", 5, "", &item, nullptr);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_pos.x, static_cast<float>(c.x));
        EXPECT_EQ(item->m_pos.y, 300.0f);
    }
    // Beyond the floor's end nothing lies below: the ground query gives 0.
    m_world->m_stage.SetCamera(2000.0f, 240.0f);
    player->m_pos.x = 2000.0f;
    tslCChara* item = nullptr;
    tslItem_CreateAtAnchor("@auto", 5, "", &item, nullptr);
    EXPECT_EQ(item->m_pos.y, -100.0f);
    EXPECT_EQ(tslStageMap_Muki(), m_world->m_stage.m_map.attributes.muki);
    g_stageMap = nullptr;
    EXPECT_EQ(tslStageMap_Muki(), 1);
    g_stageMap = &m_world->m_stage.m_map;
}

} // namespace
