// The sample data set's item script: it runs in both states, its records read as the items read
// them, its drop function gives the same fixed round every time, and the item stand finds its
// three settings.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/io/search_paths.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "game/core/data.h"
#include "game/core/sample_test_support.h"
#include "game/hud/items/item_stand.h"
#include "game/hud/items/item_table.h"

namespace {

class ItemScriptSample : public core_test::SampleDataTest {
protected:

    static int32_t field(int32_t a_id, const char* a_key)
    {
        QLuaref* record = tslItem_FindRecord(a_id);
        EXPECT_NE(record, nullptr) << a_id;
        if (!record)
            return -999;
        QLuaref* value = record->getfield(a_key);
        const int32_t result = value ? value->toint() : -999;
        if (value)
            value->release();
        record->release();
        return result;
    }

    // The ids of one call of "GetEnemyItem" in the raw state.
    static std::vector<int32_t> drop()
    {
        lua_State* ls = tslItem_RawState();
        std::vector<int32_t> ids;
        lua_getglobal(ls, "GetEnemyItem");
        if (lua_pcall(ls, 0, 1, 0) != 0) {
            ADD_FAILURE() << lua_tostring(ls, -1);
            lua_pop(ls, 1);
            return ids;
        }
        for (int i = 1; i <= static_cast<int>(lua_objlen(ls, -1)); ++i) {
            lua_rawgeti(ls, -1, i);
            ids.push_back(static_cast<int32_t>(lua_tointeger(ls, -1)));
            lua_pop(ls, 1);
        }
        lua_pop(ls, 1);
        return ids;
    }
};

TEST_F(ItemScriptSample, RunsAndItsRecordsRead)
{
    lua_test::ReportWatch reports;
    tslItem_AcquireTable();
    ASSERT_NE(tslItem_RawState(), nullptr);

    // The downloaded weapon, the power-up at once, the general item.
    EXPECT_EQ(field(1, "icon_index"), 0);
    EXPECT_GT(field(1, "download"), 0);
    EXPECT_EQ(field(1, "shot"), 3);
    EXPECT_GT(field(1, "time"), 0);
    EXPECT_EQ(field(2, "download"), 0);
    EXPECT_GT(field(2, "time"), 0);
    EXPECT_GE(field(150, "page"), 7);
    EXPECT_LE(field(150, "page"), 14);
    QLuaref* record = tslItem_FindRecord(150);
    ASSERT_NE(record, nullptr);
    QLuaref* func = record->getfield("func");
    ASSERT_NE(func, nullptr);
    EXPECT_EQ(func->type(), LUA_TFUNCTION);
    EXPECT_TRUE(func->callf(""));
    func->release();
    record->release();
    EXPECT_EQ(tslItem_FindRecord(3), nullptr);

    // A fixed round of drops, the same in every run.
    std::vector<std::vector<int32_t>> round;
    for (int i = 0; i < 10; ++i)
        round.push_back(drop());
    EXPECT_EQ(round[0], (std::vector<int32_t>{203}));
    EXPECT_EQ(round[3], (std::vector<int32_t>{202, 108}));
    EXPECT_EQ(round[9], (std::vector<int32_t>{201, 109}));

    auto* stand = new tslCItemStand;
    EXPECT_GE(stand->m_interval, 1);
    EXPECT_LT(stand->m_sensor.left, stand->m_sensor.right);
    EXPECT_LT(stand->m_sensor.top, stand->m_sensor.bottom);
    EXPECT_GT(stand->m_rotSpeed, 0.0f);
    stand->release();
    tslItem_ReleaseTable();
    EXPECT_EQ(reports.count(), 0) << reports.last();
}

} // namespace
