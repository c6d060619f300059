/*
 * Calls the platform layer's error tables, debugger output, message box, cursor count, path
 * helpers and injected input directly and compares what comes back. Much of the state behind these
 * calls outlives one test, so the tests that change a hook, the output switch, the cursor count or
 * injected input put it back before they end. The environment switch for debugger output is tried
 * in child processes instead, so the test process keeps its own environment.
 */
#include "platform/sys/debug.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/sys/keys.h"

namespace {

TEST(ErrorCodes, NamesAndTexts)
{
    struct Case {
        int32_t code;
        const char* name;
    };
    // The names the original platform gives its codes, as the log shows them.
    const Case cases[] = {
        {static_cast<int32_t>(0x88760868u), "D3DERR_DEVICELOST"},
        {static_cast<int32_t>(0x88760869u), "D3DERR_DEVICENOTRESET"},
        {static_cast<int32_t>(0x8876086Cu), "D3DERR_INVALIDCALL"},
        {static_cast<int32_t>(0x80004005u), "E_FAIL"},
        {static_cast<int32_t>(0x88780078u), "DSERR_NODRIVER"},
        {plat::ERR_ALREADY_EXISTS, "ERROR_ALREADY_EXISTS"},
        {plat::ERR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
        {plat::ERR_FILENAME_TOO_LONG, "ERROR_FILENAME_EXCED_RANGE"},
        {12345678, "Unknown"},
    };
    // The added code appears in a failure message as a signed decimal: 0x88760868 is shown as
    // -2005530520.
    for (const Case& c : cases)
        EXPECT_EQ(plat::error_name(c.code), c.name) << c.code;
    // An unknown code has the name "Unknown" but an empty text, so a caller can tell that there is
    // nothing to print.
    EXPECT_EQ(plat::error_text(12345678), "");
    const std::string text = plat::error_text(plat::ERR_ALREADY_EXISTS);
    // Stops the test here on an empty text, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // Nothing here takes the entry out again, so another test should not count on 0x7777 being
    // unknown.
    plat::register_error_code(0x7777, "OWN_CODE", "own text\n");
    EXPECT_EQ(plat::error_name(0x7777), "OWN_CODE");
    EXPECT_EQ(plat::error_text(0x7777), "own text\n");
}

// Each C library error of the file calls becomes the code the desktop system reports for the same
// cause, with that system's name and text; one without such a code keeps the C library's text.
TEST(ErrorCodes, CLibraryErrorsGetTheDesktopCodeForTheirCause)
{
    struct Case {
        int number;
        int32_t code;
        const char* name;
        const char* text;
    };
    // Several C library errors share one code (EACCES, EPERM and EISDIR all give 5), so the number
    // cannot be turned back into its errno value. Where no desktop code fits, the errno value is
    // combined with 0x20000000, which keeps it apart from the small desktop codes. The texts of
    // those last entries are the C library's own wording plus a newline, so they depend on that
    // library.
    const Case cases[] = {
        {0, plat::ERR_OK, "S_OK", "The operation completed successfully.\n"},
        {ENOENT, 2, "ERROR_FILE_NOT_FOUND", "The system cannot find the file specified.\n"},
        {ENOTDIR, 3, "ERROR_PATH_NOT_FOUND", "The system cannot find the path specified.\n"},
        {EMFILE, 4, "ERROR_TOO_MANY_OPEN_FILES", "The system cannot open the file.\n"},
        {ENFILE, 4, "ERROR_TOO_MANY_OPEN_FILES", "The system cannot open the file.\n"},
        {EACCES, 5, "ERROR_ACCESS_DENIED", "Access is denied.\n"},
        {EPERM, 5, "ERROR_ACCESS_DENIED", "Access is denied.\n"},
        {EISDIR, 5, "ERROR_ACCESS_DENIED", "Access is denied.\n"},
        {EBADF, 6, "ERROR_INVALID_HANDLE", "The handle is invalid.\n"},
        {ENOMEM, 8, "ERROR_NOT_ENOUGH_MEMORY", "Not enough memory resources are available to process this command.\n"},
        {EXDEV, 17, "ERROR_NOT_SAME_DEVICE", "The system cannot move the file to a different disk drive.\n"},
        {EROFS, 19, "ERROR_WRITE_PROTECT", "The media is write protected.\n"},
        {ENXIO, 21, "ERROR_NOT_READY", "The device is not ready.\n"},
        {ENODEV, 21, "ERROR_NOT_READY", "The device is not ready.\n"},
        {EBUSY, 32, "ERROR_SHARING_VIOLATION",
         "The process cannot access the file because it is being used by another process.\n"},
        {ETXTBSY, 32, "ERROR_SHARING_VIOLATION",
         "The process cannot access the file because it is being used by another process.\n"},
        {EAGAIN, 33, "ERROR_LOCK_VIOLATION",
         "The process cannot access the file because another process has locked a portion of the file.\n"},
        {EOPNOTSUPP, 50, "ERROR_NOT_SUPPORTED", "The request is not supported.\n"},
        {EINVAL, 87, "ERROR_INVALID_PARAMETER", "The parameter is incorrect.\n"},
        {ENOSPC, 112, "ERROR_DISK_FULL", "There is not enough space on the disk.\n"},
        {EDQUOT, 112, "ERROR_DISK_FULL", "There is not enough space on the disk.\n"},
        {ENOTEMPTY, 145, "ERROR_DIR_NOT_EMPTY", "The directory is not empty.\n"},
        {EEXIST, 183, "ERROR_ALREADY_EXISTS", "Cannot create a file when that file already exists.\n"},
        {ENAMETOOLONG, 206, "ERROR_FILENAME_EXCED_RANGE", "The filename or extension is too long.\n"},
        {EFBIG, 223, "ERROR_FILE_TOO_LARGE", "The file size exceeds the limit allowed and cannot be saved.\n"},
        {EIO, 1117, "ERROR_IO_DEVICE", "The request could not be performed because of an I/O device error.\n"},
        {EUCLEAN, 1392, "ERROR_FILE_CORRUPT", "The file or directory is corrupted and unreadable.\n"},
        {ETIMEDOUT, 1460, "ERROR_TIMEOUT", "This operation returned because the timeout period expired.\n"},
        {ELOOP, 1921, "ERROR_CANT_RESOLVE_FILENAME", "The name of the file cannot be resolved by the system.\n"},
        // No desktop code fits: the C library's own name and text.
        {ESTALE, 0x20000000 | ESTALE, "ESTALE", "Stale file handle\n"},
        {ENOLINK, 0x20000000 | ENOLINK, "ENOLINK", "Link has been severed\n"},
        {EOVERFLOW, 0x20000000 | EOVERFLOW, "EOVERFLOW", "Value too large for defined data type\n"},
    };
    for (const Case& c : cases) {
        // Adds the errno value to the failure message of each of the three checks below.
        SCOPED_TRACE(c.number);
        // The name and text are looked up by the returned code, not the expected one, so the
        // checks follow the whole path from errno to log text.
        const int32_t code = plat::error_from_errno(c.number);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(plat::error_name(code), c.name);
        EXPECT_EQ(plat::error_text(code), c.text);
    }
    // A number outside the C library's is not taken for one of its errors.
    EXPECT_EQ(plat::error_name(0x2000FFFF), "Unknown");
}

TEST(ErrorCodes, LastErrorIsPerThread)
{
    // Set to a value other than 0 first: if the threads shared one variable, the new thread would
    // read this code instead of 0.
    plat::set_last_error(plat::ERR_ACCESS_DENIED);
    // Starts at -1 so that a 0 afterwards can only have been stored by the thread.
    int32_t other = -1;
    std::thread([&other] { other = plat::last_error(); }).join();
    EXPECT_EQ(other, 0);
    // The other thread's read must not have reset this thread's value either.
    EXPECT_EQ(plat::last_error(), plat::ERR_ACCESS_DENIED);
}

// The debugger channel is silent unless the user asks for it, so a terminal shows each log line
// once (the log writes standard output itself).
TEST(DebugOutput, IsWrittenOnlyWhenTheEnvironmentAsksForIt)
{
    // In this style each child starts the test program anew and runs only this test up to its own
    // EXPECT_EXIT, so no earlier output call in that process can have settled the switch before
    // the variable is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* value; // nullptr: unset
        bool written;
    };
    // Unset, empty and "0" all mean off; the other values tried, "1" and "yes", mean on.
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // The block runs in the child, so setenv does not touch the parent. The expected text is a
        // pattern searched for anywhere in the child's stderr, and an empty pattern would match
        // any output. The "<" and ">" around the call make silence testable: "<>" matches only
        // when nothing was written between them.
        EXPECT_EXIT(
            {
                if (c.value)
                    setenv("TSL_DEBUG_OUTPUT", c.value, 1);
                else
                    unsetenv("TSL_DEBUG_OUTPUT");
                std::fputs("<", stderr);
                plat::debug_output("to the debugger\n");
                std::fputs(">", stderr);
                std::fflush(stderr);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), c.written ? "<to the debugger\n>" : "<>");
    }
}

TEST(DebugOutput, TheTestHookOverridesTheEnvironment)
{
    // Kept so that the last line can restore it. The checks between are EXPECT, not ASSERT, so a
    // failed one does not skip the restore.
    const bool saved = plat::debug_output_enabled();
    plat::set_debug_output_enabled(true);
    ::testing::internal::CaptureStderr();
    // The percent sign shows that the text is written as it is; used as a printf format it could
    // come out changed.
    plat::debug_output("shown 100%\n");
    plat::set_debug_output_enabled(false);
    plat::debug_output("hidden\n");
    // The capture spans both calls, so this exact match proves that the first text was written and
    // the second was not.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "shown 100%\n");
    plat::set_debug_output_enabled(saved);
}

TEST(MessageBox, TheHookReceivesCaptionAndTextUntilRemoved)
{
    std::string caption;
    std::string text;
    // The hook holds references to the two local strings, so it must be removed before this test
    // returns; a later message box would otherwise write to strings that are gone.
    plat::set_message_box_hook([&](const std::string& c, const std::string& t) {
        caption = c;
        text = t;
    });
    plat::message_box("Tessaline", "内部エラー");
    plat::set_message_box_hook(nullptr);
    EXPECT_EQ(caption, "Tessaline");
    EXPECT_EQ(text, "内部エラー");
}

TEST(Cursor, DisplayCountCountsUpAndDown)
{
    // The checks are relative to the count found here, so they hold whatever earlier code left.
    // Each call returns the new count, and two hides need two shows to get back to the start.
    const int start = plat::cursor_display_count();
    EXPECT_EQ(plat::show_cursor(false), start - 1);
    EXPECT_EQ(plat::show_cursor(false), start - 2);
    EXPECT_EQ(plat::show_cursor(true), start - 1);
    EXPECT_EQ(plat::show_cursor(true), start);
}

TEST(Paths, FullPathNameFoldsDotsAndBackslashes)
{
    const std::string cwd = std::filesystem::current_path().string();
    // The backslash counts as a separator, "a/.." cancels out, and the remaining "b/c.log" is put
    // behind the current folder. The test creates neither a nor b, so the folding works on the
    // text of the path.
    EXPECT_EQ(plat::full_path_name("a/../b\\c.log"), cwd + "/b/c.log");
    EXPECT_EQ(plat::full_path_name("/x/./y/../z"), "/x/z");
    EXPECT_FALSE(plat::module_file_name().empty());
    // The id is the kernel's thread number, not a pthread handle.
    EXPECT_EQ(plat::current_thread_id(), static_cast<uint32_t>(gettid()));
}

TEST(Keys, InjectedKeysReadAsHeld)
{
    // Injected keys stay held until released or cleared, so the test first drops any that are left
    // over.
    plat::clear_injected_keys();
    EXPECT_EQ(plat::async_key_state('Z'), 0);
    plat::inject_key('Z', true);
    plat::inject_key(plat::VK_MENU, true);
    // A held key sets the top bit of a 16-bit value. Read as signed that is -32768, which would
    // not equal 0x8000, hence the cast.
    EXPECT_EQ(static_cast<uint16_t>(plat::async_key_state('Z')), 0x8000);
    EXPECT_EQ(static_cast<uint16_t>(plat::async_key_state(plat::VK_MENU)), 0x8000);
    EXPECT_EQ(plat::async_key_state('X'), 0);
    // Releases Z alone; Alt stays held, so the clear below has a key to drop.
    plat::inject_key('Z', false);
    EXPECT_EQ(plat::async_key_state('Z'), 0);
    plat::clear_injected_keys();
    EXPECT_EQ(plat::async_key_state(plat::VK_MENU), 0);
    // Codes below 0 or above 255 read as not held; 256 is the first one past the end.
    EXPECT_EQ(plat::async_key_state(-1), 0);
    EXPECT_EQ(plat::async_key_state(256), 0);
    plat::inject_key(300, true); // ignored
}

TEST(Keys, InjectedMouse)
{
    plat::inject_mouse_position(true, 12, 34);
    // The left button is injected as a key, and mouse_state must report it together with the
    // injected position.
    plat::inject_key(plat::VK_LBUTTON, true);
    int x = 0, y = 0;
    // Masked to the left button, so the state of other buttons does not matter.
    EXPECT_EQ(plat::mouse_state(&x, &y) & plat::MOUSE_LEFT, plat::MOUSE_LEFT);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    // Passing false ends the injected position, so later tests do not read it.
    plat::inject_mouse_position(false, 0, 0);
    plat::clear_injected_keys();
}

} // namespace
