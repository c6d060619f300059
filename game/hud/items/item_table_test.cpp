/*
 * Checks the shared item script and the two operations that change player 1's life and mana. The
 * first half follows the reference count that loads and closes the two Lua states, then searches
 * "ItemTable" through the script object, including tables past the search limit and a script that
 * fails. The second half runs a table of changes against a fresh player each time and compares the
 * stored value, the mana bookkeeping and the line the message script logs. Tests that acquire the
 * table themselves release it again, since the count is global to the program.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/script/lua_binding.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/items/item_table.h"
#include "game/hud/items/item_test_support.h"

namespace {

using item_test::ItemTest;
using item_test::ReportWatch;
using ItemTable = ItemTest;

// Consumes the reference it is given, so the result of a search can be passed straight in without
// leaking. A null record gives "(none)", which lets a failed search be compared like a found one.
std::string record_tag(QLuaref* a_record)
{
    if (!a_record)
        return "(none)";
    QLuaref* tag = a_record->getfield("tag");
    char text[64] = {};
    tag->tostr(text, sizeof text);
    tag->release();
    a_record->release();
    return text;
}

// The count runs 0, 1, 2, 1, 0 as the coins come and go. The gem lives through all of it without
// adding to the count, so its own release at the end changes nothing.
TEST_F(ItemTable, GemsTakeNoReferenceTheFirstCoinLoadsAndTheLastCloses)
{
    tslCGemItem* gem = tslGemItem_Create(100.0f, 100.0f, true);
    EXPECT_EQ(tslItem_TableRefCount(), 0);
    EXPECT_EQ(tslItem_RawState(), nullptr);
    EXPECT_EQ(tslItem_Script(), nullptr);

    auto* first = new tslCCoinItem(100, 100, 201);
    ASSERT_EQ(tslItem_TableRefCount(), 1);
    lua_State* raw = tslItem_RawState();
    QLua* script = tslItem_Script();
    ASSERT_NE(raw, nullptr);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->name(), "item.lua");
    EXPECT_NE(script->state(), raw);

    auto* second = new tslCCoinItem(120, 100, 202);
    // A second holder must share the states already open: the pointers stay the same, and they
    // outlive the coin that loaded them.
    EXPECT_EQ(tslItem_TableRefCount(), 2);
    EXPECT_EQ(tslItem_RawState(), raw);
    first->release();
    EXPECT_EQ(tslItem_TableRefCount(), 1);
    EXPECT_EQ(tslItem_Script(), script);
    second->release();
    EXPECT_EQ(tslItem_TableRefCount(), 0);
    EXPECT_EQ(tslItem_RawState(), nullptr);
    EXPECT_EQ(tslItem_Script(), nullptr);
    gem->release();
    EXPECT_EQ(tslItem_TableRefCount(), 0);
}

TEST_F(ItemTable, TheTwoStatesRunTheScriptSeparately)
{
    tslItem_AcquireTable();
    lua_State* raw = tslItem_RawState();
    // Set in the raw state alone; the script object must not see it, while it does see a global
    // that the script itself defines.
    lua_pushinteger(raw, 1);
    lua_setfield(raw, LUA_GLOBALSINDEX, "only_raw");
    int32_t value = 0;
    EXPECT_FALSE(tslItem_Script()->getglobal_int("only_raw", &value));
    EXPECT_TRUE(tslItem_Script()->getglobal_int("itemstand_interval", &value));
    EXPECT_EQ(value, 30);
    tslItem_ReleaseTable();
}

TEST_F(ItemTable, FindsTheFirstRecordOfAnId)
{
    tslItem_AcquireTable();
    ReportWatch reports;
    EXPECT_EQ(record_tag(tslItem_FindRecord(5)), "first");
    EXPECT_EQ(record_tag(tslItem_FindRecord(7)), "numeric text");
    EXPECT_EQ(record_tag(tslItem_FindRecord(8)), "rounded");
    EXPECT_EQ(tslItem_FindRecord(6), nullptr);
    EXPECT_EQ(reports.count(), 0);
    // A search puts the stack back to where it was, whether it found a record or not.
    EXPECT_EQ(lua_gettop(tslItem_Script()->state()), 0);
    tslItem_ReleaseTable();
    EXPECT_EQ(tslItem_FindRecord(5), nullptr); // no script loaded
}

// A search looks at no more records than the limit: a longer table, or a sparse one whose Lua
// length is a huge border, is reported and searched no further.
TEST_F(ItemTable, ASearchLooksAtNoMoreRecordsThanItsLimit)
{
    // The limit is 65536 records: a match at exactly that index is found without a report, while
    // one at 65537 is missed and reported.
    const struct {
        std::string table;
        const char* found;
        bool reported;
    } cases[] = {
        {"local t = {} for i = 1, 65535 do t[i] = {id = 1} end t[65536] = {id = 9, tag = 'last'} ItemTable = t", "last",
         false},
        {"local t = {} for i = 1, 65536 do t[i] = {id = 1} end t[65537] = {id = 9, tag = 'beyond'} ItemTable = t",
         "(none)", true},
        // The record at 2^29 is past the limit and not looked at.
        {"ItemTable = " + lua_test::sparse_list("{id = 1}") + " ItemTable[2^29] = {id = 9, tag = 'far'}", "(none)",
         true},
    };
    // The cases replace "ItemTable" in the script object's state, the one searches read, so one
    // reference serves them all.
    tslItem_AcquireTable();
    lua_State* ls = tslItem_Script()->state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_EQ(luaL_dostring(ls, c.table.c_str()), 0);
        // Lua itself is asked for the length, since the border of a sparse table is not fixed by
        // its contents; the expected report quotes this number.
        ASSERT_EQ(luaL_dostring(ls, "return #ItemTable"), 0);
        const auto length = static_cast<int64_t>(lua_tonumber(ls, -1));
        lua_settop(ls, 0);
        EXPECT_EQ(length > 65536, c.reported) << length;
        ReportWatch reports;
        EXPECT_EQ(record_tag(tslItem_FindRecord(9)), c.found);
        EXPECT_EQ(reports.count(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(reports.last(), "[item.lua] 'ItemTable' " + std::to_string(length)
                                          + " is above the limit 65536; 65536 is used\n");
        }
    }
    tslItem_ReleaseTable();
}

TEST_F(ItemTable, AScriptThatFailsToRunLeavesTwoEmptyStates)
{
    // "ItemTable" is filled before the error, yet record 5 must not be found: what a failed script
    // had already set is not kept.
    WriteItemLua("ItemTable = {{id = 5}}\nerror('broken item script')\n");
    ReportWatch reports;
    tslItem_AcquireTable();
    // Only "more than 0", because the script is run once for each of the two states.
    EXPECT_GT(reports.count(), 0);
    ASSERT_NE(tslItem_RawState(), nullptr);
    ASSERT_NE(tslItem_Script(), nullptr);
    EXPECT_NE(tslItem_Script()->state(), nullptr);
    EXPECT_EQ(tslItem_FindRecord(5), nullptr);
    lua_getfield(tslItem_RawState(), LUA_GLOBALSINDEX, "GetEnemyItem");
    EXPECT_TRUE(lua_isnil(tslItem_RawState(), -1));
    lua_pop(tslItem_RawState(), 1);
    tslItem_ReleaseTable();
    EXPECT_EQ(tslItem_RawState(), nullptr);
}

// ---- life and mana ----

struct ChangeCase {
    const char* name;
    bool mana;
    int32_t value;
    // The order here is add, percent, clamp, as in the calls; the logged note has percent before
    // add.
    bool add, percent, clamp;
    int32_t current, max;
    int32_t want;
    bool want_emptied;
    // The line expected in the log: kind, value, percent, add. The value is the amount asked for,
    // not the change that came out of it.
    const char* note;
};

// With clamping, life is held from 0 to its maximum but mana from 1, so 5 % of 10, which is 0 in
// integer division, still leaves 1. Without clamping, 50 - 80 = -30 mana is stored as 0 and counts
// as emptied, while life may go negative or above its maximum. The huge amounts stop at
// 2147483520, the largest float below 2^31: INT32_MAX percent of 300 would be 6442450941.
const ChangeCase kChanges[] = {
    {"life set to half of 300", false, 50, false, true, true, 10, 300, 150, false, "hp 50 1 0"},
    {"life may fall below 0", false, -10, true, false, false, 5, 300, -5, false, "hp -10 0 1"},
    {"life held at the maximum", false, 1000, true, false, true, 100, 300, 300, false, "hp 1000 0 1"},
    {"life held at 0", false, -1000, true, false, true, 100, 300, 0, false, "hp -1000 0 1"},
    {"1 % of 99 is nothing", false, 1, true, true, true, 50, 99, 50, false, "hp 1 1 1"},
    {"life set beyond the maximum", false, 400, false, false, false, 100, 300, 400, false, "hp 400 0 0"},
    {"mana emptied", true, 0, false, false, false, 50, 100, 0, true, "mana 0 0 0"},
    {"mana clamped to 1", true, 0, false, false, true, 50, 100, 1, false, "mana 0 0 0"},
    {"a small gem on a full store", true, 5, true, true, true, 100, 100, 100, false, "mana 5 1 1"},
    {"a small gem on an empty store", true, 5, true, true, true, 0, 100, 5, false, "mana 5 1 1"},
    {"5 % of 10 still gives 1", true, 5, true, true, true, 0, 10, 1, false, "mana 5 1 1"},
    {"a big gem", true, 30, true, true, true, 20, 200, 80, false, "mana 30 1 1"},
    {"mana taken below 0 empties", true, -80, true, false, false, 50, 100, 0, true, "mana -80 0 1"},
    {"a huge gain holds at the limit", false, INT32_MAX, true, false, false, 100, 300, 2147483520, false,
     "hp 2147483647 0 1"},
    {"a huge percentage holds at the limit", false, INT32_MAX, false, true, false, 100, 300, 2147483520, false,
     "hp 2147483647 1 0"},
    {"a huge loss holds at the limit", false, INT32_MIN, true, false, false, -100, 300, INT32_MIN, false,
     "hp -2147483648 0 1"},
    {"a huge mana gain still clamps", true, INT32_MAX, true, false, true, 50, 100, 100, false,
     "mana 2147483647 0 1"},
};

TEST_F(ItemTable, ChangesLifeAndManaAndNotifiesTheMessageScript)
{
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.name);
        // The message script appends, so the log is removed to leave only this case's line.
        std::filesystem::remove(m_log);
        TestChara* p = JoinPlayer(0.0f, 0.0f);
        // A marker unlike the waits of 20 and 90: a mana change must replace it, even when the
        // amount stays at 100 on a full store, and a life change must leave it at 3.
        p->m_mana->recoveryWait = 3;
        if (c.mana) {
            p->m_mana->amount = c.current;
            p->m_mana->maximum = c.max;
            tslItem_ChangePlayerMana(c.value, c.add, c.percent, c.clamp);
            EXPECT_EQ(p->m_mana->amount, c.want);
            EXPECT_EQ(p->m_mana->emptied, c.want_emptied);
            EXPECT_EQ(p->m_mana->recoveryWait, c.want_emptied ? 90 : 20);
        } else {
            p->m_life = c.current;
            p->m_maxLife = c.max;
            tslItem_ChangePlayerHP(c.value, c.add, c.percent, c.clamp);
            EXPECT_EQ(p->m_life, c.want);
            EXPECT_EQ(p->m_mana->recoveryWait, 3);
        }
        // Exactly one notification per change, including changes that had no effect on the value.
        EXPECT_EQ(Notifications(), std::vector<std::string>{c.note});
        p->Kill();
        g_player = nullptr;
    }
}

TEST_F(ItemTable, WithoutAPlayerNothingChangesAndNothingIsNotified)
{
    g_player = nullptr;
    tslItem_ChangePlayerHP(50, true, true, true);
    tslItem_ChangePlayerMana(50, true, true, true);
    // The log does not exist until the message script first writes it, and a missing file reads as
    // no lines.
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(ItemTable, TheChangeStandsWhenTheNotificationCannotRun)
{
    write({text("message.luabin", "error('no messages today')\n")});
    // The cache is cleared so that the script just written is the one loaded.
    tslData_ClearLuabinCache();
    TestChara* p = JoinPlayer(0.0f, 0.0f);
    ReportWatch reports;
    tslItem_ChangePlayerHP(10, true, false, true);
    // Life is stored before the message script is opened, so 300 + 10 stands although the script
    // raises an error.
    EXPECT_EQ(p->m_life, 310);
    EXPECT_GT(reports.count(), 0);
}

} // namespace
