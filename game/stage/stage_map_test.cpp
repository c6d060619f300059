/*
 * Checks stage maps against worked coordinates: the two line filters, the building of a map from
 * its files, the bounds and ground queries, the placing of characters and the solid boxes. The
 * file tests share a fixture that writes a small map named "field"; each builds a tslStageMap on
 * the stack and, where a query reads the current map, points g_stageMap at it by hand. The fixture
 * clears those globals again after each test. The solid box tests use TestWorld and TestStage
 * instead, whose lines are given directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/background.h"
#include "engine/coll/vectormap.h"
#include "game/core/core_test_support.h"
#include "game/stage/map_data.h"
#include "game/stage/stage_map.h"
#include "game/stage/world_test_support.h"
#include "tools/datakit/anim_writer.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Returns its argument unchanged. A bare braced list has no type for EXPECT_EQ to compare and its
// commas would split the macro's arguments; passing it through this call settles both.
std::vector<QMapLine> lines_of(const std::vector<QMapLine>& a_lines)
{
    return a_lines;
}

// ---- trimming the first line list and filtering the second ----

TEST(StageMapLines, TrimmingToTheBoundsAndKeepingRightwardLines)
{
    enum Filter { trim, keep_rightward };
    // Lines are written x1, y1, x2, y2, and the end that lies outside is the one moved. In the
    // slope case the line (600, -800) is 1000 long, so 640 along it is (384, 512) and the start
    // goes from (-300, 400) to (-684, 912). In the truncation case y moves by 640 / 3 = 213, so 1
    // becomes 214 and 0 becomes -213.
    const struct {
        const char* what;
        Filter filter;
        std::vector<QMapLine> in;
        std::vector<QMapLine> out;
    } cases[] = {
        // Bounds (0, -1000, 1000, 1000): the limits are x 1 and 999, y -999 and 999.
        {"a floor through the left edge runs 640 on", trim, {{-100, 500, 100, 500}}, {{-740, 500, 100, 500}}},
        {"drawn right to left, its end runs on", trim, {{100, 500, -100, 500}}, {{100, 500, -740, 500}}},
        {"through the right edge", trim, {{900, 500, 1100, 500}}, {{900, 500, 1740, 500}}},
        {"through the right edge, right to left", trim, {{1100, 500, 900, 500}}, {{1740, 500, 900, 500}}},
        {"through both edges", trim, {{-100, 500, 1100, 500}}, {{-740, 500, 1740, 500}}},
        // 640 along the slope: (384, 512) is 640 long.
        {"a slope runs on along itself", trim, {{-300, 400, 300, -400}}, {{-684, 912, 300, -400}}},
        // Length 3.16 counts as 3; 640 / 3 of each axis, truncated towards zero.
        {"steps are truncated towards zero", trim, {{-1, 1, 2, 0}, {-1, 0, 2, 1}}, {{-641, 214, 2, 0}, {-641, -213, 2, 1}}},
        {"both ends on x 0 lie left of 1", trim, {{0, 100, 0, 600}}, {}},
        {"both ends right of 999", trim, {{1000, 100, 1000, 600}}, {}},
        {"both ends above -999", trim, {{10, -1000, 20, -1001}}, {}},
        {"both ends below 999", trim, {{10, 1000, 20, 1000}}, {}},
        {"on the right limit: kept, not run on", trim, {{999, 100, 999, 600}}, {{999, 100, 999, 600}}},
        {"on the left limit: kept, not run on", trim, {{1, 0, 1, 600}}, {{1, 0, 1, 600}}},
        // A line that only reaches a limit does not pass through it.
        {"ending on the left limit", trim, {{-100, 500, 1, 500}}, {{-100, 500, 1, 500}}},
        {"ending on the left limit, right to left", trim, {{1, 500, -100, 500}}, {{1, 500, -100, 500}}},
        {"starting on the right limit", trim, {{999, 500, 1100, 500}}, {{999, 500, 1100, 500}}},
        {"starting on the right limit, right to left", trim, {{1100, 500, 999, 500}}, {{1100, 500, 999, 500}}},
        {"starting on the left limit", trim, {{1, 500, 100, 500}}, {{1, 500, 100, 500}}},
        {"starting on the left limit, right to left", trim, {{100, 500, 1, 500}}, {{100, 500, 1, 500}}},
        {"ending on the right limit", trim, {{900, 500, 999, 500}}, {{900, 500, 999, 500}}},
        {"ending on the right limit, right to left", trim, {{999, 500, 900, 500}}, {{999, 500, 900, 500}}},
        {"through the top or bottom: left alone", trim, {{500, -1200, 500, 1200}}, {{500, -1200, 500, 1200}}},
        {"the others keep their order", trim, {{5, 5, 6, 6}, {-9, 0, -8, 0}, {7, 7, 8, 8}}, {{5, 5, 6, 6}, {7, 7, 8, 8}}},
        // Coordinates of a damaged file, at the integer limits: clamped, never wrapped.
        {"run on past the lowest integer", trim, {{kMin, 0, 100, 0}}, {{kMin, 0, 100, 0}}},
        {"run on past the highest integer", trim, {{-100, 0, kMax, 0}}, {{-740, 0, kMax, 0}}},
        {"a tall slope spanning every y", trim, {{-10, kMin + 5, 10, kMax - 5}}, {{-10, kMin, 10, kMax - 5}}},
        {"right to left across both limits", trim, {{kMax, -7, kMin, 7}}, {{kMax, -7, kMin, 7}}},
        {"vertical and leftward lines go", keep_rightward, {{100, 50, 100, 300}, {300, 50, 200, 50}}, {}},
        {"rightward lines stay", keep_rightward, {{0, 0, 1, 9}, {5, 5, 5, 6}, {-3, 2, 8, 2}}, {{0, 0, 1, 9}, {-3, 2, 8, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VwLINELIST list;
        list.m_lines = c.in;
        if (c.filter == trim)
            tslStageMap_TrimLines(&list, 0.0f, -1000.0f, 1000.0f, 1000.0f);
        else
            tslStageMap_KeepRightwardLines(&list);
        // Compares order and direction too, so a line that came out reversed or in another place
        // would fail.
        EXPECT_EQ(list.m_lines, c.out);
    }
}

// ---- a map read from its files ----

// The map "field": a floor through the left edge, a slope up, a high floor through the right
// edge and a line off the map; its shadow floor also holds a riser and a leftward line.
class StageMapFiles : public core_test::DataTreeTest {
protected:
    // The base SetUp runs first because the writes below need its data tree. The document mixes
    // upper and lower case in tags and types, so the tests also show that case does not matter
    // there.
    void SetUp() override
    {
        core_test::DataTreeTest::SetUp();
        tslGameFlags_Reset();
        datakit::BgDoc bg;
        bg.bounds = {0, 0, 2000, 1000};
        // With bounds 0 to 2000 the x limits are 1 and 1999. The first line starts at 0 and the
        // third ends at 2000, so both run through a limit and get extended; the last lies wholly
        // left of 1 and is dropped.
        bg.primary = {{0, 800, 1000, 800}, {1000, 800, 1400, 600}, {1400, 600, 2000, 600}, {-50, 100, -10, 100}};
        // The second line has equal x values and the third runs leftward, so two of the four are
        // left in the shadow floor.
        bg.secondary
            = std::vector<datakit::BgLine>{{0, 800, 1000, 800}, {1000, 800, 1000, 600}, {2000, 600, 1400, 600}, {1400, 600, 2000, 600}};
        write({{"field.bg", datakit::bg_file(bg), false}});
        write_document("field", R"(<map>
  <EXT><Obj_List>
    <obj type="ANCHER" x="200" y="500"/>
    <obj type="ancher" name="Gate" message="hello" x="1200" y="100"/>
    <obj type="ENEMY" x="5" y="5"/>
    <obj type="ANCHER" enabled="0" x="300" y="650"/>
  </Obj_List></EXT>
  <PROJ muki="-1" mana_def_percent="50" bgm="field"/>
</map>
)");
    }
    // The maps and players the tests point these globals at are locals that are gone by now, so
    // the pointers must not reach the next test.
    void TearDown() override
    {
        g_stageMap = nullptr;
        g_player = nullptr;
        tslGameFlags_Reset();
        core_test::DataTreeTest::TearDown();
    }

    // The document of a map: an XML declaration and the text.
    void write_document(const std::string& a_map, const std::string& a_text)
    {
        // Writing the same map name again replaces its document, which the defaults test uses to
        // run several texts against one background.
        write({core_test::loose(a_map + ".xmlbin", "<?xml version=\"1.0\"?>\n" + a_text)});
    }
};

TEST_F(StageMapFiles, BuildsTheWorldsAttributesAndAnchorsFromTheFiles)
{
    tslStageMap map("field");
    ASSERT_NE(map.world, nullptr);
    // The floor's start moves from 0 to -640 and the high floor's end from 2000 to 2640, while the
    // slope between them touches no limit and stays as drawn.
    EXPECT_EQ(map.world->lines(),
              lines_of({{-640, 800, 1000, 800}, {1000, 800, 1400, 600}, {1400, 600, 2640, 600}}));
    const QRectF& bounds = map.world->bounds();
    EXPECT_EQ((std::vector<float>{bounds.left, bounds.top, bounds.right, bounds.bottom}),
              (std::vector<float>{0, 0, 2000, 1000}));
    ASSERT_NE(map.floorWorld, nullptr);
    // The shadow floor is filtered but not extended: its first line still starts at 0, where the
    // collision world's starts at -640.
    EXPECT_EQ(map.floorWorld->lines(), lines_of({{0, 800, 1000, 800}, {1400, 600, 2000, 600}}));
    EXPECT_EQ(map.floorWorld->bounds().right, 2000.0f);
    // The background keeps the changed lists.
    ASSERT_NE(map.background, nullptr);
    EXPECT_EQ(map.background->m_lines->m_lines, map.world->lines());
    EXPECT_EQ(map.background->m_lines2->count(), 2);

    EXPECT_EQ(map.attributes.muki, -1);
    EXPECT_FLOAT_EQ(map.attributes.manaLevel, 0.5f);
    EXPECT_EQ(map.attributes.bgm, "field");
    // The disabled anchor counts and the ENEMY object does not.
    ASSERT_EQ(map.data->anchors.size(), 3u);
    EXPECT_EQ(map.data->anchors[1].name, "Gate");
    EXPECT_EQ(map.data->anchors[1].message, "hello");
    // The last unnamed anchor gives the height, though it is disabled. The first one, at 500, is
    // overridden, and "Gate" has a name and is passed over.
    EXPECT_EQ(map.data->baseHeight, 650);
    // The object list keeps all four elements, the enemy and the disabled anchor included.
    EXPECT_EQ(map.data->objList->m_children.size(), 4u);
    // The constructor leaves mapName empty even though a name was given to it.
    EXPECT_EQ(map.mapName, "");
}

// A document without "ext", "obj_list" or "proj", or one that does not parse, gives a map
// without objects and with the default attributes.
TEST_F(StageMapFiles, ADocumentWithoutItsElementsGivesDefaults)
{
    const struct {
        const char* what;
        const char* text;
        size_t objects;
    } cases[] = {
        {"no ext", "<map><obj_list><obj type=\"ANCHER\"/></obj_list></map>", 0},
        {"ext without obj_list", "<map><ext><obj type=\"ANCHER\"/></ext></map>", 0},
        {"only the first ext counts", "<map><ext/><ext><obj_list><obj/></obj_list></ext></map>", 0},
        {"a proj inside ext is not the map's", "<map><ext><obj_list><obj/></obj_list><proj muki=\"-1\"/></ext></map>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes a new text under the same name. Without dropping the cached document, a
        // later case would be checked against the text of an earlier one.
        tslData_ClearXmlCache();
        write_document("field", c.text);
        tslStageMap map("field");
        EXPECT_EQ(map.data->objList->m_children.size(), c.objects);
        // proj can be read without a null check: a map lacking the element gets an empty one.
        EXPECT_TRUE(map.data->proj->m_attrs.empty());
        EXPECT_EQ(map.attributes.muki, 1);
        EXPECT_FLOAT_EQ(map.attributes.manaLevel, 1.0f);
        EXPECT_EQ(map.world->lines().size(), 3u) << "the background is read all the same";
    }
}

TEST_F(StageMapFiles, ThePointBoundsReachEightyUnitsPastEachSide)
{
    tslStageMap map("field");
    // Asked before g_stageMap is set, to show that without a map even a point inside the bounds is
    // refused.
    EXPECT_FALSE(tslMap_IsPointInBounds(0, 0)) << "no current map";
    g_stageMap = &map;
    // The bounds 0 to 2000 by 0 to 1000 widen to -80 to 2080 by -80 to 1080, with the edges
    // themselves inside. The last case shows that the point is not truncated: -80.5 is outside,
    // though truncating it would give -80.
    const struct {
        float x, y;
        bool inside;
    } cases[] = {
        {-80, 500, true},   {-81, 500, false},  {2080, 500, true},  {2081, 500, false}, {1000, -80, true},
        {1000, -81, false}, {1000, 1080, true}, {1000, 1081, false}, {-80, -80, true},  {-80.5f, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tslMap_IsPointInBounds(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST_F(StageMapFiles, GroundHeightIsTheLineBelowOrZero)
{
    tslStageMap map("field");
    g_stageMap = &map;
    // The slope falls from 800 at x 1000 to 600 at x 1400, so halfway, at 1200, it is 700. From y
    // -201 the ray starts at -202 and ends at 798, just short of the floor at 800. At x 2700 the
    // point is past the high floor's extended end at 2640.
    const struct {
        const char* what;
        float x, y, height;
    } cases[] = {
        {"on the floor", 500, 100, 800},
        {"on the floor's run past the left edge", -600, 100, 800},
        {"on the slope", 1200, 100, 700},
        {"on the high floor", 1700, 0, 600},
        {"nothing below", 2700, 100, 0},
        {"below every line", 500, 900, 0},
        {"more than 1000 above", 500, -201, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tslGround_GetHeightBelow(c.x, c.y), c.height) << c.what;
}

// The body box is turned to the character's facing before the drop: a box reaching 40 to the
// front meets the slope when facing right and only the floor when facing left.
TEST_F(StageMapFiles, TheDropDistanceOfABodyBoxTurnedToTheFacing)
{
    tslStageMap map("field");
    g_stageMap = &map;
    Held<TestChara> c;
    // The box is relative to the character's position with its bottom at 0, so the drop is
    // measured from the given y.
    c->body = {0, -32, 40, 0};
    // Facing right at x 980 the box spans 980 to 1020. The slope is at 790 at x 1020, so the drop
    // from 300 is 490. Facing left it spans 940 to 980, over the flat floor at 800, and drops 500.
    const struct {
        const char* what;
        float x, y;
        int32_t facing;
        bool body;
        float drop;
    } cases[] = {
        {"over the floor", 500, 100, 1, true, 700},
        {"facing left, the floor only", 980, 300, -1, true, 500},
        {"facing right, the slope's start", 980, 300, 1, true, 490},
        {"nothing below", 2700, 100, 1, true, 0},
        {"without a body box", 500, 100, 1, false, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        c->m_facing = k.facing;
        c->has_body = k.body;
        EXPECT_FLOAT_EQ(tslStageMap_DropDistance(c.p, k.x, k.y), k.drop);
        // Where the drop is 0, as with no ground or no body box, the character is put at exactly
        // the given point.
        tslStageMap_PlaceOnGround(c.p, k.x, k.y);
        EXPECT_EQ(c->m_pos.x, k.x);
        EXPECT_FLOAT_EQ(c->m_pos.y, k.y + k.drop);
    }
}

// The player is put at the anchor dropped onto the ground, or at x 0 dropped from y 0; it is
// stood up, faces the map's way and forgets where it was.
TEST_F(StageMapFiles, ThePlayerIsPlacedAtTheEntryAnchor)
{
    // At "Gate" the result is 696, the slope's height at x 1208, not the 700 at x 1200: the body
    // box is dropped, not the point. The empty name picks the first unnamed anchor, at x 200, not
    // the later one at 300. An unknown name and null both place at x 0, but null also leaves the
    // stored entry anchor as it was.
    const struct {
        const char* map; // null: the default map
        const char* anchor;
        float x, y;
        int32_t facing;
        const char* stored;
    } cases[] = {
        {"field", "Gate", 1200, 696, -1, "Gate"},
        {"field", "GATE", 1200, 696, -1, "GATE"},
        {"field", "", 200, 800, -1, ""},
        {"field", "nowhere", 0, 800, -1, "nowhere"},
        {"field", nullptr, 0, 800, -1, "before"},
        {nullptr, "", 0, 900, 1, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.map ? k.map : "default map") + " / " + (k.anchor ? k.anchor : "null"));
        tslStageMap map(k.map);
        g_stageMap = &map;
        map.data->entryAnchor = "before";
        Held<TestChara> player;
        g_player = player.p;
        // Every value that placing must reset starts out wrong, the facing included, so a step
        // left out would show in the checks below.
        player->action = 7;
        player->m_facing = -k.facing;
        player->m_pos = {5, 5};
        player->m_prevValid = 1;
        player->m_prevPos = {1, 2};
        player->m_lastDiagVel = {3, 4};
        tslStageMap_PlacePlayer(k.anchor, 0);
        EXPECT_EQ(player->m_pos.x, k.x);
        EXPECT_EQ(player->m_pos.y, k.y);
        // Exactly one action change, to 0, is expected.
        EXPECT_EQ(player->trace, "act:0;");
        EXPECT_EQ(player->m_facing, k.facing);
        EXPECT_EQ(player->m_prevValid, 0);
        // The previous position is moved to the new one as well as being marked invalid, so it
        // holds no trace of the old place.
        EXPECT_EQ(player->m_prevPos.x, k.x);
        EXPECT_EQ(player->m_prevPos.y, k.y);
        EXPECT_EQ(player->m_lastDiagVel.x, 0.0f);
        EXPECT_EQ(player->m_lastDiagVel.y, 0.0f);
        EXPECT_EQ(map.data->entryAnchor, k.stored);
        // The player held by this iteration goes away at its end, so the global is cleared first.
        g_player = nullptr;
    }
}

TEST_F(StageMapFiles, WithoutANameTheMapIsTheDefaultOne)
{
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        tslStageMap map(name);
        ASSERT_NE(map.background, nullptr);
        EXPECT_EQ((std::vector<float>{map.background->m_left, map.background->m_top, map.background->m_right,
                                      map.background->m_bottom}),
                  (std::vector<float>{0, 0, 4096, 1024}));
        EXPECT_TRUE(map.background->m_layers.empty());
        // Unlike lines read from a file, the default floor is not run on past the sides, although
        // it reaches both bounds.
        EXPECT_EQ(map.world->lines(), lines_of({{0, 900, 4096, 900}}));
        EXPECT_EQ(map.world->bounds().right, 4096.0f);
        EXPECT_EQ(map.floorWorld, nullptr);
        EXPECT_EQ(map.attributes.muki, 1);
        EXPECT_TRUE(map.data->anchors.empty());
    }
}

using StageMapFilesDeathTest = StageMapFiles;

// A map whose background or document is missing ends the program naming the file.
TEST_F(StageMapFilesDeathTest, AMissingFileEndsTheProgramNamingIt)
{
    // In this style the child process runs the test again from its start, so it repeats the
    // fixture's SetUp and the writes below before it reaches the statement that ends the program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each map lacks one of its two files: "nobg" has a document only and "nodoc" a background
    // only.
    write_document("nobg", "<map/>");
    write({{"nodoc.bg", datakit::bg_file(datakit::BgDoc{}), false}});
    // The pattern is matched against the error output and ends with a newline, so the file name
    // must close the line it is printed on.
    EXPECT_EXIT(tslStageMap("nobg"), ::testing::ExitedWithCode(tslData_MissingFileExitCode), "nobg\\.bg\n");
    EXPECT_EXIT(tslStageMap("nodoc"), ::testing::ExitedWithCode(tslData_MissingFileExitCode),
                "nodoc\\.xmlbin\n");
}

// ---- solid rectangles ----

TEST(StageMapSolids, ARectangleHoldsACharacterUntilItIsRemoved)
{
    TestWorld world({{-1000, 900, 3000, 900}});
    // Kept to show later that removing the box gives back the very same lines in the same order.
    const std::vector<QMapLine> before = world.m_stage.world()->lines();
    auto* c = new TestChara;
    c->m_updateGroup = 1;
    // The character starts exactly at the height of the box's top edge and between its sides, 100
    // and 300, so the box alone keeps it from falling to the floor at 900.
    c->m_pos = {200, 400};
    c->m_acc = {0, 1};
    world.Join(c);

    const QRect rect{100, 400, 300, 500};
    tslStageMap_AddSolidRect(rect);
    // The four edges are appended after the existing lines and run around the box, each starting
    // where the one before it ended.
    EXPECT_EQ(world.m_stage.world()->lines(),
              lines_of({{-1000, 900, 3000, 900}, {100, 400, 300, 400}, {300, 400, 300, 500}, {300, 500, 100, 500},
                        {100, 500, 100, 400}}));
    // Adding the box must leave no lock held on the world.
    EXPECT_EQ(world.m_stage.world()->lock_count(), 0);
    for (int32_t i = 0; i < 30; ++i)
        world.Step();
    EXPECT_NEAR(c->m_pos.y, 400.0f, 1.0f) << "rests on the box";

    // The rectangle has to be the same one that was added, because the lines are found by their
    // coordinates.
    tslStageMap_RemoveSolidRect(rect);
    EXPECT_EQ(world.m_stage.world()->lines(), before);
    for (int32_t i = 0; i < 30; ++i)
        world.Step();
    EXPECT_GT(c->m_pos.y, 880.0f) << "fell to the floor";
    EXPECT_LE(c->m_pos.y, 900.0f);
}

TEST(StageMapSolids, OnlyAProperRectangleIsAddedAndOnlyItsOwnLinesRemoved)
{
    TestStage stage({{0, 0, 10, 0}});
    const struct {
        const char* what;
        QRect rect;
    } empty[] = {
        {"left equal to right", {50, 10, 50, 20}},
        {"top equal to bottom", {10, 50, 20, 50}},
        {"left past right", {60, 10, 50, 20}},
    };
    for (const auto& c : empty) {
        tslStageMap_AddSolidRect(c.rect);
        // The stage's own line is still the only one, so no part of a refused box was added.
        EXPECT_EQ(stage.world()->lines().size(), 1u) << c.what;
    }
    // Removing looks for each of the four lines alone, the first of each only; the rectangle
    // itself is not tested. A rectangle whose lines are not there removes nothing.
    stage.world()->lines() = {{0, 0, 10, 0}, {10, 0, 0, 0}, {10, 0, 0, 0}, {5, 5, 6, 6}};
    // The lines were replaced directly, behind the world's back, so its collision tree has to be
    // rebuilt before it is used.
    stage.world()->refresh_collision_tree();
    // A proper rectangle whose edges match no line: all four lines stay.
    tslStageMap_RemoveSolidRect({1, 2, 3, 4});
    EXPECT_EQ(stage.world()->lines().size(), 4u);
    // This flat rectangle could not be added, yet its top edge (0, 0, 10, 0) and bottom edge (10,
    // 0, 0, 0) are both present and go. Of the two equal bottom lines one is removed and one
    // stays.
    tslStageMap_RemoveSolidRect({0, 0, 10, 0});
    EXPECT_EQ(stage.world()->lines(), lines_of({{10, 0, 0, 0}, {5, 5, 6, 6}}));

    g_stageMap = nullptr;
    tslStageMap_AddSolidRect({0, 0, 5, 5}); // no map: nothing to do
    tslStageMap_RemoveSolidRect({0, 0, 5, 5});
}

} // namespace
