#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <iterator>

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
    ASSERT_TRUE(game.start());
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
}

TEST(Startup, SecondStartLogsTheExistingFoldersAndGoesOn)
{
    GameProcess game;
    for (int run = 0; run < 2; ++run) {
        std::filesystem::remove(game.user_folder() / "tsl_trial.log");
        ASSERT_TRUE(game.start());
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

} // namespace
