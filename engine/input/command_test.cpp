#include "engine/input/command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fresh presses as key states: "6" right, "4" left, "8" up, "2" down, "A".."H" buttons, "." none.
QKeyState press(char a_key)
{
    QKeyState s = {};
    switch (a_key) {
    case '6': s.x = 1; break;
    case '4': s.x = -1; break;
    case '8': s.y = -1; break;
    case '2': s.y = 1; break;
    case '.': break;
    default: s.counter[a_key - 'A'] = 1; break;
    }
    return s;
}

// Feeds one press per frame with the facings given per frame ('+' right, '-' left) and returns
// the command recognised on each frame.
std::vector<int32_t> feed(QCommandRecognizer& a_rec, const std::string& a_keys, const std::string& a_facings,
                          std::vector<int32_t>* a_facing_seen = nullptr)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < a_keys.size(); ++i) {
        const int32_t facing = a_facings[i < a_facings.size() ? i : a_facings.size() - 1] == '-' ? -1 : 1;
        a_rec.update(facing, press(a_keys[i]));
        out.push_back(a_rec.recognized());
        if (a_facing_seen)
            a_facing_seen->push_back(a_rec.recognized_facing());
    }
    return out;
}

struct RecogniserCase {
    const char* name;
    const char* command;
    bool lenient;
    const char* presses;
    const char* facings;
    bool recognised;
    int32_t facing;
};

TEST(CommandRecognizer, MatchesInOrderRelativeToFacing)
{
    const RecogniserCase cases[] = {
        {"facing left, down-back-A", "26a", false, "24A", "-", true, -1},
        {"facing left, down-right-A", "26a", false, "26A", "-", false, 0},
        {"facing right", "26A", false, "26A", "+", true, 1},
        {"strict restarts on a repeated key", "26A", false, "226A", "+", false, 0},
        {"lenient ignores the repeat", "26A", true, "226A", "+", true, 1},
        {"lenient skips unrelated presses", "26A", true, "2B6.A", "+", true, 1},
        {"strict refuses unrelated presses", "26A", false, "2B6A", "+", false, 0},
        {"facing captured at the first key", "26A", false, "26A", "++-", true, 1},
        {"turning before the first key", "26A", false, "24A", "-++", true, -1},
        {"empty key text", "", true, "26A", "+", false, 0},
        {"back key", "4A", false, "4A", "+", true, 1},
    };
    for (const RecogniserCase& c : cases) {
        QCommandRecognizer rec(30);
        rec.reset();
        rec.add_command(7, 20, c.command, c.lenient);
        std::vector<int32_t> facings;
        const auto seen = feed(rec, c.presses, c.facings, &facings);
        EXPECT_EQ(seen.back() == 7, c.recognised) << c.name;
        if (c.recognised) {
            EXPECT_EQ(facings.back(), c.facing) << c.name;
        }
        for (size_t i = 0; i + 1 < seen.size(); ++i)
            EXPECT_EQ(seen[i], 0) << c.name << " frame " << i;
    }
}

TEST(CommandRecognizer, WindowAndHistoryLimitWhatCounts)
{
    QCommandRecognizer rec(30);
    rec.reset();
    rec.add_command(1, 3, "26A", false);
    // Down, then two idle frames: down is 4 frames old when A arrives, outside the window of 3.
    EXPECT_EQ(feed(rec, "26..A", "+").back(), 0);

    // A press older than the history is gone even when the window is longer.
    QCommandRecognizer shortmemory(5);
    shortmemory.reset();
    shortmemory.add_command(2, 60, "2A", true);
    EXPECT_EQ(feed(shortmemory, "2.......A", "+").back(), 0);
    EXPECT_EQ(feed(shortmemory, "2....A", "+").back(), 2);
}

TEST(CommandRecognizer, FirstRegisteredWinsAndEventsAreUsedUp)
{
    QCommandRecognizer rec(30);
    rec.reset();
    rec.add_command(10, 20, "6A", false);
    rec.add_command(20, 20, "A", false);
    EXPECT_EQ(feed(rec, "6A", "+").back(), 10);
    // No refire: the same presses do not recognise anything in the next frame.
    EXPECT_EQ(feed(rec, ".", "+").back(), 0);
    EXPECT_TRUE(rec.events().empty());
    EXPECT_EQ(feed(rec, "A", "+").back(), 20);
}

TEST(CommandRecognizer, HeldKeysMakeOneEventAndKeysAreCut)
{
    QCommandRecognizer rec(30);
    rec.reset();
    QKeyState held = {};
    for (int16_t frame = 1; frame <= 5; ++frame) {
        held.y = frame;
        held.counter[0] = frame;
        rec.update(1, held);
    }
    ASSERT_EQ(rec.events().size(), 2u);
    EXPECT_EQ(rec.events()[0].key, '2');
    EXPECT_EQ(rec.events()[1].key, 'A');

    // Eight keys are cut to seven: the eighth is never needed.
    QCommandRecognizer cut(30);
    cut.reset();
    cut.add_command(3, 30, "2222222b", false);
    EXPECT_EQ(feed(cut, "2.2.2.2.2.2.2", "+").back(), 3);
}

TEST(CommandNames, CreatedEmptiedAndFreed)
{
    qcommand_names_init();
    ASSERT_NE(g_command_names, nullptr);
    g_command_names->m_names[4] = "x";
    qcommand_names_clear();
    EXPECT_TRUE(g_command_names->m_names.empty());
    qcommand_names_free();
    EXPECT_EQ(g_command_names, nullptr);
}

} // namespace
