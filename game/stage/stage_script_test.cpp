#include "game/stage/stage_script.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "engine/script/lua_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/stage_sequence.h"
#include "tools/datakit/lua_chunk_writer.h"

namespace {

using lua_test::ReportWatch;

// Every test script starts with these: note() appends to a list the test reads back; the frame's
// call finds a function.
const char kPrelude[] = "notes = {}\n"
                        "function note(x) notes[#notes + 1] = tostring(x) end\n"
                        "function onFrameStep() end\n";

class StageScript : public lua_test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        tslStageScript_ResetReportSwitches();
    }
    void TearDown() override
    {
        g_stageScript = nullptr;
        m_host.reset();
        LuaTest::TearDown();
    }

    // The current host over the prelude and a_script.
    tslCStageScript& Host(const std::string& a_script)
    {
        const std::string text = kPrelude + a_script;
        QMemoryStream* stream
            = QMemoryStream::create_from_buffer("stage.lua", text.data(), static_cast<int32_t>(text.size()));
        m_host = std::make_unique<tslCStageScript>(stream);
        stream->release();
        g_stageScript = m_host.get();
        return *m_host;
    }

    // The notes so far, joined by spaces; the list is emptied.
    std::string Notes()
    {
        lua_State* ls = m_host->state();
        EXPECT_EQ(luaL_dostring(ls, "local t = table.concat(notes, ' ') notes = {} return t"), 0);
        std::string text = lua_tostring(ls, -1);
        lua_pop(ls, 1);
        return text;
    }

    std::unique_ptr<tslCStageScript> m_host;
};

// Held threads are resumed highest key first, among equal keys the newest first; the key is
// what a thread yields first (0 for nothing or no number) and never changes. Each frame resumes
// them with 0 before "onFrameStep"; an abort pass empties the list.
TEST_F(StageScript, HeldThreadsRunInKeyOrderEveryFrame)
{
    tslCStageScript& host = Host("function runner(name, first, later)\n"
                                 "  local a = coroutine.yield(first)\n"
                                 "  while true do\n"
                                 "    note(name .. a)\n"
                                 "    a = coroutine.yield(later)\n"
                                 "  end\n"
                                 "end\n"
                                 "function onFrameStep() note('frame') end\n");
    EXPECT_EQ(host.StartThread("runner('a', 2, 2)"), 0);
    EXPECT_EQ(host.StartThread("runner('b', 5, 5)"), 0);
    EXPECT_EQ(host.StartThread("runner('c', 2, 2)"), 0);
    EXPECT_EQ(host.StartThread("runner('d')"), 0);
    EXPECT_EQ(host.StartThread("runner('e', 1, 9)"), 0);
    EXPECT_EQ(host.StartThread("runner('f', 'x', 7)"), 0);
    tslStageScript_OnFrameStep();
    EXPECT_EQ(Notes(), "b0 c0 a0 e0 f0 d0 frame");
    tslStageScript_OnFrameStep();
    EXPECT_EQ(Notes(), "b0 c0 a0 e0 f0 d0 frame");

    // Each yield of the abort pass returns on a line before the next note.
    tslStageScript_AbortThreads();
    tslStageScript_OnFrameStep();
    EXPECT_EQ(Notes(), "frame");
}

// A thread that starts another while it is resumed (a library function reaching an event box)
// is resumed once in that frame; the new one, keyed after it, waits for the next frame, where it
// comes first as the newest of its key.
TEST_F(StageScript, AThreadStartedDuringAFrameWaitsForTheNext)
{
    tslCStageScript& host
        = Host("function starter()\n"
               "  local n = 0\n"
               "  while true do\n"
               "    coroutine.yield(5)\n"
               "    n = n + 1\n"
               "    note('starter' .. n)\n"
               "    start(\"note('new') coroutine.yield(5) while true do note('new on') coroutine.yield() end\")\n"
               "  end\n"
               "end\n");
    lua_register(host.state(), "start", [](lua_State* a_ls) {
        g_stageScript->StartThread(lua_tostring(a_ls, 1));
        return 0;
    });
    host.StartThread("starter()");
    tslStageScript_OnFrameStep();
    EXPECT_EQ(Notes(), "starter1 new");
    tslStageScript_OnFrameStep();
    EXPECT_EQ(Notes(), "new on starter2 new");
}

// In an abort pass the pending yield returns 1: a thread that returns on that same line (calling
// no Lua function, which would begin a new line) ends normally, one that goes on ends at its next
// line; neither is reported. Any other error is.
TEST_F(StageScript, AnAbortPassEndsEachThreadAtItsNextLine)
{
    const struct {
        const char* name;
        const char* script;
        const char* seen;
        int32_t reports;
    } cases[] = {
        {"returns on 1", "local a = coroutine.yield(0) if a == 1 then seen = 'quit' return end\nseen = 'on'", "quit",
         0},
        {"goes on", "local a = coroutine.yield(0)\nseen = 'on'", "none", 0},
        {"raises a table", "local a = coroutine.yield(0) if a == 1 then error({}) end", "none", 1},
    };
    for (const auto& c : cases) {
        tslCStageScript& host = Host(std::string("seen = 'none'\nfunction body()\n") + c.script + "\nend\n");
        ASSERT_EQ(host.StartThread("body()"), 0) << c.name;
        const ReportWatch reports;
        tslStageScript_AbortThreads();
        const std::string check = "return seen == '" + std::string(c.seen) + "' and 1 or 0";
        EXPECT_EQ(host.StartThread(check.c_str()), 1) << c.name;
        EXPECT_EQ(reports.count(), c.reports) << c.name;
    }

    // In an ordinary frame the same yield returns 0.
    tslCStageScript& host = Host("function body()\nlocal a = coroutine.yield(0)\nnote('on ' .. a)\nend\n");
    host.StartThread("body()");
    tslStageScript_OnFrameStep();
    EXPECT_EQ(Notes(), "on 0");
}

// The map-closing callbacks are started and aborted at once: past a one-frame wait they never run.
TEST_F(StageScript, AClosingCallbackNeverRunsPastItsFirstWait)
{
    tslCStageScript& host = Host("function wait(n) for i = 1, n do coroutine.yield(0) end end\n"
                                 "function onMapCloseBegin(name)\n"
                                 "  note('closing ' .. name)\n"
                                 "  wait(1)\n"
                                 "  note('past')\n"
                                 "end\n");
    EXPECT_EQ(host.StartCall("onMapCloseBegin", {"m1"}), 0);
    tslStageScript_AbortThreads();
    tslStageScript_OnFrameStep();
    tslStageScript_OnFrameStep();
    EXPECT_EQ(Notes(), "closing m1");
}

// What a start returns: -1 for a text that does not compile or fails; 0 for one that yields or
// ends without a value; else the integer of the topmost value it returned.
TEST_F(StageScript, StartResults)
{
    tslCStageScript& host = Host("");
    const struct {
        const char* source;
        int32_t result;
    } cases[] = {
        {"return 7", 7},           {"return 1, 9", 9}, {"return '12'", 12}, {"return 'x'", 0},       {"", 0},
        {"coroutine.yield(3)", 0}, {"error('e')", -1}, {"note(", -1},       {"return nosuch()", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host.StartThread(c.source), c.result) << c.source;
}

// One temporary thread at a time: a start while one is suspended does nothing; a text that does
// not compile leaves none, so the next start runs; ResumeTemp ends it.
TEST_F(StageScript, TheTemporaryThread)
{
    tslCStageScript& host = Host("");
    host.StartThreadTemp("note(");
    EXPECT_FALSE(host.HasTempThread());
    host.StartThreadTemp("note('t1') coroutine.yield() note('t1 end')");
    EXPECT_TRUE(host.HasTempThread());
    host.StartThreadTemp("note('t2')");
    EXPECT_EQ(Notes(), "t1");

    // Held threads and aborts leave it alone.
    tslStageScript_AbortThreads();
    tslStageScript_OnFrameStep();
    EXPECT_TRUE(host.HasTempThread());
    host.ResumeTemp();
    EXPECT_FALSE(host.HasTempThread());
    host.StartThreadTemp("note('t2')");
    EXPECT_FALSE(host.HasTempThread());
    EXPECT_EQ(Notes(), "t1 end t2");

    // One that waits again stays until a resume lets it end.
    host.StartThreadTemp("note('w1') coroutine.yield() note('w2') coroutine.yield() note('w3')");
    host.ResumeTemp();
    EXPECT_TRUE(host.HasTempThread());
    EXPECT_EQ(Notes(), "w1 w2");
    host.ResumeTemp();
    EXPECT_FALSE(host.HasTempThread());
    EXPECT_EQ(Notes(), "w3");
}

// Compile errors are reported every time, the first run error of StartThread and of
// StartThreadTemp once (each its own switch), run errors of resumed threads every time.
TEST_F(StageScript, WhichFailuresAreReported)
{
    tslCStageScript& host = Host("function later() coroutine.yield(0) error('later') end\n");
    const struct {
        const char* name;
        void (*start)(tslCStageScript&);
        int32_t reports; // of three starts
    } cases[] = {
        {"compile error", [](tslCStageScript& a_host) { EXPECT_EQ(a_host.StartThread("note("), -1); }, 3},
        {"temporary compile error", [](tslCStageScript& a_host) { a_host.StartThreadTemp("note("); }, 3},
        {"run error", [](tslCStageScript& a_host) { EXPECT_EQ(a_host.StartThread("error('x')"), -1); }, 1},
        {"temporary run error", [](tslCStageScript& a_host) { a_host.StartThreadTemp("error('x')"); }, 1},
        {"resumed thread",
         [](tslCStageScript& a_host) {
             a_host.StartThread("later()");
             tslStageScript_OnFrameStep();
         },
         3},
        {"resumed temporary thread",
         [](tslCStageScript& a_host) {
             a_host.StartThreadTemp("coroutine.yield() error('y')");
             a_host.ResumeTemp();
         },
         3},
    };
    for (const auto& c : cases) {
        const ReportWatch reports;
        for (int i = 0; i < 3; ++i)
            c.start(host);
        EXPECT_EQ(reports.count(), c.reports) << c.name;
        EXPECT_FALSE(host.HasTempThread()) << c.name;
    }
}

// Arguments reach Lua byte for byte; a function name must be a Lua name or a dotted one.
TEST_F(StageScript, CallsCarryTheirArgumentsUnchanged)
{
    tslCStageScript& host = Host("function keep(...) got = {...} end\n"
                                 "lib = {}\nfunction lib.count(...) note(select('#', ...)) end\n");
    const std::vector<std::string> args = {"it's \"x\"",
                                           "back\\slash \\' \\",
                                           "line\nbreak\r\n",
                                           "\x95\x5C\x82\xA0\x8A\x5C",
                                           std::string("nul\0\x01\x7F", 6),
                                           ""};
    ASSERT_EQ(host.StartCall("keep", {args[0], args[1], args[2], args[3], args[4], args[5]}), 0);
    lua_State* ls = host.state();
    lua_getglobal(ls, "got");
    for (size_t i = 0; i < args.size(); ++i) {
        lua_rawgeti(ls, -1, static_cast<int>(i + 1));
        size_t length = 0;
        const char* text = lua_tolstring(ls, -1, &length);
        ASSERT_NE(text, nullptr) << i;
        EXPECT_EQ(std::string(text, length), args[i]) << i;
        lua_pop(ls, 1);
    }
    lua_pop(ls, 1);
    EXPECT_EQ(host.StartCall("lib.count", {"a", "b"}), 0);
    EXPECT_EQ(Notes(), "2");

    EXPECT_EQ(tslStageScript_CallText("onMapOpen", {"m1"}), "onMapOpen('m1')");
    EXPECT_EQ(tslStageScript_CallText("f", {}), "f()");
    // Digits after the first character, every one of them.
    for (const char* name : {"event_0123456789", "lib.step9", "Z9.a0_"})
        EXPECT_EQ(tslStageScript_CallText(name, {}), std::string(name) + "()") << name;
    const char* bad[] = {"", "bad name", "f()", "a..b", ".a", "a.", "1x", "end", "lib.end", "f;os.exit()", "a-b"};
    for (const char* name : bad) {
        EXPECT_EQ(tslStageScript_CallText(name, {"x"}), "") << name;
        EXPECT_EQ(host.StartCall(name, {}), -1) << name;
    }
}

// Every thread the host makes is kept for the collector only while the host holds it: the main
// stack stays as it was, and ended, failed and dropped threads can be collected.
TEST_F(StageScript, ThreadsAreReleasedWhenTheyEnd)
{
    tslCStageScript& host = Host("seen = setmetatable({}, {__mode = 'k'})\n"
                                 "function mark() seen[coroutine.running()] = true end\n"
                                 "function alive() local n = 0 for _ in pairs(seen) do n = n + 1 end return n end\n"
                                 "function hold() mark() while true do coroutine.yield(1) end end\n");
    lua_State* ls = host.state();
    const int top = lua_gettop(ls);
    for (int i = 0; i < 100; ++i) {
        host.StartThread("mark()");
        host.StartThread("mark() error('x')");
        host.StartThread("mark() (");
        host.StartThread("hold()");
        host.StartThread("mark() coroutine.yield(2)");
        host.StartThreadTemp("mark() coroutine.yield()");
        host.ResumeTemp();
        host.StartThreadTemp("mark() error('y')");
        EXPECT_EQ(lua_gettop(ls), top);
    }
    tslStageScript_OnFrameStep(); // the threads that yielded 2 end
    lua_gc(ls, LUA_GCCOLLECT, 0);
    EXPECT_EQ(host.StartThread("return alive()"), 100);
    tslStageScript_OnFrameStep(); // the held ones are still there to resume

    tslStageScript_AbortThreads();
    lua_gc(ls, LUA_GCCOLLECT, 0);
    EXPECT_EQ(host.StartThread("return alive()"), 0);
    EXPECT_EQ(lua_gettop(ls), top);
}

// "getstat": 1 when the first element of the table it returns is true, else 2.
TEST_F(StageScript, GetStatReadsTheFirstElement)
{
    const struct {
        const char* script;
        int32_t stat;
    } cases[] = {
        {"function getstat() return {true} end", 1},
        {"function getstat() return {1} end", 1},
        {"function getstat() return {false, true} end", 2},
        {"function getstat() return {} end", 2},
        {"function getstat() return 5 end", 2},
        {"function getstat() error('x') end", 2},
        {"", 2},
    };
    for (const auto& c : cases) {
        Host(c.script);
        int32_t stat = 0;
        tslStageScript_GetStat(&stat);
        EXPECT_EQ(stat, c.stat) << c.script;
        EXPECT_EQ(lua_gettop(m_host->state()), 0) << c.script;
    }
}

// A host whose scene script failed to run has no state: it starts, resumes and calls nothing.
// Without a host the stage's calls do nothing either.
TEST_F(StageScript, AHostWithoutAStateIgnoresEverything)
{
    for (bool with_host : {true, false}) {
        if (with_host) {
            tslCStageScript& host = Host("error('the scene script fails')");
            ASSERT_EQ(host.state(), nullptr);
            EXPECT_EQ(host.StartThread("return 1"), -1);
            EXPECT_EQ(host.StartCall("f", {"a"}), -1);
            host.StartThreadTemp("coroutine.yield()");
            EXPECT_FALSE(host.HasTempThread());
            host.ResumeTemp();
            host.Resume_(false);
        } else {
            g_stageScript = nullptr;
        }
        const ReportWatch reports;
        tslStageScript_OnFrameStep();
        tslStageScript_AbortThreads();
        int32_t stat = 0;
        tslStageScript_GetStat(&stat);
        EXPECT_EQ(stat, 2);
        EXPECT_EQ(reports.count(), 0);
    }
}

// A scene's host from the data: the stage sequence names the scene's script, a compiled chunk,
// which runs before the library exists; then "stagelib.lua" (plain text) runs in the same state.
class StageScriptData : public core_test::DataTreeTest {
protected:
    void TearDown() override
    {
        g_stageScript = nullptr;
        core_test::DataTreeTest::TearDown();
    }
};

std::vector<uint8_t> compiled(const std::string& a_source, const char* a_name)
{
    lua_State* ls = luaL_newstate();
    std::vector<uint8_t> native;
    EXPECT_EQ(luaL_loadbuffer(ls, a_source.data(), a_source.size(), a_name), 0);
    lua_dump(
        ls,
        [](lua_State*, const void* a_data, size_t a_size, void* a_out) {
            auto* out = static_cast<std::vector<uint8_t>*>(a_out);
            const auto* bytes = static_cast<const uint8_t*>(a_data);
            out->insert(out->end(), bytes, bytes + a_size);
            return 0;
        },
        &native);
    lua_close(ls);
    return datakit::write_lua_chunk(native, datakit::LuaChunkLayout{});
}

TEST_F(StageScriptData, TheSceneScriptAndTheLibraryShareOneState)
{
    const char kSequence[] = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<stageseq><seq>\n"
                             "  <scene id=\"0\" map=\"forest_a\" script=\"stage00\"/>\n"
                             "  <scene id=\"1\" map=\"cave_a\" script=\"stage01\"/>\n"
                             "</seq></stageseq>\n";
    QMemoryStream* stream = QMemoryStream::create_from_buffer("stageseq_trial.jml", kSequence,
                                                              static_cast<int32_t>(std::strlen(kSequence)));
    tslStageSequence sequence;
    sequence.m_doc = qxml_parse_stream(stream);
    stream->release();
    ASSERT_NE(sequence.m_doc, nullptr);

    write({{"stage01.luabin",
            compiled("before = type(libvalue)\nfunction probe(x) return libvalue() + x end\n", "stage01.lua"), false},
           core_test::loose("stagelib.luabin", "function libvalue() return 40 end\n")});
    tslCStageScript host(1, &sequence);
    g_stageScript = &host;
    ASSERT_NE(host.state(), nullptr);
    EXPECT_EQ(host.StartThread("return probe(2)"), 42);
    EXPECT_EQ(host.StartThread("return before == 'nil' and 1 or 0"), 1);
}

} // namespace
