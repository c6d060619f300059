#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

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
        "settings.luabin",
        "sound.luabin",
        "stageseq_trial.xmlbin",
        "_imgpack.imgs",
        "logo.tex",
        "title.luabin",
        "effect01.edgex",
        "amavi_a_base.edgex",
        "tou_a_attack01.edgex",
        "cursor.edgex",
        "msg_body.font",
        "msg_ruby.font",
        "stagelib.luabin",
        "enemy_folmyne_token.luabin",
        "demo_1.rep",
        "matsuri_a_damage01.edgex",
        "izuminus_panel02.edgex",
        "stellarclocks_core.edgex",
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

// Runs tsl-key with the arguments; its exit code, its output in *a_output.
int run_tsl_key(const std::string& a_args, const std::filesystem::path& a_output_file, std::string* a_output)
{
    const std::string command = "\"" TSL_KEY_PROGRAM "\" " + a_args + " > \"" + a_output_file.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    *a_output = read_text(a_output_file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool window_is_up(const GameProcess& a_game)
{
    const std::string log = a_game.read_log();
    const size_t first = log.find("[Display Settings]");
    return first != std::string::npos && log.find("[Display Settings]", first + 1) != std::string::npos;
}

} // namespace

// From "no key" to a started game: the game names the command, the command writes the key into
// the user folder (the data folder stays untouched), and the game then opens the archive.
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

    std::string tool_output;
    ASSERT_EQ(run_tsl_key("\"" + archive + "\" -o \"" + user_key + "\"", game.home() / "tsl-key.txt", &tool_output), 0)
        << tool_output;
    EXPECT_TRUE(std::filesystem::exists(user_key));
    EXPECT_FALSE(std::filesystem::exists(data / "data_t.key"));

    // With the key the archive opens: start-up gets past it and the window comes up. The archive
    // holds only the entries the key is recovered from, with four bytes of filler each, so the
    // game then stops at the first of them it reads, the stage sequence, naming it (a whole
    // re-keyed data set playing is the sample's test below).
    ASSERT_TRUE(game.start(data));
    ASSERT_TRUE(GameProcess::wait_until([&] { return window_is_up(game); }, seconds(60))) << game.read_log();
    EXPECT_NE(game.wait(seconds(60)), 0);
    const std::string log = game.read_log();
    EXPECT_NE(log.find("qix07 (no XML declaration at the start, at line 1)"), std::string::npos) << log;
    EXPECT_NE(log.find("\tstageseq_trial.xmlbin\n"), std::string::npos) << log;
}

// Data kept deep in the player's folders: the message under a path of more than 600 characters
// still reaches the player whole, in the box and in the log, down to the command's last line.
TEST(ArchiveKey, MessageUnderALongPathIsWhole)
{
    GameProcess game;
    std::filesystem::path data = game.home();
    for (int level = 0; level < 6; ++level)
        data /= std::string(100, static_cast<char>('a' + level));
    std::filesystem::create_directories(data);
    ASSERT_GT(data.string().size(), 600u);
    write_player_archive(data);

    ASSERT_TRUE(game.start(data));
    EXPECT_EQ(game.wait(seconds(60)), 1);
    const std::string archive = (data / "data_t.dat").string();
    const std::string user_key = (game.user_folder() / "data_t.key").string();
    const std::string ending = "    tsl-key \"" + archive + "\" -o \"" + user_key + "\"\nthen start the game again.\n";
    const std::string output = read_text(game.home() / "stdout.txt");
    EXPECT_NE(output.find("[Tessaline]\n"), std::string::npos) << output;
    EXPECT_NE(output.find(ending), std::string::npos) << output;
    std::string logged = "\t" + ending;
    logged.insert(logged.find("\nthen") + 1, "\t");
    EXPECT_NE(game.read_log().find(logged), std::string::npos) << game.read_log();
}

// A key file that cannot serve the archive, cut short or holding another key, is named with what
// is wrong with it and the command that writes the archive's key over it; the game stops before
// it looks for any data file.
TEST(ArchiveKey, KeyFileThatCannotServeIsNamedWithTheCommand)
{
    std::ifstream in(TSL_SAMPLE_DIR "/data_t.key", std::ios::binary);
    std::string sample_key(58, '\0');
    ASSERT_TRUE(in.read(sample_key.data(), static_cast<std::streamsize>(sample_key.size())));
    std::string case_changed = sample_key;
    case_changed[5] ^= 0x20; // a letter's case: the '.' of "title.luabin" becomes a control character
    std::mt19937 rng(5);
    std::string other(58, '\0');
    for (char& c : other)
        c = static_cast<char>(rng());
    const struct {
        const char* what;
        std::string key;
        const char* said;
    } cases[] = {
        {"cut short", "short", "holds 5 bytes instead of the 58 of a key.\n"},
        {"another archive's key", other, "does not belong to it"},
        {"one byte changed", case_changed, "does not belong to it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameProcess game;
        const std::filesystem::path data = game.sample_data({"data_t.key"});
        std::ofstream(data / "data_t.key", std::ios::binary) << c.key;
        ASSERT_TRUE(game.start(data));
        EXPECT_EQ(game.wait(seconds(60)), 1);
        const std::string output = read_text(game.home() / "stdout.txt");
        const std::string archive = (data / "data_t.dat").string();
        const std::string key = (data / "data_t.key").string();
        EXPECT_NE(output.find("its key file \"" + key + "\" " + c.said), std::string::npos) << output;
        EXPECT_NE(output.find("tsl-key \"" + archive + "\" -o \"" + key + "\"\n"), std::string::npos) << output;
        EXPECT_NE(game.read_log().find("tsl-key \"" + archive + "\" -o \"" + key + "\"\n"), std::string::npos);
        EXPECT_EQ(output.find("DATA FILE NOT FOUND"), std::string::npos) << output;
    }
}

// Beside the archive by default; nothing at all when a key byte cannot be told.
TEST(ArchiveKey, ToolWritesBesideTheArchiveOrNothing)
{
    GameProcess game;
    const std::filesystem::path data = game.home() / "data";
    std::filesystem::create_directories(data);
    write_player_archive(data);
    std::string output;
    EXPECT_EQ(run_tsl_key("\"" + (data / "data_t.dat").string() + "\"", game.home() / "out.txt", &output), 0);
    EXPECT_NE(output.find("all 18 scrambled names can now be read"), std::string::npos) << output;
    EXPECT_EQ(std::filesystem::file_size(data / "data_t.key"), 58u);

    // One name of a length many known names share cannot decide its key bytes.
    datakit::ArchiveWriter writer(std::string(58, 'k'));
    datakit::ArchiveEntry e;
    e.name = "logo.tex";
    e.data = {1};
    e.own_signature = true;
    writer.add(e);
    ASSERT_TRUE(writer.write_file((data / "one.dat").string()));
    EXPECT_EQ(run_tsl_key("\"" + (data / "one.dat").string() + "\"", game.home() / "out.txt", &output), 1);
    EXPECT_NE(output.find("key positions 0-7 are ambiguous"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(data / "one.key"));

    EXPECT_EQ(run_tsl_key("", game.home() / "out.txt", &output), 2);
    EXPECT_NE(output.find("usage: tsl-key ARCHIVE [-o KEYFILE]"), std::string::npos) << output;
}

// The sample data set rebuilt with a random key whose file is then removed: tsl-key recovers it
// from the archive alone and the game starts on it with no error in its log.
TEST(ArchiveKey, SampleDataWithARandomKeyIsRecoveredAndPlayed)
{
    GameProcess game;
    std::mt19937 rng(std::random_device{}());
    std::string key(58, '\0');
    for (char& c : key)
        c = static_cast<char>(rng());
    const std::filesystem::path key_file = game.home() / "random.key";
    std::ofstream(key_file, std::ios::binary).write(key.data(), static_cast<std::streamsize>(key.size()));
    const std::filesystem::path data = game.home() / "sample";
    const std::string build = "\"" TSL_SAMPLE_PROGRAM "\" --key \"" + key_file.string()
                              + "\" \"" TSL_SAMPLE_SOURCE "\" \"" + data.string() + "\" > \""
                              + (game.home() / "sample.txt").string() + "\" 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << read_text(game.home() / "sample.txt");
    std::filesystem::remove(data / "data_t.key");

    std::string output;
    ASSERT_EQ(run_tsl_key("\"" + (data / "data_t.dat").string() + "\"", game.home() / "tsl-key.txt", &output), 0)
        << output;
    EXPECT_NE(output.find("scrambled names can now be read"), std::string::npos) << output;

    ASSERT_TRUE(game.start(data));
    ASSERT_TRUE(GameProcess::wait_until([&] { return window_is_up(game); }, seconds(60))) << game.read_log();
    game.signal(SIGINT);
    EXPECT_EQ(game.wait(seconds(60)), 0) << read_text(game.home() / "stdout.txt");
    // Every report of the error handler starts its log line with this mark.
    EXPECT_EQ(game.read_log().find("\xE2\x96\xA0\xE2\x96\xA0"), std::string::npos) << game.read_log();
}
