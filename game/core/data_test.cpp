#include "game/core/data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <lua.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "engine/app/stop_test_support.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "engine/script/lua_binding.h"
#include "game/core/app.h"
#include "game/core/core_test_support.h"
#include "game/core/stage_sequence.h"
#include "game/stage/stage_map.h"
#include "platform/sys/files.h"
#include "tools/datakit/anim_writer.h"

namespace {

using core_test::DataTreeTest;
using core_test::loose;
using core_test::packed;

std::string read_all(QStream* a_stream)
{
    std::string text(static_cast<size_t>(a_stream->getsize() - a_stream->tell()), '\0');
    a_stream->read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

std::string file_text(const std::filesystem::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CookedName, ReplacesTheExtensionOfTheLastComponent)
{
    const struct {
        const char* name;
        const char* ext;
        const char* cooked;
    } cases[] = {
        {"boss.lua", ".luabin", "boss.luabin"},
        {"map/a.xml", ".xmlbin", "map/a.xmlbin"},
        {"title", ".luabin", "title.luabin"},
        {"stage.v2/intro", ".luabin", "stage.v2/intro.luabin"},
        {"stage.v2\\intro", ".luabin", "stage.v2\\intro.luabin"},
        {"a.b.edg", ".edgex", "a.b.edgex"},
        {"stageclear.edg", ".anilist", "stageclear.anilist"},
        {"", ".luabin", ".luabin"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tslData_CookedName(c.name, c.ext), c.cooked) << c.name;
    // The path buffer holds 259 characters.
    EXPECT_EQ(tslData_CookedName(std::string(300, 'x').c_str(), ".luabin").size(), 259u);
}

TEST_F(DataTreeTest, ScriptIsReadOnceAndSharedRewound)
{
    write({packed("title.luabin", "value = 1\n"), loose("loose.luabin", "value = 2\n"),
           packed("loose.luabin", "value = 3\n")});
    QStream* first = tslData_OpenLuabin("title");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getname(), "title.luabin");
    EXPECT_EQ(first->refcount(), 2); // the cache's and ours
    EXPECT_EQ(read_all(first), "value = 1\n");

    QStream* second = tslData_OpenLuabin("title");
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->tell(), 0);
    EXPECT_EQ(second->refcount(), 3);

    // The logical name is the key: "title.lua" is another entry of the same file.
    QStream* other = tslData_OpenLuabin("title.lua");
    EXPECT_NE(other, first);

    // Loose files come before the archive.
    QStream* loose_first = tslData_OpenLuabin("loose.lua");
    EXPECT_EQ(read_all(loose_first), "value = 2\n");

    // Clearing the cache leaves the callers' streams usable.
    tslData_ClearLuabinCache();
    EXPECT_EQ(first->refcount(), 2);
    first->seek(0, 0);
    EXPECT_EQ(read_all(first), "value = 1\n");
    first->release();
    second->release();
    other->release();
    loose_first->release();
}

TEST_F(DataTreeTest, DocumentIsParsedOnceAndHandedOutAsCopies)
{
    write({loose("map/a.xmlbin", "<?xml version=\"1.0\"?>\n<map name=\"first\"><obj id=\"1\"/></map>")});
    std::unique_ptr<QXmlNode> first = tslData_LoadXmlbin("map/a.xml");
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->getattr("name"), "first");

    // The file changes on disk: the cache answers without reading it again.
    write({loose("map/a.xmlbin", "<?xml?><map name=\"second\"/>")});
    first->setattr("name", "changed by its owner");
    std::unique_ptr<QXmlNode> second = tslData_LoadXmlbin("map/a.xml");
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_STREQ(second->getattr("name"), "first");
    ASSERT_EQ(second->m_children.size(), 1u);
    EXPECT_STREQ(second->m_children[0]->getattr("id"), "1");

    // After a clear the file is read afresh; documents handed out stay whole.
    tslData_ClearXmlCache();
    std::unique_ptr<QXmlNode> third = tslData_LoadXmlbin("map/a.xml");
    ASSERT_TRUE(third);
    EXPECT_STREQ(third->getattr("name"), "second");
    EXPECT_STREQ(second->m_children[0]->getattr("id"), "1");
}

using UnreadableDocumentDeathTest = DataTreeTest;

// A document of the game that cannot be read is never handed on as an empty one: whoever loads
// it (the map, the stage sequence, a character) and whatever the reader found (a cut, bytes of
// something else, a limit of the format passed), the program stops with exit code 1, and the
// message box and the log give the data-format message, what the reader found and, on a line
// of its own, the file.
TEST_F(UnreadableDocumentDeathTest, EveryStopNamesItsFileAndWhatTheReaderFound)
{
    const std::string map = "<?xml version=\"1.0\"?>\n<map>\n  <ext>\n    <obj_list>\n"
                            "      <obj type=\"ANCHER\" x=\"120\" y=\"400\"/>\n"
                            "      <obj type=\"ANCHER\" name=\"anc-rie\" x=\"200\" y=\"400\"/>\n"
                            "      <obj type=\"ANCHER\" name=\"goal\" x=\"1900\" y=\"400\"/>\n";
    std::string deep = "<?xml?>";
    for (int i = 0; i < 300; ++i)
        deep += "<action>";
    datakit::BgDoc bg;
    bg.bounds = {0, 0, 640, 480};
    bg.primary = {{0, 400, 640, 400}};
    write({{"field_a.bg", datakit::bg_file(bg), false}});

    struct Case {
        const char* what;
        datakit::DataTreeFile file;
        void (*load)();
        std::string reader; // what the reader found
    };
    const Case cases[] = {
        {"a map cut after its third object", packed("field_a.xmlbin", map), [] { tslStageMap stage_map("field_a"); },
         "qix03: end of file [8] (inside <obj_list>, at line 8)"},
        {"the stage sequence holding a picture's bytes", loose("stageseq_trial.xmlbin", "\x89PNG\r\n\x1a\n"),
         [] { tslData_LoadXmlbin(tslStageSeq_FileName); }, "qix07 (no XML declaration at the start, at line 1)"},
        {"a character document cut inside a value", packed("amavi.xmlbin", "<?xml?><chara>\n<action name='ST"),
         [] { tslData_LoadXmlbin("amavi.jml"); }, "qix01 [LINE: 2] (end of file inside a start tag, at line 2)"},
        {"an empty character document", loose("tou.xmlbin", ""), [] { tslData_LoadXmlbin("tou.jml"); },
         "qix07 (an empty file, at line 1)"},
        {"a character document nested past the reader's depth", packed("slime.xmlbin", deep),
         [] { tslData_LoadXmlbin("slime.jml"); }, "qix01 [LINE: 1] (elements nested deeper than 256, at line 1)"},
        {"a character document with a value past the reader's record",
         loose("nao.xmlbin", "<?xml?><a v='" + std::string(300, 'v') + "'/>"), [] { tslData_LoadXmlbin("nao.jml"); },
         "qix01 [LINE: 1] (an attribute value longer than 255 characters, at line 1)"},
    };
    for (const Case& c : cases) {
        write({c.file});
        const stop_test::Seen seen = stop_test::run_to_stop(c.load, m_dir, c.what);
        const std::string stop = std::string(QERR_DATA_FORMAT) + c.reader + "\n" + c.file.name + "\n";
        EXPECT_NE(seen.box.find(stop), std::string::npos) << c.what << "\n" << seen.box;
        EXPECT_NE(seen.log.find(c.reader), std::string::npos) << c.what << "\n" << seen.log;
        EXPECT_NE(seen.log.find("\t" + c.file.name + "\n"), std::string::npos) << c.what << "\n" << seen.log;
    }
}

TEST_F(DataTreeTest, DebugScriptRunsWithLibrariesOrGivesABareState)
{
    const struct {
        const char* source; // null: no file
        bool has_libraries;
        int32_t value;
    } cases[] = {
        {nullptr, false, 0}, {"value = string.len('abc')\n", true, 3}, {"value = (\n", false, 0}, // does not compile
    };
    for (const auto& c : cases) {
        std::filesystem::remove(m_dir / "_debug.lua");
        if (c.source)
            write({loose("_debug.lua", c.source)});
        QLua* lua = tslData_LoadDebugLua();
        ASSERT_NE(lua, nullptr);
        EXPECT_EQ(lua->name(), "<debug>");
        ASSERT_NE(lua->state(), nullptr);
        lua_getglobal(lua->state(), "string");
        EXPECT_EQ(!lua_isnil(lua->state(), -1), c.has_libraries) << (c.source ? c.source : "(none)");
        lua_pop(lua->state(), 1);
        int32_t value = 0;
        lua->getglobal_int("value", &value);
        EXPECT_EQ(value, c.value);
        lua->release();
    }
}

using DebugScriptDeathTest = DataTreeTest;

// The bare state given without a debug script stops through the engine, not with Lua's own exit,
// on an error raised outside every protected call.
TEST_F(DebugScriptDeathTest, TheBareStatesUnprotectedErrorStopsWithTheScriptStop)
{
    std::filesystem::remove(m_dir / "_debug.lua");
    const stop_test::Seen seen = stop_test::run_to_stop(
        [] {
            QLua* lua = tslData_LoadDebugLua();
            lua_pushnumber(lua->state(), 3);
            lua_getfield(lua->state(), -1, "x");
        },
        m_dir, "an index of a number in the bare debug state");
    EXPECT_NE(seen.box.find("PANIC: unprotected error in call to Lua API (attempt to index a number value)"),
              std::string::npos)
        << seen.box;
}

// ---- a missing data file ----

using MissingFileDeathTest = DataTreeTest;

TEST_F(MissingFileDeathTest, ExitsNonZeroNamingTheFileAndWhereItWasLookedFor)
{
    static std::filesystem::path box;
    box = m_dir / "box.txt";
    const std::filesystem::path log = m_dir / "missing.log";
    for (const bool windowed : {true, false}) {
        std::filesystem::remove(log);
        std::filesystem::remove(box);
        EXPECT_EXIT(
            {
                plat::set_message_box_hook([](const std::string& a_caption, const std::string& a_text) {
                    std::ofstream(box) << "[" << a_caption << "]" << a_text;
                });
                qlog_open(log.c_str());
                tslCApp app;
                app.m_windowed = windowed;
                g_app = &app;
                tslData_OpenLuabin("scripts/nothere.lua");
            },
            ::testing::ExitedWithCode(tslData_MissingFileExitCode), "");
        const std::string text = file_text(log);
        EXPECT_NE(text.find("DATA FILE NOT FOUND\n"), std::string::npos) << text;
        EXPECT_NE(text.find("file: scripts/nothere.luabin\n"), std::string::npos) << text;
        EXPECT_NE(text.find(m_dir.string() + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find((m_dir / "data_t.dat").string() + " (archive)\n"), std::string::npos) << text;
        // Only a windowed run shows the box: no caption, the file and the places.
        if (windowed) {
            EXPECT_EQ(file_text(box).rfind("[]DATA FILE NOT FOUND\n\nscripts/nothere.luabin\n\nlooked for in:\n\t"
                                               + m_dir.string() + "\n",
                                           0),
                      0u)
                << file_text(box);
        } else {
            EXPECT_FALSE(std::filesystem::exists(box));
        }
    }
}

// When the archive is missing or empty, the report says so and what to do; a sound archive
// adds nothing.
TEST_F(MissingFileDeathTest, SaysWhatIsWrongWithTheArchive)
{
    static std::filesystem::path box;
    box = m_dir / "box.txt";
    const std::filesystem::path log = m_dir / "missing.log";
    // A data folder deep in the player's folders, started in as the game starts in its folder: the
    // archive's path is longer than a formatted line.
    std::filesystem::path deep = m_dir;
    for (int level = 0; level < 11; ++level)
        deep /= std::string(100, static_cast<char>('a' + level));
    std::filesystem::create_directories(deep);
    const struct {
        const char* what;
        bool deep;
        std::optional<std::string> bytes; // the archive's bytes; none: no archive
        const char* said;                 // null: nothing said about the archive
        const char* advice;
    } cases[] = {
        {"missing", false, std::nullopt, "does not exist.", "Start the game in the folder that holds the game's data"},
        {"empty", false, "", "holds no entries (it is 0 bytes long).", "Copy the game's \"data_t.dat\" there again"},
        {"not an archive", false, "0123456789", "holds no entries (it is 10 bytes long).", "Copy the game's"},
        {"sound", false, std::nullopt, nullptr, nullptr},
        {"missing, under a path of over 1,100 characters", true, std::nullopt, "does not exist.",
         "Start the game in the folder that holds the game's data and its archive \"data_t.dat\".\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = ((c.deep ? deep : m_dir) / "data_t.dat").string();
        std::filesystem::remove(log);
        std::filesystem::remove(box);
        std::filesystem::remove(archive);
        if (c.bytes)
            std::ofstream(archive, std::ios::binary) << *c.bytes;
        else if (!c.said)
            write({packed("other.luabin", "x")});
        EXPECT_EXIT(
            {
                plat::set_message_box_hook(
                    [](const std::string&, const std::string& a_text) { std::ofstream(box) << a_text; });
                qlog_open(log.c_str());
                if (c.deep && chdir(deep.c_str()) == 0) {
                    qfs_clear_paths();
                    qfs_add_path(".");
                    qfs_add_path("./data_t.dat");
                }
                tslData_OpenLuabin("scripts/nothere.lua");
            },
            ::testing::ExitedWithCode(tslData_MissingFileExitCode), "");
        for (const std::string& text : {file_text(log), file_text(box)}) {
            const size_t at = text.find("The data archive \"" + archive + "\" ");
            if (c.said) {
                ASSERT_NE(at, std::string::npos) << text;
                EXPECT_NE(text.find(c.said, at), std::string::npos) << text;
                EXPECT_NE(text.find(c.advice, at), std::string::npos) << text;
            } else {
                EXPECT_EQ(text.find("The data archive"), std::string::npos) << text;
            }
        }
    }
}

// A data file that is there but does not open stops the game as a missing one does, and the
// report says why it did not open: a folder of its name, a named pipe and a device behind a link
// for real (refused at once: a pipe never waits for a writer, a device is never read), too many
// open files injected at its open.
TEST_F(MissingFileDeathTest, AFileThatDoesNotOpenIsNamedWithTheCause)
{
    static std::filesystem::path box;
    box = m_dir / "box.txt";
    const std::filesystem::path log = m_dir / "missing.log";
    write({packed("other.luabin", "x")});
    enum class Kind { Injected, Folder, Pipe, DeviceLink };
    constexpr const char* kCantAccess = "cannot be opened: The file cannot be accessed by the system. "
                                        "(ERROR_CANT_ACCESS_FILE)\n";
    const struct {
        const char* what;
        Kind kind;
        int injected;
        const char* said;
    } cases[] = {
        {"a folder of its name", Kind::Folder, 0, "cannot be opened: Access is denied. (ERROR_ACCESS_DENIED)\n"},
        {"a named pipe", Kind::Pipe, 0, kCantAccess},
        {"a link to an endless device", Kind::DeviceLink, 0, kCantAccess},
        {"too many open files", Kind::Injected, EMFILE,
         "cannot be opened: The system cannot open the file. (ERROR_TOO_MANY_OPEN_FILES)\n"},
    };
    static int s_injected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s_injected = c.injected;
        std::filesystem::remove(log);
        std::filesystem::remove(box);
        std::filesystem::remove_all(m_dir / "scripts");
        std::filesystem::create_directories(m_dir / "scripts");
        const std::filesystem::path file = m_dir / "scripts" / "there.luabin";
        switch (c.kind) {
        case Kind::Injected: std::ofstream(file) << "x"; break;
        case Kind::Folder: std::filesystem::create_directories(file); break;
        case Kind::Pipe: ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); break;
        case Kind::DeviceLink: std::filesystem::create_symlink("/dev/zero", file); break;
        }
        EXPECT_EXIT(
            {
                // A stop that does not come at once is ended as a failure, never waited for.
                alarm(20);
                plat::set_message_box_hook(
                    [](const std::string&, const std::string& a_text) { std::ofstream(box) << a_text; });
                plat::set_file_fault_hook([](plat::FileStep a_step, const std::string& a_path) {
                    return a_step == plat::FileStep::Open && a_path.ends_with("/there.luabin") ? s_injected : 0;
                });
                qlog_open(log.c_str());
                tslData_OpenLuabin("scripts/there.lua");
            },
            ::testing::ExitedWithCode(tslData_MissingFileExitCode), "");
        const std::string text = file_text(log);
        EXPECT_NE(text.find("file: scripts/there.luabin\n\t" + std::string(c.said)), std::string::npos) << text;
        EXPECT_EQ(file_text(box).rfind(
                      "DATA FILE NOT FOUND\n\nscripts/there.luabin\n" + std::string(c.said) + "\nlooked for in:\n", 0),
                  0u)
            << file_text(box);
    }
}

// A data file that is there but fails to read (a failing disk, a medium taken away: the causes
// injected at the reads of one file) stops the game naming the file asked for, the file whose
// read failed and the cause: an archive entry read by the settings at start-up, a loose script,
// a loose document and a loose picture read whole before their readers see a byte. Neither
// report takes it for a missing or empty archive, nor advises copying it or recovering its key.
TEST_F(MissingFileDeathTest, AFileThatFailsToReadIsNamedWithTheCause)
{
    static std::filesystem::path box;
    box = m_dir / "box.txt";
    const std::filesystem::path log = m_dir / "unread.log";
    write({packed("settings.luabin", "settings = {}"), loose("scripts/there.luabin", "x = 1"),
           loose("map.xmlbin", "<map/>"), loose("logo.tex", "IMG1")});
    static void (*s_load)();
    static const char* s_failing;
    static int s_error;
    const struct {
        const char* what;
        void (*load)();
        const char* name;    // the file asked for
        const char* failing; // the file whose reads fail, in the data folder
        int error;
        const char* cause;
    } cases[] = {
        {"the archive at start-up", [] { tslData_OpenLuabin("settings.lua"); }, "settings.luabin", "data_t.dat", EIO,
         "The system cannot read from the specified device. (ERROR_READ_FAULT)"},
        {"a loose script", [] { tslData_OpenLuabin("scripts/there.lua"); }, "scripts/there.luabin",
         "scripts/there.luabin", EBADMSG, "Data error (cyclic redundancy check). (ERROR_CRC)"},
        {"a loose document", [] { tslData_LoadXmlbin("map.xml"); }, "map.xmlbin", "map.xmlbin", EIO,
         "The system cannot read from the specified device. (ERROR_READ_FAULT)"},
        {"a loose picture", [] { tslData_OpenRequired("logo.tex"); }, "logo.tex", "logo.tex", ESTALE,
         "Stale file handle (ESTALE)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log);
        std::filesystem::remove(box);
        s_load = c.load;
        s_failing = c.failing;
        s_error = c.error;
        EXPECT_EXIT(
            {
                plat::set_message_box_hook(
                    [](const std::string&, const std::string& a_text) { std::ofstream(box) << a_text; });
                plat::set_file_fault_hook([](plat::FileStep a_step, const std::string& a_path) {
                    const bool failing
                        = a_step == plat::FileStep::Read && a_path.ends_with(std::string("/") + s_failing);
                    return failing ? s_error : 0;
                });
                qlog_open(log.c_str());
                s_load();
            },
            ::testing::ExitedWithCode(tslData_MissingFileExitCode), "");
        const std::string read = "\"" + (m_dir / c.failing).string() + "\" cannot be read: " + c.cause + "\n";
        const std::string advice = "Check the disk or the device that holds it, then start the game again.\n";
        EXPECT_EQ(file_text(box), "DATA FILE CANNOT BE READ\n\n" + std::string(c.name) + "\n" + read + advice);
        const std::string text = file_text(log);
        EXPECT_NE(text.find("DATA FILE CANNOT BE READ\n\tfile: " + std::string(c.name) + "\n\t" + read + "\t" + advice),
                  std::string::npos)
            << text;
        for (const char* wrong : {"NOT FOUND", "holds no entries", "Copy the game's", "tsl-key", "Recover the key"})
            EXPECT_EQ(text.find(wrong), std::string::npos) << wrong << "\n" << text;
    }
}

TEST_F(MissingFileDeathTest, TheApplicationsExitHandlerEndsTheProcess)
{
    EXPECT_EXIT(
        {
            tslData_SetExitHandler([](int32_t a_code) {
                std::fprintf(stderr, "shut down with %d\n", a_code);
                std::fflush(stderr);
                std::_Exit(a_code);
            });
            tslData_LoadXmlbin("nothere.xml");
        },
        ::testing::ExitedWithCode(tslData_MissingFileExitCode), "nothere\\.xmlbin(.|\n)*shut down with 2");
}

} // namespace

namespace {

// The loading worker and the main thread load, share and clear the caches at the same time.
TEST_F(DataTreeTest, CachesServeTwoThreadsAtOnce)
{
    write({loose("a.xmlbin", "<?xml?><a v='1'><c/></a>"), packed("b.xmlbin", "<?xml?><b v='2'/>"),
           packed("s.luabin", "x = 1\n")});
    std::atomic<bool> failed{false};
    const auto load = [&](const char* a_doc, const char* a_value, int a_rounds) {
        for (int i = 0; i < a_rounds; ++i) {
            std::unique_ptr<QXmlNode> doc = tslData_LoadXmlbin(a_doc);
            if (!doc || std::strcmp(doc->getattr("v"), a_value) != 0)
                failed = true;
            QStream* script = tslData_OpenLuabin("s.lua");
            if (script->getsize() != 6)
                failed = true;
            script->release();
            if (i % 7 == 0) {
                tslData_ClearXmlCache();
                tslData_ClearLuabinCache();
            }
        }
    };
    std::thread worker(load, "a.xml", "1", 300);
    load("b.xml", "2", 300);
    worker.join();
    EXPECT_FALSE(failed);
}

} // namespace
