// The lenient QLua getters and the strict qlua:: getters over a parameter file.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/app/stop_test_support.h"
#include "engine/script/lua_test_support.h"
#include "engine/script/lua_value.h"

namespace {

using lua_test::LuaTest;
using lua_test::ReportWatch;

// A parameter file as the game's tuning scripts are written: a chunk that only assigns globals.
const char* const kParams = R"(
speed = 12
ratio = 2.5
odd = 3.5
neg = -0.5
hex = '0x10'
octal = '017'
spaced = ' 7 '
word = 'abc'
partial = '12abc'
on = true
off = false
half = 0.5
one = 1
maxflag = '0xFFFFFFFF'
minus = '-1'
name = 'nao'
tbl = { 1 }
fn = print
pos = { 3, 4 }
rect = { 1, 2, 3, 4 }
three = { 1, 2, 3 }
texts = { '0x20', 5.5, '6' }
bad_then_text = { {}, '12abc', 5 }
bad_text_first = { '12abc', '9' }
floats = { 0.25, '1.5' }
r_pp = { '2.5e1', 'x' }
point = { 1.9, -1.9 }
frect = { 1.5, -2.5, 30.99, '4' }
s64 = string.rep('a', 64)
s65 = string.rep('b', 65)
s259 = string.rep('c', 259)
s300 = string.rep('d', 300)
)";

// Reads one parameter script through the lenient getters of QLua and the strict qlua:: getters,
// and checks the value, the success flag and the reports for good, odd and unusable globals. SetUp
// runs kParams in a new state and gives it to m_lua; the strict getters work on that same state
// through m_lua->state(). The base class's m_ls stays null, so releasing m_lua is what closes the
// state. Variables are preset to values such as -7 or "keep" to tell a getter that wrote its
// fallback from one that left the output alone.
class LuaValueTest : public LuaTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that the report flags and the message box hook are in place
        // before the script runs.
        LuaTest::SetUp();
        lua_State* ls = lua_test::open_text(kParams, "params.lua");
        ASSERT_NE(ls, nullptr);
        m_lua = QLua::create(ls, "params.lua");
    }
    void TearDown() override
    {
        // m_lua is still null when the script failed to open in SetUp, as TearDown runs in that
        // case too.
        if (m_lua) {
            EXPECT_EQ(lua_gettop(m_lua->state()), 0); // every getter leaves the stack as it was
            m_lua->release();
        }
        LuaTest::TearDown();
    }
    QLua* m_lua = nullptr;
};

TEST_F(LuaValueTest, IntegerFloatAndBoolGetters)
{
    struct Case {
        const char* name;
        bool int_ok;
        int32_t int_value; // also checked on failure: the parser's value
        bool float_ok;
        float float_value;
        bool bool_ok;
        bool bool_value;
    };
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0. '12abc' is no
    // number to Lua, so the parser gets it and leaves 12 while reporting failure. A missing global
    // or a table returns before anything is written, which keeps the -7. The bool getter never
    // parses text, but it takes numeric text such as '0x10' as a number.
    const Case cases[] = {
        {"speed", true, 12, true, 12.0f, true, true},
        {"ratio", true, 2, true, 2.5f, true, true},
        {"odd", true, 4, true, 3.5f, true, true},
        {"neg", true, 0, true, -0.5f, true, true},
        {"hex", true, 16, true, 16.0f, true, true},
        {"octal", true, 17, true, 17.0f, true, true}, // Lua reads 017 as decimal, so it never reaches the parser
        {"spaced", true, 7, true, 7.0f, true, true},
        {"word", false, 0, false, 0.0f, false, false},
        {"partial", false, 12, false, 12.0f, false, false},
        {"on", true, 1, true, 1.0f, true, true},
        {"off", true, 0, true, 0.0f, true, false},
        {"missing", false, -7, false, -7.0f, false, false},
        {"tbl", false, -7, false, -7.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t i = -7;
        float f = -7.0f;
        bool b = false;
        EXPECT_EQ(m_lua->getglobal_int(c.name, &i), c.int_ok);
        EXPECT_EQ(i, c.int_value);
        EXPECT_EQ(m_lua->getglobal_float(c.name, &f), c.float_ok);
        EXPECT_FLOAT_EQ(f, c.float_value);
        EXPECT_EQ(m_lua->getglobal_bool(c.name, &b), c.bool_ok);
        EXPECT_EQ(b, c.bool_value);
    }
}

TEST_F(LuaValueTest, FlagAndTextGetters)
{
    struct Case {
        const char* name;
        bool flag_ok;
        int32_t flag; // also checked on failure: the parser's value, or untouched (-3)
        bool text_ok;
        std::string text;
    };
    // The flag getter parses the value's text as an unsigned number: "0.5" fails with 0, and
    // '0xFFFFFFFF' becomes 4294967295, which is -1 once stored as int32_t. Booleans skip the
    // parser for the flag and give an empty text with success. The 300 characters of s300 are cut
    // to 259, since the terminator takes the last of the 260 bytes. Tables, functions and missing
    // globals leave both outputs as they were.
    const Case cases[] = {
        {"one", true, 1, true, "1"},
        {"half", false, 0, true, "0.5"},
        {"on", true, 1, true, ""},
        {"off", true, 0, true, ""},
        {"hex", true, 16, true, "0x10"},
        {"maxflag", true, -1, true, "0xFFFFFFFF"},
        {"minus", true, -1, true, "-1"},
        {"name", false, 0, true, "nao"},
        {"s259", false, 0, true, std::string(259, 'c')},
        {"s300", false, 0, true, std::string(259, 'd')},
        {"tbl", false, -3, false, "keep"},
        {"fn", false, -3, false, "keep"},
        {"missing", false, -3, false, "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t flag = -3;
        // getglobal_strbuf gets no size and assumes 260 bytes, so a smaller buffer here would be
        // overrun.
        char buf[260] = "keep";
        EXPECT_EQ(m_lua->getglobal_flag(c.name, &flag), c.flag_ok);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(m_lua->getglobal_strbuf(c.name, buf), c.text_ok);
        EXPECT_EQ(std::string(buf), c.text);
    }
    EXPECT_FALSE(m_lua->getglobal_strbuf("name", nullptr));
}

TEST_F(LuaValueTest, ArrayGetters)
{
    int32_t v[4] = {-1, -1, -1, -1};
    // three has no fourth element; the nil there is written as 0 and fails the call, but the three
    // values before it are kept.
    EXPECT_FALSE(m_lua->getglobal_ints("three", v, 4));
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(v[3], 0);

    int32_t t[3] = {};
    EXPECT_TRUE(m_lua->getglobal_ints("texts", t, 3));
    // '0x20' and '6' are numeric texts, which Lua converts itself, so the text parser isn't needed
    // for this table.
    EXPECT_EQ(t[0], 32);
    EXPECT_EQ(t[1], 6); // 5.5 rounds to the even neighbour
    EXPECT_EQ(t[2], 6);

    // A text the parser rejects still leaves the parser's value; once an element failed, later
    // texts are not parsed any more and keep what they held, while numbers are still read.
    int32_t b[3] = {-1, -1, -1};
    // The table in the first place reads as 0 and clears the success flag, so '12abc' is skipped
    // and keeps its -1, while the number 5 is still stored.
    EXPECT_FALSE(m_lua->getglobal_ints("bad_then_text", b, 3));
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], -1);
    EXPECT_EQ(b[2], 5);
    int32_t c[2] = {-1, -1};
    // '12abc' is parsed to 12 and fails. '9' is still read afterwards because it counts as a
    // number to Lua and doesn't go through the parser.
    EXPECT_FALSE(m_lua->getglobal_ints("bad_text_first", c, 2));
    EXPECT_EQ(c[0], 12);
    EXPECT_EQ(c[1], 9);

    // A global that isn't a table, a null output and a count below 1 are each refused before any
    // element is read.
    EXPECT_FALSE(m_lua->getglobal_ints("speed", v, 2));
    EXPECT_FALSE(m_lua->getglobal_ints("pos", nullptr, 2));
    EXPECT_FALSE(m_lua->getglobal_ints("pos", v, 0));

    float f[2] = {};
    EXPECT_TRUE(m_lua->getglobal_floats("floats", f, 2));
    EXPECT_FLOAT_EQ(f[0], 0.25f);
    EXPECT_FLOAT_EQ(f[1], 1.5f);
    // '2.5e1' is a numeric text worth 25; 'x' fails the call but doesn't undo the first element.
    EXPECT_FALSE(m_lua->getglobal_floats("r_pp", f, 2));
    EXPECT_FLOAT_EQ(f[0], 25.0f);
}

TEST_F(LuaValueTest, ReportingGetters)
{
    // One watch covers the whole test, so the expected counts add up: 0, 1, 3 and finally 4.
    ReportWatch watch;
    EXPECT_EQ(m_lua->getint("speed"), 12);
    EXPECT_EQ(watch.count(), 0);
    EXPECT_EQ(m_lua->getint("missing"), 0);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(watch.last(), "qis10: [params.lua] 'missing'\n");

    const QLuaPoint pos = m_lua->getvec2("pos");
    EXPECT_EQ(pos.x, 3);
    EXPECT_EQ(pos.y, 4);
    // A single failed getvec2 makes two reports, and last() can show only the second.
    const QLuaPoint none = m_lua->getvec2("three_missing");
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(watch.count(), 3); // qis14, then qis16
    EXPECT_EQ(watch.last(), "qis16: [params.lua] 'three_missing'\n");

    int32_t r[4] = {9, 9, 9, 9};
    EXPECT_TRUE(m_lua->getrect("rect", r));
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 2);
    EXPECT_EQ(r[2], 3);
    EXPECT_EQ(r[3], 4);
    // Unlike getglobal_ints, getrect throws away the elements that were read: 1, 2 and 3 are
    // replaced by 0 when the fourth is missing.
    EXPECT_FALSE(m_lua->getrect("three", r));
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(watch.count(), 4);
    EXPECT_EQ(watch.last(), "qis14: [params.lua] 'three'\n");
}

TEST_F(LuaValueTest, EmptyQLuaFailsLikeAMissingValue)
{
    QLua* empty = QLua::create_empty();
    int32_t i = -1;
    float f = -1;
    bool b = true;
    char buf[260] = "keep";
    int32_t v[2] = {-1, -1};
    EXPECT_FALSE(empty->getglobal_int("speed", &i));
    EXPECT_FALSE(empty->getglobal_float("speed", &f));
    EXPECT_FALSE(empty->getglobal_bool("on", &b));
    EXPECT_FALSE(empty->getglobal_flag("one", &i));
    EXPECT_FALSE(empty->getglobal_ints("pos", v, 2));
    EXPECT_FALSE(empty->getglobal_strbuf("name", buf));
    // Without a state the buffer is emptied, whereas a missing global in a live state leaves its
    // text alone.
    EXPECT_STREQ(buf, "");
    // i went through both the int and the flag getter, and neither touched it.
    EXPECT_EQ(i, -1);
    ReportWatch watch;
    EXPECT_EQ(empty->getint("speed"), 0);
    EXPECT_EQ(watch.last(), "qis10: [<empty>] 'speed'\n");
    empty->release();
}

TEST_F(LuaValueTest, GlobalsGuardedByARaisingMetatableAreReportedNotFatal)
{
    lua_State* ls = m_lua->state();
    // After this, reading an undeclared global raises an error. Level 2 makes error() blame the
    // code that did the read, not the handler.
    ASSERT_EQ(luaL_dostring(ls, "setmetatable(_G, { __index = function(t, k) error('undeclared ' .. k, 2) end })"), 0);
    ReportWatch watch;
    int32_t i = 0;
    // The raised error must end as one report and a plain failure; if it escaped the lookup, it
    // would be an unprotected error and stop the program.
    EXPECT_FALSE(m_lua->getglobal_int("nope", &i));
    EXPECT_EQ(watch.count(), 1);
    EXPECT_NE(watch.last().find("undeclared nope"), std::string::npos);
    // __index is consulted only for keys the table lacks, so globals that exist read as before.
    EXPECT_TRUE(m_lua->getglobal_int("speed", &i));
    EXPECT_EQ(i, 12);
}

TEST_F(LuaValueTest, StrictGetters)
{
    lua_State* ls = m_lua->state();
    EXPECT_EQ(qlua::getglobal_int(ls, "odd"), 4);
    EXPECT_EQ(qlua::getglobal_int(ls, "hex"), 16);
    EXPECT_FLOAT_EQ(qlua::getglobal_float(ls, "ratio"), 2.5f);

    // Room for the longest accepted text, 64 characters, plus its terminator.
    char buf[65];
    qlua::getglobal_str(ls, "s64", buf);
    EXPECT_EQ(std::string(buf), std::string(64, 'a'));
    // A number is accepted as text too, so 12 arrives as "12".
    qlua::getglobal_str(ls, "speed", buf);
    EXPECT_STREQ(buf, "12");

    // Points and rects cut toward zero where getglobal_int rounds: 1.9 gives 1 and -1.9 gives -1,
    // not 2 and -2.
    const QLuaPoint p = qlua::getglobal_point(ls, "point");
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, -1);
    int32_t r[4] = {};
    qlua::getglobal_rect(ls, "frect", r);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], -2);
    EXPECT_EQ(r[2], 30);
    EXPECT_EQ(r[3], 4);
    // The index counts from 0 while Lua's elements count from 1, so 0 reads '0x20', which is 32,
    // and 5 asks three for its sixth element, a nil that reads as 0.
    EXPECT_FLOAT_EQ(qlua::getglobal_table_number(ls, "texts", 0), 32.0f);
    EXPECT_FLOAT_EQ(qlua::getglobal_table_number(ls, "three", 5), 0.0f);

    ReportWatch watch;
    // The strict table getter doesn't stop on a global of the wrong type; it reports and gives 0.
    EXPECT_FLOAT_EQ(qlua::getglobal_table_number(ls, "speed", 0), 0.0f);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(watch.last().rfind("qis03\nLuaValueIsNotTable: speed\n", 0), 0u);
    EXPECT_EQ(lua_gettop(ls), 0);
}

// Numbers that are no numbers a parameter file can mean (NaN, the infinities, and for floats
// values beyond the float range) fail as unreadable values do: 0, and the report that the
// getter gives for a bad value. Finite values read as before.
TEST_F(LuaValueTest, NumbersThatAreNotFiniteAreBadValues)
{
    lua_State* ls = m_lua->state();
    // These globals join those of kParams in the same state. luaL_dostring returns 0 on success
    // and leaves nothing on the stack, as the chunk returns no values.
    ASSERT_EQ(luaL_dostring(ls, R"(
nan_n = 0/0
inf_n = math.huge
ninf_n = -math.huge
big = 1e39
nan_t = 'nan'
inf_t = '-inf'
big_t = '1e39'
nan_rect = { 1, 0/0, 3, 4 }
nan_pair = { 0/0, 2 }
big_floats = { 0.5, 1e39 }
fmax = 3.4028234e38
function nan_result() return 0/0, 0/0, 0/0, 0/0 end
)"),
              0);
    struct Case {
        const char* name;
        bool int_ok;
        int32_t int_value;
    };
    // 1e39 is finite as a double, so the int getter succeeds, though the value is far outside
    // int32_t and reads as 0. It is too large for a float, so the float getter fails for each row
    // here. The quoted forms behave like the numbers because Lua converts them first.
    const Case cases[] = {
        {"nan_n", false, 0}, {"inf_n", false, 0}, {"ninf_n", false, 0}, {"big", true, 0},
        {"nan_t", false, 0}, {"inf_t", false, 0}, {"big_t", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t i = -7;
        float f = -7.0f;
        EXPECT_EQ(m_lua->getglobal_int(c.name, &i), c.int_ok);
        EXPECT_EQ(i, c.int_value);
        EXPECT_FALSE(m_lua->getglobal_float(c.name, &f));
        EXPECT_EQ(f, 0.0f);
        ReportWatch watch;
        EXPECT_EQ(m_lua->getint(c.name), 0);
        // getint reports only when the int getter failed: nothing for big and big_t, one report
        // for the others.
        EXPECT_EQ(watch.count(), c.int_ok ? 0 : 1);
        EXPECT_EQ(qlua::getglobal_float(ls, c.name), 0.0f);
        // The strict float getter adds one report in each case, which brings the total to 1 for
        // big and big_t and to 2 for the rest.
        EXPECT_EQ(watch.count(), c.int_ok ? 1 : 2);
        EXPECT_EQ(watch.last().rfind(std::string("qis03\nLuaValueIsNotNumber: ") + c.name + "\n", 0), 0u);
        QLuaref ref(ls, c.name);
        EXPECT_EQ(ref.tofloat(), 0.0f);
        EXPECT_EQ(ref.toint(), 0);
    }
    float f = 0.0f;
    // The other side of the limit: 3.4028234e38 still fits a float, so it is read without loss of
    // range.
    EXPECT_TRUE(m_lua->getglobal_float("fmax", &f));
    EXPECT_EQ(f, 3.4028234e38f);

    ReportWatch watch;
    int32_t r[4] = {9, 9, 9, 9};
    // One NaN among four elements zeroes the whole rect, although 1, 3 and 4 were readable.
    EXPECT_FALSE(m_lua->getrect("nan_rect", r));
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(watch.last(), "qis14: [params.lua] 'nan_rect'\n");
    float floats[2] = {9, 9};
    // Arrays are kinder than rects: 0.5 stays, and only the element that is too large becomes 0.
    EXPECT_FALSE(m_lua->getglobal_floats("big_floats", floats, 2));
    EXPECT_EQ(floats[0], 0.5f);
    EXPECT_EQ(floats[1], 0.0f);

    // Counting goes on from here, because the failed getrect above has already made a report.
    const int32_t before = watch.count();
    EXPECT_EQ(qlua::getglobal_table_number(ls, "nan_rect", 1), 0.0f);
    // The report names the element as Lua counts it, so index 1 appears as [2].
    EXPECT_EQ(watch.last().rfind("qis03\nLuaValueIsNotNumber: nan_rect[2]\n", 0), 0u);
    const QLuaPoint p = qlua::getglobal_point(ls, "nan_pair");
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(qlua::getglobal_int(ls, "inf_n"), 0);
    // One report each comes from nan_rect[2], from the x of nan_pair and from inf_n; the y of
    // nan_pair is a good 2 and adds none.
    EXPECT_EQ(watch.count(), before + 3);

    // Results of a call: the checked letters report, the loose ones only read 0.
    int32_t i = -1;
    float checked = -1.0f;
    float loose = -1.0f;
    double d = -1.0;
    // Bad results don't fail the call itself, which still returns true with four zeros. Three of
    // the four letters report, F being the silent one, so the count rises from before + 3 to
    // before + 6.
    EXPECT_TRUE(qlua_callf(ls, "nan_result", "|ifFd", &i, &checked, &loose, &d));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(checked, 0.0f);
    EXPECT_EQ(loose, 0.0f);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(watch.count(), before + 6);
    EXPECT_EQ(watch.last().rfind("qis03\nqis02: 'double'", 0), 0u) << watch.last();
    EXPECT_EQ(lua_gettop(ls), 0);
}

// A strict reader that meets a value it cannot use stops the program (exit code 1), and the stop
// names the script that held it, in the message box and in the log: on a line below the
// reader's own text, or as the whole information when the reader has none. A state that ran
// several files names each of them once.
TEST_F(LuaValueTest, StrictReadersStopNamingTheirFile)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below can't capture anything and get the state
        // as their argument.
        void (*read)(lua_State*);
        std::string reader; // a line of the reader's own text
        std::string named;  // the line that names the file
    };
    const std::string info = "情報    : ";
    const Case cases[] = {
        {"a number key holding a text", [](lua_State* a_ls) { qlua::getglobal_int(a_ls, "word"); },
         info + "LuaValueIsNotNumber: word", "params.lua"},
        {"a number key holding nothing", [](lua_State* a_ls) { qlua::getglobal_float(a_ls, "missing"); },
         info + "LuaValueIsNotNumber: missing", "params.lua"},
        {"a text key holding a table",
         [](lua_State* a_ls) {
             char buf[65];
             qlua::getglobal_str(a_ls, "tbl", buf);
         },
         info + "LuaValueIsNotString: tbl", "params.lua"},
        {"a text longer than 64 characters",
         [](lua_State* a_ls) {
             char buf[65];
             // 65 characters are one too many. This check has no message of its own, so the box
             // shows the failed expression and the file name takes the information line.
             qlua::getglobal_str(a_ls, "s65", buf);
         },
         "評価式  : (int)l <= size", info + "params.lua"},
        {"a referenced text longer than its buffer",
         [](lua_State* a_ls) {
             char buf[16];
             (new QLuaref(a_ls, "s64"))->tostr(buf, sizeof buf);
         },
         "発生場所: QLuaref::tostr", info + "params.lua"},
        {"a table expected but a number", [](lua_State* a_ls) { (new QLuaref(a_ls, "speed"))->getlen(); },
         "発生場所: QLuaref::getlen", info + "params.lua"},
        {"a state that ran two files",
         [](lua_State* a_ls) {
             // SetUp has already run a params.lua in this state, so running that name again must
             // not list it twice: the expected line is "params.lua, more.lua", in order of first
             // use.
             for (const char* name : {"more.lua", "params.lua"}) {
                 // 9 is the length of "late = {}" without its terminator.
                 QMemoryStream* more = QMemoryStream::create_from_buffer(name, "late = {}", 9);
                 qlua_dostream(a_ls, more);
             }
             // late holds a table, so the integer getter can't use it and stops.
             qlua::getglobal_int(a_ls, "late");
         },
         info + "LuaValueIsNotNumber: late", "params.lua, more.lua"},
    };
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl_lua_stop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    lua_State* ls = m_lua->state();
    for (const Case& c : cases) {
        const stop_test::Seen seen = stop_test::run_to_stop([&] { c.read(ls); }, dir, c.what);
        const std::string& shown = seen.box;
        EXPECT_NE(shown.find(c.reader + "\n"), std::string::npos) << c.what << "\n" << shown;
        // Line breaks on both sides demand the whole line, so a longer list of files wouldn't pass
        // for "params.lua" alone.
        EXPECT_NE(shown.find("\n" + c.named + "\n"), std::string::npos) << c.what << "\n" << shown;
        const std::string& logged = seen.log;
        // In the log the same line is indented by a tab, which takes the place of the leading line
        // break in the search.
        EXPECT_NE(logged.find("\t" + c.named + "\n"), std::string::npos) << c.what << "\n" << logged;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
