// The sample data set's files behind the items: the two notifications of "message.lua" and the
// pages of "item.edg" and "item_stand.edg" that coins, gems and stands draw.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "engine/anim/edge.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "game/core/data.h"
#include "game/core/sample_test_support.h"

namespace {

class ItemSample : public core_test::SampleDataTest {};

TEST_F(ItemSample, MessageScriptTakesBothNotifications)
{
    QStream* chunk = tslData_OpenLuabin("message.lua");
    lua_State* ls = qlua_open(chunk);
    chunk->release();
    ASSERT_NE(ls, nullptr);
    lua_test::ReportWatch reports;
    char text[256] = {};
    EXPECT_TRUE(qlua_callf(ls, "msg_hp_changed", "iii|z", 1, 1, 1, text, 256));
    EXPECT_TRUE(qlua_callf(ls, "msg_mana_changed", "iii|z", -30, 0, 1, text, 256));
    EXPECT_STREQ(text, "mana -30 0 1");
    EXPECT_EQ(reports.count(), 0);
    lua_close(ls);
}

TEST_F(ItemSample, AnimationsHoldThePagesTheItemsDraw)
{
    QEdge* items = tslData_OpenEdgex("item.edg");
    ASSERT_NE(items, nullptr);
    // Coins 200-205 play pages 1-6, small and big gems pages 15 and 16.
    ASSERT_GE(items->m_pages.size(), 17u);
    for (int page : {1, 2, 3, 4, 5, 6, 15, 16})
        EXPECT_FALSE(items->m_pages[static_cast<size_t>(page)]->m_layers.empty()) << page;
    items->release();
    QEdge* stand = tslData_OpenEdgex("item_stand.edg");
    ASSERT_NE(stand, nullptr);
    ASSERT_GE(stand->m_pages.size(), 1u);
    EXPECT_FALSE(stand->m_pages[0]->m_layers.empty());
    stand->release();
}

} // namespace
