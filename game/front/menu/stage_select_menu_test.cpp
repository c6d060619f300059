// The stage select: the stages the progress has unlocked, read from the stage sequence's
// "menu", the reports of bad entries, the names cut to their field, and one frame of input.
#include "game/front/menu/stage_select_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/front/menu/menu_keys_test_support.h"
#include "game/front/menu/menu_sample_test_support.h"

namespace {

using namespace menu_test;

// Scenes of levels 0 to 3 (the menu lists them out of scene order) and an intermission.
constexpr const char* kSequence = R"(<?xml version="1.0" encoding="Shift_JIS"?>
<stageseq>
  <seq>
    <scene id="0" level="0" name="Field"/>
    <scene id="100"/>
    <scene id="1" level="1" name="Works"/>
    <scene id="2" level="2" name="Tower of the Forty Winds and Beyond"/>
    <scene id="3" level="3" name="Sky"/>
  </seq>
  <menu>
    <menuitem scene_id="0"/>
    <menuitem scene_id="2"/>
    <menuitem scene_id="1"/>
    <menuitem scene_id="3"/>
  </menu>
</stageseq>
)";

// Each test first installs a stage sequence and only then builds the menu, because the constructor
// is what reads the sequence and game flag 10. Changing either afterwards calls for a new menu
// object.
class StageSelectMenu : public MenuTest {
protected:
    void sequence(const std::string& a_text)
    {
        write({core_test::loose("stageseq_trial.xmlbin", a_text)});
        // Without dropping the cached documents a menu could be built from the sequence of the
        // case before, since every case writes the same file name.
        tslData_ClearXmlCache();
    }
    // The scene ids of the stage rows, which come before the back row.
    static std::vector<int32_t> scene_ids(tslCStageSelectMenu& a_menu)
    {
        std::vector<int32_t> ids;
        // A row before the back row that is not a stage row is skipped, so the list then comes out
        // shorter than m_back and the size check in the first test fails.
        for (int32_t i = 0; i < a_menu.m_back; ++i)
            if (auto* row = dynamic_cast<CStageMenuItem*>(a_menu.Row(i)))
                ids.push_back(row->m_sceneId);
        return ids;
    }
};

TEST_F(StageSelectMenu, ListsTheStagesUpToOneLevelPastTheClearedOneThenTheBackRow)
{
    sequence(kSequence);
    // A scene is listed when its level is at most cleared + 1. Cleared 1 admits levels 0 to 2, and
    // scene 2 comes before scene 1 because the rows keep the order of "menu", not that of "seq".
    // Cleared -2 gives the limit -1, below even level 0, so no stage is left.
    struct Case {
        int32_t cleared;
        std::vector<int32_t> ids;
    } cases[] = {
        {0, {0, 1}},
        {1, {0, 2, 1}},
        {2, {0, 2, 1, 3}},
        {-2, {}},
    };
    for (const Case& c : cases) {
        tslGameFlags[10] = c.cleared;
        tslCStageSelectMenu menu;
        EXPECT_EQ(scene_ids(menu), c.ids) << "cleared " << c.cleared;
        // Fatal on a mismatch, since the lines below fetch the back row through this index.
        ASSERT_EQ(menu.m_back, static_cast<int32_t>(c.ids.size())) << "cleared " << c.cleared;
        ASSERT_EQ(menu.m_items.size(), c.ids.size() + 1);
        auto* back = dynamic_cast<CDefMenuItem*>(menu.Row(menu.m_back));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_label, 7);
        EXPECT_EQ(menu.m_cursor, 0);
        EXPECT_EQ(menu.m_subject, 8);
        EXPECT_EQ(menu.m_x, 300.0f);
        EXPECT_EQ(menu.m_y, 260.0f);
        // The scene id stays 0 until OK is pressed on a stage row.
        EXPECT_EQ(menu.m_sceneId, 0);
    }

    tslGameFlags[10] = 1;
    tslCStageSelectMenu menu;
    // With cleared level 1, row 1 is scene 2, the second "menuitem", whose name is too long for
    // its field.
    auto* tower = dynamic_cast<CStageMenuItem*>(menu.Row(1));
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->m_level, 2);
    // The full name has 35 bytes; the 32-byte field holds the first 31 and the terminator.
    EXPECT_STREQ(tower->m_name, "Tower of the Forty Winds and Be");
    EXPECT_STREQ(dynamic_cast<CStageMenuItem*>(menu.Row(0))->m_name, "Field");
}

TEST_F(StageSelectMenu, ABadSceneIdIsReportedAndListedAsSceneZero)
{
    // An id that is not wholly a number counts as 0, so "2x" does not become 2. The entry then
    // follows the level of scene 0: level 1 is listed and level 2 is not, which holds only with a
    // cleared level of 0.
    struct Case {
        const char* attribute;
        const char* level0; // the level of scene 0
        bool listed;
    } cases[] = {
        {R"(scene_id="abc")", "0", true},
        {R"(scene_id="")", "1", true},
        {"", "0", true},
        {R"(scene_id="2x")", "0", true},
        {R"(scene_id="abc")", "2", false},
    };
    for (const Case& c : cases) {
        sequence(std::string("<?xml version=\"1.0\"?>\n<stageseq>\n  <seq><scene id=\"0\" level=\"") + c.level0
                 + "\" name=\"Field\"/></seq>\n  <menu>\n    <menuitem " + c.attribute + "/>\n  </menu>\n</stageseq>\n");
        // The watch has to exist before the menu, because the reports come from the menu's
        // constructor.
        core_test::ReportWatch reports;
        tslCStageSelectMenu menu;
        // The last case expects its report too, although its row is not listed: the id is read
        // before the level decides.
        EXPECT_EQ(reports.count(), 1) << c.attribute;
        EXPECT_EQ(reports.last(), "qix10: 'scene_id' [0]\n") << c.attribute;
        EXPECT_EQ(scene_ids(menu), c.listed ? std::vector<int32_t>{0} : std::vector<int32_t>{}) << c.attribute;
    }
}

TEST_F(StageSelectMenu, NothingUnlockedOrNoMenuLeavesOnlyTheBackRowWhichOkCloses)
{
    // Three ways to end up without stages: a scene of level 3 against a limit of 1, no "menu" at
    // all, and an empty "menu". None of them counts as an error, so no report is expected.
    const char* sequences[] = {
        "<?xml version=\"1.0\"?><stageseq><seq><scene id=\"0\" level=\"3\"/></seq><menu><menuitem scene_id=\"0\"/></menu></stageseq>",
        "<?xml version=\"1.0\"?><stageseq><seq><scene id=\"0\" level=\"0\"/></seq></stageseq>",
        "<?xml version=\"1.0\"?><stageseq><seq><scene id=\"0\" level=\"0\"/></seq><menu/></stageseq>",
    };
    for (const char* text : sequences) {
        sequence(text);
        core_test::ReportWatch reports;
        tslCStageSelectMenu menu;
        EXPECT_EQ(reports.count(), 0) << text << ": " << reports.last();
        ASSERT_EQ(menu.m_items.size(), 1u) << text;
        EXPECT_EQ(menu.m_back, 0) << text;
        EXPECT_EQ(menu.m_cursor, 0) << text;
        // The back row is row 0 here and holds the cursor from the start, so OK answers 3 (close)
        // and not 2.
        EXPECT_EQ(menu.HandleInput(keys(kOk)), 3) << text;
        EXPECT_EQ(sounds(), "@menu_ok") << text;
    }
}

TEST_F(StageSelectMenu, InputMovesChoosesAStageOrCloses)
{
    sequence(kSequence);
    // The cursor wraps both ways: up from row 0 lands on 2, down from row 2 on 0. Scene 0 is also
    // the value before any choice, so only the result 2 tells that it was chosen. The last four
    // inputs must change nothing and stay silent.
    struct Case {
        int32_t row; // rows: scene 0, scene 1, back
        Input input;
        int32_t result;
        int32_t cursor;
        int32_t scene;
        const char* sound;
    } cases[] = {
        {0, kDown, 1, 1, 0, "@menu_cursor"},
        {0, kUp, 1, 2, 0, "@menu_cursor"},
        {2, kDown, 1, 0, 0, "@menu_cursor"},
        {1, kOk, 2, 1, 1, "@menu_ok"},
        {0, kOk, 2, 0, 0, "@menu_ok"},
        {2, kOk, 3, 2, 0, "@menu_ok"},
        {1, kCancel, 3, 1, 0, "@menu_cancel"},
        {1, kRight, 0, 1, 0, ""},
        {1, Input{0, 3}, 0, 1, 0, ""},
        {1, Input{0, 0, 0, 5}, 0, 1, 0, ""},
        {1, kNone, 0, 1, 0, ""},
    };
    for (const Case& c : cases) {
        // A new menu for each case, so that a scene chosen by an earlier case cannot show up in
        // m_sceneId.
        tslCStageSelectMenu menu;
        ASSERT_TRUE(menu.select(c.row));
        // Reading the sounds also empties the record, so the comparison below sees only those of
        // HandleInput.
        sounds();
        const std::string what = describe(c.row, c.input);
        EXPECT_EQ(menu.HandleInput(keys(c.input)), c.result) << what;
        EXPECT_EQ(menu.m_cursor, c.cursor) << what;
        EXPECT_EQ(menu.m_sceneId, c.scene) << what;
        EXPECT_EQ(sounds(), c.sound) << what;
    }
}

TEST(StageSelectName, IsCutToItsFieldWithoutSplittingADoubleByteCharacter)
{
    const std::string a29(29, 'a');
    const std::string a30(30, 'a');
    const std::string a31(31, 'a');
    // Some literals are split in two because "b" and "c" are hex digits and would otherwise be
    // read as part of the escape before them.
    struct Case {
        std::string name;
        std::string stored;
    } cases[] = {
        {"", ""},
        {a31, a31},
        {a31 + "bcdefghi", a31},
        {a30 + "\x82\xa0", a30},             // the pair would need bytes 31 and 32
        {a29 + "\x82\xa0" "b", a29 + "\x82\xa0"}, // the pair fits exactly
        {a30 + "\xb1" "c", a30 + "\xb1"},    // a single-byte katakana is one character
        {"\x82", "\x82"},                    // a lone lead byte at the end stays a byte
    };
    for (const Case& c : cases) {
        char field[32];
        // Filled with a visible character, so that a missing terminator shows as stray letters
        // instead of being hidden by a zero that happened to be there.
        std::memset(field, 'z', sizeof field);
        tslStageSelect_CopyName(field, sizeof field, c.name.c_str());
        EXPECT_EQ(std::string(field), c.stored) << c.name;
    }
}

using SampleMenu = menu_test::SampleMenuTest;

// Both sample stages unlocked, the cursor on the second.
TEST_F(SampleMenu, TheStageSelectOpensOnTheSampleData)
{
    tslGameFlags[10] = 0;
    tslCStageSelectMenu menu;
    // Two stage rows put the back row at index 2; if the sample data lists a different number, the
    // test stops before it compares pictures.
    ASSERT_EQ(menu.m_back, 2);
    ASSERT_TRUE(menu.select(1));
    expect_open_menu(menu, "menu_stage_select_open.png");
}

} // namespace
