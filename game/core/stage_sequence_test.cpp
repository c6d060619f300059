/*
 * Checks the cursor, the attribute readers and the scene factory against small documents parsed
 * from text in memory. The fixture parses kSequence before each test, and tests that need another
 * shape fill a tslStageSequence of their own. The scenes 0, 103, 1 and 201 stand at cursors 0 to
 * 3, and their odd or absent attributes drive the readers into their defaults. Factory tests go
 * from the cursor to an id to the class of the scene made.
 */
#include "game/core/stage_sequence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/io/stream.h"
#include "game/core/scene.h"
#include "game/front/screens/gameover.h"
#include "game/front/screens/intermission.h"
#include "game/front/title/title.h"
#include "game/stage/stage.h"

namespace {

// A trial sequence: two stages with an intermission between them, then the game over.
constexpr const char* kSequence = R"(<?xml version="1.0" encoding="Shift_JIS"?>
<stageseq>
  <menu><menuitem scene_id="0"/><menuitem scene_id="1"/></menu>
  <seq>
    <scene id="0" map="forest_a" script="stage00" level="1" name="Forest" hour="6" min="30"
           intermission="1" intermission_bg="bg_night" hasstart="0" hasclear="0x10"/>
    <scene id="103"/>
    <scene id="1" map="cave_b_2" script="stage01" level="0x2" hour="x" hasstart="" hasclear="3 "/>
    <scene id="201"/>
  </seq>
  <seq><scene id="7"/></seq>
</stageseq>
)";

// The stream is needed only while parsing and is released here; the returned tree belongs to the
// caller.
std::unique_ptr<QXmlNode> parse(const char* a_text)
{
    QMemoryStream* stream
        = QMemoryStream::create_from_buffer("stageseq_trial.jml", a_text, static_cast<int32_t>(std::strlen(a_text)));
    auto doc = qxml_parse_stream(stream);
    stream->release();
    return doc;
}

// gtest builds a new fixture for each test, so a cursor moved in one test does not reach the next.
// A failed parse in SetUp keeps the test body from running on a null document.
class StageSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_seq.m_doc = parse(kSequence);
        ASSERT_NE(m_seq.m_doc, nullptr);
    }
    tslStageSequence m_seq;
};

// The id at the cursor, and the scene the factory makes of it.
TEST_F(StageSequence, CursorWalksTheSequenceAndPastTheEndGivesTheTitle)
{
    // Cursors 4 and 5 lie past the four scenes. They must give -1 and not 7, the id that stands in
    // the second "seq".
    const int32_t expected[] = {0, 103, 1, 201, -1, -1};
    for (int32_t cursor = 0; cursor < 6; ++cursor) {
        m_seq.m_cursor = cursor;
        EXPECT_EQ(tslStageSeq_GetSceneId(&m_seq), expected[cursor]) << "cursor " << cursor;
    }
    // The loop leaves the cursor at 5, past the end, so the factory is asked with the id -1.
    std::unique_ptr<tslCScene> next(tslScene_CreateNext(&m_seq));
    EXPECT_NE(dynamic_cast<tslCTitle*>(next.get()), nullptr);
    EXPECT_FALSE(next->m_started) << "the factory never starts a scene";
}

// Each row becomes a document of one scene, read at the default cursor 0. The rows take both ends
// of the stage range (0 and 19) and of the intermission range (100 and 199), the single game over
// id 201, and the neighbours 20, 99, 200 and 202, which must fall to the title.
TEST_F(StageSequence, FactoryMakesTheSceneOfEachIdRange)
{
    struct Case {
        const char* id;
        const char* kind;
        const char* text; // the intermission's file, or the stage's id
    } cases[] = {
        {"0", "stage", "0"},
        {"19", "stage", "19"},
        {"103", "intermission", "intermission3.txt"},
        {"100", "intermission", "intermission0.txt"},
        {"199", "intermission", "intermission99.txt"},
        {"201", "gameover", ""},
        {"20", "title", ""},
        {"99", "title", ""},
        {"200", "title", ""},
        {"202", "title", ""},
    };
    for (const Case& c : cases) {
        tslStageSequence seq;
        // The joined text is a temporary that lives until the end of this statement, long enough
        // for the parse.
        seq.m_doc = parse((std::string("<?xml?><s><seq><scene id='") + c.id + "'/></seq></s>").c_str());
        std::unique_ptr<tslCScene> scene(tslScene_CreateNext(&seq));
        ASSERT_NE(scene, nullptr);
        // The factory returns the base type, so the class is turned into a word that a failed
        // check can print; "?" stands for a scene of no expected class.
        const std::string kind = dynamic_cast<tslCStage*>(scene.get())           ? "stage"
                                 : dynamic_cast<tslCIntermission*>(scene.get())  ? "intermission"
                                 : dynamic_cast<tslCGameoverScene*>(scene.get()) ? "gameover"
                                 : dynamic_cast<tslCTitle*>(scene.get())         ? "title"
                                                                                 : "?";
        EXPECT_EQ(kind, c.kind) << "id " << c.id;
        if (auto* stage = dynamic_cast<tslCStage*>(scene.get())) {
            EXPECT_EQ(std::to_string(stage->m_sceneId), c.text);
            EXPECT_EQ(stage->m_demo, 0);
            EXPECT_TRUE(stage->m_wantsloading);
        }
        if (auto* intermission = dynamic_cast<tslCIntermission*>(scene.get())) {
            // The number in the file name is the id less 100, without padding: 103 gives
            // "intermission3.txt".
            EXPECT_EQ(intermission->m_file, c.text);
        }
        if (auto* gameover = dynamic_cast<tslCGameoverScene*>(scene.get())) {
            EXPECT_EQ(gameover->m_gameover, nullptr); // made at the start
        }
        if (kind != "stage") {
            EXPECT_FALSE(scene->m_wantsloading) << "id " << c.id;
        }
    }
}

// A seek to an id the sequence lacks (or one too long to be an id) is reported and leads to the
// title, never silently to stage 0.
TEST_F(StageSequence, SeekFindsTheIdOrLeadsToTheTitle)
{
    tslStageSeq_Seek(&m_seq, 1);
    // The scene with id 1 is the third of the "seq", so its index is 2: the cursor holds a
    // position, not an id.
    EXPECT_EQ(m_seq.m_cursor, 2);
    EXPECT_EQ(tslStageSeq_GetSceneId(&m_seq), 1);
    // 5 is nowhere in the document, 7 is only in the second "seq", and 1000, 1103 and -1 fall
    // outside the accepted 0 to 999.
    for (int32_t missing : {5, 7, 1000, 1103, -1}) {
        // Put back to a valid scene each round, so that the -1 below comes from this seek and not
        // from the one before.
        m_seq.m_cursor = 0;
        tslStageSeq_Seek(&m_seq, missing);
        EXPECT_EQ(m_seq.m_cursor, -1) << missing;
        EXPECT_EQ(tslStageSeq_GetSceneId(&m_seq), -1) << missing;
        std::unique_ptr<tslCScene> next(tslScene_CreateNext(&m_seq));
        EXPECT_NE(dynamic_cast<tslCTitle*>(next.get()), nullptr) << missing;
    }

    tslStageSequence empty;
    // 3 is neither the default 0 nor the lost -1, so a cursor that was touched would show.
    empty.m_cursor = 3;
    tslStageSeq_Seek(&empty, 1);
    EXPECT_EQ(empty.m_cursor, 3) << "no document: the cursor stays";
    EXPECT_EQ(tslStageSeq_GetSceneId(&empty), 0);
}

TEST_F(StageSequence, ReadersOfASceneAndTheirDefaults)
{
    // The old text shows that a reader clears its output: scene 103 has no map and must not leave
    // "forest_a" behind.
    std::string text = "old";
    EXPECT_TRUE(tslStageSeq_GetMap(0, &m_seq, &text));
    EXPECT_EQ(text, "forest_a");
    EXPECT_TRUE(tslStageSeq_GetMap(103, &m_seq, &text)) << "a missing map is reported and read as empty";
    EXPECT_EQ(text, "");
    EXPECT_TRUE(tslStageSeq_GetScriptFile(1, &m_seq, &text));
    EXPECT_EQ(text, "stage01.lua");
    EXPECT_FALSE(tslStageSeq_GetScriptFile(103, &m_seq, &text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(tslStageSeq_GetName(0, &m_seq, &text));
    EXPECT_EQ(text, "Forest");
    EXPECT_TRUE(tslStageSeq_GetName(1, &m_seq, &text));
    EXPECT_EQ(text, "");

    // Starting at -1 shows that both outputs are written.
    int32_t hour = -1, minute = -1;
    EXPECT_TRUE(tslStageSeq_GetClock(0, &m_seq, &hour, &minute));
    // One number checks both values: 6 * 100 + 30 is 630.
    EXPECT_EQ(hour * 100 + minute, 630);
    EXPECT_TRUE(tslStageSeq_GetClock(1, &m_seq, &hour, &minute));
    // The call before left 6 and 30 in the outputs, so 0 also proves that they were reset.
    EXPECT_EQ(hour * 100 + minute, 0) << "not a whole number, and missing, both read 0";

    EXPECT_EQ(tslStageSeq_GetLevel(0, &m_seq), 1);
    // The level is written "0x2", so hexadecimal is read here as well.
    EXPECT_EQ(tslStageSeq_GetLevel(1, &m_seq), 2);
    // Scene 103 exists without a level and scene 55 does not exist; both read as -1.
    EXPECT_EQ(tslStageSeq_GetLevel(103, &m_seq), -1);
    EXPECT_EQ(tslStageSeq_GetLevel(55, &m_seq), -1);

    EXPECT_STREQ(tslStageSeq_GetSceneAttr(0, &m_seq, tslStageSeqAttr_IntermissionBg), "bg_night");
    EXPECT_EQ(tslStageSeq_GetSceneAttr(1, &m_seq, tslStageSeqAttr_Intermission), nullptr);
    // 4 is the first kind past the last name.
    EXPECT_EQ(tslStageSeq_GetSceneAttr(0, &m_seq, 4), nullptr);
    const struct {
        int32_t id;
        int32_t kind;
        int32_t expected;
    } ints[] = {
        {0, tslStageSeqAttr_Intermission, 1}, {0, tslStageSeqAttr_HasStart, 0},
        {0, tslStageSeqAttr_HasClear, 16},    {1, tslStageSeqAttr_HasStart, 1}, // empty
        {1, tslStageSeqAttr_HasClear, 1},                                       // not a whole number
        {1, tslStageSeqAttr_Intermission, 1},                                   // missing
    };
    for (const auto& c : ints)
        EXPECT_EQ(tslStageSeq_GetSceneAttrInt(c.id, &m_seq, c.kind), c.expected) << c.id << " " << c.kind;
}

TEST_F(StageSequence, FindSceneIdByMapComparesNamesCutAtTheFirstUnderscore)
{
    // Both sides are cut: "forest_z" and the scene's "forest_a" meet as "forest".
    EXPECT_EQ(tslStageSeq_FindSceneIdByMap("forest_z", &m_seq), 0);
    EXPECT_EQ(tslStageSeq_FindSceneIdByMap("forest", &m_seq), 0);
    EXPECT_EQ(tslStageSeq_FindSceneIdByMap("cave_x_y", &m_seq), 1);
    // The cut names must be equal as a whole; "cave" being the start of "caves" is not enough.
    EXPECT_EQ(tslStageSeq_FindSceneIdByMap("caves_b", &m_seq), -1);
    // Scenes without a map compare as an empty name.
    EXPECT_EQ(tslStageSeq_FindSceneIdByMap("_a", &m_seq), 103);
    tslStageSequence empty;
    EXPECT_EQ(tslStageSeq_FindSceneIdByMap("forest", &empty), -1);
    // Only scenes are looked at, whatever else the sequence holds.
    tslStageSequence other;
    // The note stands first and its map is cut to the same "swamp", so a search that ignored the
    // tag would answer 4.
    other.m_doc = parse("<?xml?><s><seq><note id='4' map='swamp_a'/><scene id='5' map='swamp_b'/></seq></s>");
    ASSERT_NE(other.m_doc, nullptr);
    EXPECT_EQ(tslStageSeq_FindSceneIdByMap("swamp", &other), 5);
}

} // namespace
