#include "platform/sys/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "platform/sys/debug.h"
#include "platform/sys/file_fault_test_support.h"

namespace fs = std::filesystem;

namespace {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tsl-sys-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    void touch(const std::string& relative)
    {
        fs::create_directories(fs::path(m_root + "/" + relative).parent_path());
        std::ofstream(m_root + "/" + relative) << "x";
    }
    std::string m_root;
};

using ResolvePath = TempFolder;

TEST_F(ResolvePath, FindsFilesWhateverTheCaseAndSeparators)
{
    touch("Data/Sub/File.TXT");
    touch("pair/A.txt");
    touch("pair/a.txt");
    touch("only/Upper.Bin");
    struct Case {
        const char* asked;
        const char* found; // relative to the root, "" for none
    };
    const Case cases[] = {
        {"Data/Sub/File.TXT", "Data/Sub/File.TXT"},
        {"data/sub/file.txt", "Data/Sub/File.TXT"},
        {"DATA\\SUB\\FILE.txt", "Data/Sub/File.TXT"},
        {"Data//Sub/./file.txt", "Data/Sub/File.TXT"},
        {"pair/a.txt", "pair/a.txt"}, // the exact name wins over another spelling
        {"pair/A.txt", "pair/A.txt"},
        {"pair/A.TXT", "pair/A.txt"}, // several spellings: the first in byte order
        {"only/upper.bin", "only/Upper.Bin"},
        {"Data/Sub/missing.txt", ""},
        {"Data/Nope/File.TXT", ""},
        {"Data/Sub/File.TXT/below", ""},
    };
    for (const Case& c : cases) {
        const std::string expected = *c.found ? m_root + "/" + c.found : "";
        std::string asked = m_root + "/" + c.asked;
        EXPECT_EQ(plat::resolve_path(asked), expected) << c.asked;
    }
    EXPECT_EQ(plat::resolve_path(""), "");
}

TEST_F(ResolvePath, AcceptsBackslashesInTheWholePath)
{
    touch("Deep/Er/x.dat");
    std::string asked = m_root + "/deep/er/X.DAT";
    for (char& ch : asked)
        if (ch == '/')
            ch = '\\';
    EXPECT_EQ(plat::resolve_path(asked), m_root + "/Deep/Er/x.dat");
}

// Code page 932 names: 表 (95 5C) and ソ (83 5C) end in the byte of '\\', ア (83 41) in that of 'A'.
const std::string kHyou = "\x95\x5C";
const std::string kSorto = "\x83\x5C\x81\x5B\x83\x67.txt"; // ソート.txt

TEST_F(ResolvePath, StepsOverDoubleByteCharacters)
{
    touch(kHyou + "/" + kSorto);
    touch("kana/\x83\x41.txt");
    // Only the lone 0x5C between the two names is a separator.
    EXPECT_EQ(plat::resolve_path(m_root + "/" + kHyou + "\\" + kSorto), m_root + "/" + kHyou + "/" + kSorto);
    EXPECT_EQ(plat::resolve_path(m_root + "\\KANA\\\x83\x41.TXT"), m_root + "/kana/\x83\x41.txt");
    // The second byte of a double-byte character is never folded as a letter: ビ (83 61) is not ア.
    EXPECT_EQ(plat::resolve_path(m_root + "/kana/\x83\x61.txt"), "");
}

TEST(Cp932Path, SeparatorsAreWholeCharacters)
{
    struct Case {
        std::string path;
        size_t last;         // cp932_last_separator
        std::string trimmed; // cp932_remove_trailing_separator
        std::string slashes; // cp932_slashes
    };
    const size_t none = std::string::npos;
    const Case cases[] = {
        {"a\\b", 1, "a\\b", "a/b"},
        {"a/b\\", 3, "a/b", "a/b/"},
        {kHyou, none, kHyou, kHyou},
        {kHyou + "\\", 2, kHyou, kHyou + "/"},
        {kHyou + "\\" + kSorto, 2, kHyou + "\\" + kSorto, kHyou + "/" + kSorto},
        {"\xB1\\", 1, "\xB1", "\xB1/"},    // half-width katakana is one byte
        {"x\x95", none, "x\x95", "x\x95"}, // a lead byte cut off at the end
        {"", none, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::cp932_last_separator(c.path), c.last) << c.path;
        EXPECT_EQ(plat::cp932_remove_trailing_separator(c.path), c.trimmed) << c.path;
        EXPECT_EQ(plat::cp932_slashes(c.path), c.slashes) << c.path;
    }
    EXPECT_EQ(plat::cp932_remove_trailing_separator("a/", "\\"), "a/");
}

using Directories = TempFolder;

// The id of a process that has ended.
pid_t ended_process()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A process killed while it replaced a file leaves "NAME.tmpPID-N" beside it. Only those of the
// named files whose writer is no longer running go; nothing else in the folder is touched.
TEST_F(Directories, StaleReplacingFilesOfOwnFilesAreRemovedAndNothingElse)
{
    const std::string ended = std::to_string(ended_process());
    const std::string running = std::to_string(getppid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"game.ini.tmp" + ended + "-0", true},
        {"game.sav.tmp" + ended + "-17", true},
        // This process has written nothing yet when it starts: a name of its id is an older one's.
        {"game.ini.tmp" + std::to_string(getpid()) + "-3", true},
        {"game.ini.tmp" + running + "-0", false}, // another program is writing it now
        {"notes.txt.tmp" + ended + "-0", false},  // not a file of ours
        {"game.ini", false},
        {"game.sav", false},
        {"game.ini.tmp", false},
        {"game.ini.tmp" + ended, false},
        {"game.ini.tmp" + ended + "-", false},
        {"game.ini.tmp" + ended + "-1x", false},
        {"game.ini.tmpx" + ended + "-0", false},
        {"game.ini.tmp-" + ended + "-0", false},
        {"game.ini.tmp" + ended + "-0.bak", false},
        {".tmp" + ended + "-0", false},
    };
    for (const auto& c : cases)
        touch(c.name);
    // A folder of such a name is not a temporary file of ours.
    fs::create_directory(m_root + "/game.sav.tmp" + ended + "-9");

    const auto own = [](std::string_view a_name) { return a_name == "game.ini" || a_name == "game.sav"; };
    EXPECT_EQ(plat::remove_stale_replacing_files(m_root, own), 3);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(m_root + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(m_root + "/game.sav.tmp" + ended + "-9"));
    EXPECT_EQ(plat::remove_stale_replacing_files(m_root + "/missing", own), 0);
}

TEST_F(Directories, CreateReportsExistingAndMissingParents)
{
    const std::string folder = m_root + "/VELM WORKS";
    EXPECT_TRUE(plat::create_directory(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(plat::create_directory(folder));
    EXPECT_EQ(plat::last_error(), plat::ERR_ALREADY_EXISTS);
    EXPECT_FALSE(plat::create_directory(m_root + "/missing/child"));
    EXPECT_EQ(plat::last_error(), plat::ERR_PATH_NOT_FOUND);
    EXPECT_TRUE(plat::create_directory(m_root + "\\VELM WORKS\\Tessaline"));
    EXPECT_TRUE(fs::is_directory(folder + "/Tessaline"));
}

using FileFault = plat_test::ScopedFileFault;

std::string contents(const std::string& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A replacement that fails at any step, for real or with the error number injected where a test
// cannot make the cause (a full disk), names the cause with the desktop system's code, keeps the
// old file and leaves no temporary file.
TEST_F(Directories, FailedReplacementNamesItsCauseAndKeepsTheOldFile)
{
    using plat::FileStep;
    const struct {
        const char* what;
        FileStep step;
        int error; // 0: the cause is made for real by the path
        const char* path;
        int32_t code;
    } cases[] = {
        {"too many open files", FileStep::Open, EMFILE, "game.ini", plat::ERR_TOO_MANY_OPEN_FILES},
        {"a read-only file system", FileStep::Open, EROFS, "game.ini", plat::ERR_WRITE_PROTECT},
        {"a full disk while writing", FileStep::Write, ENOSPC, "game.ini", plat::ERR_DISK_FULL},
        {"over the disk quota", FileStep::Write, EDQUOT, "game.ini", plat::ERR_DISK_FULL},
        {"past the file size limit", FileStep::Write, EFBIG, "game.ini", plat::ERR_FILE_TOO_LARGE},
        {"a device error while flushing", FileStep::Flush, EIO, "game.ini", plat::ERR_IO_DEVICE},
        {"a full disk found at closing", FileStep::Close, ENOSPC, "game.ini", plat::ERR_DISK_FULL},
        {"the file in use", FileStep::Rename, EBUSY, "game.ini", plat::ERR_SHARING_VIOLATION},
        {"a stale network handle", FileStep::Write, ESTALE, "game.ini", plat::ERR_C_LIBRARY | ESTALE},
        {"a folder where the file should be", FileStep::Open, 0, "folder", plat::ERR_ACCESS_DENIED},
        {"a missing folder", FileStep::Open, 0, "missing/game.ini", plat::ERR_PATH_NOT_FOUND},
        {"a file where the folder should be", FileStep::Open, 0, "game.ini/game.ini", plat::ERR_PATH_NOT_FOUND},
    };
    fs::create_directory(m_root + "/folder");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(m_root + "/game.ini") << "old";
        const std::string path = m_root + "/" + c.path;
        bool written = false;
        if (c.error) {
            FileFault fault(c.step, c.error);
            written = plat::write_file_replacing(path, "new", 3);
        } else {
            written = plat::write_file_replacing(path, "new", 3);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(plat::last_error(), c.code) << plat::error_name(plat::last_error());
        EXPECT_EQ(contents(m_root + "/game.ini"), "old");
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_root))
            ++entries;
        EXPECT_EQ(entries, 2u) << "the old file and the folder, no temporary file";
    }
    EXPECT_TRUE(plat::write_file_replacing(m_root + "/game.ini", "new", 3));
    EXPECT_EQ(plat::last_error(), plat::ERR_OK);
    EXPECT_EQ(contents(m_root + "/game.ini"), "new");
}

fs::perms mode_of(const std::string& a_path)
{
    return fs::status(a_path).permissions();
}

// A link is written through: the file at the end of its chain (relative links read from the
// link's folder) gets the new bytes and keeps its mode, and every link stays a link. A link to a
// name that is not there yet makes the file there.
TEST_F(Directories, ReplacementWritesThroughLinksAndKeepsTheMode)
{
    using P = fs::perms;
    fs::create_directories(m_root + "/dotfiles/deeper");
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // link name, its text
        const char* file;                                       // where the bytes go
        P mode;                                                 // the file's mode before (none: missing)
    } cases[] = {
        {"a plain file of mode 0600", {}, "game.ini", P::owner_read | P::owner_write},
        {"a plain file of mode 0664",
         {},
         "game.ini",
         P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read},
        {"a relative link", {{"game.ini", "dotfiles/game.ini"}}, "dotfiles/game.ini", P::owner_read | P::owner_write},
        {"a chain: absolute, then relative to its own folder",
         {{"game.ini", m_root + "/dotfiles/step"}, {"dotfiles/step", "deeper/game.ini"}},
         "dotfiles/deeper/game.ini",
         P::owner_read | P::owner_write | P::group_read},
        {"a link to a file not made yet", {{"game.ini", "dotfiles/new.ini"}}, "dotfiles/new.ini", P::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name :
             {"game.ini", "dotfiles/step", "dotfiles/game.ini", "dotfiles/deeper/game.ini", "dotfiles/new.ini"})
            fs::remove(m_root + "/" + name);
        const std::string file = m_root + "/" + c.file;
        if (c.mode != P::none) {
            std::ofstream(file) << "old";
            fs::permissions(file, c.mode);
        }
        for (const auto& [name, text] : c.links)
            fs::create_symlink(text, m_root + "/" + name);
        ASSERT_TRUE(plat::write_file_replacing(m_root + "/game.ini", "new", 3)) << plat::error_name(plat::last_error());
        EXPECT_EQ(contents(file), "new");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        if (c.mode != P::none)
            EXPECT_EQ(mode_of(file), c.mode);
        for (const auto& [name, text] : c.links) {
            EXPECT_TRUE(fs::is_symlink(m_root + "/" + name)) << name;
            EXPECT_EQ(fs::read_symlink(m_root + "/" + name), text) << name;
        }
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(m_root))
            ++entries;
        EXPECT_EQ(entries, 3 + c.links.size()) << "the two folders, the file and the links: no temporary file";
    }
}

// A file the player may not write is left as it is, byte for byte and mode for mode, also behind
// a link and also when the program runs with every right (it reads the mode, not what the system
// would allow it); so is a name that is no regular file, without waiting for a named pipe.
TEST_F(Directories, FileThePlayerFrozeIsLeftAsItIs)
{
    using P = fs::perms;
    const P read_only = P::owner_read | P::group_read | P::others_read;
    ASSERT_EQ(::mkfifo((m_root + "/pipe").c_str(), 0644), 0);
    const struct {
        const char* what;
        const char* asked;
        const char* file;
        P mode; // none: not a file made by the case
        int32_t code;
    } cases[] = {
        {"a file of mode 0444", "frozen.ini", "frozen.ini", read_only, plat::ERR_ACCESS_DENIED},
        {"a file of mode 0400 behind a link", "linked.ini", "frozen.ini", P::owner_read, plat::ERR_ACCESS_DENIED},
        {"a file others may write but not its owner", "frozen.ini", "frozen.ini",
         P::owner_read | P::group_write | P::others_write, plat::ERR_ACCESS_DENIED},
        {"a named pipe", "pipe", "pipe", P::none, plat::ERR_CANT_ACCESS_FILE},
    };
    fs::create_symlink("frozen.ini", m_root + "/linked.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = m_root + "/" + c.file;
        if (c.mode != P::none) {
            fs::remove(file);
            std::ofstream(file) << "old settings";
            fs::permissions(file, c.mode);
        }
        const auto before = fs::symlink_status(file).type();
        EXPECT_FALSE(plat::write_file_replacing(m_root + "/" + c.asked, "new", 3));
        EXPECT_EQ(plat::last_error(), c.code) << plat::error_name(plat::last_error());
        EXPECT_EQ(fs::symlink_status(file).type(), before);
        if (c.mode != P::none) {
            EXPECT_EQ(mode_of(file), c.mode);
            fs::permissions(file, P::owner_read | P::owner_write, fs::perm_options::add);
            EXPECT_EQ(contents(file), "old settings");
        }
        EXPECT_TRUE(fs::is_symlink(m_root + "/linked.ini"));
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_root))
            ++entries;
        EXPECT_EQ(entries, 3u) << "no temporary file left";
    }
}

// What plat::open_file gave, run on a thread of its own with a deadline: an open that waits (for
// the other end of a named pipe) is let go by opening the pipe for both ends, and counts as
// blocked. A file opened for writing is given "y".
struct DeadlineOpen {
    bool blocked = false;
    bool opened = false;
    int32_t code = plat::ERR_OK;
    std::string first; // the first bytes read, when it opened for reading
};

DeadlineOpen open_with_deadline(const std::string& a_path, const char* a_mode)
{
    DeadlineOpen result;
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread opener([&] {
        std::FILE* file = plat::open_file(a_path, a_mode);
        result.code = plat::last_error();
        result.opened = file != nullptr;
        if (file && a_mode[0] == 'r') {
            char bytes[4] = {};
            result.first.assign(bytes, std::fread(bytes, 1, sizeof bytes, file));
        } else if (file) {
            std::fputs("y", file);
        }
        if (file)
            std::fclose(file);
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        result.blocked = true;
        const int other_end = ::open(a_path.c_str(), O_RDWR | O_NONBLOCK);
        finished.wait();
        if (other_end >= 0)
            ::close(other_end);
    }
    opener.join();
    return result;
}

// A file that does not open gives the desktop system's code for the cause; a folder never opens
// as a file, for reading either. Reading and writing take a regular file only, also through a
// link, and a name that is something else is refused at once, before a byte is read or written:
// a named pipe nobody reads never holds up the open of a log. Writing empties a file or adds to it.
TEST_F(Directories, OpenFileNamesTheCause)
{
    fs::create_directory(m_root + "/folder");
    std::ofstream(m_root + "/there") << "x";
    for (const char* name : {"emptied", "added to"})
        std::ofstream(m_root + "/" + name) << "xx";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/socket", m_root.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::mkfifo((m_root + "/pipe").c_str(), 0644), 0);
    fs::create_symlink(m_root + "/there", m_root + "/linked");
    fs::create_symlink("/dev/zero", m_root + "/zeros");
    fs::create_symlink(m_root + "/pipe", m_root + "/linked pipe");
    fs::create_symlink(m_root + "/folder", m_root + "/linked folder");
    const struct {
        const char* path;
        const char* mode;
        int injected; // an error number injected at the open, or 0
        int32_t code;
    } cases[] = {
        {"there", "rb", 0, plat::ERR_OK},
        {"there", "r+b", 0, plat::ERR_OK},
        {"linked", "rb", 0, plat::ERR_OK},
        {"missing", "rb", 0, plat::ERR_FILE_NOT_FOUND},
        {"missing/file", "rb", 0, plat::ERR_PATH_NOT_FOUND},
        {"missing/file", "wb", 0, plat::ERR_PATH_NOT_FOUND},
        {"there/file", "rb", 0, plat::ERR_PATH_NOT_FOUND},
        {"folder", "rb", 0, plat::ERR_ACCESS_DENIED},
        {"linked folder", "rb", 0, plat::ERR_ACCESS_DENIED},
        {"folder", "w", 0, plat::ERR_ACCESS_DENIED},
        {"pipe", "rb", 0, plat::ERR_CANT_ACCESS_FILE},
        {"pipe", "r+b", 0, plat::ERR_CANT_ACCESS_FILE},
        {"linked pipe", "rb", 0, plat::ERR_CANT_ACCESS_FILE},
        {"zeros", "rb", 0, plat::ERR_CANT_ACCESS_FILE},
        {"pipe", "w", 0, plat::ERR_CANT_ACCESS_FILE},
        {"pipe", "ab", 0, plat::ERR_CANT_ACCESS_FILE},
        {"linked pipe", "w+b", 0, plat::ERR_CANT_ACCESS_FILE},
        {"zeros", "wb", 0, plat::ERR_CANT_ACCESS_FILE},
        {"socket", "w", 0, plat::ERR_CANT_ACCESS_FILE},
        {"new", "w", 0, plat::ERR_OK},
        {"emptied", "wb", 0, plat::ERR_OK},
        {"added to", "a", 0, plat::ERR_OK},
        {"there", "rb", EMFILE, plat::ERR_TOO_MANY_OPEN_FILES},
        {"there", "wb", ENOSPC, plat::ERR_DISK_FULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.mode + " " + std::to_string(c.injected));
        FileFault fault(plat::FileStep::Open, c.injected);
        const DeadlineOpen open = open_with_deadline(m_root + "/" + c.path, c.mode);
        EXPECT_FALSE(open.blocked);
        EXPECT_EQ(open.opened, c.code == plat::ERR_OK);
        EXPECT_EQ(open.code, c.code) << plat::error_name(open.code);
        if (open.opened && c.mode[0] == 'r')
            EXPECT_EQ(open.first, "x");
        else if (open.opened && c.code == plat::ERR_OK) // a pipe opened by mistake has nothing to read
            EXPECT_EQ(contents(m_root + "/" + c.path), c.mode[0] == 'a' ? "xxy" : "y");
    }
    ::close(listener);
    EXPECT_EQ(plat::error_name(plat::ERR_CANT_ACCESS_FILE), "ERROR_CANT_ACCESS_FILE");
}

// A read that fails, for real or with the error number injected where a test cannot make the
// cause (a failing disk, a file system's failed checksum, a network folder gone), reads nothing
// and names the cause with the desktop system's code; a read that ends at the end of the file is
// no failure. A fault for another file leaves this one alone.
TEST_F(Directories, ReadFileNamesTheCause)
{
    const std::string path = m_root + "/data";
    std::ofstream(path) << "xyz";
    const struct {
        const char* what;
        const char* mode;
        int injected;        // an error number injected at this file's reads, or 0
        const char* faulted; // the file the fault is for
        size_t got;
        int32_t code;
    } cases[] = {
        {"a whole read", "rb", 0, "/data", 3, plat::ERR_OK},
        {"a fault for another file", "rb", EIO, "/other", 3, plat::ERR_OK},
        {"a failing disk", "rb", EIO, "/data", 0, plat::ERR_READ_FAULT},
        {"a failed checksum", "rb", EBADMSG, "/data", 0, plat::ERR_CRC},
        {"a network folder gone", "rb", ESTALE, "/data", 0, plat::ERR_C_LIBRARY | ESTALE},
        {"a file open for writing only", "ab", 0, "/data", 0, plat::ERR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileFault fault(plat::FileStep::Read, c.injected, m_root + c.faulted);
        std::FILE* file = plat::open_file(path, c.mode);
        ASSERT_NE(file, nullptr);
        char bytes[8] = {};
        EXPECT_EQ(plat::read_file(file, bytes, sizeof bytes), c.got);
        EXPECT_EQ(plat::last_error(), c.code) << plat::error_name(plat::last_error());
        if (c.code == plat::ERR_OK) {
            EXPECT_EQ(std::string(bytes), "xyz");
            // At the end: nothing more, and no failure.
            EXPECT_EQ(plat::read_file(file, bytes, sizeof bytes), 0u);
            EXPECT_EQ(plat::last_error(), plat::ERR_OK);
        }
        EXPECT_EQ(plat::close_file(file), 0);
    }
    EXPECT_EQ(plat::error_name(plat::ERR_READ_FAULT), "ERROR_READ_FAULT");
    EXPECT_EQ(plat::error_text(plat::ERR_READ_FAULT), "The system cannot read from the specified device.\n");
    EXPECT_EQ(plat::error_name(plat::ERR_CRC), "ERROR_CRC");
    EXPECT_EQ(plat::error_text(plat::ERR_C_LIBRARY | ESTALE), "Stale file handle\n");
}

class DocumentsFolder : public TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        save("HOME", m_home);
        save("XDG_CONFIG_HOME", m_config);
        setenv("HOME", m_root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/cfg").c_str(), 1);
    }
    void TearDown() override
    {
        restore("HOME", m_home);
        restore("XDG_CONFIG_HOME", m_config);
        plat::set_documents_folder_override("");
        TempFolder::TearDown();
    }
    static void save(const char* name, std::pair<bool, std::string>& slot)
    {
        const char* value = std::getenv(name);
        slot = {value != nullptr, value ? value : ""};
    }
    static void restore(const char* name, const std::pair<bool, std::string>& slot)
    {
        if (slot.first)
            setenv(name, slot.second.c_str(), 1);
        else
            unsetenv(name);
    }
    std::pair<bool, std::string> m_home;
    std::pair<bool, std::string> m_config;
};

TEST_F(DocumentsFolder, ComesFromTheUserDirectoriesFile)
{
    fs::create_directories(m_root + "/cfg");
    std::ofstream(m_root + "/cfg/user-dirs.dirs") << "# written by a tool\n"
                                                  << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                  << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    fs::create_directories(m_root + "/Dokumente");
    EXPECT_EQ(plat::documents_folder(), m_root + "/Dokumente");
}

TEST_F(DocumentsFolder, FallsBackToDocumentsUnderHomeAndCreatesIt)
{
    EXPECT_EQ(plat::documents_folder(), m_root + "/Documents");
    EXPECT_TRUE(fs::is_directory(m_root + "/Documents"));
}

TEST_F(DocumentsFolder, TheTestOverrideWins)
{
    plat::set_documents_folder_override(m_root + "/elsewhere/");
    EXPECT_EQ(plat::documents_folder(), m_root + "/elsewhere");
}

TEST(Cp932, JapaneseTextRoundTrips)
{
    const std::string utf8 = "スナップショット・日本語テキスト①ｱｲｳ \\~ abc";
    const std::string cp932 = plat::utf8_to_cp932(utf8);
    EXPECT_EQ(plat::cp932_to_utf8(cp932), utf8);
    EXPECT_EQ(plat::cp932_to_utf16(cp932), plat::utf8_to_utf16(utf8));
    EXPECT_EQ(plat::utf16_to_utf8(plat::cp932_to_utf16(cp932)), utf8);
    EXPECT_EQ(plat::utf16_to_cp932(plat::cp932_to_utf16(cp932)), cp932);
}

TEST(Cp932, KnownBytesDecode)
{
    EXPECT_EQ(plat::cp932_to_utf16("\x93\xfa\x96\x7b"), u"日本");
    EXPECT_EQ(plat::cp932_to_utf16("\xb1"), u"ｱ");
    EXPECT_EQ(plat::utf8_to_cp932("日本"), "\x93\xfa\x96\x7b");
}

TEST(Cp932, BadInputIsReplacedNotFatal)
{
    struct Case {
        std::string cp932;
        std::u16string utf16;
    };
    const Case cases[] = {
        {std::string("A\x81", 2), u"A\uFFFD"}, // cut off after a lead byte
        {std::string("A\xFF"
                     "B",
                     3),
         u"A\uFFFD"
         "B"}, // not a code page 932 byte
        {std::string("\x93\xfa\xFF\x96\x7b", 5), u"日\uFFFD本"},
        {std::string("", 0), u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::cp932_to_utf16(c.cp932), c.utf16);
    EXPECT_EQ(plat::utf8_to_cp932("a\xF0\x9F\x98\x80"
                                  "b"),
              "a?b");                              // no such character in code page 932
    EXPECT_EQ(plat::utf8_to_cp932("a\xC3"), "a?"); // broken UTF-8
    // A character outside code page 932 (a surrogate pair) and a lone surrogate are one '?' each.
    EXPECT_EQ(plat::utf16_to_cp932(u"a\U0001F600b"), "a?b");
    EXPECT_EQ(plat::utf16_to_cp932(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");
}

} // namespace
