#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/sys/profile.h"
#include "tests/e2e/process.h"

namespace {

using std::chrono::seconds;

// The application's start-up logs the display modes a second time once its window exists; from
// then on an interrupt is answered by a normal shut-down.
bool window_is_up(const GameProcess& a_game)
{
    const std::string log = a_game.read_log();
    const size_t first = log.find("[Display Settings]");
    return first != std::string::npos && log.find("[Display Settings]", first + 1) != std::string::npos;
}

TEST(Startup, RunsUntilInterruptedAndLeavesItsLog)
{
    GameProcess game;
    ASSERT_TRUE(game.start(game.sample_data()));
    ASSERT_TRUE(GameProcess::wait_until([&] { return window_is_up(game); }, seconds(60)));
    game.signal(SIGINT);
    EXPECT_EQ(game.wait(seconds(60)), 0);

    const std::string log = game.read_log();
    EXPECT_EQ(log.rfind("[Date Time]\n", 0), 0u) << log.substr(0, 200);
    const size_t heading = log.find("[アプリケーション情報]\n\tTessaline (Build ");
    ASSERT_NE(heading, std::string::npos);
    EXPECT_NE(log.find(") r-1\n", heading), std::string::npos);
    // Shut-down ran normally: the frame-rate thread was stopped after the loop ended.
    EXPECT_NE(log.find("FPS計測スレッドを終了しました\n"), std::string::npos);

    // The start-up's timer check runs before the log opens: its ten lines, each wait at least as
    // long as asked, go to standard output only, before anything else the program says there.
    std::ifstream out(game.home() / "stdout.txt");
    const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    size_t at = 0;
    for (int n = 1; n <= 10; ++n) {
        const std::string line = "**未初期化ログに対するメッセージ : SLEEP(" + std::to_string(n) + ") = ";
        ASSERT_EQ(text.compare(at, line.size(), line), 0) << n << "\n" << text.substr(0, 800);
        at += line.size();
        size_t digits = 0;
        const int measured = std::stoi(text.substr(at), &digits);
        EXPECT_GE(measured, n);
        at += digits;
        ASSERT_EQ(text.compare(at, 1, "\n"), 0) << n;
        ++at;
    }
    EXPECT_EQ(log.find("SLEEP("), std::string::npos);
}

TEST(Startup, SecondStartLogsTheExistingFoldersAndGoesOn)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    for (int run = 0; run < 2; ++run) {
        std::filesystem::remove(game.user_folder() / "tsl_trial.log");
        ASSERT_TRUE(game.start(data));
        ASSERT_TRUE(GameProcess::wait_until([&] { return window_is_up(game); }, seconds(60)));
        game.signal(SIGTERM);
        ASSERT_EQ(game.wait(seconds(60)), 0);
    }
    EXPECT_TRUE(std::filesystem::is_directory(game.user_folder()));
    // Before the log opens, the second start reports both existing folders and goes on.
    std::ifstream out(game.home() / "stdout.txt");
    const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    const std::string line = "**未初期化ログに対するメッセージ : 183(0xB7) 'ERROR_ALREADY_EXISTS'";
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    EXPECT_GE(count, 2u) << text.substr(0, 2000);
}

// Runs the program on the sample data until its window is up, then closes it as the desktop
// would.
void run_and_close(GameProcess& a_game)
{
    ASSERT_TRUE(a_game.start(a_game.sample_data()));
    ASSERT_TRUE(GameProcess::wait_until([&] { return window_is_up(a_game); }, seconds(60)));
    a_game.signal(SIGINT);
    ASSERT_EQ(a_game.wait(seconds(60)), 0);
}

TEST(Startup, FirstStartWritesTheIniWithItsDefaultsAtExit)
{
    GameProcess game;
    run_and_close(game);
    const std::string ini = (game.user_folder() / "tsl_trial.ini").string();
    const struct {
        const char* section;
        const char* key;
        int32_t value;
    } keys[] = {
        {"Window", "WinX", 0},
        {"Window", "WinY", 0},
        {"Window", "WinDoubleSize", 0},
        {"Window", "WinWindowed", 1},
        {"Window", "WinKeepAspect", 1},
        {"Game", "GameAutoSlash", 1},
        {"Game", "GamePadImage", 0},
        {"Input", "DirectInput", 0},
        {"Input", "KeyPadID", 0},
        {"Input", "KeyButtonA", 0},
        {"Input", "KeyButtonB", 1},
        {"Input", "KeyButtonC", 2},
        {"Sound", "SoundBGMVolume", 255},
        {"Sound", "SoundSEVolume", 255},
    };
    for (const auto& k : keys)
        EXPECT_EQ(plat::get_profile_int(k.section, k.key, -999, ini), k.value) << k.key;
    EXPECT_EQ(std::filesystem::file_size(game.user_folder() / "tsl_trial.sav"), 8u);
}

TEST(Startup, WindowedZeroStartsInFullScreen)
{
    GameProcess game;
    std::filesystem::create_directories(game.user_folder());
    std::ofstream(game.user_folder() / "tsl_trial.ini") << "[Window]\r\nWinWindowed=0\r\n";
    run_and_close(game);
    const std::string log = game.read_log();
    const size_t shown = log.find("[Display Settings]", log.find("[Display Settings]") + 1);
    const size_t full = log.find("フルスクリーンでリセット");
    ASSERT_NE(full, std::string::npos) << log;
    EXPECT_GT(full, shown) << "full screen comes after the window is shown";
    const std::string ini = (game.user_folder() / "tsl_trial.ini").string();
    EXPECT_EQ(plat::get_profile_int("Window", "WinWindowed", -999, ini), 0);
}

// An ini that opens but cannot be read (here a folder in its place) holds no settings: the
// program starts with the defaults and shuts down normally.
TEST(Startup, IniThatCannotBeReadGivesTheDefaults)
{
    GameProcess game;
    std::filesystem::create_directories(game.user_folder() / "tsl_trial.ini");
    run_and_close(game);
    const std::string log = game.read_log();
    EXPECT_NE(log.find("FPS計測スレッドを終了しました\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("フルスクリーンでリセット"), std::string::npos) << "WinWindowed defaults to 1";
}

// A kill while the ini, the save store or a snapshot was being written leaves the temporary file
// it was written through ("NAME.tmpPID-N"), beside the file a link leads to. The next start
// removes those of a process that is gone, and leaves every other file.
TEST(Startup, StartRemovesWhatAKilledRunWasWriting)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::filesystem::path snapshots = data / "スナップショット";
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    const std::string ended = std::to_string(child);
    const struct {
        std::filesystem::path path;
        bool removed;
    } files[] = {
        {game.user_folder() / ("tsl_trial.ini.tmp" + ended + "-0"), true},
        {game.user_folder() / ("tsl_trial.sav.tmp" + ended + "-4"), true},
        {snapshots / ("snapshot_7.bmp.tmp" + ended + "-1"), true},
        {game.user_folder() / ("notes.txt.tmp" + ended + "-0"), false},
        {game.user_folder() / "tsl_trial.ini.tmp", false},
        {snapshots / ("picture.bmp.tmp" + ended + "-0"), false},
        {snapshots / "snapshot_7.bmp", false},
        // The save store a link into a folder of dotfiles: its temporary files are written there.
        {game.home() / "dotfiles" / ("tessaline.sav.tmp" + ended + "-2"), true},
        {game.home() / "dotfiles" / ("notes.txt.tmp" + ended + "-0"), false},
    };
    std::filesystem::create_directories(game.user_folder());
    std::filesystem::create_directories(snapshots);
    std::filesystem::create_directories(game.home() / "dotfiles");
    std::filesystem::create_symlink(game.home() / "dotfiles" / "tessaline.sav", game.user_folder() / "tsl_trial.sav");
    for (const auto& f : files)
        std::ofstream(f.path) << "x";
    run_and_close(game);
    for (const auto& f : files)
        EXPECT_EQ(std::filesystem::exists(f.path), !f.removed) << f.path;
}

// Without a window system the program says so and ends with a failure code, leaving the
// player's settings as they were.
TEST(Startup, NoWindowSystemIsReportedWithAFailureCode)
{
    GameProcess game;
    std::filesystem::create_directories(game.user_folder());
    const std::string settings = "[Window]\r\nWinDoubleSize=1\r\n[Game]\r\nGamePadImage=2\r\n";
    std::ofstream(game.user_folder() / "tsl_trial.ini") << settings;
    game.set_video_driver("no-such-driver");
    ASSERT_TRUE(game.start(game.sample_data()));
    EXPECT_EQ(game.wait(seconds(60)), 1);
    EXPECT_NE(game.read_log().find("[メッセージボックスを表示]\n\tウィンドウを作成できません\n"), std::string::npos)
        << game.read_log();
    std::ifstream in(game.user_folder() / "tsl_trial.ini");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), settings);
}

// A data file that is missing, or a named pipe in its place: the log names it (and why it does
// not open) and where it was looked for, and what is wrong with the archive when that is why; the
// program shuts down as usual (its threads are ended) and exits with a failure code, at once: a
// pipe is never waited on. The start-up that was cut short leaves the player's ini alone.
TEST(Startup, MissingDataFileExitsNonZeroNamingIt)
{
    enum class Instead { Nothing, EmptyFile, NamedPipe };
    const struct {
        const char* leave_out;
        Instead instead; // what takes the file's place
        const char* file;
        const char* cause;        // the line on why it does not open; null: none
        const char* archive_said; // what the log says about the archive; null: nothing
    } cases[] = {
        {"sound.luabin", Instead::Nothing, "sound.luabin", nullptr, nullptr},
        {"sound.luabin", Instead::NamedPipe, "sound.luabin",
         "cannot be opened: The file cannot be accessed by the system. (ERROR_CANT_ACCESS_FILE)\n", nullptr},
        {"data_t.dat", Instead::Nothing, "settings.luabin", nullptr, "\" does not exist.\n"},
        {"data_t.dat", Instead::EmptyFile, "settings.luabin", nullptr, "\" holds no entries (it is 0 bytes long).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.leave_out) + " instead " + std::to_string(static_cast<int>(c.instead)));
        GameProcess game;
        const std::filesystem::path data = game.sample_data({c.leave_out});
        if (c.instead == Instead::EmptyFile)
            std::ofstream(data / c.leave_out, std::ios::binary).flush();
        if (c.instead == Instead::NamedPipe)
            ASSERT_EQ(::mkfifo((data / c.leave_out).c_str(), 0644), 0);
        ASSERT_TRUE(game.start(data));
        EXPECT_EQ(game.wait(seconds(60)), 2);
        const std::string log = game.read_log();
        const size_t missing = log.find("DATA FILE NOT FOUND\n");
        ASSERT_NE(missing, std::string::npos) << log;
        EXPECT_NE(log.find(std::string("file: ") + c.file + "\n", missing), std::string::npos) << log;
        if (c.cause)
            EXPECT_NE(log.find(std::string("file: ") + c.file + "\n\t" + c.cause, missing), std::string::npos) << log;
        EXPECT_NE(log.find(data.string(), missing), std::string::npos) << log;
        const std::string archive = "The data archive \"" + (data / "data_t.dat").string();
        if (c.archive_said)
            EXPECT_NE(log.find(archive + c.archive_said, missing), std::string::npos) << log;
        else
            EXPECT_EQ(log.find(archive), std::string::npos) << log;
        EXPECT_NE(log.find("FPS計測スレッドを終了しました\n", missing), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists(game.user_folder() / "tsl_trial.ini"));
    }
}

} // namespace
