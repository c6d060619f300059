#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/e2e/process.h"
#include "tools/datakit/archive_writer.h"

namespace {

using std::chrono::seconds;

std::string read_text(const std::filesystem::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A player's data folder: an archive of the game's file names, scrambled with a key that is not
// beside it.
void write_player_archive(const std::filesystem::path& a_dir)
{
    std::mt19937 rng(22);
    std::string key(58, '\0');
    for (char& c : key)
        c = static_cast<char>(rng());
    const char* const names[] = {
        "settings.luabin", "sound.luabin", "stageseq_trial.xmlbin", "_imgpack.imgs", "logo.tex",
        "title.luabin", "effect01.edgex", "amavi_a_base.edgex", "tou_a_attack01.edgex", "cursor.edgex",
        "msg_body.font", "msg_ruby.font", "stagelib.luabin", "enemy_folmyne_token.luabin", "demo_1.rep",
        "matsuri_a_damage01.edgex", "izuminus_panel02.edgex", "stellarclocks_core.edgex",
    };
    datakit::ArchiveWriter writer(key);
    bool in_folder = false;
    for (const char* name : names) {
        datakit::ArchiveEntry e;
        e.name = in_folder ? std::string("data\\") + name : name;
        in_folder = !in_folder;
        e.data = {'d', 'a', 't', 'a'};
        e.own_signature = true;
        e.encrypted = true;
        writer.add(e);
    }
    ASSERT_TRUE(writer.write_file((a_dir / "data_t.dat").string()));
}

bool window_is_up(const GameProcess& a_game)
{
    const std::string log = a_game.read_log();
    const size_t first = log.find("[Display Settings]");
    return first != std::string::npos && log.find("[Display Settings]", first + 1) != std::string::npos;
}

} // namespace

// From "no key" to a running game: the game names the command, the command writes the key into
// the user folder (the data folder stays untouched), and the game then starts.
TEST(ArchiveKey, MessageLeadsFromNoKeyToARunningGame)
{
    GameProcess game;
    const std::filesystem::path data = game.home() / "game data";
    std::filesystem::create_directories(data);
    write_player_archive(data);

    ASSERT_TRUE(game.start(data));
    EXPECT_EQ(game.wait(seconds(60)), 1);
    const std::string output = read_text(game.home() / "stdout.txt");
    const std::string archive = (data / "data_t.dat").string();
    const std::string user_key = (game.user_folder() / "data_t.key").string();
    const std::string command = "tsl-key \"" + archive + "\" -o \"" + user_key + "\"";
    EXPECT_NE(output.find(command), std::string::npos) << output;
    EXPECT_NE(game.read_log().find("tsl-key \"" + archive + "\""), std::string::npos);

    const std::string run = "\"" TSL_KEY_PROGRAM "\" \"" + archive + "\" -o \"" + user_key + "\" > \"" +
                            (game.home() / "tsl-key.txt").string() + "\" 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << read_text(game.home() / "tsl-key.txt");
    EXPECT_TRUE(std::filesystem::exists(user_key));
    EXPECT_FALSE(std::filesystem::exists(data / "data_t.key"));

    ASSERT_TRUE(game.start(data));
    ASSERT_TRUE(GameProcess::wait_until([&] { return window_is_up(game); }, seconds(60))) << game.read_log();
    game.signal(SIGINT);
    EXPECT_EQ(game.wait(seconds(60)), 0) << read_text(game.home() / "stdout.txt");
}
