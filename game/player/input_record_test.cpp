// The players' input records: commands of a fixture "command.lua" recognised from scripted key
// sequences, the neutral and player 2's records, the record a character obeys, and the sample
// data set's command table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/core/chara_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/sample_test_support.h"
#include "game/player/input_record.h"
#include "game/player/player.h"
#include "game/stage/holds.h"
#include "game/stage/stage.h"

namespace {

using core_test::loose;
using core_test::ReportWatch;

// Every table present, none of them completed by another's keys unless a case says so.
const char* const kCommandLua = "NaoRollFront = { '66', 10, 0 }\n"
                                "NaoRollBack = { '44', 10, 0 }\n"
                                "NaoWake = { '6B', 10, 1 }\n"
                                "NaoSlash = { '26a', 10, 1 }\n"
                                "NaoThrow = { '8C', 10, 0 }\n";

// One frame's key state from fresh presses: "6" right, "4" left, "8" up, "2" down, "A".."H"
// buttons 0..7, "." nothing.
QKeyState presses(const std::string& a_keys)
{
    QKeyState s = {};
    for (char k : a_keys) {
        switch (k) {
        case '6': s.x = 1; break;
        case '4': s.x = -1; break;
        case '8': s.y = -1; break;
        case '2': s.y = 1; break;
        case '.': break;
        default: s.counter[k - 'A'] = 1; break;
        }
    }
    return s;
}

// Records the frames (space-separated press groups) into the record with one facing and returns
// the matched command of each frame.
std::vector<int32_t> play(tslInputRecord* a_record, const std::string& a_frames, int32_t a_facing)
{
    std::vector<int32_t> matched;
    std::istringstream frames(a_frames);
    std::string frame;
    while (frames >> frame) {
        a_record->key = presses(frame);
        tslInputRecord_Record(a_record, a_facing);
        matched.push_back(a_record->matchedCommand());
    }
    return matched;
}

class InputCommands : public core_test::DataTreeTest {
protected:
    void TearDown() override
    {
        g_inputRecords[0] = tslInputRecord{};
        g_inputRecords[1] = tslInputRecord{};
        core_test::DataTreeTest::TearDown();
    }

    // Loads the fixture with the extra lines (which replace tables) into player 1's record.
    void load(const std::string& a_extra = "")
    {
        tslData_ClearLuabinCache();
        write({loose("command.luabin", std::string(kCommandLua) + a_extra)});
        tslInputCommands_Load(&g_inputRecords[0]);
    }
};

struct CommandCase {
    const char* name;
    const char* extra; // lines replacing tables of the fixture
    const char* frames;
    int32_t facing;
    int32_t command;   // matched in the last frame (none before)
    int32_t direction; // with it
};

TEST_F(InputCommands, ScriptedSequencesCompleteCommands)
{
    const CommandCase cases[] = {
        {"forward twice facing right", "", "6 . 6", 1, kCommandRollFront, 1},
        {"right twice facing left is back twice", "", "6 . 6", -1, kCommandRollBack, -1},
        {"left twice facing left is forward twice", "", "4 . 4", -1, kCommandRollFront, -1},
        {"lenient skips a stray press", "", "2 B 6 A", 1, kCommandSlash, 1},
        {"strict restarts on a stray press", "NaoSlash = { '26A', 10, 0 }", "2 B 6 A", 1, 0, 0},
        {"strict in a row", "NaoSlash = { '26A', 10, 0 }", "2 6 A", 1, kCommandSlash, 1},
        {"window shorter than the spread", "NaoSlash = { '26A', 1, 1 }", "2 6 A", 1, 0, 0},
        {"window equal to the spread", "NaoSlash = { '26A', 2, 1 }", "2 6 A", 1, kCommandSlash, 1},
        {"wake registered before roll forward", "", "6 . 6B", 1, kCommandWake, 1},
        {"slash registered before throw", "NaoThrow = { '2A', 10, 1 }", "2 4 A", -1, kCommandSlash, -1},
        {"eight keys keep seven", "NaoThrow = { '8888888C', 30, 0 }", "8 . 8 . 8 . 8 . 8 . 8 . 8", 1, kCommandThrow,
         1},
    };
    for (const CommandCase& c : cases) {
        g_inputRecords[0] = tslInputRecord{};
        ReportWatch reports;
        load(c.extra);
        EXPECT_EQ(reports.count(), 0) << c.name << ": " << reports.last();
        const std::vector<int32_t> matched = play(&g_inputRecords[0], c.frames, c.facing);
        ASSERT_FALSE(matched.empty()) << c.name;
        EXPECT_EQ(matched.back(), c.command) << c.name;
        if (c.command != 0) {
            EXPECT_EQ(g_inputRecords[0].matchedDirection(), c.direction) << c.name;
        }
        for (size_t i = 0; i + 1 < matched.size(); ++i)
            EXPECT_EQ(matched[i], 0) << c.name << ", frame " << i;
    }
}

// Only player 1's record learns the commands: the same presses complete nothing in player 2's
// record, and the neutral record stays all zero with nothing matched.
TEST_F(InputCommands, OnlyPlayerOneHasCommands)
{
    load();
    EXPECT_EQ(play(&g_inputRecords[0], "2 6 A", 1).back(), kCommandSlash);
    EXPECT_EQ(play(&g_inputRecords[1], "2 6 A", 1).back(), 0);
    EXPECT_EQ(g_neutralInput.matchedCommand(), 0);
    EXPECT_EQ(g_neutralInput.commands.history(), 30);
    EXPECT_TRUE(g_neutralInput.commands.events().empty());
    const QKeyState zero = {};
    EXPECT_EQ(g_neutralInput.key.x, zero.x);
    EXPECT_EQ(g_neutralInput.key.y, zero.y);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(g_neutralInput.key.counter[i], 0) << i;
}

// Every stage start loads the table again: the commands are replaced, not added to, while the
// recogniser's recent presses carry over the reload.
TEST_F(InputCommands, ReloadingReplacesTheCommandsAndKeepsThePresses)
{
    load();
    EXPECT_EQ(play(&g_inputRecords[0], "2 6", 1).back(), 0);
    load();
    load();
    EXPECT_EQ(g_inputRecords[0].commands.commands().size(), 5u);
    EXPECT_EQ(play(&g_inputRecords[0], "A", 1).back(), kCommandSlash);
}

// A missing table is reported and registers a command with no keys, which never completes; the
// other tables still work.
TEST_F(InputCommands, MissingTableRegistersNothingUsable)
{
    ReportWatch reports;
    load("NaoSlash = nil\n");
    EXPECT_GT(reports.count(), 0);
    EXPECT_EQ(play(&g_inputRecords[0], "2 6 A", 1).back(), 0);
    EXPECT_EQ(play(&g_inputRecords[0], "6 . 6", 1).back(), kCommandRollFront);
}

class InputSelection : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_holds = tslStageHolds{};
        g_player = nullptr;
        g_partner = nullptr;
    }
};

struct SelectCase {
    const char* name;
    int32_t who; // 0 g_player, 1 g_partner, 2 another character
    int32_t life;
    bool keyLock;
    bool eventHold;
    bool cutinHold;
    tslInputRecord* expected;
};

TEST_F(InputSelection, PicksTheRecordByCharacterLifeAndHolds)
{
    Held<TestChara> player;
    Held<TestChara> partner;
    Held<TestChara> other;
    g_player = player.p;
    g_partner = partner.p;
    tslCChara* const who[] = {player.p, partner.p, other.p};
    const SelectCase cases[] = {
        {"player", 0, 10, false, false, false, &g_inputRecords[0]},
        {"partner", 1, 1, false, false, false, &g_inputRecords[1]},
        {"another character", 2, 10, false, false, false, &g_neutralInput},
        {"dead player", 0, 0, false, false, false, &g_neutralInput},
        {"player below zero", 0, -5, false, false, false, &g_neutralInput},
        {"dead partner", 1, 0, false, false, false, &g_neutralInput},
        {"player under key lock", 0, 10, true, false, false, &g_neutralInput},
        {"player under event hold", 0, 10, false, true, false, &g_neutralInput},
        {"player under cut-in hold", 0, 10, false, false, true, &g_neutralInput},
        {"partner under key lock", 1, 10, true, false, false, &g_neutralInput},
        {"partner under event hold", 1, 10, false, true, false, &g_neutralInput},
        {"partner under cut-in hold", 1, 10, false, false, true, &g_neutralInput},
    };
    for (const SelectCase& c : cases) {
        g_holds = tslStageHolds{};
        g_holds.keyLock = c.keyLock;
        g_holds.eventHold = c.eventHold;
        g_holds.cutinHold = c.cutinHold;
        EXPECT_EQ(tslInputRecord_Select(who[c.who], c.life), c.expected) << c.name;
    }
    g_holds = tslStageHolds{};
    g_partner = nullptr;
    EXPECT_EQ(tslInputRecord_Select(partner.p, 10), &g_neutralInput) << "no partner";
    EXPECT_EQ(tslInputRecord_Select(nullptr, 10), &g_neutralInput) << "no character";
}

class CommandSample : public core_test::SampleDataTest {
protected:
    void TearDown() override
    {
        g_inputRecords[0] = tslInputRecord{};
        core_test::SampleDataTest::TearDown();
    }
};

// The sample's table loads without reports, and its slash and roll complete as written.
TEST_F(CommandSample, LoadsWithoutReports)
{
    ReportWatch reports;
    tslInputCommands_Load(&g_inputRecords[0]);
    EXPECT_EQ(reports.count(), 0) << reports.last();
    EXPECT_EQ(play(&g_inputRecords[0], "2 6 A", -1).back(), 0) << "right is back when facing left";
    EXPECT_EQ(play(&g_inputRecords[0], "2 4 A", -1).back(), kCommandSlash);
    EXPECT_EQ(g_inputRecords[0].matchedDirection(), -1);
    EXPECT_EQ(play(&g_inputRecords[0], "6 . 6", 1).back(), kCommandRollFront);
}

} // namespace
