/*
 * Plays event boxes in a small test world with a real Lua script and compares what happened as
 * text. The fixture builds world, player and script; a test adds boxes and either fires them
 * directly or lets Run place the player and step the world. The script's functions append to a Lua
 * table, which Collect empties after a frame into entries such as "0:A". Tables of cases call
 * Fresh before each case, because firings change globals, repeats and the character list. The last
 * tests cover damage areas and attack objects in the same world.
 */
#include "game/stage/event_box.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/stream.h"
#include "engine/script/lua_test_support.h"
#include "game/hud/message/signs.h"
#include "game/player/player.h"
#include "game/stage/attack_obj.h"
#include "game/stage/damage_box.h"
#include "game/stage/map_objects_test_support.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"

namespace {

// Player 1 as the boxes meet it: a body box, and attack and damage boxes when the test gives
// them; it stands where the test puts it and keeps the hits it takes.
class EventPlayer : public tslCStillPlayer {
public:
    EventPlayer()
    {
        m_collGroup = 1;
        m_updateGroup = 1;
        // Assigned, not added, so whatever flags the base class set are dropped.
        m_flags = TSL_CHARA_DAMAGEABLE;
    }
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
    {
        // The kind serves as index into has and boxes, so the sensor kind, 3, must be turned away
        // before the lookup.
        if (a_index != 0 || a_kind < 0 || a_kind > 2 || !has[a_kind])
            return 0;
        if (a_rect)
            *a_rect = boxes[a_kind];
        return 1;
    }
    void Step() override {}
    bool OnDamaged(tslHitRecord* a_hit) override
    {
        // Kept as a copy, because the record belongs to the caller and may be gone when the test
        // reads it.
        hits.push_back(*a_hit);
        return true;
    }

    // Ordered by box kind, which differs from the contact codes in event_box.cpp, where 0 is
    // attack and 1 is damage.
    QRect boxes[3] = {{-10, -40, 10, 0}, {-30, -30, 30, -10}, {-8, -32, 8, 0}}; // damage, attack, body
    // With the body alone by default, a test of the attack or damage triggers has to switch the
    // box on first.
    bool has[3] = {false, false, true};
    std::vector<tslHitRecord> hits;
};

// A sign that keeps what it is asked to do.
class RecordingGoSign : public tslISign {
public:
    void Show(int32_t a_id, int32_t a_a, int32_t a_b, int32_t a_c) override
    {
        log += "show " + std::to_string(a_id) + " " + std::to_string(a_a) + " " + std::to_string(a_b) + " "
            + std::to_string(a_c) + ";";
    }
    void Hide() override { log += "hide;"; }
    void Reset() override {}
    void Step() override {}
    void Draw() override {}
    int32_t Query(int32_t) override { return 0; }
    std::string log;
};

// Derives from the real jump sign because the box's action casts g_jumpSign to that class; a plain
// tslISign would not be started.
class RecordingJumpSign : public tslCJumpSign {
public:
    void Start() override { log += "start;"; }
    void Hide() override { log += "hide;"; }
    std::string log;
};

std::string str(const QRect& a_r)
{
    // Rectangles are compared as text, so a failed check shows all four edges at once.
    return std::to_string(a_r.left) + "," + std::to_string(a_r.top) + "," + std::to_string(a_r.right) + ","
        + std::to_string(a_r.bottom);
}
std::string str(const QVec2& a_v)
{
    return std::to_string(a_v.x) + "," + std::to_string(a_v.y);
}

// Every script function the boxes call notes what it was called with.
const char kScript[] = "notes = {}\n"
                       "function note(x) notes[#notes + 1] = x end\n"
                       "function msg_sync(a, b) note('sync ' .. a .. ' ' .. b) end\n"
                       "function msg_async(a, b) note(a) end\n"
                       "function msg_async2(a, b) note('async2 ' .. a .. ' ' .. b) end\n"
                       "function call3(a, b, c) note('call ' .. a .. b .. c) end\n"
                       "function onFrameStep() end\n";

// Where the player stands against the boxes of the timeline tests, which span x 100..300 and
// y 0..200: wholly inside, half out across the left side, or far away.
const QVec2 kInside{200.0f, 100.0f};
// Here the body box spans x 92 to 108 and the attack box 70 to 130, so both cross the area's left
// edge at 100.
const QVec2 kAcrossEdge{100.0f, 100.0f};
// Far outside the area, for frames in which no meeting may happen; Run uses it when a test gives
// no place.
const QVec2 kAway{900.0f, 100.0f};
const QRect kArea{100, 0, 300, 200};

class EventBoxTest : public lua_test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // These reports are made once per program run, so an earlier test could otherwise swallow
        // the one a later test counts.
        tslStageScript_ResetReportSwitches();
        tslEventBox_ResetReportSwitch();
        tslMapChange_Clear();
        m_trace.clear();
        m_world = std::make_unique<TestWorld>();
        m_player = m_world->Join(new EventPlayer);
        // The boxes accept this character alone as the one who meets them, so the global must name
        // the player of the current world.
        g_player = m_player;
        Script("");
    }
    void TearDown() override
    {
        // The globals are cleared before what they point to is destroyed, so that nothing reached
        // while the world goes down can call into a dead script host.
        g_goSign = nullptr;
        g_jumpSign = nullptr;
        g_stageScript = nullptr;
        m_host.reset();
        m_world.reset();
        tslMapChange_Clear();
        LuaTest::TearDown();
    }

    // A new world and script for the next case of a table.
    void Fresh()
    {
        // Boxes, characters and the script of the previous case end here, and the sign globals
        // become null; a test that needs signs has to set them again.
        TearDown();
        SetUp();
    }

    // The host over the common script and a_extra (which may redefine its functions).
    void Script(const std::string& a_extra)
    {
        // Lua runs the text from top to bottom, so a function defined again in a_extra replaces
        // the common one.
        const std::string text = kScript + a_extra;
        QMemoryStream* stream
            = QMemoryStream::create_from_buffer("stage.lua", text.data(), static_cast<int32_t>(text.size()));
        // The assignment below destroys the old host, so the global must not point to it
        // meanwhile.
        g_stageScript = nullptr;
        m_host = std::make_unique<tslCStageScript>(stream);
        // Gives up the reference that creating the stream gave this function.
        stream->release();
        g_stageScript = m_host.get();
    }

    // By default the box touches off on the body, without lag or rest, and repeats without end, so
    // a case names only what it changes.
    tslCEventBox* Box(const std::string& a_name, int32_t a_action, const std::vector<std::string>& a_args,
                      int32_t a_repeat = -1, int32_t a_delay = 0, int32_t a_trigger = 1, int32_t a_lag = 0,
                      const std::string& a_link = "", int32_t a_muki = 0, bool a_impassable = false,
                      const QRect& a_area = kArea)
    {
        return m_world->Join(new tslCEventBox(a_area, a_action, a_args, a_repeat, a_delay, a_trigger, a_lag,
                                              a_impassable, a_name, a_link, a_muki));
    }
    // A box that notes its name through "msg_async" when it fires.
    tslCEventBox* Noting(const std::string& a_name, int32_t a_trigger = 0, int32_t a_lag = 0,
                         const std::string& a_link = "", int32_t a_muki = 0)
    {
        // With the default trigger 0 a meeting does nothing, so such a box shows purely that a
        // link or a direct Fire reached it.
        return Box(a_name, TSL_EVENT_MSG_ASYNC, {a_name}, -1, 0, a_trigger, a_lag, a_link, a_muki);
    }

    // The notes since the last call, each as "frame:note", separated by blanks.
    void Collect(int32_t a_frame)
    {
        lua_State* ls = m_host->state();
        // The table is replaced as it is read, so a note is reported once. The bar separates
        // notes, so a note must not contain one.
        ASSERT_EQ(luaL_dostring(ls, "local t = table.concat(notes, '|') notes = {} return t"), 0);
        // Copied before the pop, after which Lua may free its own string.
        std::string all = lua_tostring(ls, -1);
        lua_pop(ls, 1);
        size_t at = 0;
        while (!all.empty() && at <= all.size()) {
            // Cuts the text at the bars: "sync S|L" collected in frame 1 becomes "1:sync S 1:L".
            const size_t bar = all.find('|', at);
            const std::string note = all.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
            m_trace += (m_trace.empty() ? "" : " ") + std::to_string(a_frame) + ":" + note;
            if (bar == std::string::npos)
                break;
            at = bar + 1;
        }
    }
    // Runs a_frames frames with the player placed by a_place before each; the notes of the run.
    std::string Run(int32_t a_frames, const std::function<QVec2(int32_t)>& a_place = nullptr)
    {
        // Trace and frame numbers start afresh with each call, so a second Run in a test counts
        // from 0 again.
        m_trace.clear();
        for (int32_t frame = 0; frame < a_frames; ++frame) {
            // Placed before the step, so the contacts of this same frame already see the new
            // position.
            m_player->m_pos = a_place ? a_place(frame) : kAway;
            m_world->Step();
            Collect(frame);
        }
        return m_trace;
    }

    std::unique_ptr<TestWorld> m_world;
    EventPlayer* m_player = nullptr;
    std::unique_ptr<tslCStageScript> m_host;
    std::string m_trace;
};

TEST_F(EventBoxTest, MeetingsRestsLagsAndRepeatsFrameByFrame)
{
    const struct {
        const char* name;
        int32_t repeat, delay, trigger, lag, muki, mapMuki;
        bool impassable;
        std::vector<std::pair<int32_t, QVec2>> places; // from frame first, the player stands there
        int32_t frames;
        const char* trace;
        bool gone;
    } cases[] = {
        // Fires on touching, then again each time its 60 frames of rest are over.
        {"unlimited with delay 60", -1, 60, 1, 0, 0, 1, false, {{0, kInside}}, 130, "0:R 60:R 120:R", false},
        // Armed by one touch, it fires once the lag has counted down, the player long gone.
        {"lag 30 after leaving", 1, 0, 1, 30, 0, 1, false, {{0, kInside}, {1, kAway}}, 40, "31:R", true},
        // A body half out of the box does not count for trigger 2; it does for trigger 1.
        {"trigger 2 whole body", 1, 0, 2, 0, 0, 1, false, {{0, kAcrossEdge}, {10, kInside}}, 20, "10:R", true},
        {"trigger 1 touching", 1, 0, 1, 0, 0, 1, false, {{0, kAcrossEdge}, {10, kInside}}, 20, "0:R", true},
        // A box for one direction works only on a map facing that way.
        {"muki against the map", -1, 0, 1, 0, 1, -1, false, {{0, kInside}}, 30, "", false},
        {"muki with the map", 1, 0, 1, 0, -1, -1, false, {{0, kInside}}, 30, "0:R", true},
        // Three firings ten frames apart, then the box is gone.
        {"repeat 3", 3, 10, 1, 0, 0, 1, true, {{0, kInside}}, 40, "0:R 10:R 20:R", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Set after Fresh, which builds a new world and with it a new map.
        m_world->m_stage.m_map.attributes.muki = c.mapMuki;
        tslCEventBox* box = Box("R", TSL_EVENT_MSG_ASYNC, {"R"}, c.repeat, c.delay, c.trigger, c.lag, "", c.muki,
                                c.impassable);
        // The world lets go of the box after its last firing, yet its flags are read below; this
        // reference keeps it alive until the release.
        box->addref();
        const auto place = [&](int32_t a_frame) {
            // The last entry whose frame has been reached wins, so the places must be listed in
            // rising order of frames.
            QVec2 at = kAway;
            for (const auto& p : c.places)
                if (a_frame >= p.first)
                    at = p.second;
            return at;
        };
        int32_t rangeAfterFirst = 0;
        for (int32_t frame = 0; frame < c.frames; ++frame) {
            m_player->m_pos = place(frame);
            m_world->Step();
            Collect(frame);
            // With three repeats the first firing leaves two, so the box still blocks the way at
            // this point.
            if (frame == 0)
                rangeAfterFirst = g_playerRange.right;
        }
        // With a delay of 60 the rest runs from 60 down to 0 in the steps of frames 1 to 60, and
        // the contacts of frame 60 fire the box again.
        EXPECT_EQ(m_trace, c.trace);
        EXPECT_EQ(m_world->IsActive(box), !c.gone);
        if (c.impassable) {
            EXPECT_EQ(rangeAfterFirst, 200) << "the box blocks the player's way until its last firing";
            EXPECT_EQ(g_playerRange.right, INT32_MAX) << "the range opens with the last firing";
            EXPECT_EQ(box->m_flags & TSL_CHARA_AREA_BLOCKER, 0u);
        }
        box->release();
    }
}

TEST_F(EventBoxTest, TriggersByTheKindOfThePlayersBoxAndWhetherItLiesWhollyInside)
{
    // Odd triggers need a touch, even ones the whole box inside. The body box is present in all
    // cases, so those that stay silent also show that it does not stand in for an attack or damage
    // box.
    const struct {
        int32_t trigger;
        bool attack, damage; // besides the body box
        QVec2 place;
        bool dead;
        bool fires;
    } cases[] = {
        {3, true, false, kAcrossEdge, false, true},  {4, true, false, kAcrossEdge, false, false},
        {4, true, false, kInside, false, true},      {3, false, true, kInside, false, false},
        {5, false, true, kAcrossEdge, false, true},  {6, false, true, kAcrossEdge, false, false},
        {6, false, true, kInside, false, true},      {5, true, false, kInside, false, false},
        {0, true, true, kInside, false, false},      {9, true, true, kInside, false, false},
        {1, false, false, kInside, true, false}, // a dead player meets nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.trigger) + (c.attack ? " attack" : "") + (c.damage ? " damage" : ""));
        Fresh();
        m_player->has[TSL_BOX_ATTACK] = c.attack;
        m_player->has[TSL_BOX_DAMAGE] = c.damage;
        // No life left makes IsDead hold, and TriggerHolds then refuses the meeting.
        if (c.dead)
            m_player->m_life = 0;
        Box("P", TSL_EVENT_MSG_ASYNC, {"P"}, 1, 0, c.trigger);
        // One repeat gives at most one note, although the player stays in place for both frames.
        EXPECT_EQ(Run(2, [&](int32_t) { return c.place; }), c.fires ? "0:P" : "");
    }
    // Another character of the player side is not player 1.
    Fresh();
    // Joined to the world but not named by g_player. Run keeps the real player far away, so this
    // one alone touches the box.
    auto* other = m_world->Join(new EventPlayer);
    other->m_pos = kInside;
    Box("P", TSL_EVENT_MSG_ASYNC, {"P"}, 1, 0, 1);
    EXPECT_EQ(Run(2), "");
}

TEST_F(EventBoxTest, LinksFireAtOnceOrAfterTheirLagAndSkipTheDirection)
{
    m_world->m_stage.m_map.attributes.muki = -1;
    // The link has a blank before the comma and a lower-case b, so splitting and the name search
    // are tested along with it.
    Noting("A", 1, 0, "b , C");
    Noting("B", 0, 0, "", 1); // works only on rightward maps when met, but a link needs no meeting
    // Armed in frame 0, its lag of 20 reaches 0 in frame 20, and it fires in the step of frame 21.
    Noting("C", 0, 20);
    EXPECT_EQ(Run(30, [](int32_t a_frame) { return a_frame == 0 ? kInside : kAway; }), "0:A 0:B 21:C");
}

TEST_F(EventBoxTest, ABoxNamedAgainInItsOwnChainOfLinksFiresOnce)
{
    // In the third case A fires B and B fires C. C's link back to B is skipped, then B's own link
    // to A, so two skips still leave a single report.
    const struct {
        const char* name;
        const char* linkA;
        const char* linkB;
        const char* trace;
    } cases[] = {
        {"itself", "a", "", "0:A"},
        {"each other", "B", "A", "0:A 0:B"},
        {"through a third", "B", "C,A", "0:A 0:B 0:C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Made after Fresh has switched the report back on, so it sees this case's loop alone.
        lua_test::ReportWatch reports;
        Noting("A", 1, 0, c.linkA);
        Noting("B", 0, 0, c.linkB);
        Noting("C", 0, 0, "B");
        EXPECT_EQ(Run(1, [](int32_t) { return kInside; }), c.trace);
        EXPECT_EQ(reports.count(), 1) << "the loop is reported";
    }
}

// Each scripted action starts its own function of the stage script with the box's arguments.
TEST_F(EventBoxTest, EachScriptedActionCallsItsFunctionWithItsArguments)
{
    // TSL_EVENT_CALL takes the function name from its second argument and passes on the three
    // after it; its first is not used.
    const struct {
        int32_t action;
        std::vector<std::string> args;
        const char* trace;
    } cases[] = {
        {TSL_EVENT_MSG_SYNC, {"A", "b"}, "0:sync A b"},
        {TSL_EVENT_MSG_ASYNC, {"A", "b"}, "0:A"},
        {TSL_EVENT_MSG_ASYNC2, {"A", "b"}, "0:async2 A b"},
        {TSL_EVENT_CALL, {"", "call3", "x", "y", "z"}, "0:call xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        Fresh();
        Script("");
        Box("S", c.action, c.args, 1, 0, 1);
        // The single repeat is spent in frame 0, so frames 1 and 2 add no second call.
        EXPECT_EQ(Run(3, [](int32_t) { return kInside; }), c.trace);
    }
}

TEST_F(EventBoxTest, AFailedScriptStartSpendsNothingAndTheBoxFiresAgainAtTheNextMeeting)
{
    // Failure is seen from four sides: no note, no linked L, the repeat still 1 and no rest begun.
    // The quote in "a'" has to reach the function unchanged.
    const struct {
        const char* name;
        const char* script;
        int32_t action;
        std::vector<std::string> args;
        const char* trace;
        bool gone;
    } cases[] = {
        // The first call raises an error: no repeat spent, no rest, no link; the next meeting
        // (one frame later, although the rest would be 60) fires it for good.
        {"run error once",
         "function msg_sync(a, b) tries = (tries or 0) + 1 if tries == 1 then error('x') end note('sync ' .. a) end",
         TSL_EVENT_MSG_SYNC,
         {"S", "t"},
         "1:sync S 1:L",
         true},
        {"no such function", "msg_sync = nil", TSL_EVENT_MSG_SYNC, {"S", "t"}, "", false},
        // A name from the data that is not a plain or dotted name starts nothing.
        {"not a callable name", "", TSL_EVENT_CALL, {"", "call3() os.exit", "a", "b", "c"}, "", false},
        {"a dotted name", "lib = {f = call3}", TSL_EVENT_CALL, {"", "lib.f", "a'", "b", "c"}, "0:call a'bc 0:L", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Script(c.script);
        // The delay of 60 is there to be noticed: if a failed firing began the rest, the retry in
        // frame 1 could not happen.
        tslCEventBox* box = Box("S", c.action, c.args, 1, 60, 1, 0, "L");
        box->addref();
        Noting("L");
        EXPECT_EQ(Run(4, [](int32_t) { return kInside; }), c.trace);
        EXPECT_EQ(m_world->IsActive(box), !c.gone);
        if (!c.gone) {
            // The box was met in all four frames and failed each time, yet its one repeat is still
            // there.
            EXPECT_EQ(box->m_repeat, 1);
            EXPECT_EQ(box->m_wait, 0);
        }
        box->release();
    }
}

TEST_F(EventBoxTest, Triggers7And8WaitForTheEnemiesOfTheirKindToGo)
{
    // "0x5" is read as hexadecimal 5 and waits like "5". The group column sets the side: 2 is the
    // enemy's, 1 is not.
    const struct {
        int32_t trigger;
        const char* arg;
        int32_t kind, group;
        bool firesWhileAlive;
    } cases[] = {
        {7, "5", 5, 2, false},
        {8, "5", 5, 2, false},
        {8, "0x5", 5, 2, false},
        {8, "5", 5, 1, true}, // only the enemy side counts
        {8, "6", 5, 2, true},
        {7, "five", 5, 2, true}, // not a number: nothing to wait for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("trigger ") + std::to_string(c.trigger) + " " + c.arg);
        Fresh();
        auto* enemy = m_world->Join(new BoxChara(c.group, 0));
        // The kind has to match the number in the box's first argument for the enemy to hold the
        // box back.
        enemy->m_kind = c.kind;
        Box("T", TSL_EVENT_MSG_ASYNC, {c.arg}, 1, 0, c.trigger);
        // The first argument does double duty: it is the kind waited for and also the text that
        // msg_async notes.
        const std::string fired = std::string("0:") + c.arg;
        // The box's own step polls these triggers, so with nothing to wait for it fires in frame 0
        // without the player near.
        EXPECT_EQ(Run(3), c.firesWhileAlive ? fired : "");
        enemy->Kill();
        // Killed in this frame, it still counts until it leaves at the frame's end.
        EXPECT_EQ(Run(2), c.firesWhileAlive ? "" : std::string("1:") + c.arg);
    }
}

TEST_F(EventBoxTest, ActionsOnCharactersOfTheListedKinds)
{
    const struct {
        int32_t action;
        const char* list;
        std::vector<bool> killed; // kinds 3, 4, 5
        std::vector<bool> struck;
        int32_t killedBefore = -1; // the kind killed earlier in the frame, still in the lists
    } cases[] = {
        {TSL_EVENT_KILL_KINDS, "3, 5", {true, false, true}, {false, false, false}},
        {TSL_EVENT_KILL_KINDS, "", {false, false, false}, {false, false, false}},
        {TSL_EVENT_STRIKE_KINDS, "0x4", {false, false, false}, {false, true, false}},
        {TSL_EVENT_STRIKE_KINDS, "3 4", {false, true, false}, {true, false, false}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        Fresh();
        std::vector<BoxChara*> charas;
        // The three characters get kinds 3, 4 and 5, in the order of the killed and struck
        // columns.
        for (int32_t kind = 3; kind <= 5; ++kind) {
            charas.push_back(m_world->Join(new BoxChara(2, 0)));
            charas.back()->m_kind = kind;
            // A killed character stays in the manager's list until the frame ends, so the action
            // has to pass over it: kind 4 counts as killed but must not be struck.
            if (kind == c.killedBefore)
                charas.back()->Kill();
        }
        Box("K", c.action, {c.list}, -1, 0, 0, 0, "L");
        Noting("L");
        // Fired directly with no world step, so the killed characters still exist when they are
        // inspected below.
        tslEventBox_FindByName("k")->Fire();
        Collect(0);
        // The link fires in all cases, even for the list without a kind: having nobody to act on
        // is a success.
        EXPECT_EQ(m_trace, "0:L");
        for (size_t i = 0; i < charas.size(); ++i) {
            EXPECT_EQ((charas[i]->m_flags & TSL_CHARA_KILLED) != 0, c.killed[i]) << i;
            // Asserted, not just expected, because the first element is read next.
            ASSERT_EQ(charas[i]->damaged_by.size(), c.struck[i] ? 1u : 0u) << i;
            if (c.struck[i]) {
                const tslHitRecord& hit = charas[i]->damaged_by[0];
                EXPECT_EQ(hit.attributes, 1);
                // The damage is what tslHitRecord_Init left; the action sets attributes and box
                // values only.
                EXPECT_EQ(hit.damage, 0);
                EXPECT_EQ(hit.attackerBoxValue, -1);
                EXPECT_EQ(hit.victimBoxValue, -1);
                EXPECT_EQ(hit.attacker, nullptr);
            }
        }
    }
}

TEST_F(EventBoxTest, ActionsOnOtherBoxesByNameInAnyCase)
{
    tslCEventBox* gate = Box("Gate", TSL_EVENT_NOTHING, {});
    // Switched off by hand, as no constructor argument does it.
    gate->m_enabled = 0;
    EXPECT_EQ(gate->GetBox(nullptr, TSL_BOX_SENSOR, 0), 0) << "a switched-off box offers no sensor";
    // The actions on a named box read the second argument, so the first is left blank.
    tslCEventBox* open = Box("open", TSL_EVENT_ENABLE_BOX, {"", "GATE"});
    open->Fire();
    QRect sensor{};
    EXPECT_EQ(gate->GetBox(&sensor, TSL_BOX_SENSOR, 0), 1);
    // The area of x 100 to 300 and y 0 to 200 has its centre at 200, 100, and the sensor is given
    // relative to that.
    EXPECT_EQ(str(sensor), "-100,-100,100,100");

    Box("missing", TSL_EVENT_KILL_BOX, {"", "nobody"}, -1, 0, 0, 0, "L");
    Noting("L");
    tslEventBox_FindByName("missing")->Fire();
    Collect(0);
    EXPECT_EQ(m_trace, "0:L") << "a name of no box is skipped and the firing succeeds";
    Box("shut", TSL_EVENT_KILL_BOX, {"", "gATE"})->Fire();
    // The flag is enough here: no frame has ended, so the killed gate is still in the world.
    EXPECT_NE(gate->m_flags & TSL_CHARA_KILLED, 0u);
}

TEST_F(EventBoxTest, SpawningStopsAtTheLimitOfTheFirstKindWithoutSpendingARepeat)
{
    // "none" reads as 0 and, like "0", sets no limit, so three alive do not stop the spawn. "0x2"
    // is a limit of 2.
    const struct {
        const char* limit;
        int32_t alive; // characters of kind 7
        bool spawns;
    } cases[] = {{"2", 1, true}, {"2", 2, false}, {"0x2", 3, false}, {"none", 3, true}, {"0", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + " with " + std::to_string(c.alive));
        Fresh();
        for (int32_t i = 0; i < c.alive; ++i)
            m_world->Join(new BoxChara(i % 3, 0))->m_kind = 7; // any collision group counts
        m_world->Join(new BoxChara(2, 0))->m_kind = 8;      // the other listed kinds do not
        // Whether it spawned is judged by the link, the repeat and the rest, not by new objects.
        tslCEventBox* box = Box("G", TSL_EVENT_SPAWN, {"7 8", c.limit}, 2, 30, 0, 0, "L");
        Noting("L");
        box->Fire();
        Collect(0);
        EXPECT_EQ(m_trace, c.spawns ? "0:L" : "");
        // A refused spawn leaves the repeat at 2 and the rest at 0, so the box can try again at
        // once.
        EXPECT_EQ(box->m_repeat, c.spawns ? 1 : 2);
        EXPECT_EQ(box->m_wait, c.spawns ? 30 : 0);
    }
}

TEST_F(EventBoxTest, SpawningTakesThePendingObjectsOnceAndTheWholeGroupFromTheDocumentAgain)
{
    const struct {
        int32_t repeat;
        const char* calls;
    } cases[] = {
        {1, "spinner(30, 40, 1)"}, // only what is pending
        {2, "spinner(10, 20, 0) spinner(30, 40, 1) spinner(50, 60, 1)"},
        {-1, "spinner(10, 20, 0) spinner(30, 40, 1) spinner(50, 60, 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeat);
        Fresh();
        map_test::RecordingCreators creators;
        m_world->m_stage.m_map.data = map_test::map_data("<obj type='SPINNER' x='10' y='20' color='0' usergroup='7'/>\n"
                                                         "<obj type='SPINNER' x='30' y='40' color='1' usergroup='7'/>\n"
                                                         "<obj type='SPINNER' x='50' y='60' color='1' usergroup='8'/>\n"
                                                         "<obj type='SPINNER' x='70' y='80' color='3' usergroup='9'/>\n");
        tslMapData* data = m_world->m_stage.m_map.data.get();
        ASSERT_NE(data, nullptr);
        tslMapObjectQueue all;
        // Collects all four objects, of which just the one keyed 30, at x 30 in group 7, is made
        // pending. Groups 7 and 8 are asked for, so the object of group 9 must not appear.
        tslMapData_CollectObjects(data, &all);
        for (const auto& entry : all)
            if (entry.first == 30)
                data->pending.insert(entry);
        Box("G", TSL_EVENT_SPAWN, {"7, 8"}, c.repeat)->Fire();
        std::string calls;
        // The recorded creator calls are joined in order, so the check covers which objects were
        // made and also their sequence.
        for (const map_test::Call& call : map_test::recorder().calls)
            calls += (calls.empty() ? "" : " ") + call.creator + "(" + call.args + ")";
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(EventBoxTest, Trigger7AlsoWaitsForTheGroupsPendingObjects)
{
    map_test::RecordingCreators creators;
    m_world->m_stage.m_map.data = map_test::map_data("<obj type='SPINNER' x='10' y='20' usergroup='5'/>\n");
    tslMapData* data = m_world->m_stage.m_map.data.get();
    ASSERT_NE(data, nullptr);
    // Collected straight into the pending queue: the group has an object waiting but no live
    // character, the one state in which triggers 7 and 8 differ.
    tslMapData_CollectObjects(data, &data->pending);
    // Both boxes note "5", since msg_async leaves out its second argument. The first note is the
    // other box's, which then is gone, so the second comes from this one.
    Box("seven", TSL_EVENT_MSG_ASYNC, {"5", "7"}, 1, 0, 7);
    Box("eight", TSL_EVENT_MSG_ASYNC, {"5", "8"}, 1, 0, 8);
    EXPECT_EQ(Run(2), "0:5") << "trigger 8 counts the live characters alone";
    tslMap_RemoveUserGroup(&m_world->m_stage.m_map, 5);
    EXPECT_EQ(Run(2), "0:5");
}

TEST_F(EventBoxTest, MapChangeAndTheSigns)
{
    m_world->m_stage.m_map.attributes.muki = -1;
    RecordingGoSign go;
    RecordingJumpSign jump;
    g_goSign = &go;
    g_jumpSign = &jump;

    // Fired without a step, so the request is still waiting in g_mapChange to be read.
    Box("warp", TSL_EVENT_MAP_CHANGE, {"map2", "entry"})->Fire();
    EXPECT_TRUE(g_mapChange.pending);
    EXPECT_EQ(g_mapChange.mapName, "map2");
    EXPECT_EQ(g_mapChange.anchorName, "entry");
    EXPECT_FALSE(g_mapChange.reset);
    EXPECT_FALSE(g_mapChange.backgroundOnly);

    // Pointing the map's way: right for a direction of 0 or more, left below.
    for (const auto& [muki, way] : {std::pair{-1, -1}, std::pair{0, 1}, std::pair{1, 1}}) {
        m_world->m_stage.m_map.attributes.muki = muki;
        go.log.clear();
        // A new box each time; the 45 must arrive as the sign's last value, after the player's id,
        // the way and -1.
        Box("go", TSL_EVENT_GO_SIGN, {"45"})->Fire();
        EXPECT_EQ(go.log, "show " + std::to_string(m_player->m_id) + " " + std::to_string(way) + " -1 45;")
            << muki;
    }

    // The jump sign starts; the box hides it again when it has not been met for ten frames.
    Box("jump", TSL_EVENT_JUMP_SIGN, {})->Fire();
    EXPECT_EQ(jump.log, "start;");
    // The box counts one idle step per frame and stands at 8 afterwards, two short of hiding the
    // sign.
    Run(8);
    EXPECT_EQ(jump.log, "start;");
    // The tenth idle step falls in the second of these frames; the two after it must not hide the
    // sign again.
    Run(4);
    EXPECT_EQ(jump.log, "start;hide;");

    // Met by the player for three frames (a start in each): the ten frames count from the last.
    Fresh();
    // Fresh has set the sign global to null, so it is given again.
    g_jumpSign = &jump;
    jump.log.clear();
    Box("met", TSL_EVENT_JUMP_SIGN, {});
    int32_t hiddenAt = -1;
    for (int32_t frame = 0; frame < 30 && hiddenAt < 0; ++frame) {
        // Run numbers its single frame 0 each time, so the place depends on the outer frame, which
        // the lambda captures.
        Run(1, [frame](int32_t) { return frame < 3 ? kInside : kAway; });
        if (jump.log.find("hide;") != std::string::npos)
            hiddenAt = frame;
    }
    EXPECT_EQ(jump.log, "start;start;start;hide;");
    // The last meeting, in frame 2, sets the idle count to 0; the steps of frames 3 to 12 bring it
    // to 10.
    EXPECT_EQ(hiddenAt, 12);
}

TEST(EventBoxParseIntList, DecimalHexOctalNonNumbersAndAtMostEight)
{
    const struct {
        const char* text;
        std::vector<int32_t> values;
    } cases[] = {
        {"1,2 3", {1, 2, 3}},
        {"  10 ,, -4\t7 ", {10, -4, 7}},
        {"0x1F, 010, 0", {31, 8, 0}},
        {"12ab, x, 09, 5", {0, 0, 0, 5}},
        {"1 2 3 4 5 6 7 8 9 10", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"", {}},
        {" , ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One slot more than the parser may fill, all preset to -1, so a ninth write would show.
        int32_t out[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
        const int32_t count = tslEventBox_ParseIntList(c.text, out);
        ASSERT_EQ(count, static_cast<int32_t>(c.values.size()));
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(out[i], c.values[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(out[8], -1) << "nothing is written beyond eight";
    }
    // A list far longer than any fixed buffer is read whole, up to its eighth number.
    const std::string longList = std::string(400, ' ') + "1," + std::string(300, ' ') + "2";
    // Exactly the eight slots the parser may need; the text puts 400 and 300 blanks before its two
    // numbers.
    int32_t out[8] = {};
    EXPECT_EQ(tslEventBox_ParseIntList(longList, out), 2);
    EXPECT_EQ(out[1], 2);
}

TEST_F(EventBoxTest, TextsAndNamesAreHeldWhole)
{
    // Argument, box name and link are each far longer than usual, so a shortened copy of one of
    // them would change the trace or break the link.
    const std::string longText(300, 'x');
    const std::string longName = "box_" + std::string(100, 'n');
    Noting(longName);
    // The link starts with 280 blanks, which the splitting has to drop before the name is looked
    // up.
    Box("far", TSL_EVENT_MSG_ASYNC, {longText}, -1, 0, 0, 0, std::string(280, ' ') + longName)->Fire();
    Collect(0);
    EXPECT_EQ(m_trace, "0:" + longText + " 0:" + longName);
}

TEST_F(EventBoxTest, DamageAndKillAreasHitThePlayerSide)
{
    const struct {
        const char* name;
        int32_t attributes, damage;
    } cases[] = {{"DAMBOX without attributes", 0, 10}, {"KILLBOX", 1, 0}, {"DAMBOX", 0x20, 35}};
    // Attributes and damage are varied separately, so a hit that mixed them up or lost one would
    // fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The area hits with its attack box, so the player must offer a damage box to be struck.
        m_player->has[TSL_BOX_DAMAGE] = true;
        m_player->m_life = 1000;
        // Odd sums on both axes: 401 / 2 gives 200 and 201 / 2 gives 100, so the box around that
        // centre is uneven, -99 to 100 and -100 to 101.
        auto* area = m_world->Join(new tslCDamageBox(c.attributes, c.damage, QRect{101, 0, 300, 201}));
        EXPECT_EQ(str(area->m_pos), str(QVec2{200.0f, 100.0f}));
        QRect box{};
        EXPECT_EQ(area->GetBox(&box, TSL_BOX_ATTACK, 0), 1);
        EXPECT_EQ(str(box), "-99,-100,100,101");
        EXPECT_EQ(area->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
        EXPECT_EQ(area->GetBox(nullptr, TSL_BOX_ATTACK, 1), 0);
        Run(1, [](int32_t) { return kInside; });
        // One frame gives one hit; asserted because the record is read next.
        ASSERT_EQ(m_player->hits.size(), 1u);
        EXPECT_EQ(m_player->hits[0].damage, c.damage);
        EXPECT_EQ(m_player->hits[0].attributes, c.attributes);
        EXPECT_TRUE(m_world->IsActive(area)) << "the area stays";
    }
}

TEST_F(EventBoxTest, AnAttackObjectHitsInOneAttackPassAndIsGoneTheFrameAfter)
{
    auto* victim = m_world->Join(new BoxChara(2, 0));
    // Rehittable, so that the missing second hit proves that the object is gone, not that the
    // victim refuses it.
    victim->m_flags |= TSL_CHARA_DAMAGEABLE | TSL_CHARA_REHITTABLE;
    victim->m_pos = {500.0f, 300.0f};
    victim->boxes[TSL_BOX_DAMAGE] = {{-20, -20, 20, 20}};

    // Placed at 480, 300 with a box 40 wide to its right, it covers x 480 to 520, just as the
    // victim's damage box does.
    auto* attack = new tslCAttackObj(90.0f, 480.0f, 300.0f, 12, QRect{0, -10, 40, 10});
    attack->m_collGroup = 1;
    attack->m_updateGroup = 1;
    attack->m_drawLayer = 21;
    // The world drops the object within the first step; this reference keeps the pointer valid for
    // the IsActive check.
    attack->addref();
    EXPECT_EQ(attack->GetBox(nullptr, TSL_BOX_ATTACK, 0), 0) << "no box before the first step";
    QVec2 centre{};
    // Point 2 is the middle of the box, 20 to the right of the object's own place.
    ASSERT_TRUE(attack->GetPoint(&centre, 2, TSL_SPACE_WORLD));
    EXPECT_EQ(str(centre), str(QVec2{500.0f, 300.0f}));
    // Its other points are a character's: its place, in the space asked for.
    QVec2 origin{};
    ASSERT_TRUE(attack->GetPoint(&origin, 0, TSL_SPACE_WORLD));
    EXPECT_EQ(str(origin), str(QVec2{480.0f, 300.0f}));
    m_world->Join(attack);

    m_world->Step();
    ASSERT_EQ(victim->damaged_by.size(), 1u);
    const tslHitRecord& hit = victim->damaged_by[0];
    EXPECT_EQ(hit.damage, 12);
    EXPECT_EQ(hit.attributes, 0x8000);
    // Repeats the shortened pi on purpose: the cosine is then about a millionth instead of 0, and
    // the tolerance is of that size.
    EXPECT_NEAR(hit.vector.x, std::cos(90.0f * 3.14159f / 180.0f), 1e-6);
    EXPECT_FLOAT_EQ(hit.vector.y, 1.0f);
    EXPECT_FALSE(m_world->IsActive(attack)) << "gone once its frame is over";

    // The victim has not moved, so an object still in the world would have hit it again here.
    m_world->Step();
    EXPECT_EQ(victim->damaged_by.size(), 1u) << "a rehittable victim is not hit a second time";
    attack->release();
}

}  // namespace
