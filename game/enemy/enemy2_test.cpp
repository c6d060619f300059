#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "game/enemy/enemy2.h"
#include "game/enemy/enemy_test_support.h"
#include "game/hud/effects_test_support.h"
#include "game/stage/stage_lua_args.h"

namespace {

using namespace enemy_test;

// A script of its own, with a library script defining one function.
class ScriptEnemy : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write({text("stagelib.luabin", "function libvalue() return 40 end\n")});
    }

    // An enemy that has run the script text as "e2.lua".
    tslCEnemy2* Load(const std::string& a_script)
    {
        write({text("e2.luabin", a_script)});
        tslCEnemy2* enemy = m_world->Join(new tslCEnemy2(7));
        enemy->LoadScript("e2.lua");
        return enemy;
    }
    // A global of the enemy's script as a number.
    static double Global(tslCEnemy2* a_enemy, const char* a_name)
    {
        lua_State* ls = a_enemy->m_script->state();
        lua_getglobal(ls, a_name);
        const double value = lua_tonumber(ls, -1);
        lua_pop(ls, 1);
        return value;
    }
};

// The function gets the enemy as its argument, sees the stage library and "stagelib.lua", and
// keeps its locals across yields; while it is suspended the name given is not looked up.
TEST_F(ScriptEnemy, AYieldKeepsTheLocalsAndLaterNamesAreNotLookedUp)
{
    tslCEnemy2* enemy = Load("function main(id)\n"
                             "  me = id\n"
                             "  lib = libvalue() + (type(l_rand) == 'function' and 2 or 0)\n"
                             "  local n = 0\n"
                             "  while true do\n"
                             "    n = n + 1\n"
                             "    count = n\n"
                             "    coroutine.yield()\n"
                             "  end\n"
                             "end\n");
    ReportWatch reports;
    enemy->Execute("main");
    EXPECT_TRUE(enemy->m_yielded);
    lua_State* ls = enemy->m_script->state();
    lua_getglobal(ls, "me");
    EXPECT_EQ(tslLua_ToChara(ls, -1), enemy);
    lua_pop(ls, 1);
    EXPECT_EQ(Global(enemy, "lib"), 42.0);
    enemy->Execute("nothing");
    enemy->Execute(nullptr);
    EXPECT_EQ(Global(enemy, "count"), 3.0);
    EXPECT_EQ(reports.count(), 0);

    // The coroutine is anchored: a full collection keeps it, as a weak table shows.
    luaL_dostring(ls, "weak = setmetatable({}, {__mode = 'k'})");
    lua_getglobal(ls, "weak");
    lua_pushthread(enemy->m_thread);
    lua_xmove(enemy->m_thread, ls, 1);
    lua_pushboolean(ls, 1);
    lua_settable(ls, -3);
    lua_pop(ls, 1);
    lua_gc(ls, LUA_GCCOLLECT, 0);
    luaL_dostring(ls, "kept = next(weak) and 1 or 0");
    EXPECT_EQ(Global(enemy, "kept"), 1.0);
    enemy->Execute("main");
    EXPECT_EQ(Global(enemy, "count"), 4.0);
}

// A function that returns starts again on the next call; one that raises an error is reported
// and starts again too, so a broken frame does not stop the enemy.
TEST_F(ScriptEnemy, AnErrorIsReportedAndTheFunctionStartsAgain)
{
    tslCEnemy2* enemy = Load("runs = 0\n"
                             "function main(id)\n"
                             "  runs = runs + 1\n"
                             "  local first = runs == 1\n"
                             "  coroutine.yield()\n"
                             "  if first then error('broken frame') end\n"
                             "end\n");
    ReportWatch reports;
    enemy->Execute("main");
    enemy->Execute("main"); // the error
    EXPECT_EQ(reports.count(), 1);
    EXPECT_NE(reports.last().find("tslCEnemy2::Execute"), std::string::npos);
    EXPECT_NE(reports.last().find("broken frame"), std::string::npos);
    EXPECT_FALSE(enemy->m_yielded);
    enemy->Execute("main"); // starts again
    EXPECT_EQ(Global(enemy, "runs"), 2.0);
    enemy->Execute("main"); // returns
    EXPECT_FALSE(enemy->m_yielded);
    enemy->Execute("main");
    EXPECT_EQ(Global(enemy, "runs"), 3.0);
    EXPECT_EQ(reports.count(), 1);
}

// What a function returns is dropped: a later run that yields nothing gets nil back from its
// yield, not a value left over from an earlier run.
TEST_F(ScriptEnemy, ReturnedValuesAreNotLeftForTheNextRun)
{
    tslCEnemy2* enemy = Load("runs = 0\n"
                             "function main(id)\n"
                             "  runs = runs + 1\n"
                             "  if runs == 1 then return 7, 8 end\n"
                             "  got = coroutine.yield() or -1\n"
                             "end\n");
    enemy->Execute("main"); // returns two values
    EXPECT_FALSE(enemy->m_yielded);
    EXPECT_EQ(lua_gettop(enemy->m_thread), 0);
    enemy->Execute("main"); // yields nothing
    EXPECT_TRUE(enemy->m_yielded);
    enemy->Execute("main");
    EXPECT_EQ(Global(enemy, "got"), -1.0);
}

TEST_F(ScriptEnemy, AScriptThatFailsToRunLeavesNothingToExecute)
{
    ReportWatch load_reports;
    tslCEnemy2* enemy = Load("function main(id\n");
    EXPECT_GT(load_reports.count(), 0);
    EXPECT_EQ(enemy->m_script->state(), nullptr);
    EXPECT_EQ(enemy->m_thread, nullptr);
    ReportWatch reports;
    enemy->Execute("main");
    EXPECT_EQ(reports.count(), 0);
}

TEST_F(ScriptEnemy, ParametersHoldTheScriptVariablesAndTheRestFallThrough)
{
    tslCEnemy2* enemy = m_world->Join(new tslCEnemy2(7));
    EXPECT_EQ(enemy->m_facing, -1);
    EXPECT_EQ(enemy->GetAction(), 0x101001);
    EXPECT_EQ(enemy->GetParam(5), 7.0f);
    const struct {
        int32_t id;
        float value;
        float read;
    } cases[] = {
        {5, 2.9f, 2.0f},    {5, -2.9f, -2.0f},  {20, 1.5f, 1.5f},  {23, -4.25f, -4.25f},
        {30, 0.5f, 0.5f},   {37, 9.75f, 9.75f}, {24, 3.0f, 0.0f},  {29, 3.0f, 0.0f},
        {38, 3.0f, 0.0f},   {19, 3.0f, 0.0f},   {4, 12.0f, 12.0f}, {14, 250.0f, 250.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        enemy->SetParam(c.id, c.value);
        EXPECT_EQ(enemy->GetParam(c.id), c.read);
    }
    // The variables are separate from each other and from the character's own parameters.
    EXPECT_EQ(enemy->GetParam(20), 1.5f);
    EXPECT_EQ(enemy->GetParam(21), 0.0f);
    EXPECT_EQ(enemy->GetParam(31), 0.0f);
    EXPECT_EQ(enemy->m_life, 12);
    EXPECT_EQ(enemy->m_score, 250);
}

// Frames 0, 1 (skipped), 2 and 3 (two ticks), not wrapping: parameter 0 is 1 exactly on the
// steps that find no further frame, parameter 1 the playable ordinal of the frame.
TEST_F(ScriptEnemy, TheAnimationParametersFollowThePlayer)
{
    datakit::EdgeRawDoc doc = effects_test::square_pages({1, 1, 1, 2}, 4, 0xFFFFFF);
    doc.pages[1].label = QEDGE_LABEL_SKIP;
    write({{effects_test::shared_file(5), datakit::edge2_file(doc), false}});
    tslCEnemy2* enemy = m_world->Join(new tslCEnemy2(0));
    enemy->m_ani->set(tslEdgeRes_Get(5), -1);
    enemy->m_ani->m_wrap = false;
    EXPECT_EQ(enemy->GetParam(0), 0.0f);
    EXPECT_EQ(enemy->GetParam(1), 0.0f);
    const float finished[] = {0, 0, 0, 1, 0, 1};
    const float ordinal[] = {1, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        enemy->m_ani->step();
        EXPECT_EQ(enemy->GetParam(0), finished[i]);
        EXPECT_EQ(enemy->GetParam(1), ordinal[i]);
    }
    enemy->m_ani->setframe(1);
    EXPECT_EQ(enemy->GetParam(1), -1.0f);
}

} // namespace
