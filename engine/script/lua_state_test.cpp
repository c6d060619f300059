// States, chunks, QLua and the error report.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/app/stop_test_support.h"
#include "engine/script/lua_test_support.h"

namespace {

using lua_test::LuaTest;
using lua_test::ReportWatch;

// Runs chunks of source text and bytecode through qlua_open and qlua_dostream and checks the
// globals they leave, the stack height and the exact wording of error reports. Tests that call
// open hand the state to the fixture, which closes it in TearDown, while those that use open_text
// or QLua must close it themselves. A ReportWatch counts from its construction on and for its own
// thread, so it has to be created just before the calls it judges. The last test lets errors
// escape protected calls and examines the message box and log of the stop that follows.
class LuaStateTest : public LuaTest {};

TEST_F(LuaStateTest, OpenRunsTheChunkWithTheStandardLibrariesAndLeavesAnEmptyStack)
{
    // math.max(3, 7) gives 7, formatted as "7"; each type() call adds "function" only if its
    // library is loaded, so the one string proves string, math, os and io together.
    lua_State* ls = open("x = string.format('%d', math.max(3, 7)) .. type(os.time) .. type(io.write)");
    ASSERT_NE(ls, nullptr);
    EXPECT_EQ(lua_gettop(ls), 0);
    lua_getglobal(ls, "x");
    EXPECT_STREQ(lua_tostring(ls, -1), "7functionfunction");
}

TEST_F(LuaStateTest, OpenOfANullStreamGivesNull)
{
    ReportWatch watch;
    EXPECT_EQ(qlua_open(nullptr), nullptr);
    EXPECT_EQ(watch.count(), 0);
    EXPECT_FALSE(qlua_dostream(nullptr, nullptr));
}

TEST_F(LuaStateTest, ChunksLongerThanTheReaderBufferLoadWhole)
{
    // The 200 assignments come to 1980 bytes, and v199 is the last of them, so it holds 199 only
    // if the tail of the text arrived too.
    std::string source;
    for (int i = 0; i < 200; ++i)
        source += "v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    lua_State* ls = open(source);
    ASSERT_NE(ls, nullptr);
    lua_getglobal(ls, "v199");
    EXPECT_EQ(lua_tointeger(ls, -1), 199);
}

TEST_F(LuaStateTest, ChunksLoadedOnTwoThreadsAtOnceStayWhole)
{
    // Each thread's chunk spans many reads of the shared reader buffer; interleaved reads
    // would mix the two texts.
    auto chunk = [](char a_tag) {
        // One chunk is 2890 bytes, and every value repeats the thread's own letter, so a piece of
        // the other thread's text shows up as a wrong value or a syntax error.
        std::string source;
        for (int i = 0; i < 100; ++i)
            source += std::string("v") + std::to_string(i) + " = '" + std::string(20, a_tag) + "'\n";
        return source;
    };
    std::atomic<int> good{0};
    auto work = [&](char a_tag) {
        const std::string source = chunk(a_tag);
        for (int round = 0; round < 20; ++round) {
            // The fixture's open keeps a single state in m_ls and can't serve two threads, so each
            // round opens and closes its own.
            lua_State* ls = lua_test::open_text(source);
            // A chunk that fails to load isn't counted, which leaves the total below 40.
            if (!ls)
                continue;
            lua_getglobal(ls, "v99");
            if (lua_isstring(ls, -1) && std::string(lua_tostring(ls, -1)) == std::string(20, a_tag))
                ++good;
            lua_close(ls);
        }
    };
    std::thread a(work, 'a');
    std::thread b(work, 'b');
    a.join();
    b.join();
    // Two threads with 20 rounds each make 40. The joins come first, since the threads use good
    // and work by reference.
    EXPECT_EQ(good.load(), 40);
}

// Writer for lua_dump, which may hand over the bytecode in several pieces, so each is appended.
// Returning 0 tells Lua to go on; any other value would end the dump with an error.
int write_bytes(lua_State*, const void* a_data, size_t a_size, void* a_out)
{
    static_cast<std::string*>(a_out)->append(static_cast<const char*>(a_data), a_size);
    return 0;
}

TEST_F(LuaStateTest, CompiledChunksLoadLikeSourceText)
{
    lua_State* compiler = luaL_newstate();
    // The chunk is compiled but not run; its function stays on top of the stack, where lua_dump
    // expects it.
    ASSERT_EQ(luaL_loadstring(compiler, "answer = 6 * 7 label = 'compiled'"), 0);
    std::string bytecode;
    ASSERT_EQ(lua_dump(compiler, write_bytes, &bytecode), 0);
    lua_close(compiler);
    // Lua recognises a precompiled chunk by this leading escape byte, so the check makes sure the
    // test doesn't load plain text by mistake.
    ASSERT_EQ(bytecode[0], '\033');

    // The bytes travel with an explicit size, so zero bytes inside the bytecode don't cut the
    // chunk short.
    lua_State* ls = open(bytecode, "params.luabin");
    ASSERT_NE(ls, nullptr);
    lua_getglobal(ls, "answer");
    lua_getglobal(ls, "label");
    EXPECT_EQ(lua_tointeger(ls, -2), 42);
    EXPECT_STREQ(lua_tostring(ls, -1), "compiled");
}

TEST_F(LuaStateTest, SyntaxErrorGivesTwoLoadReportsAndNoState)
{
    ReportWatch watch;
    EXPECT_EQ(open("x = = 1", "broken.lua"), nullptr);
    EXPECT_EQ(watch.count(), 2);
    // The second report comes from qlua_open itself; the load error is still on the stack.
    EXPECT_EQ(watch.last(), "qis03\nqis00: 'broken.lua'\n\n\n[call]\n>> (none)\n\n[stack]\n"
                            "1: '[string \"broken.lua\"]:1: unexpected symbol near '='' (string)\n");
}

TEST_F(LuaStateTest, RunErrorGivesScanErrorThenLoadReport)
{
    ReportWatch watch;
    EXPECT_EQ(open("error('boom')", "run.lua"), nullptr);
    EXPECT_EQ(watch.count(), 2);
    // rfind with position 0 can match only at the start, so this asks whether the report begins
    // with the text.
    EXPECT_EQ(watch.last().rfind("qis03\nqis00: 'run.lua'\n", 0), 0u);

    // qlua_dostream alone: the scan error, with the message left on the stack.
    lua_State* ls = open("ok = true");
    // This second open may overwrite m_ls because the failed one above left it null.
    ASSERT_NE(ls, nullptr);
    // The bad access stands on the second line of the text, which is the 2 in the expected
    // message.
    const std::string bad = "local t = nil\nt.x = 1";
    QMemoryStream* stream = QMemoryStream::create_from_buffer("nil.lua", bad.data(), static_cast<int32_t>(bad.size()));
    ReportWatch run_watch;
    EXPECT_FALSE(qlua_dostream(ls, stream));
    stream->release();
    EXPECT_EQ(run_watch.count(), 1);
    EXPECT_EQ(run_watch.last(),
              "LuaScanError: nil.lua [[string \"nil.lua\"]:2: attempt to index local 't' (a nil value)]\n");
    EXPECT_EQ(lua_gettop(ls), 1);
}

// A C function the script calls, which calls back into a failing Lua function.
int l_call_inner(lua_State* a_ls)
{
    // The error in inner is caught by qlua_callf, which returns false; that goes back to the
    // script as the single result of call_inner.
    lua_pushboolean(a_ls, qlua_callf(a_ls, "inner", "i", 5));
    return 1;
}

TEST_F(LuaStateTest, ReportOfAnErrorInANestedCallListsTheActiveLevelsAndTheStack)
{
    lua_State* ls = open("function inner(n)\n"
                         "  error('deep ' .. n)\n"
                         "end\n"
                         "function outer()\n"
                         "  local ok = call_inner()\n"
                         "  return ok\n"
                         "end\n",
                         "scripts\\stage1.lua");
    ASSERT_NE(ls, nullptr);
    // Registering after the chunk has run is early enough, because outer looks up the global
    // call_inner only when it is called.
    lua_register(ls, "call_inner", l_call_inner);
    ReportWatch watch;
    int ok = -1;
    // outer itself succeeds, since the error ended inside call_inner. ok starts at -1, so the 0
    // below shows that the false result was really stored.
    ASSERT_TRUE(qlua_callf(ls, "outer", "|b", &ok));
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(watch.count(), 1);
    // inner is no longer among the levels when the report is made. The call list shows the bare
    // file name, while the message on the stack keeps the chunk name with its directory.
    EXPECT_EQ(watch.last(), "qis03\nqis05\n\n\n[call]\n"
                            ">> =[C][-1]: call_inner(global)\n"
                            ">> stage1.lua[5]: (null)()\n"
                            "\n[stack]\n"
                            "1: '[string \"scripts\\stage1.lua\"]:2: deep 5' (string)\n");
    EXPECT_EQ(lua_gettop(ls), 0);
}

TEST_F(LuaStateTest, StackDumpShowsEverySlotWithItsTypeAndKeepsNumbersAsNumbers)
{
    lua_State* ls = open("");
    ASSERT_NE(ls, nullptr);
    lua_pushnumber(ls, 1.5);
    lua_pushnil(ls);
    lua_pushboolean(ls, 1);
    lua_newtable(ls);
    lua_pushstring(ls, "txt");
    ReportWatch watch;
    qlua_report_error(ls, "Custom %d", 7);
    EXPECT_EQ(watch.last(), "qis03\nCustom 7\n\n[call]\n>> (none)\n\n[stack]\n"
                            "1: '1.5' (number)\n2: '' (nil)\n3: '' (boolean)\n4: '' (table)\n5: 'txt' (string)\n");
    // lua_tolstring turns a number into a string in its own slot, so a dump that used it directly
    // on the stack would change the caller's value.
    EXPECT_EQ(lua_type(ls, 1), LUA_TNUMBER);
    EXPECT_EQ(lua_gettop(ls), 5);

    qlua_type_error(ls, 1, "bool");
    EXPECT_EQ(watch.last().rfind("qis03\nqis02: 'bool': '1.5'\n\n", 0), 0u);
}

TEST_F(LuaStateTest, EmptyQLuaFailsEveryOperation)
{
    QLua* lua = QLua::create_empty();
    EXPECT_EQ(lua->name(), "<empty>");
    EXPECT_EQ(lua->state(), nullptr);
    int flag = 0;
    EXPECT_FALSE(lua->callf("OnStep", "i|b", 5, &flag));
    EXPECT_EQ(lua->getglobal_ref("x"), nullptr);
    lua->release();
}

TEST_F(LuaStateTest, QLuaOwnsAndClosesItsState)
{
    // open_text is used instead of open because the QLua takes over the state; with open, TearDown
    // would close it a second time.
    lua_State* ls = lua_test::open_text("function OnStep(n) return n == 5 end");
    ASSERT_NE(ls, nullptr);
    QLua* lua = QLua::create(ls, "step.lua");
    EXPECT_EQ(lua->name(), "step.lua");
    int flag = 0;
    // Letters before the bar describe arguments and those after it results: 5 goes in as n, and n
    // == 5 comes back as 1 in flag.
    EXPECT_TRUE(lua->callf("OnStep", "i|b", 5, &flag));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(lua_gettop(ls), 0);
    lua->release(); // closes the state; the sanitizer build would see a leak otherwise
}

// An error raised outside every protected call ends the program with the engine's stops, never
// with Lua's own exit: memory that runs out (in a state with the libraries or in a bare one)
// with the not-enough-memory stop, anything else with the script stop naming Lua's message and
// the file the state ran.
TEST_F(LuaStateTest, AnErrorOutsideAProtectedCallStopsWithTheEngineStop)
{
    // Compared with each case's shown text further down, to decide whether allocations must fail
    // and how the box is checked.
    const std::string out_of_memory = "NOT ENOUGH MEMORY\n\nwhile running a script\n8(0x8) 'ERROR_NOT_ENOUGH_MEMORY' ";
    const struct {
        const char* what;
        bool bare;                    // a state without libraries, as the debug script's
        void (*raise)(lua_State* ls); // the unprotected call, once allocations fail
        std::string shown;            // how the box begins, or a line of it
    } cases[] = {
        {"a push that finds no memory", false,
         [](lua_State* a_ls) { lua_pushstring(a_ls, std::string(200, 'x').c_str()); }, out_of_memory},
        {"a bare state's table that finds no memory", true, [](lua_State* a_ls) { lua_createtable(a_ls, 64, 0); },
         out_of_memory},
        {"an index of a number", false,
         [](lua_State* a_ls) {
             // speed holds 3, and indexing a number raises an error with no protected call around
             // it.
             lua_getglobal(a_ls, "speed");
             lua_getfield(a_ls, -1, "x");
         },
         "情報    : PANIC: unprotected error in call to Lua API (attempt to index a number value)\nparams.lua\n"},
    };
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("tsl_lua_panic_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& c : cases) {
        const bool out_of_room = c.shown == out_of_memory;
        const stop_test::Seen seen = stop_test::run_to_stop(
            [&] {
                // A static can be read by the hook's lambda without a capture.
                static std::atomic<bool> full{false};
                qlua_set_alloc_fault_hook([] { return full.load(); });
                lua_State* ls = c.bare ? qlua_newstate() : lua_test::open_text("speed = 3", "params.lua");
                // Allocations start to fail only now, so that opening the state above still
                // succeeds and the raise call is the one to run out.
                full = out_of_room;
                c.raise(ls);
            },
            dir, c.what);
        // The memory stop must open the box, whereas the panic text is one part of a longer box
        // and may stand anywhere in it.
        if (out_of_room)
            EXPECT_EQ(seen.box.rfind(c.shown, 0), 0u) << c.what << "\n" << seen.box;
        else
            EXPECT_NE(seen.box.find(c.shown), std::string::npos) << c.what << "\n" << seen.box;
        EXPECT_NE(seen.log.find("[メッセージボックスを表示]\n"), std::string::npos) << c.what << "\n" << seen.log;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
