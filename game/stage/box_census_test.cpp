// Every character the map's object factory, the stage library's creating functions and the bosses
// make answers a box query without a rectangle exactly as it answers with one. The collision
// passes and the formatter ask for the value of an attacker's or a victim's box that way, so a
// character that wrote through the missing rectangle brought the game down as soon as the player
// touched it, shot it or met it. Each character is made on the sample enemy room next to the
// player and stepped with the world (with the attack and contact passes) for a while, so that the
// states in which its boxes come and go are visited; every frame each character of the world,
// with whatever it made meanwhile (shots, parts, gems, effects), is asked every box kind at the
// indices the passes reach and a few beyond.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <lua.hpp>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_test_support.h"
#include "game/player/player.h"
#include "game/stage/map_data.h"
#include "game/stage/map_objects.h"
#include "game/stage/map_objects_test_support.h"
#include "game/stage/stage.h"
#include "game/stage/stage_lua.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_test_support.h"

namespace {

constexpr int32_t kEnemyRoom = 2;   // the sequence's scene of the sample enemy room
constexpr int32_t kPlaying = 24;    // the stage's state of play
constexpr int32_t kFrames = 150;    // frames each character is stepped and asked
constexpr int32_t kMissesPast = 3;  // indices asked past the last box found
constexpr int32_t kIndexLimit = 64; // the highest index asked
constexpr float kAhead = 160.0f;    // how far right of the player each character is made

// Box kinds the passes ask (damage, attack, body, sensor) and one no character has.
constexpr int32_t kKinds[] = {TSL_BOX_DAMAGE, TSL_BOX_ATTACK, TSL_BOX_BODY, TSL_BOX_SENSOR, 4};

// The names the "CHARA" map object and the library's l_addenemy create by.
const char* const kCharaNames[] = {
    "ENE1",       "ENE2",         "ENE3",        "ENE4",     "ENE5",       "10",
    "22",         "RIE_NPC",      "RIE_OBJ",     "BOSS_RIE", "SETSU_BOSS", "SETSU",
    "MATSU_BOSS", "TOUYA_BOSS",   "KOUSEI_BOSS", "KOUSEI",   "KOUSEI_NPC", "AMAVI_NPC",
    "AMAVI",      "AMAVI_OBJ",    "AMAVI_OBJ_UWABAKI",       "BOSS_NET",   "BOSS_FOLMYNE",
    "STELLARCLOCKS",
};

// The names l_addenemy knows besides those.
const char* const kLibraryNames[] = {"WALKER", "WALKER_ZMOVE", "WALKER_GEN", "TOKEN"};

// Attributes a map object type needs to make something (besides type, x and y), one map object
// per entry; a type not listed is made once with no other attribute.
const std::map<std::string, std::vector<std::string>>& object_attributes()
{
    static const std::map<std::string, std::vector<std::string>> attributes = [] {
        std::map<std::string, std::vector<std::string>> a;
        a["ANCHER"] = {"name='mov:sample.avi'"};
        a["ITEM"] = {"id='1'", "id='108'", "id='109'", "id='150'", "id='200'"};
        a["NPC"] = {"edge='townsman.edg' action='2' radius='80' speed='1.5' ground='1'"};
        a["KONOPI"] = {"", "count='-2'"};
        a["TROOPER"] = {"", "action_type='3' shield_type='1'", "action_type='4' shield_type='2'", "action_type='5'"};
        for (const char* name : kCharaNames)
            a["CHARA"].push_back(std::string("name='") + name + "'");
        return a;
    }();
    return attributes;
}

// Map object types that make no character of their own.
const std::set<std::string> kNoCharacter = {"SOUND"};

// The disagreements of one character: each box query whose answer without a rectangle differs
// from its answer with one.
void ask_boxes(tslCChara* a_chara, std::set<std::string>* a_faults)
{
    for (int32_t kind : kKinds) {
        int32_t misses = 0;
        for (int32_t index = 0; index <= kIndexLimit && misses <= kMissesPast; ++index) {
            QRect rect{-7, -7, -7, -7};
            const int32_t with = a_chara->GetBox(&rect, kind, index);
            const int32_t without = a_chara->GetBox(nullptr, kind, index);
            misses = with != 0 ? 0 : misses + 1;
            if (with != without)
                a_faults->insert(tslTest_ClassName(typeid(*a_chara)) + " kind " + std::to_string(kind) + " index "
                                 + std::to_string(index) + ": " + std::to_string(with) + " with a rectangle, "
                                 + std::to_string(without) + " without");
        }
    }
}

class BoxCensus : public stage_test::StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        StartStage(kEnemyRoom);
        ASSERT_NE(g_player, nullptr);
        ASSERT_NE(g_stageMap, nullptr);
        RecordScript();
        m_home = g_player->m_pos;
        // A boss registered and alive, as in a boss hall: some characters have boxes only then.
        m_boss = new tslCChara;
        m_boss->m_life = 1;
        tslChara_Queue(m_boss);
        g_stageBossId = m_boss->m_id;
        Step();
        for (const tslCChara* chara : Everyone())
            m_keep.insert(chara->m_id);

        m_ls = luaL_newstate();
        luaL_openlibs(m_ls);
        tslStage_RegisterLua(m_ls);
    }
    void TearDown() override
    {
        lua_close(m_ls);
        g_stageBossId = 0;
        StageFixture::TearDown();
    }

    static std::vector<tslCChara*> Everyone()
    {
        std::vector<tslCChara*> all;
        for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
            all.insert(all.end(), list->begin(), list->end());
        return all;
    }

    // One frame of play; the player does not fall, so the round stays in play.
    void Step()
    {
        g_player->m_life = g_player->m_maxLife;
        m_stage->m_state = kPlaying;
        tslStage_OnFrameStep(m_stage.get());
        tslStage_Tick(nullptr);
    }

    // Steps the world, asking every character's boxes each frame (and once before the first),
    // then removes everything the round made and puts the player back.
    void Round(const std::string& a_what)
    {
        SCOPED_TRACE(a_what);
        std::set<std::string> faults;
        for (int32_t frame = 0; frame <= kFrames; ++frame) {
            if (frame > 0)
                Step();
            for (tslCChara* chara : Everyone())
                ask_boxes(chara, &faults);
        }
        for (const std::string& fault : faults)
            ADD_FAILURE() << fault;
        for (tslCChara* chara : Everyone())
            if (!m_keep.count(chara->m_id))
                chara->Kill();
        g_stageBossId = m_boss->m_id;
        tslStage_Tick(nullptr);
        g_player->SetPosition(m_home);
        g_player->m_life = g_player->m_maxLife;
    }

    // Whether a character that was not there before the round has joined or waits to join.
    bool MadeSomething() const
    {
        for (const tslCChara* chara : Everyone())
            if (!m_keep.count(chara->m_id) && !(chara->m_flags & TSL_CHARA_KILLED))
                return true;
        return false;
    }

    // Calls one function of the stage library with the arguments (Lua text).
    void CallLibrary(const std::string& a_call)
    {
        ASSERT_EQ(luaL_loadbuffer(m_ls, a_call.data(), a_call.size(), "census"), 0);
        ASSERT_EQ(lua_pcall(m_ls, 0, 0, 0), 0) << lua_tostring(m_ls, -1);
    }

    std::string Where() const
    {
        return std::to_string(static_cast<int32_t>(m_home.x + kAhead)) + ", " +
               std::to_string(static_cast<int32_t>(m_home.y - 80.0f));
    }

    QVec2 m_home{};
    tslCChara* m_boss = nullptr;
    std::set<int32_t> m_keep;
    lua_State* m_ls = nullptr;
};

// Every type of the factory's table, with each attribute set it needs, made as the map makes a
// pending object when the player comes near.
TEST_F(BoxCensus, MapObjectsAnswerWithoutARectangleAsWithOne)
{
    const std::vector<std::string> types = tslMap_ObjectTypes();
    ASSERT_FALSE(types.empty());
    for (const std::string& type : types) {
        const auto found = object_attributes().find(type);
        const std::vector<std::string> sets = found == object_attributes().end() ? std::vector<std::string>{""}
                                                                                 : found->second;
        for (const std::string& attributes : sets) {
            const std::string element = "<obj type='" + type + "' x='" +
                                        std::to_string(static_cast<int32_t>(m_home.x + kAhead)) + "' y='" +
                                        std::to_string(static_cast<int32_t>(m_home.y - 80.0f)) + "' " +
                                        attributes + "/>\n";
            SCOPED_TRACE(element);
            std::unique_ptr<tslMapData> data = map_test::map_data(element);
            ASSERT_NE(data, nullptr);
            const tslMapObjectResult made =
                tslMap_CreateObject(data.get(), data->objList->m_children.at(0).get(), 0);
            if (made.chara && !made.addedElsewhere)
                tslChara_Queue(made.chara);
            EXPECT_EQ(MadeSomething(), !kNoCharacter.count(type));
            Round(element);
        }
    }
}

// The stage library's enemy function with every name it knows, and its object function.
TEST_F(BoxCensus, LibraryCharactersAnswerWithoutARectangleAsWithOne)
{
    std::vector<std::string> calls;
    for (const char* name : kLibraryNames)
        calls.push_back(std::string("l_addenemy('") + name + "', " + Where() + ", 9, 0)");
    for (const char* name : kCharaNames)
        calls.push_back(std::string("l_addenemy('") + name + "', " + Where() + ", 9, 1)");
    calls.push_back("l_newobj(26, " + Where() + ", 2, 9)");
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        CallLibrary(call);
        EXPECT_TRUE(MadeSomething());
        Round(call);
    }
}

} // namespace
