#include "platform/sys/profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sys/debug.h"
#include "platform/sys/files.h"
#include "platform/sys/profile_test_support.h"

namespace fs = std::filesystem;

namespace {

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tsl-ini-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_path = m_root + "/test.ini";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    void put(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }
    std::string contents() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    size_t files_in_folder() const
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_root))
            ++count;
        return count;
    }
    std::string m_root;
    std::string m_path;
};

TEST_F(Profile, MissingFileSectionOrKeyGiveTheDefault)
{
    EXPECT_EQ(plat::get_profile_int("Window", "WinX", 7, m_path), 7);
    put("[Window]\r\nWinX=3\r\n");
    EXPECT_EQ(plat::get_profile_int("Game", "WinX", -2, m_path), -2);
    EXPECT_EQ(plat::get_profile_int("Window", "WinY", 255, m_path), 255);
    // A key of another section is not found through the section before it.
    put("[A]\r\n[B]\r\nKey=1\r\n");
    EXPECT_EQ(plat::get_profile_int("A", "Key", 9, m_path), 9);
}

// A file that opens but cannot be read holds no settings, like a missing one: every key gives its
// default and nothing is thrown.
TEST_F(Profile, UnreadableFileGivesTheDefaults)
{
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        bool needs_permissions; // root reads any file: the case says nothing then
    } cases[] = {
        {"missing file", [](const std::string&) {}, false},
        {"folder in the file's place", [](const std::string& path) { fs::create_directories(path + "/inner"); }, false},
        {"file without read permission",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "[Window]\nWinX=3\n";
             fs::permissions(path, fs::perms::none);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_permissions && geteuid() == 0)
            continue;
        const std::string path = m_root + "/case.ini";
        c.make(path);
        EXPECT_EQ(plat::get_profile_int("Window", "WinX", 7, path), 7);
        const plat::ProfileFile file(path);
        EXPECT_EQ(file.get_int("Sound", "SoundBGMVolume", 255), 255);
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
}

TEST_F(Profile, SectionsAndKeysMatchIgnoringCaseAndBlanks)
{
    put("; comment\n[ window ]\nwinx = 12\nWINY=-4\n[window]\nWinX=99\n");
    EXPECT_EQ(plat::get_profile_int("Window", "WinX", 0, m_path), 12);
    EXPECT_EQ(plat::get_profile_int("WINDOW", "winy", 0, m_path), -4);
}

TEST_F(Profile, IntegersReadAsTheDesktopReadsThem)
{
    const struct {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"12", 12},         {"  -5", -5},
        {"+7", 7},          {"0x1F", 31},
        {"0X1f", 31},       {"0o17", 15},
        {"0b101", 5},       {"010", 10},
        {"12abc", 12},      {"abc", 0},
        {"-", 0},           {"\"42\"", 42},
        {"4294967295", -1}, {"2147483648", INT32_MIN},
        {"", 77}, // an empty value gives the default
    };
    for (const auto& c : cases) {
        put(std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(plat::get_profile_int("S", "K", 77, m_path), c.expected) << '"' << c.value << '"';
    }
}

TEST_F(Profile, FirstWriteCreatesTheFile)
{
    ASSERT_TRUE(plat::write_profile_string("Window", "WinX", "5", m_path));
    ASSERT_TRUE(plat::write_profile_string("Game", "GameAutoSlash", "1", m_path));
    ASSERT_TRUE(plat::write_profile_string("Window", "WinY", "6", m_path));
    EXPECT_EQ(contents(), "[Window]\r\nWinX=5\r\nWinY=6\r\n[Game]\r\nGameAutoSlash=1\r\n");
    EXPECT_EQ(files_in_folder(), 1u) << "no temporary file is left behind";
}

TEST_F(Profile, WritingKeepsEveryOtherLine)
{
    put("; mine\n[window]\nwinx = 1\nOther=text\n\n[Game]\nGameAutoSlash=0\n");
    plat::ProfileFile file(m_path);
    file.set_string("Window", "WinX", "640");
    file.set_string("WINDOW", "WinY", "-3");
    file.set_string("Input", "KeyPadID", "0");
    ASSERT_TRUE(file.save());
    EXPECT_EQ(contents(), "; mine\r\n[window]\r\nwinx=640\r\nOther=text\r\nWinY=-3\r\n\r\n[Game]\r\nGameAutoSlash=0\r\n"
                          "[Input]\r\nKeyPadID=0\r\n");
    EXPECT_EQ(plat::get_profile_int("window", "winy", 0, m_path), -3);
}

// A file an editor saved as "Unicode" is read as UTF-16, its values given and taken in code page
// 932; every line the write does not change comes back as it was (characters outside code page
// 932 and beyond 16 bits too), and the whole file stays UTF-16 with its mark.
TEST_F(Profile, Utf16FileIsReadAndWrittenBackInUtf16)
{
    const struct {
        const char* name;
        bool big_endian;
    } cases[] = {
        {"little-endian", false},
        {"big-endian", true},
    };
    const std::u16string before = u"; 設定 é 🎮\r\n[window]\r\nWinX=12\r\nName=ナオ\r\n\r\n[Sound]\r\nSoundBGMVolume=200\r\n";
    const std::u16string after = u"; 設定 é 🎮\r\n[window]\r\nWinX=640\r\nName=リエ\r\n\r\n[Sound]\r\n"
                                 u"SoundBGMVolume=200\r\n[Input]\r\nKeyPadID=3\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(plat_test::utf16_file(before, c.big_endian));
        plat::ProfileFile file(m_path);
        EXPECT_EQ(file.get_int("Window", "WinX", -1), 12);
        EXPECT_EQ(file.get_int("SOUND", "SoundBGMVolume", -1), 200);
        std::string name;
        ASSERT_TRUE(file.get_string("Window", "Name", &name));
        EXPECT_EQ(name, plat::utf8_to_cp932("ナオ"));

        file.set_string("Window", "WinX", "640");
        file.set_string("Window", "Name", plat::utf8_to_cp932("リエ"));
        file.set_string("Input", "KeyPadID", "3");
        ASSERT_TRUE(file.save());
        EXPECT_EQ(contents(), plat_test::utf16_file(after, c.big_endian));
        EXPECT_EQ(plat::get_profile_int("Window", "WinX", -1, m_path), 640);
        // A key written alone keeps the file UTF-16 too.
        ASSERT_TRUE(plat::write_profile_string("Input", "KeyPadID", "0", m_path));
        EXPECT_EQ(contents().substr(0, 2), c.big_endian ? "\xFE\xFF" : "\xFF\xFE");
        EXPECT_EQ(plat::get_profile_int("Input", "KeyPadID", -1, m_path), 0);
        EXPECT_EQ(plat::get_profile_int("Window", "WinX", -1, m_path), 640);
    }
}

// A write that fails half way (here the file-size limit stands in for a full disk) leaves the old
// file whole and reports the failure.
TEST_F(Profile, FailedWriteLeavesTheOldFile)
{
    put("[Keep]\nValue=1\n");
    plat::ProfileFile file(m_path);
    file.set_string("Keep", "Big", std::string(64 * 1024, '7'));

    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto* old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_limit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool saved = file.save();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved);
    EXPECT_NE(plat::last_error(), plat::ERR_OK);
    EXPECT_EQ(contents(), "[Keep]\nValue=1\n");
    EXPECT_EQ(files_in_folder(), 1u);
    // A folder that does not exist fails the same way.
    EXPECT_FALSE(plat::write_profile_string("S", "K", "1", m_root + "/missing/x.ini"));
    EXPECT_EQ(plat::last_error(), plat::ERR_PATH_NOT_FOUND);
}

} // namespace
