#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "game/core/app.h"
#include "platform/audio/audio.h"
#include "platform/sys/files.h"
#include "platform/sys/profile.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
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

// Runs the program on the sample data until its window is up, then closes it as the desktop
// would.
void run_and_close(GameProcess& a_game)
{
    ASSERT_TRUE(a_game.start(a_game.sample_data()));
    ASSERT_TRUE(GameProcess::wait_until([&] { return window_is_up(a_game); }, seconds(60)));
    a_game.signal(SIGINT);
    ASSERT_EQ(a_game.wait(seconds(60)), 0);
}

// Reads standard output up to its first line feed: false when none came in time.
bool read_first_line(int a_fd, std::string* a_line)
{
    const auto end = std::chrono::steady_clock::now() + seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        pollfd ready{a_fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char c = 0;
        if (read(a_fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        *a_line += c;
    }
    return false;
}

// A terminal that goes away (SIGHUP), and standard output a pipe whose reader has gone (from the
// start, or after the first line as a pager left early): the program plays on, answers the
// request to end with its normal shut-down and writes its files; the log file keeps every line.
TEST(Startup, APipeOrATerminalThatGoesAwayNeverEndsTheProgramBeforeItsShutDown)
{
    enum class Output { File, PipeNobodyReads, PipeReaderLeavesAfterALine };
    const struct {
        const char* name;
        Output output;
        int signal;
    } cases[] = {
        {"output a pipe nobody reads, Ctrl+C", Output::PipeNobodyReads, SIGINT},
        {"the pipe's reader leaves after a line, kill", Output::PipeReaderLeavesAfterALine, SIGTERM},
        {"the terminal goes away", Output::File, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game;
        game.set_output_pipe(c.output != Output::File);
        ASSERT_TRUE(game.start(game.sample_data()));
        if (c.output == Output::PipeReaderLeavesAfterALine) {
            std::string line;
            EXPECT_TRUE(read_first_line(game.output_pipe(), &line));
            EXPECT_NE(line.find("SLEEP(1) = "), std::string::npos) << line;
        }
        game.close_output_pipe();
        ASSERT_TRUE(GameProcess::wait_until([&] { return window_is_up(game) || game.ended(); }, seconds(60)));
        game.signal(c.signal);
        EXPECT_EQ(game.wait(seconds(60)), 0);
        EXPECT_EQ(game.ended_by_signal(), 0);
        EXPECT_NE(game.read_log().find("FPS計測スレッドを終了しました\n"), std::string::npos) << game.read_log();
        const std::string ini = (game.user_folder() / "tsl_trial.ini").string();
        EXPECT_EQ(plat::get_profile_int("Window", "WinWindowed", -999, ini), 1);
        EXPECT_EQ(plat::get_profile_int("Sound", "SoundSEVolume", -999, ini), 255);
        std::error_code ignored;
        EXPECT_EQ(std::filesystem::file_size(game.user_folder() / "tsl_trial.sav", ignored), 8u);
    }
}

// Without a sound device the game plays silent, and its log says once why.
TEST(Startup, WithoutASoundDeviceTheGamePlaysSilentAndSaysWhyOnce)
{
    GameProcess game;
    game.set_env("SDL_AUDIODRIVER", "no-such-driver");
    run_and_close(game);
    const std::string log = game.read_log();
    const std::string line = "NO SOUND DEVICE, playing without sound: driver \"no-such-driver\" chosen in "
                             "SDL_AUDIODRIVER: Audio target 'no-such-driver' not available\n";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
}

// A sound server that stopped answering keeps the sound device from closing: the shut-down
// after Ctrl+C still ends within seconds, with the player's files written and the cause logged.
TEST(Startup, ASoundDeviceThatDoesNotCloseDoesNotHoldUpTheShutDown)
{
    GameProcess game;
    ASSERT_TRUE(game.start_scripted(game.sample_data(), [] { plat::audio_hold_close(true); }));
    ASSERT_TRUE(GameProcess::wait_until([&] { return window_is_up(game) || game.ended(); }, seconds(60)));
    game.signal(SIGINT);
    EXPECT_EQ(game.wait(seconds(30)), 0);
    const std::string log = game.read_log();
    const size_t abandoned = log.find("SOUND DEVICE NOT ANSWERING, going on without closing it");
    ASSERT_NE(abandoned, std::string::npos) << log;
    EXPECT_NE(log.find("FPS計測スレッドを終了しました\n", abandoned), std::string::npos) << log;
    const std::string ini = (game.user_folder() / "tsl_trial.ini").string();
    EXPECT_EQ(plat::get_profile_int("Sound", "SoundBGMVolume", -999, ini), 255);
    std::error_code ignored;
    EXPECT_EQ(std::filesystem::file_size(game.user_folder() / "tsl_trial.sav", ignored), 8u);
}

// A player on a slow disk presses Ctrl+C twice more while the shut-down writes the save store:
// the game stops as it would have, but only once the save store and the ini are both written;
// a disk that never answers the write still lets it stop within seconds.
TEST(Startup, CtrlCWhileTheShutDownWritesStopsTheGameOnlyOnceItsFilesAreWritten)
{
    const struct {
        const char* name;
        bool writes_come_back;
    } cases[] = {
        {"the writes come back", true},
        {"the writes never come back", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game;
        ASSERT_TRUE(game.start_scripted(game.sample_data(), [come_back = c.writes_come_back] {
            plat::set_file_fault_hook([come_back](plat::FileStep a_step, const std::string& a_path) {
                static bool s_pressed = false;
                if (a_step != plat::FileStep::Flush || a_path.find("tsl_trial.sav") == std::string::npos || s_pressed)
                    return 0;
                s_pressed = true;
                raise(SIGINT);
                raise(SIGINT);
                for (int i = 0; !come_back && i < static_cast<int>(plat::kStopHoldSeconds) * 60; ++i)
                    usleep(100 * 1000);
                if (!come_back)
                    _exit(3); // the limit did not end the wait
                return 0;
            });
        }));
        ASSERT_TRUE(GameProcess::wait_until([&] { return window_is_up(game) || game.ended(); }, seconds(60)));
        game.signal(SIGINT);
        EXPECT_EQ(game.wait(seconds(60)), -1);
        EXPECT_EQ(game.ended_by_signal(), SIGINT);
        if (!c.writes_come_back)
            continue;
        const std::string ini = (game.user_folder() / "tsl_trial.ini").string();
        EXPECT_EQ(plat::get_profile_int("Window", "WinWindowed", -999, ini), 1);
        EXPECT_EQ(plat::get_profile_int("Input", "KeyButtonC", -999, ini), 2);
        std::error_code ignored;
        EXPECT_EQ(std::filesystem::file_size(game.user_folder() / "tsl_trial.sav", ignored), 8u);
        for (const auto& entry : std::filesystem::directory_iterator(game.user_folder()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A log file that is no file (a named pipe nobody reads, a device) is refused at once: the game
// says so on standard output with the cause, then starts, plays its first stage and ends normally
// without a log, writing its other files.
TEST(Startup, ALogFileThatIsNoFileIsRefusedAndTheGamePlaysWithoutIt)
{
    const struct {
        const char* name;
        bool pipe; // else a link to the null device
    } cases[] = {
        {"a named pipe nobody reads", true},
        {"a link to the null device", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game;
        const std::filesystem::path log = game.user_folder() / "tsl_trial.log";
        std::filesystem::create_directories(game.user_folder());
        if (c.pipe)
            ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
        else
            std::filesystem::create_symlink("/dev/null", log);
        const std::filesystem::path played = game.home() / "played.txt";
        ASSERT_TRUE(game.start_scripted(game.sample_data(), [played] {
            static std::filesystem::path marker;
            marker = played;
            e2e::run_each_frame([frames = e2e::PlayFrames{}](tslCApp* a_app) mutable {
                if (frames.next(a_app, true) < 30)
                    return true;
                std::ofstream(marker) << "played";
                plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
                return false;
            });
        }));
        EXPECT_EQ(game.wait(seconds(180)), 0);
        EXPECT_EQ(file_text(played), "played");
        const std::string out = file_text(game.home() / "stdout.txt");
        EXPECT_NE(out.find("ログファイルを開けません: '" + log.string() + "' \n1920(0x780) 'ERROR_CANT_ACCESS_FILE'"),
                  std::string::npos)
            << out.substr(0, 2000);
        EXPECT_NE(out.find("FPS計測スレッドを終了しました\n"), std::string::npos);
        EXPECT_EQ(plat::get_profile_int("Window", "WinWindowed", -999, (game.user_folder() / "tsl_trial.ini").string()),
                  1);
    }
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

// The ini's double size opens the window at 1280 x 960 when the desktop holds it, else at
// 640 x 480, from the first frame on.
TEST(Startup, TheWindowOpensAtTheIniSizeTheDesktopHolds)
{
    const struct {
        int32_t double_size, desktop_width, desktop_height;
        const char* client;
    } cases[] = {
        {1, 1920, 1080, "1280x960"},
        {1, 1024, 768, "640x480"},
        {0, 1920, 1080, "640x480"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.double_size) + " on " + std::to_string(c.desktop_width));
        GameProcess game;
        std::filesystem::create_directories(game.user_folder());
        std::ofstream(game.user_folder() / "tsl_trial.ini") << "[Window]\r\nWinDoubleSize=" << c.double_size << "\r\n";
        const std::filesystem::path seen = game.home() / "client.txt";
        const int32_t width = c.desktop_width;
        const int32_t height = c.desktop_height;
        ASSERT_TRUE(game.start_scripted(game.sample_data(), [seen, width, height] {
            static std::filesystem::path marker;
            marker = seen;
            plat::override_display_modes(true, {{width, height, 32, 60}}, width, height);
            e2e::run_each_frame([](tslCApp* a_app) {
                int32_t w = 0, h = 0;
                a_app->m_window->client_size(&w, &h);
                std::ofstream(marker) << w << "x" << h;
                plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
                return false;
            });
        }));
        EXPECT_EQ(game.wait(seconds(60)), 0);
        EXPECT_EQ(file_text(seen), c.client);
    }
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

// Without a display, or with a video driver that cannot be started, the program says so, naming
// the cause and the window system's reason, and ends with a failure code, leaving the player's
// settings as they were. Only a driver chosen in SDL_VIDEODRIVER may show nothing.
TEST(Startup, NoDisplayOrNoWindowSystemIsReportedWithAFailureCode)
{
    const std::optional<std::string> unset;
    const struct {
        const char* name;
        std::optional<std::string> driver, display, wayland;
        const char* cause;
    } cases[] = {
        {"an unknown driver", "no-such-driver", unset, unset,
         "The video driver \"no-such-driver\" chosen in SDL_VIDEODRIVER could not be started: no-such-driver "},
        {"a chosen driver that fails", "x11", ":4711", unset,
         "The video driver \"x11\" chosen in SDL_VIDEODRIVER could not be started: x11 "},
        {"no display at all", unset, unset, unset,
         "No display could be opened (DISPLAY is not set, WAYLAND_DISPLAY is not set)"},
        {"a display with no server", unset, ":4711", unset, "No display could be opened (DISPLAY=\":4711\": x11 "},
        {"a Wayland session without its compositor", unset, unset, "tsl-no-compositor",
         "No display could be opened (DISPLAY is not set, WAYLAND_DISPLAY=\"tsl-no-compositor\": wayland "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game;
        std::filesystem::create_directories(game.user_folder());
        const std::string settings = "[Window]\r\nWinDoubleSize=1\r\n[Game]\r\nGamePadImage=2\r\n";
        std::ofstream(game.user_folder() / "tsl_trial.ini") << settings;
        game.set_env("SDL_VIDEODRIVER", c.driver);
        game.set_env("DISPLAY", c.display);
        game.set_env("WAYLAND_DISPLAY", c.wayland);
        game.set_env("XDG_RUNTIME_DIR", game.home().string());
        ASSERT_TRUE(game.start(game.sample_data()));
        EXPECT_EQ(game.wait(seconds(60)), 1);
        const std::string log = game.read_log();
        const std::string box = "[メッセージボックスを表示]\n\tウィンドウを作成できません\n\t" + std::string(c.cause);
        EXPECT_NE(log.find(box), std::string::npos) << log;
        EXPECT_EQ(log.find("no reason given"), std::string::npos) << log;
        EXPECT_NE(log.find("FailedToCreateWindow: 21(0x15) 'ERROR_NOT_READY'"), std::string::npos) << log;
        // With no display to show a box on, the player reads it on the terminal.
        EXPECT_NE(file_text(game.home() / "stdout.txt")
                      .find("[Tessaline]\nウィンドウを作成できません\n" + std::string(c.cause)),
                  std::string::npos);
        EXPECT_EQ(file_text(game.user_folder() / "tsl_trial.ini"), settings);
    }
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
