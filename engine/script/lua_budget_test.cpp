// The instruction budget: scripts that never give the frame back are ended with their name and
// line, however they try to go on, and scripts that do give it back are left alone.
#include "engine/script/lua_budget.h"

#include <cstring>

#include "engine/gfx/gfx_test_support.h"
#include "engine/script/lua_test_support.h"

namespace {

using lua_test::LuaTest;
using lua_test::ReportWatch;

// Lowered so that each endless case ends quickly; counted exactly as the real budget is.
constexpr int64_t kLoopBudget = 200000;

const char* const kLoopScripts = R"(
function spin()
  while true do end
end
function catches()
  while true do pcall(spin) end
end
function catches_twice()
  while true do pcall(pcall, spin) end
end
function handles()
  while true do xpcall(spin, function(e) return e end) end
end
function in_coroutine()
  coroutine.wrap(spin)()
end
function coroutine_catches()
  local co = coroutine.create(catches)
  while true do coroutine.resume(co) end
end
-- Calls back into Lua through C; the calls back are short, the loop around them endless.
function reenters()
  while true do reenter('short') end
end
function reenters_endless()
  reenter('spin')
  while true do end
end
function unhooks()
  debug.sethook(function() end, 'l')
  return 1
end
function short()
  local n = 0
  for i = 1, 1000 do n = n + i end
  return n
end
-- Yields after each share of work; all of it together is far more than one budget.
function worker()
  for round = 1, 50 do
    for i = 1, 20000 do end
    coroutine.yield(round)
  end
  return 'done'
end
)";

// reenter(name): calls the global of that name through the engine's call.
int l_budget_reenter(lua_State* a_ls)
{
    lua_pushboolean(a_ls, qlua_callf(a_ls, luaL_checkstring(a_ls, 1), ""));
    return 1;
}

class LuaBudgetTest : public LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        qlua_set_budget(kLoopBudget);
        ASSERT_NE(open(kLoopScripts, "loops.lua"), nullptr);
        lua_register(m_ls, "reenter", l_budget_reenter);
    }
    void TearDown() override
    {
        qlua_set_budget(QLUA_BUDGET);
        LuaTest::TearDown();
    }

    static std::string spent_text() { return "ran 200000 instructions without giving the frame back"; }
};

TEST_F(LuaBudgetTest, EndlessCallsAreEndedWithTheScriptAndItsLine)
{
    struct BudgetCase {
        const char* function;
        const char* line; // where the report places the loop
    };
    const BudgetCase cases[] = {
        {"spin", "loops.lua\"]:3: "},          {"catches", "loops.lua\"]:6: "},
        {"catches_twice", "loops.lua\"]:9: "}, {"handles", "loops.lua\"]:12: "},
        {"in_coroutine", "loops.lua\"]:3: "},  {"coroutine_catches", "loops.lua\"]:19: "},
        {"reenters", "loops.lua\"]:23: "},     {"reenters_endless", "loops.lua\"]:27: "},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.function);
        qlua_forget_logged_ends();
        gfx_test::LogCapture log;
        ReportWatch watch;
        EXPECT_FALSE(qlua_callf(m_ls, c.function, ""));
        ASSERT_GE(watch.count(), 1);
        const std::string report = watch.last();
        EXPECT_NE(report.find(std::string(c.line) + spent_text()), std::string::npos) << report;
        // The log names the place the report names, where the call was ended.
        const std::string place = std::string(c.line).substr(0, std::strlen(c.line) - 2);
        EXPECT_NE(log.text().find("SCRIPT ENDED, it " + spent_text() + ": [string \"" + place + "\n"),
                  std::string::npos)
            << log.text();
        EXPECT_EQ(lua_gettop(m_ls), 0);
        // The next call has its budget again and runs as usual, counting in steps again.
        int32_t sum = 0;
        EXPECT_TRUE(qlua_callf(m_ls, "short", "|i", &sum));
        EXPECT_EQ(sum, 500500);
        EXPECT_EQ(lua_gethookcount(m_ls), QLUA_BUDGET_STEP);
    }
}

TEST_F(LuaBudgetTest, AnEndlessCallBackIsReportedAndItsCallerEndedToo)
{
    ReportWatch watch;
    EXPECT_FALSE(qlua_callf(m_ls, "reenters_endless", ""));
    // The call back (at spin's loop) and the call around it, each once.
    EXPECT_EQ(watch.count(), 2);
    EXPECT_NE(watch.last().find("loops.lua\"]:27: " + spent_text()), std::string::npos) << watch.last();
}

TEST_F(LuaBudgetTest, AHookTheScriptSetsGivesWayAtTheNextCall)
{
    EXPECT_TRUE(qlua_callf(m_ls, "unhooks", ""));
    ReportWatch watch;
    EXPECT_FALSE(qlua_callf(m_ls, "spin", ""));
    EXPECT_EQ(watch.count(), 1);
}

TEST_F(LuaBudgetTest, EachResumeHasItsOwnBudget)
{
    lua_State* co = lua_newthread(m_ls);
    lua_getglobal(co, "worker");
    int status = LUA_YIELD;
    int rounds = 0;
    for (; status == LUA_YIELD && rounds < 100; ++rounds)
        status = qlua_resume(co, 0);
    EXPECT_EQ(status, 0) << lua_tostring(co, -1);
    EXPECT_EQ(rounds, 51);
    EXPECT_STREQ(lua_tostring(co, -1), "done");
}

TEST_F(LuaBudgetTest, AnEndlessResumeIsEnded)
{
    lua_State* co = lua_newthread(m_ls);
    lua_getglobal(co, "catches");
    EXPECT_EQ(qlua_resume(co, 0), LUA_ERRRUN);
    const std::string error = lua_tostring(co, -1);
    EXPECT_NE(error.find("loops.lua\"]:6: " + spent_text()), std::string::npos) << error;
}

TEST_F(LuaBudgetTest, AnAbortEndsTheThreadAtItsNextLineAndTheBudgetStillCounts)
{
    ASSERT_EQ(luaL_dostring(m_ls, "function waits() while true do coroutine.yield() end end"), 0);
    lua_State* co = lua_newthread(m_ls);
    lua_getglobal(co, "waits");
    ASSERT_EQ(qlua_resume(co, 0), LUA_YIELD);
    qlua_abort_at_next_line(co);
    EXPECT_EQ(qlua_resume(co, 0), LUA_ERRRUN);
    EXPECT_TRUE(qlua_aborted(co, -1));

    // An ordinary error is no abort; a marked thread in an endless loop on one line is ended by
    // the one or the other, never left running.
    lua_State* spinner = lua_newthread(m_ls);
    lua_getglobal(spinner, "spin");
    qlua_abort_at_next_line(spinner);
    EXPECT_EQ(qlua_resume(spinner, 0), LUA_ERRRUN);
    lua_State* failing = lua_newthread(m_ls);
    ASSERT_EQ(luaL_loadstring(failing, "error('plain')"), 0);
    EXPECT_EQ(qlua_resume(failing, 0), LUA_ERRRUN);
    EXPECT_FALSE(qlua_aborted(failing, -1));
}

} // namespace
