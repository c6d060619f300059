/*
 * Checks the log and error handler against real files in the temporary folder, captured output
 * streams and a hooked message box. Most tests run on a fixture that opens a log, notes how long
 * the report written at opening is and compares only the text after it. The log pointer, the
 * report flags, the output switches and the box hook are shared by the whole process, so a test
 * that changes one sets it back before it ends. Fatal stops end the process and therefore run in a
 * child process, where the exit code and the text printed by the hook are checked.
 */
#include "engine/app/log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/sys/debug.h"
#include "platform/sys/files.h"

namespace {

// Binary mode keeps every byte as written, so line feeds compare exactly. A file that cannot be
// opened gives an empty string. The log still has the file open when the tests read it, so its
// text must already have been flushed.
std::string read_all(const std::filesystem::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Opens a log in a temporary file and gives back what was written after the system report.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A parameterised test's name ends in a slash and an index; left in, the slash would be
        // taken for a folder that does not exist.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        // The process number keeps test runs side by side apart, the test name keeps the tests of
        // one run apart.
        m_path = std::filesystem::temp_directory_path()
                 / ("tsl_log_test_" + std::to_string(getpid()) + "_" + name + ".log");
        qlog_open(m_path.c_str());
        // Has to be measured between the opening and the test's first line: all that is in the
        // file now is the report, which written() skips.
        m_report_size = read_all(m_path).size();
    }
    void TearDown() override
    {
        // The QLog object belongs to the caller, so it is closed first and deleted after. The
        // global is cleared because LogUninitialised asserts that no log is left over.
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
        std::filesystem::remove(m_path);
    }
    // With nothing logged since the opening, the offset equals the file's length and substr gives
    // an empty string.
    std::string written() { return read_all(m_path).substr(m_report_size); }

    std::filesystem::path m_path;
    size_t m_report_size = 0;
};

TEST(LogUninitialised, PrefixGoesToBothOutputs)
{
    // The prefix belongs to the state without a log, so a log left open by another test would make
    // the rest meaningless.
    ASSERT_EQ(g_qlog, nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The debugger channel comes out on standard error, which is why both streams are captured.
    plat::set_debug_output_enabled(true);
    qlog_printf("SLEEP(%d) = %d\n", 1, 1);
    qlog_indent(); // no log: nothing to indent
    qlog_puts("100%\n");
    // Without the debugger channel asked for, a line reaches the terminal once.
    plat::set_debug_output_enabled(false);
    qlog_puts("once\n");
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The prefix is added once for each call, and the percent sign given to qlog_puts stays as it
    // is because that text is not a format.
    const std::string expected
        = "**未初期化ログに対するメッセージ : SLEEP(1) = 1\n**未初期化ログに対するメッセージ : 100%\n";
    EXPECT_EQ(out, expected + "**未初期化ログに対するメッセージ : once\n");
    EXPECT_EQ(err, expected);
}

// A silenced log writes nothing anywhere, with or without a file; switched back on it goes on.
TEST_F(LogFile, SilencedLogWritesNothing)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    plat::set_debug_output_enabled(true);
    qlog_set_silent(true);
    qlog_printf("unseen %d\n", 1);
    qlog_printf_win32(5, "unseen %d", 2);
    // The open log is set aside so that the next line takes the path without a log, then put back
    // so that TearDown can close it.
    QLog* open = g_qlog;
    g_qlog = nullptr;
    qlog_puts("unseen without a log\n");
    g_qlog = open;
    qlog_set_silent(false);
    plat::set_debug_output_enabled(false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(written(), "");
    qlog_printf("seen\n");
    EXPECT_EQ(written(), "seen\n");
}

// A log that cannot be opened is named on standard output, with the cause as the platform's code
// text: a folder in the log's place for real, a full disk injected at the open.
TEST(LogUnopened, NamesTheFileAndTheCause)
{
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("tsl_log_unopened_" + std::to_string(getpid()));
    // A folder bearing the log's own name makes the open fail for real. The call also creates the
    // parent folder that the second case needs; the folder "missing" is left out on purpose.
    std::filesystem::create_directories(folder / "in the way.log");
    const struct {
        std::filesystem::path path;
        // The errno value the fault hook returns; 0 lets the file step go ahead for real.
        int injected;
        const char* cause;
    } cases[] = {
        {folder / "in the way.log", 0, "5(0x5) 'ERROR_ACCESS_DENIED' 'Access is denied.\n'\n"},
        {folder / "full.log", ENOSPC, "112(0x70) 'ERROR_DISK_FULL' 'There is not enough space on the disk.\n'\n"},
        {folder / "missing" / "x.log", 0,
         "3(0x3) 'ERROR_PATH_NOT_FOUND' 'The system cannot find the path specified.\n'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // The hook refers to the current case, so it is removed again within the same pass.
        plat::set_file_fault_hook([&c](plat::FileStep, const std::string&) { return c.injected; });
        ::testing::internal::CaptureStdout();
        qlog_open(c.path.c_str());
        const std::string out = ::testing::internal::GetCapturedStdout();
        plat::set_file_fault_hook(nullptr);
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
        // Searching backwards from position 0 can only match at the start, so this is a test for a
        // prefix; what follows the cause is not compared.
        EXPECT_EQ(out.rfind("ログファイルを開けません: '" + c.path.string() + "' \n" + c.cause, 0), 0u) << out;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(LogFile, OpeningWritesTheSystemReportFirst)
{
    // Without this check a missing report would go unnoticed, since written() works just as well
    // with an offset of 0.
    EXPECT_GT(m_report_size, 0u);
    EXPECT_EQ(read_all(m_path).rfind("[Date Time]\n", 0), 0u);
}

TEST_F(LogFile, IndentationFollowsLineStarts)
{
    qlog_puts("[A]\n");
    qlog_indent();
    qlog_indent();
    qlog_puts("a\nb\n");
    // The open line makes the next text a continuation: it gets no tabs, while both lines of
    // "a\nb\n" got two each.
    qlog_puts("c");
    qlog_puts(" continued 50%\n");
    qlog_unindent();
    qlog_unindent();
    qlog_unindent(); // stays at 0
    qlog_puts("d\n");
    EXPECT_EQ(written(), "[A]\n\t\ta\n\t\tb\n\t\tc continued 50%\nd\n");
}

TEST_F(LogFile, OtherThreadsCarryTheirTagFromTheirSecondLine)
{
    // The report was written by this thread, so it owns tag 0.
    qlog_puts("main\n");
    // The worker's second text, "one\ntwo\n", comes out with the tag once, at its start, but with
    // a tab on both lines.
    std::thread other([] {
        qlog_puts("[Worker]\n");
        qlog_indent();
        qlog_puts("one\ntwo\n");
        qlog_unindent();
        qlog_puts("done\n");
    });
    // Joining before the next line fixes the order of the two threads' texts in the file.
    other.join();
    qlog_indent();
    qlog_puts("main again\n");
    qlog_unindent();
    EXPECT_EQ(written(), "main\n[Worker]\n<TH 1>\tone\n\ttwo\n<TH 1>done\n\tmain again\n");
}

TEST_F(LogFile, LongTextsAreCutTo1023Characters)
{
    // Of 2000 characters exactly 1023 arrive, with no mark or line feed added at the cut.
    const std::string long_text(2000, 'x');
    qlog_printf("%s", long_text.c_str());
    EXPECT_EQ(written(), std::string(1023, 'x'));
}

TEST_F(LogFile, Win32WarningPutsCallerTextFirst)
{
    qlog_printf_win32(2, "■%s\n", "qwin_allow_taskkey");
    const std::string text = written();
    // The caller's text ends its own line, so the code starts the next one after a colon. Only the
    // part up to the opening quote is compared.
    EXPECT_EQ(text.rfind("■qwin_allow_taskkey\n: 2(0x2) '", 0), 0u) << text;
}

// A value for qerr_flags and whether the report should then reach the file. Whether a box is
// expected is worked out from bit 1 in the test itself.
struct ErrorCase {
    uint32_t flags;
    bool logged;
};

class ErrorReports : public LogFile, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorReports, AreCountedAndLoggedOnlyWhenSwitchedOn)
{
    std::string shown;
    // Texts are appended, so a second box would show up in the comparison.
    plat::set_message_box_hook([&](const std::string&, const std::string& text) { shown += text; });
    const uint32_t saved = qerr_flags;
    qerr_flags = GetParam().flags;
    int32_t count_before = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(qerr_lock());
        // A fresh record already counts 1 and earlier reports of this thread add to it, so only
        // the difference is meaningful. The call also creates the record if there is none yet.
        count_before = qerr_get_thread_record()->m_count;
    }
    qerr_printf("qis10: [%s] '%s'\n", "Gauge", "ScoreX");
    qerr_flags = saved;
    plat::set_message_box_hook(nullptr);

    std::lock_guard<std::recursive_mutex> guard(qerr_lock());
    const QErrorRecord* record = qerr_get_thread_record();
    EXPECT_EQ(record->m_count, count_before + 1);
    EXPECT_EQ(record->m_last, "qis10: [Gauge] 'ScoreX'\n");
    // The two squares mark the report in the log only; the record and the box get the bare text.
    EXPECT_EQ(written(), GetParam().logged ? "■■qis10: [Gauge] 'ScoreX'\n" : "");
    EXPECT_EQ(shown, (GetParam().flags & 2) ? "qis10: [Gauge] 'ScoreX'\n" : "");
}

// The four combinations of the two bits: logging follows bit 0 alone, so 2 shows a box and leaves
// the file untouched.
INSTANTIATE_TEST_SUITE_P(Switches, ErrorReports,
                         ::testing::Values(ErrorCase{0, false}, ErrorCase{1, true}, ErrorCase{2, false},
                                           ErrorCase{3, true}));

TEST_F(LogFile, ReportRaisedDuringABoxGoesToTheDebuggerOnly)
{
    int boxes = 0;
    plat::set_message_box_hook([&](const std::string&, const std::string&) {
        ++boxes;
        // Only the first box reports again, so the test would still end if a nested report did
        // open a box.
        if (boxes == 1)
            qerr_printf("inner\n");
    });
    const uint32_t saved = qerr_flags;
    qerr_flags = 2;
    plat::set_debug_output_enabled(true);
    ::testing::internal::CaptureStderr();
    qerr_printf("outer\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    plat::set_debug_output_enabled(false);
    qerr_flags = saved;
    plat::set_message_box_hook(nullptr);
    EXPECT_EQ(boxes, 1);
    // Only the inner text is there: the outer report went to its box and not to the debugger.
    EXPECT_EQ(err, "エラーの再帰呼び出しが発生しています: inner\n");
}

// A report of another thread that waited for the lock while a box was open is not nested: once
// the first box is closed it shows its own box.
TEST_F(LogFile, AReportWaitingForAnotherThreadsBoxShowsItsOwnBox)
{
    // Guards the list of texts, which boxes on two threads append to.
    std::mutex lock;
    std::vector<std::string> shown;
    std::thread other;
    plat::set_message_box_hook([&](const std::string&, const std::string& text) {
        {
            std::lock_guard<std::mutex> guard(lock);
            shown.push_back(text);
        }
        // The second report's box must return at once. Going on would assign a new thread to one
        // that is still joinable, which ends the program.
        if (text != "first\n")
            return;
        other = std::thread([] { qerr_printf("second\n"); });
        // The other report has raised the count and waits for the lock this box holds.
        while (qerr_depth() < 2)
            std::this_thread::yield();
    });
    const uint32_t saved = qerr_flags;
    qerr_flags = 2;
    plat::set_debug_output_enabled(true);
    ::testing::internal::CaptureStderr();
    qerr_printf("first\n");
    // The second report can go on only after the first box has closed, so its box is certain to be
    // recorded once the thread is joined.
    other.join();
    const std::string err = ::testing::internal::GetCapturedStderr();
    plat::set_debug_output_enabled(false);
    qerr_flags = saved;
    plat::set_message_box_hook(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"first\n", "second\n"}));
    EXPECT_EQ(err, "");
    EXPECT_EQ(qerr_depth(), 0);
}

// The box text goes to the log as it is, one level deeper; no line feed is added to a text that
// lacks one.
TEST_F(LogFile, MessageBoxTextIsLoggedUnchanged)
{
    std::string shown;
    plat::set_message_box_hook([&](const std::string&, const std::string& text) { shown = text; });
    qlog_message_box("first %d\nsecond", 1);
    qlog_puts(" went on\n");
    qlog_message_box("%s", "ends\n");
    plat::set_message_box_hook(nullptr);
    EXPECT_EQ(shown, "ends\n");
    // " went on" joins the line of "second" without a tab, and the second heading is back at the
    // left edge, so the box's extra level is undone after each text.
    EXPECT_EQ(written(),
              "[メッセージボックスを表示]\n\tfirst 1\n\tsecond went on\n[メッセージボックスを表示]\n\tends\n");
}

// A box and a fatal stop tell the player what to do: a long text reaches the box and the log
// whole, with the command at its end.
TEST_F(LogFile, BoxAndFatalTextsAreNeverCut)
{
    // Two runs of 1500 characters put the closing advice well past the 1023 at which a log line is
    // cut.
    const std::string advice = "The archive \"" + std::string(1500, 'p') + "\" needs its key:\n    tsl-key \""
                               + std::string(1500, 'p') + "\"\nthen start the game again.\n";
    std::string shown;
    plat::set_message_box_hook([&](const std::string&, const std::string& text) { shown = text; });
    qlog_message_box("%s", advice.c_str());
    plat::set_message_box_hook(nullptr);
    EXPECT_EQ(shown, advice);
    // In the file the text is indented, so the last line is looked for with its tab instead of
    // comparing the whole.
    EXPECT_NE(written().find("\tthen start the game again.\n"), std::string::npos);

    // This style starts the test program anew for the child instead of continuing from a fork,
    // which matters in a process that may have had other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            plat::set_message_box_hook([](const std::string&, const std::string& text) {
                // Printing the size lets the pattern check the full length without spelling out
                // the text.
                std::fprintf(stderr, "BOX[%zu]%s", text.size(), text.c_str());
            });
            qerr_fatal("%s", advice.c_str());
        },
        ::testing::ExitedWithCode(1),
        "BOX\\[" + std::to_string(advice.size()) + "\\]The archive .*then start the game again");
}

// Calls qassert_fail directly rather than through QASSERT, so that the function, expression and
// line number in the expected text are fixed.
TEST(LogFatal, AssertionShowsItsBoxAndEndsWithCode1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            plat::set_message_box_hook([](const std::string& caption, const std::string& text) {
                std::fprintf(stderr, "BOX[%s]%s", caption.c_str(), text.c_str());
            });
            qapp_title = "Tessaline";
            qassert_fail("QVectorMap::unlock", "m_lock >= 0", 42, "lock count %d", -1);
        },
        ::testing::ExitedWithCode(1),
        "BOX\\[Tessaline\\]内部エラーが発生したためプログラムを強制停止します\n発生場所: QVectorMap::unlock\n行番号  : "
        "42\n"
        "評価式  : m_lock >= 0\n情報    : lock count -1\n");
}

// With an empty title the caption falls back to the program's file name, so the expected text
// depends on what this test program is called.
TEST(LogFatal, FatalMessageUsesTheExecutableNameBeforeTheTitleIsSet)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            plat::set_message_box_hook([](const std::string& caption, const std::string& text) {
                std::fprintf(stderr, "BOX[%s]%s", caption.c_str(), text.c_str());
            });
            qapp_title.clear();
            qerr_fatal("stop %d", 7);
        },
        ::testing::ExitedWithCode(1), "BOX\\[tsl_engine_app_test\\]stop 7");
}

} // namespace
