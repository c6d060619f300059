// QLuaref: types and references taken, conversions, lengths, indexing and calls.
#include "engine/script/lua_test_support.h"

namespace {

using lua_test::LuaTest;
using lua_test::ReportWatch;

// The halves are chosen to tell rounding to even from rounding up, s_num to show a string
// converting to a number, and guarded to raise an error from inside an index lookup.
const char* const kScript = R"(
n_half = 2.5
n_big = 3.5
n_neg = -1.5
s_num = '12'
s_word = 'hello'
t_list = { 10, 'x', { 'inner' } }
t_rec = { name = 'nao', speed = 3 }
guarded = setmetatable({}, { __index = function(t, k) error('no key ' .. k) end })
function add(a, b) return a + b end
yes = true
no = false
)";

// Runs kScript before each test, so every test starts with fresh globals to refer to. A failed
// ASSERT in SetUp keeps the test body from running.
class LuarefTest : public LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        ASSERT_NE(open(kScript), nullptr);
    }
};

TEST_F(LuarefTest, GlobalReferencesRecordTypeAndReference)
{
    struct Case {
        const char* name;
        int type;
        bool truth;
    };
    const Case cases[] = {
        {"missing", LUA_TNIL, false},  {"no", LUA_TBOOLEAN, false},   {"yes", LUA_TBOOLEAN, true},
        {"n_half", LUA_TNUMBER, true}, {"s_word", LUA_TSTRING, true}, {"t_list", LUA_TTABLE, true},
        {"add", LUA_TFUNCTION, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLuaref* ref = new QLuaref(m_ls, c.name);
        EXPECT_EQ(ref->type(), c.type);
        // Nil takes no registry slot, so its reference is -1, while any other value, false
        // included, gets a slot number of zero or more.
        if (c.type == LUA_TNIL) {
            EXPECT_EQ(ref->ref(), -1);
        } else {
            EXPECT_GE(ref->ref(), 0);
        }
        EXPECT_EQ(ref->tobool(), c.truth);
        // Construction and tobool must both leave nothing behind on the stack.
        EXPECT_EQ(lua_gettop(m_ls), 0);
        ref->release();
    }
}

TEST_F(LuarefTest, ReferenceFromTheStackTopPopsIt)
{
    lua_pushstring(m_ls, "keep");
    lua_pushinteger(m_ls, 5);
    QLuaref* ref = new QLuaref(m_ls);
    // Only the 5 was consumed; "keep" below it stays.
    EXPECT_EQ(lua_gettop(m_ls), 1);
    EXPECT_EQ(ref->toint(), 5);
    ref->release();

    // Without a state the reference is -2, not the -1 of a nil held in a real state, and
    // conversions return their zero values.
    QLuaref* empty = new QLuaref(nullptr);
    EXPECT_EQ(empty->type(), 0);
    EXPECT_EQ(empty->ref(), -2);
    EXPECT_EQ(empty->toint(), 0);
    EXPECT_FALSE(empty->tobool());
    empty->release();
}

TEST_F(LuarefTest, NumberConversionsRoundToNearest)
{
    struct Case {
        const char* name;
        int32_t as_int;
        float as_float;
    };
    // 2.5 becomes 2 but 3.5 becomes 4, and -1.5 becomes -2, since halves go to the even integer.
    // Text that is not numeric and tables convert to 0.
    const Case cases[] = {
        {"n_half", 2, 2.5f},  {"n_big", 4, 3.5f},  {"n_neg", -2, -1.5f},
        {"s_num", 12, 12.0f}, {"s_word", 0, 0.0f}, {"t_list", 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLuaref* ref = new QLuaref(m_ls, c.name);
        EXPECT_EQ(ref->toint(), c.as_int);
        EXPECT_FLOAT_EQ(ref->tofloat(), c.as_float);
        ref->release();
    }
}

TEST_F(LuarefTest, TextsAndLengths)
{
    QLuaref* word = new QLuaref(m_ls, "s_word");
    QLuaref* number = new QLuaref(m_ls, "n_half");
    QLuaref* list = new QLuaref(m_ls, "t_list");
    char buf[6] = "junk";
    word->tostr(buf, 6); // five characters and the terminator fit exactly
    EXPECT_STREQ(buf, "hello");
    number->tostr(buf, 6);
    EXPECT_STREQ(buf, "2.5");
    // Refilled so that the empty result below proves tostr cleared the buffer for a table, which
    // has no text.
    std::strcpy(buf, "junk");
    list->tostr(buf, 6);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(word->getlen(), 5);
    EXPECT_EQ(list->getlen(), 3);
    EXPECT_EQ(lua_gettop(m_ls), 0);
    word->release();
    number->release();
    list->release();
}

TEST_F(LuarefTest, TextThatDoesNotFitWithItsTerminatorStops)
{
    QLuaref* word = new QLuaref(m_ls, "s_word");
    // Room for the five characters of "hello" but not for the terminator, so the strict comparison
    // 5 < 5 fails.
    char buf[5];
    EXPECT_EXIT(word->tostr(buf, 5), ::testing::ExitedWithCode(1), "QLuaref::tostr");
    word->release();
}

TEST_F(LuarefTest, LengthOfANumberStops)
{
    QLuaref* number = new QLuaref(m_ls, "n_half");
    // The death test runs the call in a child process, so the parent's reference is still usable
    // and is released normally.
    EXPECT_EXIT(number->getlen(), ::testing::ExitedWithCode(1), "QLuaref::getlen");
    number->release();
}

TEST_F(LuarefTest, UseWithAnotherStateStops)
{
    // The reference belongs to m_ls. Its slot number would mean nothing in the registry of another
    // state, so getref stops on the mismatch.
    QLuaref* word = new QLuaref(m_ls, "s_word");
    lua_State* other = luaL_newstate();
    EXPECT_EXIT(word->getref(other), ::testing::ExitedWithCode(1), "m_ls == a_ls");
    lua_close(other);
    word->release();
}

TEST_F(LuarefTest, IndexingTablesAndValuesThatCannotBeIndexed)
{
    QLuaref* list = new QLuaref(m_ls, "t_list");
    QLuaref* rec = new QLuaref(m_ls, "t_rec");
    QLuaref* word = new QLuaref(m_ls, "s_word");
    QLuaref* number = new QLuaref(m_ls, "n_half");
    QLuaref* guarded = new QLuaref(m_ls, "guarded");

    QLuaref* first = list->getindex(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->toint(), 10);
    QLuaref* nested = list->getindex(3);
    ASSERT_NE(nested, nullptr);
    QLuaref* inner = nested->getindex(1);
    ASSERT_NE(inner, nullptr);
    char buf[16];
    inner->tostr(buf, sizeof buf);
    EXPECT_STREQ(buf, "inner");
    QLuaref* speed = rec->getfield("speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->toint(), 3);
    // A missing key in a plain table gives a reference holding nil; a null pointer is kept for
    // lookups that fail.
    QLuaref* absent = rec->getfield("absent");
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(absent->type(), LUA_TNIL);
    // Strings index through their metatable.
    QLuaref* upper = word->getfield("upper");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->type(), LUA_TFUNCTION);

    ReportWatch watch;
    // getindex accepts only real tables, so it refuses the same string that getfield has just
    // indexed through its metatable.
    EXPECT_EQ(word->getindex(1), nullptr);
    // rfind with position 0 can match only at the start, so this checks the report's prefix.
    EXPECT_EQ(watch.last().rfind("qis03\nLuaValueIsNotTable\n", 0), 0u);
    EXPECT_EQ(number->getfield("x"), nullptr);
    EXPECT_EQ(watch.last().rfind("qis03\nLuaValueIsNotTable\n", 0), 0u);
    // The error raised by the __index function is caught and reported, and the caller sees only a
    // null result.
    EXPECT_EQ(guarded->getfield("x"), nullptr);
    EXPECT_NE(watch.last().find("no key x"), std::string::npos);
    EXPECT_EQ(watch.count(), 3);
    EXPECT_EQ(lua_gettop(m_ls), 0);

    // Each lookup returned a separate reference, so all eleven are released one by one.
    for (QLuaref* r : {list, rec, word, number, guarded, first, nested, inner, speed, absent, upper})
        r->release();
}

TEST_F(LuarefTest, CallsThroughAReferenceLeaveTheStackAsItWas)
{
    QLuaref* add = new QLuaref(m_ls, "add");
    // A value already on the stack, to show that calls neither consume it nor leave anything above
    // it, even when they fail.
    lua_pushstring(m_ls, "caller's");
    int sum = 0;
    // The letters before the bar describe the arguments and those after it the results: 2 and 3 go
    // in, and 5 comes back through the pointer.
    EXPECT_TRUE(add->callf("ii|i", 2, 3, &sum));
    EXPECT_EQ(sum, 5);
    EXPECT_EQ(lua_gettop(m_ls), 1);
    ReportWatch watch;
    // Adding "x" to 2 raises an error in the Lua function, which comes back as false plus a
    // report.
    EXPECT_FALSE(add->callf("is|i", 2, "x", &sum));
    EXPECT_EQ(watch.last().rfind("qis03\nqis05\n", 0), 0u);
    EXPECT_EQ(lua_gettop(m_ls), 1);

    // A reference passed as an argument, and one receiving a result.
    QLuaref* half = new QLuaref(m_ls, "n_half");
    // Starts with no state; receiving the result binds it to m_ls, and it then holds 2.5 + 1 =
    // 3.5.
    QLuaref* result = new QLuaref(nullptr);
    EXPECT_TRUE(qlua_callf(m_ls, "add", "oi|o", half, 1, result));
    EXPECT_EQ(result->state(), m_ls);
    EXPECT_EQ(result->type(), LUA_TNUMBER);
    EXPECT_FLOAT_EQ(result->tofloat(), 3.5f);
    EXPECT_EQ(lua_gettop(m_ls), 1);
    half->release();
    add->release();
    result->release();
}

TEST_F(LuarefTest, RebindingReleasesTheEarlierReference)
{
    QLuaref* ref = new QLuaref(m_ls, "n_half");
    const int32_t first = ref->ref();
    // Releasing before referencing again lets luaL_ref hand back the slot just freed, so the
    // number stays the same through 100 rounds. Without the release it would change, as each round
    // would take another slot.
    for (int i = 0; i < 100; ++i) {
        lua_pushinteger(m_ls, i);
        ref->rebind(-1);
        // rebind copies the value and leaves the original on the stack, unlike the constructor
        // that takes the stack top.
        lua_pop(m_ls, 1);
        EXPECT_EQ(ref->ref(), first);
    }
    EXPECT_EQ(ref->toint(), 99);
    ref->release();
}

} // namespace
