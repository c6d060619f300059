// Calls with format strings: arguments, results, the qis04/05/06 reports and the stack height.
#include <functional>
#include <vector>

#include "engine/script/lua_test_support.h"

namespace {

using lua_test::LuaTest;
using lua_test::ReportWatch;

// The tests call these globals by name. `two`, `three` and `none` fix the number of results,
// `echo` hands the arguments back as results, and `describe` shows what Lua received. `glob` is a
// string, so calling it must fail. No `missing` or `OnStep` may be defined here, because tests
// need those lookups to find nil.
const char* const kScript = R"(
function yes() return true end
function two() return 10, 20 end
function three() return 1, 2, 3 end
function one() return 7 end
function none() end
function fails() error('bad call') end
function echo(...) return ... end
-- Describes the arguments as type:value pairs.
function describe(...)
  local out = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    local t = type(v)
    if t == 'string' or t == 'number' then out[#out + 1] = t .. ':' .. v else out[#out + 1] = t end
  end
  return table.concat(out, ',')
end
function mixed() return 3.5, true, 'txt', nil, '12', {} end
glob = 'G'
)";

struct CallCase {
    const char* what;
    // Makes the call and checks what it stored.
    std::function<bool(lua_State*)> call;
    // The expected return value. A report alone does not make it false: a result of the wrong type
    // still gives true, while a global that cannot be called or a raised error gives false.
    bool ok;
    int reports;
    // Only a prefix, because the report goes on with the call levels and the stack contents.
    const char* last_report; // start of the latest report, or null
    // 1 where a result is left unread, as with the 20 of `two` after "|i".
    int height;              // stack height after the call, relative to before
};

class LuaCallTest : public LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test calls into a
        // script that failed to load.
        ASSERT_NE(open(kScript), nullptr);
    }
};

TEST_F(LuaCallTest, FormatStrings)
{
    // The start values are ones the calls do not produce, so a stored 0 or empty text can be told
    // from an output that was never written. The rows capture these variables by reference and
    // share them.
    int i1 = -1, i2 = -1, i3 = -1;
    float f1 = -1, f2 = -1;
    double d1 = -1, d2 = -1;
    std::string s1 = "x", s2 = "x";
    char zbuf[4] = "zz";
    // No terminator follows the last character, so the length passed with this array is the only
    // bound on reading it.
    const char raw[] = {'a', 'b', '\0', 'd'};
    const std::vector<CallCase> cases = {
        {"b from true",
         [&](lua_State* ls) {
             bool r = qlua_callf(ls, "yes", "|b", &i1);
             EXPECT_EQ(i1, 1);
             return r;
         },
         true, 0, nullptr, 0},
        {"global that is nil", [&](lua_State* ls) { return qlua_callf(ls, "missing", "i|i", 1, &i1); }, false, 1,
         "qis03\nqis04: missing\n", 0},
        {"global that is not a function", [&](lua_State* ls) { return qlua_callf(ls, "glob", ""); }, false, 1,
         "qis03\nqis04: glob\n", 0},
        {"function raising an error", [&](lua_State* ls) { return qlua_callf(ls, "fails", "i", 3); }, false, 1,
         "qis03\nqis05\n", 0},
        {"two results, one letter",
         [&](lua_State* ls) {
             // The 10 is read and the 20 stays behind, which raises the height from 0 to 1; the
             // report gives both numbers, yet the call succeeds.
             bool r = qlua_callf(ls, "two", "|i", &i1);
             EXPECT_EQ(i1, 10);
             return r;
         },
         true, 1, "qis03\nqis06: 0->1\n", 1},
        {"two results, one letter and star",
         [&](lua_State* ls) {
             // The star accepts surplus results: the 20 is left on top for the caller and nothing
             // is reported.
             bool r = qlua_callf(ls, "two", "|i*", &i1);
             EXPECT_EQ(i1, 10);
             EXPECT_EQ(lua_tointeger(ls, -1), 20);
             return r;
         },
         true, 0, nullptr, 1},
        {"space skips a slot",
         [&](lua_State* ls) {
             bool r = qlua_callf(ls, "three", "|i i", &i1, &i2);
             EXPECT_EQ(i1, 1);
             EXPECT_EQ(i2, 3);
             return r;
         },
         true, 0, nullptr, 0},
        {"fewer results than letters",
         [&](lua_State* ls) {
             // The absent second result reads as nil: it is reported with an empty text and its
             // output is set to 0 instead of keeping the old value.
             bool r = qlua_callf(ls, "one", "|ii", &i1, &i2);
             EXPECT_EQ(i1, 7);
             EXPECT_EQ(i2, 0);
             return r;
         },
         true, 1, "qis03\nqis02: 'int': ''\n", 0},
        {"no result part", [&](lua_State* ls) { return qlua_callf(ls, "none", "ii", 1, 2); }, true, 0, nullptr, 0},
        {"every argument letter",
         [&](lua_State* ls) {
             int cookie = 0;
             // 'A' + 0x100 is 321, of which only the low byte, 65, arrives as "A". The letter g
             // pushes the value of the global, "G", not its name. A null text becomes nil, and
             // spaces between argument letters push nothing. 2.5 and 0.25 are exact in binary, so
             // their texts are exact too.
             bool r = qlua_callf(ls, "describe", "c d f g i s s u|s", 'A' + 0x100, 2.5, 0.25f, "glob", -4, "str",
                                 static_cast<const char*>(nullptr), &cookie, &s1);
             EXPECT_EQ(s1, "string:A,number:2.5,number:0.25,string:G,number:-4,string:str,nil,userdata");
             return r;
         },
         true, 0, nullptr, 0},
        {"z takes exactly the length and owns the next character",
         [&](lua_State* ls) {
             // The i after z belongs to z and takes no argument, so `echo` gets just 9 and three
             // bytes of `raw`, and the next pointers are already outputs.
             bool r = qlua_callf(ls, "echo", "izi|iS", 9, raw, 3, &i1, &s1);
             EXPECT_EQ(i1, 9);
             EXPECT_EQ(s1, std::string("ab\0", 3));
             return r;
         },
         true, 0, nullptr, 0},
        {"unknown argument letter",
         [&](lua_State* ls) {
             // The unknown x pushes nothing and consumes no argument, so the 2 goes to the second
             // i.
             bool r = qlua_callf(ls, "describe", "ixi|s", 1, 2, &s1);
             EXPECT_EQ(s1, "number:1,number:2");
             return r;
         },
         true, 1, "qis03\nLuaPushArgError: x\n", 0},
        {"unchecked letters",
         [&](lua_State* ls) {
             // The capital letters convert without a report: true gives 1, nil gives an empty text
             // and the string '12' gives 12. The star leaves the table, hence height 1.
             bool r = qlua_callf(ls, "mixed", "|IBSSI*", &i1, &i2, &s1, &s2, &i3);
             EXPECT_EQ(i1, 4); // 3.5 rounds to the even neighbour
             EXPECT_EQ(i2, 1);
             EXPECT_EQ(s1, "txt");
             EXPECT_EQ(s2, "");
             EXPECT_EQ(i3, 12);
             return r;
         },
         true, 0, nullptr, 1},
        {"float and double letters",
         [&](lua_State* ls) {
             // Lowercase d reports the text it cannot convert, while capital D takes nil silently.
             // The two trailing spaces skip '12' and the table, so all six results are used up.
             bool r = qlua_callf(ls, "mixed", "|fFdD  ", &f1, &f2, &d1, &d2);
             EXPECT_FLOAT_EQ(f1, 3.5f);
             EXPECT_FLOAT_EQ(f2, 1.0f);
             EXPECT_EQ(d1, 0.0); // 'txt' is no number
             EXPECT_EQ(d2, 0.0); // nil
             return r;
         },
         true, 1, "qis03\nqis02: 'double': 'txt'\n", 0},
        {"b on a number",
         [&](lua_State* ls) {
             bool r = qlua_callf(ls, "one", "|b", &i1);
             EXPECT_EQ(i1, 1);
             return r;
         },
         true, 1, "qis03\nqis02: 'bool': '7'\n", 0},
        {"s on a table gives an empty text",
         [&](lua_State* ls) {
             bool r = qlua_callf(ls, "echo", "g|s", "math", &s1);
             EXPECT_EQ(s1, "");
             return r;
         },
         true, 1, "qis03\nqis02: 'string': ''\n", 0},
        {"z and Z are bounded by the buffer",
         [&](lua_State* ls) {
             char big[8] = "";
             // Each of these letters takes a buffer and its size, and the size includes the
             // terminator: 4 keeps three characters, 8 keeps seven.
             bool r = qlua_callf(ls, "echo", "ss|zZ", "abcdef", "0123456789", zbuf, 4, big, 8);
             EXPECT_STREQ(zbuf, "abc");
             EXPECT_STREQ(big, "0123456");
             return r;
         },
         true, 0, nullptr, 0},
        {"z on nil",
         [&](lua_State* ls) {
             bool r = qlua_callf(ls, "none", "|z", zbuf, 4);
             EXPECT_STREQ(zbuf, "");
             return r;
         },
         true, 1, "qis03\nqis02: 'string': ''\n", 0},
        {"unknown result letter takes no pointer",
         [&](lua_State* ls) {
             // The q still uses up the first result, 10, so i reads the 20 into the only pointer
             // given.
             bool r = qlua_callf(ls, "two", "|qi", &i1);
             EXPECT_EQ(i1, 20);
             return r;
         },
         true, 1, "qis03\nLuaReturnFormatErrorDef: q\n", 0},
        {"g stores a result in a global and keeps the stack balanced",
         [&](lua_State* ls) {
             // Here g takes a global's name instead of a pointer to write through.
             bool r = qlua_callf(ls, "two", "|ig", &i1, "stored");
             EXPECT_EQ(i1, 10);
             lua_getglobal(ls, "stored");
             EXPECT_EQ(lua_tointeger(ls, -1), 20);
             lua_pop(ls, 1);
             return r;
         },
         true, 0, nullptr, 0},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous row left, so the height checked below can be compared with zero
        // as its base.
        lua_settop(m_ls, 0);
        ReportWatch watch;
        EXPECT_EQ(c.call(m_ls), c.ok);
        EXPECT_EQ(watch.count(), c.reports);
        if (c.last_report) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(watch.last().rfind(c.last_report, 0), 0u) << watch.last();
        }
        EXPECT_EQ(lua_gettop(m_ls), c.height);
    }
}

TEST_F(LuaCallTest, ResultsAreReadAboveWhatTheCallerHadOnTheStack)
{
    lua_pushstring(m_ls, "below");
    lua_pushinteger(m_ls, 99);
    int a = 0, b = 0;
    ReportWatch watch;
    // Reading from the bottom of the stack would give "below" and 99 instead of 10 and 20.
    EXPECT_TRUE(qlua_callf(m_ls, "two", "|ii", &a, &b));
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    // Even with fewer results than letters the caller's values stay.
    EXPECT_TRUE(qlua_callf(m_ls, "none", "|ii", &a, &b));
    EXPECT_EQ(lua_gettop(m_ls), 2);
    EXPECT_STREQ(lua_tostring(m_ls, 1), "below");
    EXPECT_EQ(lua_tointeger(m_ls, 2), 99);
}

TEST_F(LuaCallTest, RepeatedFailuresDoNotGrowTheStack)
{
    // Two failures a round make 2000 calls, so even one slot left behind by either kind would show
    // in the final height.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(qlua_callf(m_ls, "fails", ""));
        EXPECT_FALSE(qlua_callf(m_ls, "missing", ""));
    }
    EXPECT_EQ(lua_gettop(m_ls), 0);
}

TEST_F(LuaCallTest, FormatPartsAreCutAt31Characters)
{
    // 32 spaces then i: the letter lies beyond the part and is never read.
    std::string format = "|" + std::string(32, ' ') + "i";
    // Neither the 7 that `one` returns nor the 0 stored for an absent result equals -5, so any
    // write would show.
    int never = -5;
    ReportWatch watch;
    EXPECT_TRUE(qlua_callf(m_ls, "one", format.c_str(), &never));
    EXPECT_EQ(never, -5);
}

TEST_F(LuaCallTest, QLuaCallfReportsMissingFunctionsAndCallsExistingOnes)
{
    QLua* lua = QLua::create(m_ls, "call.lua");
    m_ls = nullptr; // the QLua owns it now
    int flag = 0;
    ReportWatch watch;
    EXPECT_FALSE(lua->callf("OnStep", "i|b", 5, &flag));
    EXPECT_EQ(watch.last().rfind("qis03\nqis04: OnStep\n", 0), 0u);
    EXPECT_TRUE(lua->callf("yes", "|b", &flag));
    EXPECT_EQ(flag, 1);
    // The state has to be read before the release, since a QLua that owns its state closes it when
    // destroyed.
    EXPECT_EQ(lua_gettop(lua->state()), 0);
    lua->release();
}

TEST_F(LuaCallTest, ZArgumentWithoutDataStops)
{
    // The call runs in a child process, so its exit leaves this test's state intact. A zero length
    // stops it even with a valid pointer, and the next check shows the same for a null pointer
    // with a valid length.
    EXPECT_EXIT(qlua_callf(m_ls, "echo", "z", "abc", 0), ::testing::ExitedWithCode(1), "s && sz > 0");
    EXPECT_EXIT(qlua_callf(m_ls, "echo", "z", static_cast<const char*>(nullptr), 3), ::testing::ExitedWithCode(1),
                "qlua_pushv");
}

} // namespace
