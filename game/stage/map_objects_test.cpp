/*
 * Tests how elements of a stage map document become characters. Each test loads a small document
 * into a test world, runs the factory or one of the map-wide passes, and compares the calls logged
 * by recording creators with the expected text. The open pass makes some objects at once and
 * leaves the rest pending by x; later calls create, count or remove those by creation rule or
 * usergroup. Sound elements become entries in a list instead of characters, and a second fixture
 * runs them against a sound manager. Creators, recorder, player and sound manager are reached
 * through globals, so the fixtures and tests reset or reassign them around each use.
 */
#include "game/stage/map_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/lua_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/sound.h"
#include "game/player/action_codes.h"
#include "game/player/map_npcs.h"
#include "game/stage/damage_box.h"
#include "game/stage/event_box.h"
#include "game/stage/map_objects_test_support.h"
#include "game/stage/screen_objects.h"
#include "game/stage/world_test_support.h"
#include "platform/audio/audio.h"
#include "tools/datakit/ogg_writer.h"
#include "tools/datakit/wave_writer.h"

namespace {

using map_test::Call;
using map_test::recorder;
using map_test::RecordedChara;

// A world with a character manager and the default map, recording creators, and a map document
// of the test's objects.
class MapObjects : public ::testing::Test {
protected:
    // A process-wide value, zeroed so that a test doesn't start with what an earlier one left in
    // it.
    void SetUp() override { qerr_flags = 0; }
    // PlacePlayer points this global at a character the fixture holds, so it must be cleared
    // before the fixture is destroyed, or the next test would see a dangling pointer.
    void TearDown() override { g_player = nullptr; }

    // Replaces the world's map document with one built from the given elements. Pointers taken
    // earlier through Data or Element belong to the previous document and must not be used after
    // another Load. Loading alone creates nothing and leaves the pending set empty; tests run the
    // open pass or fill the set by hand.
    tslStageMap* Load(const std::string& a_objects, const std::string& a_proj = "<proj/>")
    {
        m_world.m_stage.m_map.data = map_test::map_data(a_objects, a_proj);
        EXPECT_NE(m_world.m_stage.m_map.data, nullptr);
        return &m_world.m_stage.m_map;
    }
    tslMapData* Data() { return m_world.m_stage.m_map.data.get(); }
    // Indexes elements in document order, which is not the ascending x order in which the map
    // passes visit them. An index past the end throws from at() instead of reading out of bounds.
    QXmlNode* Element(size_t a_index) { return Data()->objList->m_children.at(a_index).get(); }
    // The creator calls so far, as "creator(args)".
    static std::vector<std::string> Calls()
    {
        // The recorder's log grows across factory calls, so a test that wants the calls of a
        // single step clears it just before that step.
        std::vector<std::string> out;
        for (const Call& call : recorder().calls)
            out.push_back(call.creator + "(" + call.args + ")");
        return out;
    }
    // Puts the test player so that its point 1 (4 units right of its position) is at a_x.
    void PlacePlayer(float a_x)
    {
        // Map code measures from the player's point 1, so the position is shifted back by 4. For
        // a_x 1000 the position becomes 996 and the measured point lands on 1000.
        m_player->m_pos = {a_x - 4.0f, 0.0f};
        g_player = m_player.p;
    }
    // The "usergroup" values of the pending elements, in order.
    std::vector<int32_t> PendingGroups()
    {
        // The pending set is keyed by x, so the groups come out in ascending x, and two elements
        // may share one x. An element without a usergroup reads as 0.
        std::vector<int32_t> out;
        for (const auto& [x, node] : Data()->pending)
            out.push_back(node->getattr_intdef("usergroup", 0));
        return out;
    }

    // Declared first, so it is destroyed last: the held player and the recording creators are gone
    // before the world they were used with.
    TestWorld m_world;
    map_test::RecordingCreators m_creators;
    Held<TestChara> m_player;
};

// Each type once, created (flags 0) and in the map-open pass (flag 1): the creator called with
// its arguments and packed values, and what the factory set on the character afterwards.
TEST_F(MapObjects, EveryTypeCallsItsCreatorWithItsAttributes)
{
    // Marks a column as not checked. It can't be -1 or 0, because both are real expected values,
    // such as the spinner's direction -1 and the shadow parameter 0.
    constexpr int32_t kAny = -99;
    // Boxes are centred on x and y, with half the size truncated to a whole number: width 20 and
    // height 11 at (100, 200) give (90 195 110 205), since 11 / 2 is 5. Without a size the half
    // size is 4, hence (96 196 104 204).
    const struct {
        // Several rows feed values that don't pass through unchanged. An EVENT with action 13 and
        // trigger 9 reaches the creator as 1 and 0, while 12 and 8 arrive as written; repeat 0
        // becomes -1. A sprinkler's deg 180 becomes 1.5708, which is pi less a quarter turn. A
        // negative KONOPI count selects the wave creator and is passed as a positive number.
        const char* attrs; // besides x='100' y='200'
        // Whether the open pass puts the element off. This goes by type and not by outcome: a
        // CARRY with count -1 is still deferred although it creates nothing, while a disabled
        // CHARA is not deferred.
        bool deferrable;
        // Some arguments pack several attributes into one number, readable in hex. For KARIKINOS,
        // 4673 is 0x1241: enter_trigger 1, enter_type 2, action_type 4 and color 1, one hex digit
        // each. The row with trigger 2, type 1, action 2 and no color gives 8480, or 0x2120. The
        // layout differs between types, so a change to one packing must be checked against that
        // type's own rows.
        const char* call; // empty: no creator is called
        // The usergroup of the element, 0 when it has none.
        int32_t kind = kAny;
        // Follows 14 - zorder: no zorder gives 14, 3 gives 11 and -6 gives 20. The row with zorder
        // 9 expects 8 and not 5, so the result doesn't keep falling. STELLARCLOCKS stays at 0
        // despite its zorder of 3.
        int32_t layer = kAny;
        // Not the raw "group" attribute: group 2 is expected as 1 and group 5 as 2, and a spinner
        // without the attribute gets 2.
        int32_t group = kAny;
        // Expected to be 1 when the element has no "shadow" attribute, as in the Covered_Core row.
        int32_t shadow = kAny; // parameter 10
        int32_t life = kAny;   // parameters 4 and 3
        int32_t direction = kAny;
    } cases[] = {
        {"type='ANCHER' name='Mov:  intro.mpg  '", false, "movie(100, 200, intro.mpg)"},
        {"type='ancher' name='entry'", false, ""},
        {"type='BLOCK' width='20' height='11'", false, "block((90 195 110 205))"},
        {"type='CHARA' name='ene2' usergroup='3' zorder='9' group='2' shadow='0' xdir='1' enter='2' motion='5'",
         true, "presetEnemy(100, 200, 1, enemy02.lua, 2, 5)", 3, 8, 1, 0},
        {"type='CHARA' name='setsu' group='5' zorder='1'", true, "setsu()", 0, 13, 2},
        {"type='Covered_Core' usergroup='4' zorder='-2'", true, "coveredCore(100, 200, -1, 4)", 4, 16, 2, 1},
        {"type='CARRY' color='1' enter_type='2' enter_trigger='1' count='2' interval='30' xspeed='1.5' "
         "cycle='90' usergroup='5' hp='40'",
         true, "carryGenerator(100, 200, 4129, 2, 30, 1.5, 90)", 5, 14, kAny, kAny, 40},
        {"type='CARRY' count='-1'", true, ""},
        {"type='KONOPI' color='1' enter_type='1' enter_trigger='2'", true,
         "konopiWaveGenerator(100, 200, 8465, 1, 60, 0.8, 120)", 0, 14},
        {"type='KONOPI' count='-3' usergroup='2'", true, "konopiWave(100, 200, 1, 3)", 2, 14},
        {"type='CHALAZI' action_type='3' enter_trigger='2' enter_type='2'", true, "chalazi(100, 200, 562, 0)"},
        {"type='CHALAZI' action_type='4' enter_type='5'", true, "chalazi(100, 200, 0, 0)"},
        {"type='DAMBOX' damage='25' dam_attr='2'", false, "damageBox(2, 25, (96 196 104 204))"},
        {"type='EVENT' name='ev' arg1='a' arg3='c' repeat='0' delay='5' lag='7' impassable='3' action='13' "
         "trigger='9' link='l1' muki='-1'",
         false, "eventBox((96 196 104 204), 1, [a||c||], -1, 5, 0, 7, true, ev, l1, -1)"},
        {"type='EVENT' action='12' trigger='8' repeat='3'", false,
         "eventBox((96 196 104 204), 12, [||||], 3, 60, 8, 0, false, , , 0)"},
        {"type='FOLPAM' action_type='2' enter_type='1' init_token='1' trigger='2'", true,
         "folpam(2, 100, 200, 529)"},
        {"type='HORNET' action_type='1' color='2'", true, "hornet(1, 100, 200, 0)"},
        {"type='KONOPI_RING' xdir='1' attack_interval='300' usergroup='6' zorder='3'", true,
         "konopiRing(100, 200, 300)", 6, 11, kAny, kAny, kAny, 1},
        {"type='EBOSHI' color='1' ebo_type='1'", true, "eboshi(100, 200, 17)"},
        {"type='BATALAPOS'", true, "batalapos(100, 200, 1)"},
        {"type='BATALAPOS' color='1'", true, "batalapos(100, 200, 0)"},
        {"type='ITEM' id='0x10' msg='hello'", false, "item(16, 100, 200, false, hello)"},
        {"type='ITEMSTAND'", false, "itemStand(100, 200)"},
        {"type='KARIKINOS' action_type='4' enter_trigger='1' enter_type='2' color='1' count='3' interval='20'",
         true, "karikinosGenerator(100, 200, 4673, 3, 20)"},
        {"type='KARIKINOS' action_type='1'", true, "karikinosGenerator(100, 200, 16, 1, 60)"},
        {"type='KARIKINOS' action_type='2' enter_trigger='2' enter_type='1' count='2'", true,
         "karikinosGenerator(100, 200, 8480, 2, 60)"},
        {"type='KILLBOX'", false, "damageBox(1, 0, (96 196 104 204))"},
        {"type='MANA_SPRINKLER' deg='180' count='4' interval='2' usergroup='7'", true,
         "manaSprinkler(100, 200, 1.5708, 4, 2)", 7, 14},
        {"type='MINIJARA' enter_type='2' enter_trigger='2'", true, "minijara(100, 200, 8224)"},
        {"type='MINIJARA' enter_type='1' enter_trigger='1'", true, "minijara(100, 200, 4112)"},
        {"type='MINIPER' action_type='2' enter_type='4' enter_trigger='1' color='1'", true,
         "miniper(100, 200, 4418)"},
        {"type='MINIPER' enter_type='1'", true, "miniper(100, 200, 16)"},
        {"type='NPC' xdir='1' edge='npc.edge' page='2' srcmuki='1' usergroup='8' zorder='-6'", true,
         "npc(100, 200, 1, npc.edge, 2, 1)", 8, 20, kAny, 1},
        {"type='RESTRICT' action='2'", false, "restrictAction((96 196 104 204), 2)"},
        {"type='SLIME' action_type='1' attack_interval='90' color='1'", true, "slime(1, 100, 200, 90, 1)"},
        {"type='SOUND' file='wind.ogg'", false, ""},
        {"type='SPINNER' color='1' shadow='0' usergroup='9' hp='12'", true, "spinner(100, 200, 1)", 9, 14, 2, 0, 12,
         -1},
        {"type='STELLARCLOCKS' mode='1' hp='500' zorder='3'", true, "stellarClocks(100, 200, false)", 0, 0, kAny,
         kAny, 500},
        {"type='TOKEN'", true, "token(0, 100, 200, 7)", 0, 14},
        {"type='TOKEN2' usergroup='11'", true, "token2(100, 200)", 11},
        {"type='TOKEN3'", true, "token3(100, 200)"},
        {"type='REFLECTOR'", true, "reflector(100, 200)"},
        {"type='WALKER' attack_interval='60' color='1'", true, "walker(100, 200, 60, 1)"},
        {"type='BALLOON'", true, "balloon(100, 200, 180)"},
        {"type='TANK' action_type='2' attack_interval='45'", true, "tank(2, 100, 200, 45, 0)"},
        {"type='TROOPER' action_type='5' action_type2='1' enter_type='6' enter_trigger='2' shield_type='1' "
         "color='1' count='2' interval='10'",
         true, "trooperGenerator(5, 100, 200, 1204755, 2, 10)"},
        {"type='TROOPER' action_type='3' shield_type='2'", true, "trooperGenerator(3, 100, 200, 513, 1, 60)"},
        {"type='TROOPER' action_type='2' shield_type='1'", true, "trooperGenerator(2, 100, 200, 256, 1, 60)"},
        {"type='TROOPER' action_type='3' enter_type='1'", true, "trooperGenerator(3, 100, 200, 4097, 1, 60)"},
        {"type='WALL' name='w1' cond1='3' cond8='5' func='pre:open_gate' link='e1' gosign='0' auto_open='-5'",
         false, "septum(100, 200, w1, [3 0 0 0 0 0 0 5], open_gate(), e1, false, 0)"},
        {"type='WALL' func='open_gate'", false, "septum(100, 200, , [0 0 0 0 0 0 0 0], , , true, 120)"},
        {"type='WALL' func='pre:' auto_open='30'", false, "septum(100, 200, , [0 0 0 0 0 0 0 0], , , true, 30)"},
        {"type='WARP' name='w' ancher='gate' trigger='3' impassable='1' muki='1'", false,
         "eventBox((96 196 104 204), 4, [1|gate], 1, 0, 3, 0, true, w, , 1)"},
        {"type='WARP' file='map2'", false, "eventBox((96 196 104 204), 4, [map2|], 1, 0, 0, 0, false, , , 0)"},
        {"type='WINDMILL' color='1' action='1' hp='20' usergroup='2'", true, "windmill(100, 200, 17)", 2, 14, 2, 1,
         20},
        {"type='UNKNOWN'", false, ""},
        {"type='CHARA' enabled='0' name='ene2'", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attrs);
        Load(std::string("<obj x='100' y='200' ") + c.attrs + "/>\n");
        recorder().calls.clear();

        // The open pass runs first on the same element. A deferrable object must come back marked
        // as deferred, with its x filled in for use as the pending key, and without any creator
        // having been called.
        const tslMapObjectResult open = tslMap_CreateObject(Data(), Element(0), kMapCreateOpenPass);
        EXPECT_EQ(open.deferred, c.deferrable);
        EXPECT_EQ(open.x, 100);
        if (c.deferrable) {
            EXPECT_TRUE(recorder().calls.empty());
        }
        // Objects that are not deferrable are really made in this pass. The factory hands the
        // character to the caller, so the test releases it before making the second one.
        if (open.chara)
            open.chara->release();
        // Drops what the open pass logged, so that the comparison below sees the second creation
        // alone.
        recorder().calls.clear();

        const tslMapObjectResult made = tslMap_CreateObject(Data(), Element(0), 0);
        EXPECT_FALSE(made.deferred);
        EXPECT_FALSE(made.addedElsewhere);
        // Rows without a creator still have to return normally, neither deferred nor added
        // elsewhere, and with a null character.
        if (!*c.call) {
            EXPECT_TRUE(recorder().calls.empty());
            EXPECT_EQ(made.chara, nullptr);
            continue;
        }
        ASSERT_EQ(Calls(), std::vector<std::string>{c.call});
        auto* chara = recorder().calls[0].chara;
        // The factory must return the very character the creator made, because the attributes
        // checked below are set on it after the creator returns.
        ASSERT_EQ(made.chara, chara);
        EXPECT_TRUE(chara->m_flags & TSL_CHARA_MAP_BOUND);
        if (c.kind != kAny) {
            EXPECT_EQ(chara->m_kind, c.kind);
        }
        if (c.layer != kAny) {
            EXPECT_EQ(chara->m_drawLayer, c.layer);
        }
        if (c.group != kAny) {
            EXPECT_EQ(chara->m_collGroup, c.group);
        }
        if (c.shadow != kAny) {
            EXPECT_EQ(chara->params.at(10), c.shadow);
        }
        // "hp" sets the current and the maximum life together, so the character starts at full
        // health.
        if (c.life != kAny) {
            EXPECT_EQ(chara->m_life, c.life);
            EXPECT_EQ(chara->m_maxLife, c.life);
        }
        if (c.direction != kAny) {
            EXPECT_EQ(chara->direction, c.direction);
        }
        chara->release();
    }
}

TEST_F(MapObjects, NpcParametersFollowInOrderWithTheGroundFlags)
{
    // The attributes are deliberately not in the order of the parameter numbers: speed goes to
    // 600, radius to 601, delay to 602, action to 603 and remove to 604.
    Load("<obj type='NPC' x='1' y='2' ground='1' speed='2.5' remove='1' action='3' radius='40' delay='9' "
         "mana_radiation_percent='0.5'/>\n");
    const tslMapObjectResult made = tslMap_CreateObject(Data(), Element(0), 0);
    auto* npc = static_cast<RecordedChara*>(made.chara);
    ASSERT_NE(npc, nullptr);
    // The single attribute ground='1' has to set both flags, so the mask is compared as a whole; a
    // test for non-zero would pass with just one of them.
    EXPECT_EQ(npc->m_flags & (TSL_CHARA_TERRAIN | TSL_CHARA_LANDS), TSL_CHARA_TERRAIN | TSL_CHARA_LANDS);
    // Comparing the whole map also catches a parameter that should not be there. Entry 10 is the
    // shadow, which is 1 although the element doesn't mention it.
    const std::map<int32_t, float> expected = {{10, 1.0f}, {600, 2.5f}, {601, 40.0f}, {602, 9.0f}, {603, 3.0f},
                                               {604, 1.0f}};
    EXPECT_EQ(npc->params, expected) << "no mana parameter for an NPC";
    npc->release();
}

TEST_F(MapObjects, CreationFlagsLeaveOutItemsWallsAndBlocks)
{
    Load("<obj type='ITEM' x='1' y='1' id='3'/>\n<obj type='ITEMSTAND' x='2' y='1'/>\n"
         "<obj type='WALL' x='3' y='1'/>\n<obj type='BLOCK' x='4' y='1'/>\n<obj type='DAMBOX' x='5' y='1'/>\n");
    // Flags 6 leave out the item, the item stand and the wall. Adding 8, which makes 14, leaves
    // out the block too. The damage box is made under each of the three values.
    const struct {
        int32_t flags;
        std::vector<std::string> creators;
    } cases[] = {
        {0, {"item", "itemStand", "septum", "block", "damageBox"}},
        {14, {"damageBox"}},
        {6, {"block", "damageBox"}},
    };
    for (const auto& c : cases) {
        recorder().calls.clear();
        for (size_t i = 0; i < 5; ++i)
            if (tslCChara* chara = tslMap_CreateObject(Data(), Element(i), c.flags).chara)
                chara->release();
        std::vector<std::string> creators;
        for (const Call& call : recorder().calls)
            creators.push_back(call.creator);
        EXPECT_EQ(creators, c.creators) << "flags " << c.flags;
    }
}

TEST_F(MapObjects, CharaNamesInAnyCaseAndNumberedEnemies)
{
    // Names are matched without regard to case, and a bare number works like an enemy number: "10"
    // loads enemy10.lua. The numbers 9 and 21 create nothing and stay silent, while "ENEMY" and an
    // empty name are reported. 22 leads to a different creator, and usergroup 7 shows up as the
    // last argument of the boss and coveredCore calls.
    const struct {
        const char* name;
        const char* call; // empty: nothing is created
        bool reported = false;
        bool addedElsewhere = false;
    } cases[] = {
        {"ene1", "presetEnemyNew(enemy01.lua, 100, 200, -1, 0, -2, 1)"},
        {"Ene3", "presetEnemy(100, 200, -1, enemy03.lua, 0, -2)"},
        {"ENE5", "boss(100, 200, -1, 7)", false, true},
        {"10", "presetEnemy(100, 200, -1, enemy10.lua, 0, -2)"},
        {"123", "presetEnemy(100, 200, -1, enemy123.lua, 0, -2)"},
        {"9", ""},
        {"21", ""},
        {"22", "coveredCore(100, 200, -1, 7)"},
        {"StellarClocks", "stellarClocks(100, 200, true)"},
        {"boss_net", "izuminus(100, 200)"},
        {"Boss_Folmyne", "folmyne(100, 200)"},
        {"Touya_Boss", "touya()"},
        {"ENEMY", "", true},
        {"", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(std::string("<obj type='chara' x='100' y='200' usergroup='7' name='") + c.name + "'/>\n");
        recorder().calls.clear();
        lua_test::ReportWatch reports;
        const tslMapObjectResult made = tslMap_CreateObject(Data(), Element(0), 0);
        EXPECT_EQ(reports.count(), c.reported ? 1 : 0);
        EXPECT_EQ(made.addedElsewhere, c.addedElsewhere);
        if (!*c.call) {
            EXPECT_TRUE(recorder().calls.empty());
            continue;
        }
        ASSERT_EQ(Calls(), std::vector<std::string>{c.call});
        ASSERT_NE(made.chara, nullptr);
        // A character marked addedElsewhere is already queued with the character manager, so the
        // caller must not release it as well.
        if (!made.addedElsewhere)
            made.chara->release();
    }
}

// Counts an element's creator spends at once are held to a limit no map comes near; a count
// beyond it is reported with the attribute and the element's line.
TEST_F(MapObjects, CountsBeyondTheirLimitsAreReportedAndHeld)
{
    // The limits work on one side for each type. A sprinkler is capped at 1000 but passes -5
    // through unchanged; a KONOPI wave is held at -256. The last row matters most: -2147483648 has
    // no positive counterpart in 32 bits, so the limit has to be applied before the sign is
    // turned.
    const struct {
        const char* attrs;
        const char* call;
        const char* report; // after the map and the line; none when the count is within the limit
    } cases[] = {
        {"type='MANA_SPRINKLER' count='1000'", "manaSprinkler(100, 200, -1.5708, 1000, 1)", nullptr},
        {"type='MANA_SPRINKLER' count='1001' interval='3'", "manaSprinkler(100, 200, -1.5708, 1000, 3)",
         "'count' 1001 is above the limit 1000; 1000 is used\n"},
        {"type='MANA_SPRINKLER' count='2147483647'", "manaSprinkler(100, 200, -1.5708, 1000, 1)",
         "'count' 2147483647 is above the limit 1000; 1000 is used\n"},
        {"type='MANA_SPRINKLER' count='-5'", "manaSprinkler(100, 200, -1.5708, -5, 1)", nullptr},
        {"type='KONOPI' count='-256'", "konopiWave(100, 200, 1, 256)", nullptr},
        {"type='KONOPI' count='-257'", "konopiWave(100, 200, 1, 256)",
         "'count' -257 is below the limit -256; -256 is used\n"},
        {"type='KONOPI' count='-2147483647'", "konopiWave(100, 200, 1, 256)",
         "'count' -2147483647 is below the limit -256; -256 is used\n"},
        {"type='KONOPI' count='-2147483648'", "konopiWave(100, 200, 1, 256)",
         "'count' -2147483648 is below the limit -256; -256 is used\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attrs);
        Load(std::string("<obj x='100' y='200' ") + c.attrs + "/>\n");
        recorder().calls.clear();
        // Declared after Load and just before the factory call, so that it counts the reports of
        // this one creation.
        lua_test::ReportWatch reports;
        const tslMapObjectResult made = tslMap_CreateObject(Data(), Element(0), 0);
        ASSERT_EQ(Calls(), std::vector<std::string>{c.call});
        EXPECT_EQ(reports.count(), c.report ? 1 : 0);
        if (c.report) {
            // The line number comes from the element itself, so the text is checked exactly
            // without assuming where the document builder puts the element.
            EXPECT_EQ(reports.last(), "[map line " + std::to_string(Element(0)->m_line) + "] " + c.report);
        }
        if (made.chara)
            made.chara->release();
    }
}

TEST_F(MapObjects, NamedCharactersArePlacedFacedAndSetAsTheirNameSays)
{
    // The name decides more than the creator: layer, group, action, facing and flags differ even
    // between "kousei_npc" (layer 11) and "kousei" (layer 0). A costume of -1 means the row
    // doesn't check it.
    const struct {
        const char* name;
        int32_t layer;
        int32_t group;
        int32_t action;
        int32_t direction;
        uint32_t flagsSet;
        uint32_t flagsClear;
        int32_t costume = -1;
    } cases[] = {
        {"rie_npc", 0, 0, ACT_STAND, 0, 0, 0},
        {"Rie_Obj", 0, 0, ACT_STAND, 1, 0x4000000u, 0x14u},
        {"setsu", 0, 2, 0, 1, 0, 0},
        {"matsu_boss", 0, 2, 0, 1, 0, 0},
        {"kousei_npc", 11, 0, 0, 0, 0, 0},
        {"kousei", 0, 0, 0, 0, 0, 0},
        {"amavi_obj_uwabaki", 0, 0, ACT_TALK_LOOP, 1, 0x4000000u, 0x800014u, 1},
        {"AMAVI_OBJ", 0, 0, ACT_TALK_LOOP, 1, 0x4000000u, 0x800014u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded with a value no row expects, so that "AMAVI_OBJ" setting the costume to 0 can be
        // told from the costume not being touched.
        tslAmaviCostume = 5;
        // The new character starts with the very bits some rows expect to be cleared. Without them
        // set beforehand, the flagsClear check would pass even if nothing cleared them.
        recorder().initialFlags = 0x800014u;
        bool added = false;
        auto* chara = static_cast<RecordedChara*>(tslEnemy_CreateByName(c.name, 100, 200, 1, 0, -2, 4, &added));
        ASSERT_NE(chara, nullptr);
        // The usergroup, given as 4 in the call above, ends up as the character's kind.
        EXPECT_EQ(chara->m_kind, 4);
        EXPECT_EQ(chara->m_drawLayer, c.layer);
        EXPECT_EQ(chara->m_collGroup, c.group);
        EXPECT_EQ(chara->action, c.action);
        EXPECT_EQ(chara->direction, c.direction);
        EXPECT_EQ(chara->m_flags & c.flagsSet, c.flagsSet);
        EXPECT_EQ(chara->m_flags & c.flagsClear, 0u);
        if (c.costume >= 0) {
            EXPECT_EQ(tslAmaviCostume, c.costume);
        }
        chara->release();
    }
    // The costume is a global, so it is put back to 0 for the tests that follow.
    tslAmaviCostume = 0;
}

TEST_F(MapObjects, AMissingTypeIsReportedAndUnknownTypesAreSilent)
{
    // Three kinds of incomplete input: no type (one report), a type the factory doesn't know (no
    // report), and a box without x (one report, and still created).
    Load("<obj x='1' y='2'/>\n<obj type='SOMETHING_NEW' x='1' y='2'/>\n<obj type='DAMBOX' y='2'/>\n");
    const struct {
        size_t element;
        int32_t reports;
        const char* last;
    } cases[] = {{0, 1, "qix08: type ["}, {1, 0, ""}, {2, 1, "qix10: 'x' ["}};
    for (const auto& c : cases) {
        lua_test::ReportWatch reports;
        const tslMapObjectResult made = tslMap_CreateObject(Data(), Element(c.element), 0);
        EXPECT_EQ(reports.count(), c.reports) << c.element;
        if (c.reports) {
            // rfind with position 0 can match at the start alone, so this is a prefix test; the
            // rest of the message is left open.
            EXPECT_EQ(reports.last().rfind(c.last, 0), 0u) << reports.last();
        }
        if (made.chara)
            made.chara->release();
    }
    // The log is not cleared inside the loop, so this also shows that the first two elements
    // called no creator. The box is centred on (0, 2) and carries the defaults, attribute 0 and
    // damage 10.
    EXPECT_EQ(Calls(), std::vector<std::string>{"damageBox(0, 10, (-4 -2 4 6))"}) << "a missing x reads 0";
}

// A wall whose "func" names nothing the script could call is reported and opens without a call.
TEST_F(MapObjects, AWallFuncThatNamesNoFunctionIsReportedAndCallsNothing)
{
    // The function name is the part after the colon. In the table of the first test
    // 'pre:open_gate' gives open_gate(), while 'open_gate' and 'pre:' give no call. Here the part
    // after the colon contains a space, so it can't be a function name.
    Load("<obj type='WALL' x='1' y='2' func='pre:open gate'/>\n");
    lua_test::ReportWatch reports;
    tslCChara* wall = tslMap_CreateObject(Data(), Element(0), 0).chara;
    ASSERT_NE(wall, nullptr);
    // The empty field after the brackets is the script call: the wall is still created, with its
    // other defaults, but has nothing to run on opening.
    EXPECT_EQ(recorder().calls.back().args, "1, 2, , [0 0 0 0 0 0 0 0], , , true, 120");
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last().rfind("wall func names no function: 'open gate' [", 0), 0u) << reports.last();
    wall->release();
}

// The game's own creators hand each of the map's numbers of a box to its own place.
TEST_F(MapObjects, TheGamesBoxesTakeEachOfTheMapsNumbersInItsPlace)
{
    // Swaps the recording creators for the game's own, so the characters made here are the actual
    // box classes and can be inspected through dynamic_cast. The recorder can't be used for checks
    // in this test.
    tslMap_Creators() = tslMap_DefaultCreators();
    Load("<obj type='DAMBOX' x='100' y='200' damage='25' dam_attr='2'/>\n"
         "<obj type='EVENT' x='100' y='200' name='ev' link='l1' action='12' trigger='8' repeat='3' delay='5' "
         "lag='7' muki='-1'/>\n"
         "<obj type='RESTRICT' x='100' y='200' action='2'/>\n");
    tslCChara* made[3] = {};
    for (int32_t i = 0; i < 3; ++i)
        made[i] = tslMap_CreateObject(Data(), Element(i), 0).chara;

    auto* damage = dynamic_cast<tslCDamageBox*>(made[0]);
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->m_damage, 25);
    EXPECT_EQ(damage->m_attributes, 2);
    auto* event = dynamic_cast<tslCEventBox*>(made[1]);
    ASSERT_NE(event, nullptr);
    // The six numbers are all different, so two arguments swapped on the way from the element to
    // the box would show up.
    EXPECT_EQ(std::vector<int32_t>({event->m_action, event->m_trigger, event->m_repeat, event->m_delay, event->m_lag,
                                    event->m_muki}),
              std::vector<int32_t>({12, 8, 3, 5, 7, -1}));
    EXPECT_EQ(event->m_name, "ev");
    EXPECT_EQ(event->m_link, "l1");
    auto* restrict = dynamic_cast<tslCRestrictAction*>(made[2]);
    ASSERT_NE(restrict, nullptr);
    EXPECT_EQ(restrict->m_restrictKind, 2);
    for (tslCChara* chara : made)
        chara->release();
}

TEST_F(MapObjects, RectanglesAtTheIntegerEndsWrapAround)
{
    // The box edges are computed with 32-bit wrap-around. Half of width 10 is 5: 2147483647 - 5 is
    // 2147483642, and adding 5 wraps to -2147483644. Half of height 4 is 2: -2147483648 - 2 wraps
    // to 2147483646, and adding 2 gives -2147483646.
    Load("<obj type='KILLBOX' x='0x7fffffff' y='-2147483648' width='10' height='4'/>\n");
    tslCChara* box = tslMap_CreateObject(Data(), Element(0), 0).chara;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Calls(), std::vector<std::string>{"damageBox(1, 0, (2147483642 2147483646 -2147483644 -2147483646))"});
    box->release();
}

TEST_F(MapObjects, LongNamesAreHeldWhole)
{
    // Long enough to expose a fixed-size buffer or a cut-off in the three places a wall keeps
    // text: its name, its link and its script call.
    const std::string name(200, 'n');
    Load("<obj type='WALL' x='1' y='2' name='" + name + "' link='" + name + "' func='f:" + name + "'/>\n");
    tslCChara* wall = tslMap_CreateObject(Data(), Element(0), 0).chara;
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(recorder().calls.back().args,
              "1, 2, " + name + ", [0 0 0 0 0 0 0 0], " + name + "(), " + name + ", true, 120");
    wall->release();
}

// The map-open pass: background layers, the black screen, the objects in ascending x (deferrable
// ones pending under their x), then one rule check.
TEST_F(MapObjects, OpenPassCreatesInAscendingXAndDefersTheRest)
{
    // The document is out of x order on purpose. Both walkers share x 50, so the pending set has
    // to hold two entries under one key, and the rule check must take out the one with create='1'
    // and leave the other.
    tslStageMap* map = Load("<obj type='DAMBOX' x='300' y='0'/>\n"
                            "<obj type='WALKER' x='50' y='0' usergroup='1'/>\n"
                            "<obj type='KILLBOX' x='100' y='0'/>\n"
                            "<obj type='WALKER' x='50' y='0' usergroup='2' create='1'/>\n"
                            "<obj type='ANCHER' x='10' y='0'/>\n");
    PlacePlayer(0.0f);
    tslMap_OpenObjects(map, 0);
    std::vector<std::string> creators;
    for (const Call& call : recorder().calls)
        creators.push_back(call.creator);
    // The walker comes last despite having a smaller x than the boxes: it is deferred during the
    // pass and made by the rule check that follows. The ANCHER without a name makes nothing.
    const std::vector<std::string> expected = {"blackScreen", "damageBox", "damageBox", "walker"};
    EXPECT_EQ(creators, expected);
    EXPECT_EQ(recorder().calls[1].args, "1, 0, (96 -4 104 4)") << "the killbox at x 100 before the dambox at 300";
    EXPECT_EQ(PendingGroups(), std::vector<int32_t>{1}) << "the rule-1 walker left the pending set";
    const tslCChara* black = recorder().calls[0].chara;
    EXPECT_EQ(black->m_type, 36);
    EXPECT_EQ(black->m_collGroup, 7);
    EXPECT_EQ(black->m_drawLayer, 6);
    EXPECT_EQ(black->m_flags & 0xAu, 0xAu);
    // The black screen, the two boxes and the walker; the deferred walker is not among them.
    EXPECT_EQ(m_world.m_manager.m_pending.size(), 4u) << "everything made is queued";
}

TEST_F(MapObjects, CreationRulesByDistanceAndByWall)
{
    // Rule 2 creates when the distance to the player is strictly below create_arg, or below 960
    // when that is missing or 0: a player at 41 is 959 away from x 1000 and triggers it, one at 40
    // does not. Rule 1 ignores both distance and wall. Rule 3 creates when no wall lies beyond.
    // Rules 0 and 4, or none, leave the object pending.
    const struct {
        const char* obj;
        float player;
        int32_t muki;
        bool wallBeyond;
        bool created;
        // The direction depends on the map's muki, not on which side the player stands: with the
        // player at 700 in each case, muki 0 asks for -1 and muki -1 asks for 1.
        int32_t askedDir = 0; // the wall test's direction, 0 when it is not asked
        const char* x = "1000"; // an x that is not a number is taken as 0
    } cases[] = {
        {"create='2'", 1000.0f - 959.0f, 0, false, true},
        {"create='2'", 1000.0f - 960.0f, 0, false, false},
        {"create='2' create_arg='0'", 1959.0f, 0, false, true},
        {"create='2' create_arg='100'", 1099.0f, 0, false, true},
        {"create='2' create_arg='100'", 1100.0f, 0, false, false},
        {"create='1'", -5000.0f, 0, true, true},
        {"create='0'", 1000.0f, 0, false, false},
        {"", 1000.0f, 0, false, false},
        {"create='4'", 1000.0f, 0, false, false},
        {"create='3'", 700.0f, 0, false, true, -1},
        {"create='3'", 700.0f, 0, true, false, -1},
        {"create='3'", 700.0f, -1, true, false, 1},
        {"create='3'", 700.0f, -1, false, true, 1},
        {"create='2'", 959.0f, 0, false, true, 0, "far"},
        {"create='2'", 960.0f, 0, false, false, 0, "far"},
        {"create='2'", -959.0f, 0, false, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.obj) + " x " + c.x + " player " + std::to_string(c.player));
        tslStageMap* map = Load(std::string("<obj type='BALLOON' x='") + c.x + "' y='0' " + c.obj + "/>\n");
        map->attributes.muki = c.muki;
        // Entered by hand, since the open pass isn't run here. The key stays 1000 even for the
        // rows with an unreadable x, which shows that the distance is taken from the attribute: a
        // player at 960 would be just 40 away from the key, yet nothing is created.
        Data()->pending.emplace(1000, Element(0));
        // Resets the whole recorder and not just its calls, because the wall answer and the logged
        // wall questions must not carry over from the previous row.
        recorder() = map_test::Recorder{};
        recorder().wallBeyond = c.wallBeyond;
        PlacePlayer(c.player);
        const lua_test::ReportWatch reports;
        tslMap_SpawnByCreateRule(map, 1);
        // The rule reports the unreadable x, and so does the creation of the object it lets through.
        const bool unreadable = std::string(c.x) != "1000";
        EXPECT_EQ(reports.count(), unreadable ? 1 + c.created : 0);
        if (unreadable && !c.created)
            EXPECT_EQ(reports.last(), "qix12: 'x' [0]\n");
        EXPECT_EQ(recorder().calls.size(), c.created ? 1u : 0u);
        EXPECT_EQ(Data()->pending.empty(), c.created);
        if (c.askedDir) {
            ASSERT_EQ(recorder().wallAsks.size(), 1u);
            // The wall test starts from the player's point 1, such as 700, and not from the
            // position 696 that PlacePlayer stored.
            EXPECT_EQ(recorder().wallAsks[0].first, c.player);
            EXPECT_EQ(recorder().wallAsks[0].second, c.askedDir);
        }
        // The created character is queued with the manager; it is dropped here so that it doesn't
        // outlive the document the next row replaces.
        m_world.m_manager.Clear();
    }
}

TEST_F(MapObjects, OpenPassChecksRuleTwoBeforeThePlayerIsPlaced)
{
    tslStageMap* map = Load("<obj type='BALLOON' x='500' y='0' create='2'/>\n"
                            "<obj type='BALLOON' x='3000' y='0' create='2'/>\n");
    // With the player's point at 0, the balloon at 500 is inside the default distance of 960 and
    // is made during the open pass. The one at 3000 is too far away and stays pending.
    PlacePlayer(0.0f);
    tslMap_OpenObjects(map, 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"blackScreen()", "balloon(500, 0, 180)"}));
    ASSERT_EQ(Data()->pending.size(), 1u);
    EXPECT_EQ(Data()->pending.begin()->first, 3000);
}

TEST_F(MapObjects, RuleCreationGoesThroughTheFactoryWithoutTheOpenBit)
{
    tslStageMap* map = Load("<obj type='CHARA' name='ene5' x='10' y='0' create='1' usergroup='3'/>\n"
                            "<obj type='CHARA' name='nobody' x='20' y='0' create='1'/>\n");
    // With the open-pass flag the factory would only defer a CHARA again. Both elements are put
    // into the pending set directly, so the rule check is the sole caller of the factory here.
    Data()->pending.emplace(10, Element(0));
    Data()->pending.emplace(20, Element(1));
    tslMap_SpawnByCreateRule(map, 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"boss(10, 0, -1, 3)"});
    EXPECT_TRUE(Data()->pending.empty()) << "an unknown name leaves the pending set too";
    // The boss comes back marked as added elsewhere, so the rule check must not queue it a second
    // time; the exact one-element vector would reveal a duplicate.
    EXPECT_EQ(m_world.m_manager.m_pending, std::vector<tslCChara*>{recorder().calls[0].chara})
        << "the boss queues itself, once";
}

TEST_F(MapObjects, UsergroupsJoinAtOnceOrStaggered)
{
    const std::string doc = "<obj type='WALKER' x='30' y='0' usergroup='1'/>\n"
                            "<obj type='WALKER' x='10' y='0' usergroup='1'/>\n"
                            "<obj type='WALKER' x='20' y='0' usergroup='2'/>\n"
                            "<obj type='WALKER' x='40' y='0' usergroup='1'/>\n";
    for (const bool staggered : {false, true}) {
        SCOPED_TRACE(staggered);
        tslStageMap* map = Load(doc);
        tslMap_OpenObjects(map, 0);
        recorder().calls.clear();
        // Removes the black screen made by the open pass, so that the queue counts below cover the
        // usergroup alone.
        m_world.m_manager.Clear();
        // Schedule entries are keyed by absolute frame. Subtracting this starting frame turns them
        // into delays that don't depend on the manager's state.
        const int32_t frame = m_world.m_manager.m_schedule->frame;

        tslCChara* first = tslMap_CreateUserGroup(map, 1, false, staggered);
        // Staggering delays only the joining: the creators run at once, in ascending x, in both
        // modes. The return value is the character with the smallest x.
        EXPECT_EQ(Calls(), (std::vector<std::string>{"walker(10, 0, 180, 0)", "walker(30, 0, 180, 0)",
                                                     "walker(40, 0, 180, 0)"}));
        EXPECT_EQ(first, recorder().calls[0].chara);
        EXPECT_EQ(PendingGroups(), std::vector<int32_t>{2});
        std::vector<int32_t> due;
        for (const auto& [at, entry] : m_world.m_manager.m_schedule->entries)
            due.push_back(at - frame);
        // When staggered, the first character is queued immediately and the others follow 4 frames
        // apart, at +4 and +8. Otherwise the three are queued together and nothing is scheduled.
        if (staggered) {
            EXPECT_EQ(m_world.m_manager.m_pending.size(), 1u);
            EXPECT_EQ(due, (std::vector<int32_t>{4, 8}));
        } else {
            EXPECT_EQ(m_world.m_manager.m_pending.size(), 3u);
            EXPECT_TRUE(due.empty());
        }
        m_world.m_manager.Clear();
    }
}

TEST_F(MapObjects, UsergroupFromTheDocumentMakesEveryObjectAgain)
{
    tslStageMap* map = Load("<obj type='WALKER' x='30' y='0' usergroup='1'/>\n"
                            "<obj type='DAMBOX' x='10' y='0' usergroup='1'/>\n"
                            "<obj type='WALKER' x='20' y='0' usergroup='2'/>\n");
    tslMap_OpenObjects(map, 0);
    recorder().calls.clear();
    // The third argument makes the call read the document instead of the pending set. That is why
    // the box, already made by the open pass, is made again, and why it comes before the walker: x
    // 10 precedes x 30 although the document lists them the other way round.
    tslMap_CreateUserGroup(map, 1, true, false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"damageBox(0, 10, (6 -4 14 4))", "walker(30, 0, 180, 0)"}));
    EXPECT_EQ(PendingGroups(), (std::vector<int32_t>{2, 1})) << "the pending set is left alone";
}

TEST_F(MapObjects, CountingFiltersByGroupAndStopsAtTheLimit)
{
    tslStageMap* map = Load("<obj type='CHARA' x='1' y='0' usergroup='4'/>\n"
                            "<obj type='CHARA' x='2' y='0' usergroup='4' group='0'/>\n"
                            "<obj type='CHARA' x='3' y='0' usergroup='4' group='2'/>\n"
                            "<obj type='CHARA' x='4' y='0' usergroup='4' group='5'/>\n"
                            "<obj type='CHARA' x='5' y='0' usergroup='4' group='1'/>\n"
                            "<obj type='CHARA' x='6' y='0' usergroup='5'/>\n");
    tslMap_OpenObjects(map, 0);
    // A filter of -1 accepts any group. The filter is not compared with the raw attribute, since 5
    // matches nothing although one element has group='5'. A limit of 0 or below counts everything;
    // a positive one stops the count, and it applies after the filter: two elements match filter
    // 2, but limit 1 returns 1.
    const struct {
        int32_t usergroup;
        int32_t filter;
        int32_t limit;
        int32_t count;
    } cases[] = {
        {4, -1, 0, 5}, {4, 2, 0, 2}, {4, 0, 0, 1}, {4, 1, 0, 1}, {4, 5, 0, 0},
        {4, -1, 3, 3}, {4, 2, 1, 1}, {4, -1, -1, 5}, {5, -1, 0, 1}, {6, -1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tslMap_CountUserGroup(map, c.usergroup, c.filter, c.limit), c.count)
            << c.usergroup << " " << c.filter << " " << c.limit;
    // A null map counts as having no objects.
    EXPECT_EQ(tslMap_CountUserGroup(nullptr, 4), 0);
}

TEST_F(MapObjects, RemovalAndTheFirstPendingPosition)
{
    const std::string doc = "<obj type='WALKER' x='30' y='7' usergroup='1'/>\n"
                            "<obj type='WALKER' x='10' y='8' usergroup='2'/>\n"
                            "<obj type='WALKER' x='20' y='9' usergroup='1'/>\n";
    tslStageMap* map = Load(doc);
    tslMap_OpenObjects(map, 0);
    // The first position is the one with the smallest x and not the first in the document, and y
    // comes from the same element.
    tslMapPoint first = tslMap_GetFirstPendingPosition(map);
    EXPECT_EQ(first.x, 10);
    EXPECT_EQ(first.y, 8);
    tslMap_RemoveUserGroup(map, 2);
    EXPECT_EQ(PendingGroups(), (std::vector<int32_t>{1, 1}));
    first = tslMap_GetFirstPendingPosition(map);
    EXPECT_EQ(first.x, 20);
    EXPECT_EQ(first.y, 9);
    // A usergroup of -1 removes every pending element, whatever its group.
    tslMap_RemoveUserGroup(map, -1);
    EXPECT_TRUE(Data()->pending.empty());
    // An empty pending set gives (0, 0), which a caller can't tell from an object placed at the
    // origin.
    first = tslMap_GetFirstPendingPosition(map);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_TRUE(recorder().calls.size() == 1u) << "removal creates nothing (only the black screen was made)";
}

// ---- ambient sound ----

class AmbientSound : public core_test::DataTreeOn<MapObjects> {
protected:
    // The order matters: the base fixture prepares the data tree, the files are written into it,
    // and only then is the sound manager started. Capture mode is switched on around tslSound_Init
    // alone and set back to 0 directly afterwards.
    void SetUp() override
    {
        core_test::DataTreeOn<MapObjects>::SetUp();
        const std::vector<int16_t> tone = datakit::sine_tone(22050, 2, 22050, 220.0);
        write({core_test::packed("sound.luabin", "wind = 'amb/wind.ogg'\n"),
               {"amb/wind.ogg", datakit::ogg_vorbis_file(tone, 2, 22050), true},
               {"amb/rain.ogg", datakit::ogg_vorbis_file(tone, 2, 22050), true}});
        plat::audio_use_capture(44100);
        tslSound_Init(&m_manager, reinterpret_cast<plat::Window*>(&m_window));
        plat::audio_use_capture(0);
        g_sound = &m_manager;
    }
    // Undoes SetUp in reverse. The manager has to be shut down while g_sound still points to it,
    // and the global is cleared because the manager is a member that dies with the fixture.
    void TearDown() override
    {
        tslSound_Exit(g_sound);
        g_sound = nullptr;
        core_test::DataTreeOn<MapObjects>::TearDown();
    }
    // Group 3 holds the ambient sound's buffers; it is the same group whose volume the tests read.
    static std::vector<QSoundBuffer*>& Ambient() { return tslSound_Groups[3].m_buffers; }

    tslSoundManager m_manager;
    int m_window = 0;
};

TEST_F(AmbientSound, VolumesScaleToTheByteRange)
{
    // Volumes are percentages in the document and bytes in memory, with the fraction dropped: 50
    // gives 127.5 and so 127, 10 gives 25.5 and so 25. Without the attributes the range is 0 to
    // 255. The two distances are kept as written.
    Load("<obj type='SOUND' x='5' file='amb/wind.ogg' name='w' vol_max='50' vol_min='10' range_inner='1' "
         "range_outer='2'/>\n<obj type='SOUND' x='6'/>\n<obj type='SOUND' x='7' file='amb/rain.ogg'/>\n");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(tslMap_CreateObject(Data(), Element(i), 0).chara, nullptr);
    // The three elements return no character; what they leave behind is an entry in the document's
    // sound list, and the second element leaves none.
    ASSERT_EQ(Data()->sounds.size(), 2u) << "a sound without a file is no sound";
    const tslMapSound& s = Data()->sounds[0];
    EXPECT_EQ(s.name, "w");
    EXPECT_EQ(s.file, "amb/wind.ogg");
    EXPECT_EQ(s.volMax, 127);
    EXPECT_EQ(s.volMin, 25);
    EXPECT_EQ(s.rangeInner, 1);
    EXPECT_EQ(s.rangeOuter, 2);
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(Data()->sounds[1].volMax, 255);
    EXPECT_EQ(Data()->sounds[1].volMin, 0);
}

TEST_F(AmbientSound, VolumeFollowsTheListenersDistance)
{
    tslStageMap* map = Load("<obj type='SOUND' x='1000' file='amb/wind.ogg' range_inner='100' range_outer='500'/>\n");
    tslMap_OpenObjects(map, 0);
    // Full volume up to distance 100, then a linear fall to 0 at 500, scaled by the effects volume
    // and rounded. At 700 the distance is 300, so (500 - 300) / 400 is one half: 255 gives 128. At
    // 1480 a twentieth is left, 13. At 1490 the formula would still give about 6, but the expected
    // result is silence with the sound stopped. The last step checks that it starts again.
    const struct {
        float listener;
        int32_t effects;
        int32_t volume; // group 3's volume after the step
        bool playing;
    } steps[] = {
        {1000.0f, 255, 255, true}, {1100.0f, 255, 255, true}, {700.0f, 255, 128, true},
        {1300.0f, 128, 64, true},  {1480.0f, 255, 13, true},  {1490.0f, 255, 0, false},
        {-400.0f, 255, 0, false},  {950.0f, 255, 255, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.listener);
        m_manager.m_effects_volume = s.effects;
        tslMap_StepAmbientSound(map, s.listener);
        EXPECT_EQ(tslSound_GetGroupVolume(3), s.volume);
        // A sound that is fading out still counts as playing, so the frames are run until the fade
        // is over; only then does is_playing show whether the sound was meant to stop.
        for (int frame = 0; frame < 31; ++frame)
            tslSound_FlushSE(); // lets a fade-out run to its end
        bool playing = false;
        for (QSoundBuffer* buffer : Ambient())
            playing = playing || buffer->is_playing();
        EXPECT_EQ(playing, s.playing);
        EXPECT_LE(Ambient().size(), 1u) << "a playing ambient sound is not started twice";
    }
    // A null map is accepted here and treated like a map without sounds.
    tslMap_UpdateAmbientSound(nullptr, 0.0f);
    EXPECT_EQ(tslSound_GetGroupVolume(3), 0) << "no sound fades the ambient sound out";
}

TEST_F(AmbientSound, TheSoundWithTheSmallerXPlays)
{
    // Entries are added as the open pass walks the elements in ascending x, so the sound at 100
    // comes before the one at 300 despite its place in the document. With equal x the document
    // order decides, and rain.ogg stays first.
    const struct {
        const char* doc;
        const char* file;
    } cases[] = {
        {"<obj type='SOUND' x='300' file='amb/rain.ogg'/>\n<obj type='SOUND' x='100' file='amb/wind.ogg'/>\n",
         "amb/wind.ogg"},
        {"<obj type='SOUND' x='100' file='amb/rain.ogg'/>\n<obj type='SOUND' x='100' file='amb/wind.ogg'/>\n",
         "amb/rain.ogg"},
    };
    for (const auto& c : cases) {
        tslStageMap* map = Load(c.doc);
        tslMap_OpenObjects(map, 0);
        ASSERT_EQ(Data()->sounds.size(), 2u);
        EXPECT_EQ(Data()->sounds[0].file, c.file);
    }
}

} // namespace
