// What the stage scripts' commands do with real operands, on the sample's first stage in play:
// the "l_stage" ops and the library functions that drive the HUD, the sounds, the stage clear
// and the player's range. Each table row runs a call and then reads back what the game holds
// (and, where the library has one, what its own reader answers).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <lua.hpp>

#include "game/core/app.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/save_store.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_boss.h"
#include "game/hud/items/powerup_item.h"
#include "game/hud/message/message.h"
#include "game/hud/message/signs.h"
#include "game/hud/rain.h"
#include "game/player/action_codes.h"
#include "game/player/gun.h"
#include "game/player/map_npcs.h"
#include "game/player/partner_follow.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/event_box.h"
#include "game/stage/fade_screen.h"
#include "game/stage/holds.h"
#include "game/stage/map_data.h"
#include "game/stage/map_objects.h"
#include "game/stage/septum.h"
#include "game/stage/stage.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_lua.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_commands_test_support.h"
#include "game/stage/stage_test_support.h"
#include "platform/audio/audio.h"

namespace {

// Numbers as "%.10g" writes them (whole 32-bit integers in full), joined by commas.
std::string numbers(std::initializer_list<double> a_values)
{
    std::string out;
    for (const double value : a_values) {
        char text[32];
        std::snprintf(text, sizeof text, "%.10g", value);
        out += (out.empty() ? "" : ",") + std::string(text);
    }
    return out;
}

std::string C(const tslCChara* a_chara)
{
    return "c" + std::to_string(a_chara ? a_chara->m_id : 0);
}

// A character that keeps the action it is given.
class ActingChara : public tslCChara {
public:
    int32_t GetAction() override { return action; }
    void SetAction(int32_t a_action) override { action = a_action; }
    int32_t action = 0;
};

// A sign that writes down what it is told: "show" with the first a_shown arguments, or "hide".
class RecordingSign : public tslISign {
public:
    explicit RecordingSign(int a_shown)
        : m_shown(a_shown)
    {
    }
    void Show(int32_t a_id, int32_t a_a, int32_t a_b, int32_t a_c) override
    {
        const int32_t args[] = {a_id, a_a, a_b, a_c};
        std::string call = "show";
        for (int i = 0; i < m_shown; ++i)
            call += (i ? "," : " ") + std::to_string(args[i]);
        calls.push_back(call);
    }
    void Hide() override { calls.push_back("hide"); }
    void Reset() override {}
    void Step() override {}
    void Draw() override {}
    int32_t Query(int32_t) override { return 0; }
    std::string Take()
    {
        std::string out;
        for (const std::string& call : calls)
            out += (out.empty() ? "" : "; ") + call;
        calls.clear();
        return out;
    }
    std::vector<std::string> calls;

private:
    int m_shown;
};

// Puts a sign in the stage's place for one test and gives the stage its own back.
class SignSwap {
public:
    SignSwap(tslISign*& a_slot, tslISign* a_sign)
        : m_slot(a_slot),
          m_saved(a_slot)
    {
        m_slot = a_sign;
    }
    ~SignSwap() { m_slot = m_saved; }
    SignSwap(const SignSwap&) = delete;
    SignSwap& operator=(const SignSwap&) = delete;

private:
    tslISign*& m_slot;
    tslISign* m_saved;
};

// A row of a table that runs a call and reads back what the game holds afterwards.
struct Row {
    const char* call;
    std::function<std::string()> held;
    std::string want;
    const char* reader = nullptr; // the library's own reader of the same value
    std::string read = {};
    std::function<void()> prepare = {};
};

class StageLuaEffects : public stage_test::StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        StartStage(0);
        RecordScript();
        for (int32_t i = 0; i < 300 && m_stage->m_state != 24; ++i) {
            const int32_t before = m_stage->m_state;
            tslStage_Sequence(m_stage.get());
            if (m_stage->m_state == before)
                tslStage_Tick(nullptr);
        }
        ASSERT_EQ(m_stage->m_state, 24);
        g_charaManager->FlushPending();
        m_previousApp = g_app;
        g_app = &m_app;
        m_app.m_scene = m_stage.get();
        m_ls = luaL_newstate();
        luaL_openlibs(m_ls);
        tslStage_RegisterLua(m_ls);
        lua_register(m_ls, "idof", stage_test::lua_id_of);
        ASSERT_EQ(luaL_dostring(m_ls, stage_test::kCommandsPrelude), 0);
    }
    void TearDown() override
    {
        lua_close(m_ls);
        m_app.m_scene = nullptr;
        g_app = m_previousApp;
        // What the stage's end does not reset, put back for the tests that follow.
        tslAmaviCostume = 0;
        g_septumTimedOut = false;
        g_playerRange = tslPlayerRange{};
        g_rain.rate = QTweenI{0, 0, 0, 0, -1, 0, 0};
        StageFixture::TearDown();
    }

    // Runs the chunk; its first result as text, or the error.
    std::string Run(const std::string& a_chunk)
    {
        if (luaL_loadstring(m_ls, a_chunk.c_str()) != 0 || lua_pcall(m_ls, 0, 1, 0) != 0) {
            std::string error = std::string("error: ") + lua_tostring(m_ls, -1);
            lua_pop(m_ls, 1);
            return error;
        }
        const char* text = lua_tostring(m_ls, -1);
        std::string verdict = text ? text : "(no verdict)";
        lua_pop(m_ls, 1);
        return verdict;
    }
    // The rows in order, each changing what the row before left.
    void RunRows(const std::vector<Row>& a_rows)
    {
        for (const Row& row : a_rows) {
            SCOPED_TRACE(row.call);
            if (row.prepare)
                row.prepare();
            ASSERT_EQ(Run(std::string(row.call) + " return 'ok'"), "ok");
            EXPECT_EQ(row.held(), row.want);
            if (row.reader) {
                EXPECT_EQ(Run(std::string("return sig(") + row.reader + ")"), row.read);
            }
        }
    }
    void SetChara(const char* a_name, const tslCChara* a_chara)
    {
        lua_pushlightuserdata(m_ls, reinterpret_cast<void*>(static_cast<intptr_t>(a_chara ? a_chara->m_id : 0)));
        lua_setglobal(m_ls, a_name);
    }
    tslCChara* GetChara(const char* a_name)
    {
        lua_getglobal(m_ls, a_name);
        tslCChara* chara = nullptr;
        if (lua_type(m_ls, -1) == LUA_TLIGHTUSERDATA)
            chara = tslChara_FindById(static_cast<int32_t>(reinterpret_cast<intptr_t>(lua_touserdata(m_ls, -1))));
        lua_pop(m_ls, 1);
        return chara;
    }
    // A character that joins at once.
    template <class T = tslCChara>
    T* Join(int32_t a_group = 0, int32_t a_kind = 0, float a_x = 10.0f)
    {
        auto* chara = new T;
        chara->m_collGroup = a_group;
        chara->m_kind = a_kind;
        chara->m_pos = {a_x, 20.0f};
        g_charaManager->Add(chara);
        g_charaManager->FlushPending();
        return chara;
    }
    static CSeptum* Gate() { return dynamic_cast<CSeptum*>(tslSeptum_FindByName("gate")); }

    tslCApp m_app;
    QApp* m_previousApp = nullptr;
    lua_State* m_ls = nullptr;
};

// The ops that set a value of the stage, the player or the HUD leave their operands there.
TEST_F(StageLuaEffects, SettingOpsLeaveTheirOperandsWhereTheGameReadsThem)
{
    ASSERT_NE(g_gauge, nullptr);
    tslGauge_ShowBossBar(0, nullptr);
    ASSERT_NE(g_gauge->m_bossBar, nullptr);
    SetChara("boss", Join(2, 0));
    const int32_t boss_id = GetChara("boss")->m_id;
    auto* partner = Join<ActingChara>(1, 0);
    const auto rain = [] {
        const QTweenI& rate = g_rain.rate;
        return numbers({double(g_rain.on), double(g_rain.accumulator), double(rate.m_current), double(rate.m_target),
                        double(rate.m_frames_left)});
    };
    const auto boxes = [] {
        return numbers(
            {double(tslEventBox_FindByName("talk")->m_enabled), double(tslEventBox_FindByName("walkers")->m_enabled)});
    };
    const auto range = [] { return numbers({double(g_playerRange.left), double(g_playerRange.right)}); };
    const auto level = [] {
        const QTweenF& l = g_drawMode.level;
        return numbers({l.m_start, l.m_target, double(l.m_frames_left), double(l.m_curve)});
    };
    const auto partner_state = [partner] {
        return numbers({double(partner->m_flags & 0x4000000u), double(partner->action), double(tslPartner_FollowState),
                        double(tslPartner_FollowFrames)});
    };
    const std::string stand = std::to_string(ACT_STAND);
    RunRows({
        // The rate moves over the whole seconds; the rain's debt of drops starts again.
        {"l_stage(49, 300, 2.9)",
         rain,
         "0,0,0,300,120",
         nullptr,
         {},
         [] {
             g_rain.rate = QTweenI{0, 0, 0, 0, -1, 0, 0};
             g_rain.accumulator = 77;
         }},
        {"l_stage(49, 40, 0)", rain, "0,0,40,40,-1"},
        {"l_stage(50, 2)", rain, "1,0,40,40,-1", nullptr, {}, [] { g_rain.accumulator = -5; }},
        {"l_stage(50, 0)", rain, "0,0,40,40,-1", nullptr, {}, [] { g_rain.accumulator = 9; }},
        {"l_stage(56, -3)", [] { return std::to_string(g_stageMap->attributes.muki); }, "-1", "l_stage(66)", "-1"},
        {"l_stage(56, 0)", [] { return std::to_string(g_stageMap->attributes.muki); }, "1", "l_stage(66)", "1"},
        {"l_stage(57, 'talk', 0)", boxes, "0,1"},
        {"l_stage(57, 'walkers', 0)", boxes, "0,0"},
        {"l_stage(57, 'talk', 3)", boxes, "1,0"},
        {"l_stage(57, 'nowhere', 1)", boxes, "1,0"},
        {"l_stage(85, -40, 1200.4)", range, "-40,1200"},
        {"l_stage(86)", range, numbers({double(INT32_MIN), double(INT32_MAX)})},
        {"l_stage(96, 2)", [] { return std::to_string(tslAmaviCostume); }, "1"},
        {"l_stage(96, 0)", [] { return std::to_string(tslAmaviCostume); }, "0"},
        // The draw-mode level runs linearly for 120 frames from where it stands.
        {"l_stage(101, 1)",
         level,
         "0.25,1,120,0",
         nullptr,
         {},
         [] {
             g_drawMode.level.start(0.25f, 0);
             g_drawMode.level.m_curve = QTWEEN_SMOOTH;
         }},
        {"l_stage(101, 0)", level, "0.25,0,120,0"},
        {"l_stage(105, 180)", [] { return std::to_string(g_secondBlackAlpha); }, "180"},
        {"l_stage(102, boss)", [] { return std::to_string(g_gauge->m_bossBar->m_bound); }, std::to_string(boss_id)},
        {"l_stage(102, 5)", [] { return std::to_string(g_gauge->m_bossBar->m_bound); }, "0"},
        // The partner is let go: its own control again, standing, no longer following.
        {"l_stage(61)",
         partner_state,
         "0," + stand + ",0,0",
         nullptr,
         {},
         [partner] {
             g_partner = partner;
             partner->m_flags |= 0x4000000u | 0x20u;
             partner->action = ACT_RUN;
             tslPartner_FollowState = 3;
             tslPartner_FollowFrames = 40;
         }},
    });
    EXPECT_EQ(partner->m_flags & 0x20u, 0x20u) << "the partner's other flags stay";
    g_partner = nullptr;
}

// The ops that answer a question of the stage.
TEST_F(StageLuaEffects, ReadingOpsAnswerWhatTheStageHolds)
{
    tslCChara* kind_a = Join(3, 41);
    tslCChara* kind_b = Join(5, 41);
    tslCChara* typed = Join(5, 0);
    typed->m_type = 91;
    ASSERT_NE(g_cameraHolder, nullptr);
    ASSERT_NE(g_cameraHolder->playerCamera, nullptr);
    struct Case {
        const char* call;
        std::string want;
        std::function<void()> prepare = {};
    };
    const Case cases[] = {
        {"l_stage(59)", "-300,2200",
         [] {
             g_cameraHolder->playerCamera->limits = {-300, -50, 2200, 600};
         }},
        {"l_stage(63, 'goal')", "1900,400"},
        {"l_stage(63, 'anc-rie')", "200,400"},
        {"l_stage(63, 'nowhere')", "-"},
        {"l_stage(87)", C(g_player)},
        {"l_stage(88, 41)", C(kind_a)},
        {"l_stage(88, 41, 5)", C(kind_b)},
        {"l_stage(88, 41, 6)", "c0"},
        {"l_stage(89, 91)", C(typed)},
        {"l_stage(89, 91, 5)", C(typed)},
        {"l_stage(89, 91, 3)", "c0"},
        {"l_stage(100)", "true", [] { g_septumTimedOut = true; }},
        {"l_stage(100)", "false", [] { g_septumTimedOut = false; }},
    };
    for (const Case& c : cases) {
        if (c.prepare)
            c.prepare();
        EXPECT_EQ(Run(std::string("return sig(") + c.call + ")"), c.want) << c.call;
    }
}

// The wall ops find their wall by name: step it, read its point and whether its conditions are
// met, switch its opening by itself off; op 73 opens the leftmost wall only.
TEST_F(StageLuaEffects, WallOpsReachTheWallTheyName)
{
    CSeptum* gate = Gate();
    ASSERT_NE(gate, nullptr);
    tslCChara* far_wall = tslSeptum_Create(2000, 400, "far", {1, 0, 0, 0, 0, 0, 0, 0}, "", "", false, 0);
    g_charaManager->Add(far_wall);
    g_charaManager->FlushPending();
    auto* far = dynamic_cast<CSeptum*>(far_wall);
    ASSERT_NE(far, nullptr);
    gate->m_pos = {1400.5f, -20.25f};
    const auto frames = [gate, far] { return numbers({double(gate->m_frameCount), double(far->m_frameCount)}); };
    const auto opening = [gate, far] { return numbers({double(gate->m_openState), double(far->m_openState)}); };
    const int32_t gate_frames = gate->m_frameCount;
    const int32_t far_frames = far->m_frameCount;
    const auto counts = [&](int32_t a_gate, int32_t a_far) {
        return numbers({double(gate_frames + a_gate), double(far_frames + a_far)});
    };
    RunRows({
        {"stepped = l_stage(12, 'gate')", frames, counts(1, 0), "stepped", "true"},
        {"stepped = l_stage(12, 'far')", frames, counts(1, 1), "stepped", "true"},
        {"stepped = l_stage(12, 'nowhere')", frames, counts(1, 1), "stepped", "false"},
        {"stepped = l_stage(12, 'far')", frames, counts(1, 1), "stepped", "false", [far] { far->Kill(); }},
        {"l_stage(71, 'gate')", [gate] { return std::to_string(gate->m_autoOpen); }, "0"},
        {"l_stage(71, 'nowhere')", [gate] { return std::to_string(gate->m_autoOpen); }, "0"},
        {"met = l_stage(72, 'gate')", [] { return std::string("-"); }, "-", "met", "false"},
        {"met = l_stage(72, 'gate')", [] { return std::string("-"); }, "-", "met", "true",
         [gate] { gate->m_opened = true; }},
        {"met = l_stage(72, 'nowhere')", [] { return std::string("-"); }, "-", "met", "false"},
        {"l_stage(73)", opening, numbers({double(CSeptum::OPEN_FLASH_START), double(CSeptum::OPEN_CLOSED)})},
    });
    EXPECT_EQ(Run("return sig(l_stage(70, 'gate'))"), "1400,-21") << "the point is floored";
    EXPECT_EQ(Run("return sig(l_stage(70, 'nowhere'))"), "-");
}

// Op 2 makes the map objects of a usergroup: the pending ones, or (a != 0) every one the map
// document holds, queued at once or (b != 0) 4 frames apart; op 58 lets the queued ones join.
TEST_F(StageLuaEffects, UsergroupObjectsAreMadeFromThePendingListOrTheDocument)
{
    ASSERT_EQ(tslMap_CountUserGroup(g_stageMap, 1), 3);
    struct Case {
        const char* call;
        std::string first; // the first object's x, or "-" when the op gives nil
        size_t queued;
        std::vector<int32_t> scheduled; // delays of every character made to wait so far
        int32_t left;                   // usergroup 1's objects still pending
    };
    const Case cases[] = {
        {"l_stage(2, 1, 1, 0)", "1100", 3, {}, 3},   {"l_stage(2, 1, 0, 1)", "1100", 1, {4, 8}, 0},
        {"l_stage(2, 1, 0, 0)", "-", 0, {4, 8}, 0},  {"l_stage(2, 7, 0, 0)", "480", 1, {4, 8}, 0},
        {"l_stage(2, 55, 1, 1)", "-", 0, {4, 8}, 0},
    };
    ASSERT_TRUE(g_charaManager->m_schedule->entries.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        g_charaManager->FlushPending();
        ASSERT_EQ(Run(std::string("made = ") + c.call + " return type(made)"), c.first == "-" ? "nil" : "userdata");
        const tslCChara* made = GetChara("made");
        EXPECT_EQ(made ? numbers({made->m_pos.x}) : "-", c.first);
        EXPECT_EQ(g_charaManager->m_pending.size(), c.queued);
        std::vector<int32_t> delays;
        for (const auto& [due, entry] : g_charaManager->m_schedule->entries)
            delays.push_back(due - g_charaManager->m_schedule->frame);
        EXPECT_EQ(delays, c.scheduled);
        EXPECT_EQ(tslMap_CountUserGroup(g_stageMap, 1), c.left);
    }
    g_charaManager->FlushPending();
    ASSERT_EQ(Run("made = l_stage(2, 7, 1, 0) return 'ok'"), "ok");
    tslCChara* made = GetChara("made");
    ASSERT_EQ(g_charaManager->m_pending.size(), 1u);
    ASSERT_EQ(Run("l_stage(58) return 'ok'"), "ok");
    EXPECT_TRUE(g_charaManager->m_pending.empty());
    EXPECT_NE(std::find(g_charaManager->m_active.begin(), g_charaManager->m_active.end(), made),
              g_charaManager->m_active.end());
}

// Ops 82 and 91 make an item on its stand, both queued, and give both back: item 6 at an anchor
// with the script's text, item 5 at an x, 100 above the ground found below y -1000 there (a
// floor the test lays at y -300; none within reach at x 900), with no text.
TEST_F(StageLuaEffects, ItemOpsPutAnItemOnAStand)
{
    QVectorMap* world = tslStageMap_World();
    ASSERT_NE(world, nullptr);
    world->lock();
    world->lines().push_back({200, -300, 400, -300});
    world->unlock();
    struct Case {
        const char* call;
        std::string want; // item id, x, y, text; stand x, y
    };
    const Case cases[] = {
        {"l_stage(82, 'goal', 'take me')", "6,1900,400,take me; 1900,400"},
        {"l_stage(82, 'anc-rie', '')", "6,200,400,; 200,400"},
        {"l_stage(91, 300.4)", "5,300,-400,; 300,-400"},
        {"l_stage(91, 900)", "5,900,-100,; 900,-100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        g_charaManager->FlushPending();
        ASSERT_EQ(Run(std::string("item, stand = ") + c.call + " return 'ok'"), "ok");
        auto* item = dynamic_cast<tslCStaticItem*>(GetChara("item"));
        tslCChara* stand = GetChara("stand");
        ASSERT_NE(item, nullptr);
        ASSERT_NE(stand, nullptr);
        EXPECT_EQ(numbers({double(item->m_itemId), item->m_pos.x, item->m_pos.y}) + "," + item->m_message + "; "
                      + numbers({stand->m_pos.x, stand->m_pos.y}),
                  c.want);
        EXPECT_EQ(item->m_state, 0) << "it arrives on its stand";
        EXPECT_EQ(g_charaManager->m_pending, (std::vector<tslCChara*>{item, stand}));
    }
}

// Op 10 shows the go sign for player 1 along the map's direction with no auto-hide and no delay;
// op 11 shows the jump sign for player 1 up to the height given; 0 hides either.
TEST_F(StageLuaEffects, SignOpsShowTheSignsForPlayerOne)
{
    RecordingSign go(4);
    RecordingSign jump(2);
    const SignSwap go_swap(g_goSign, &go);
    const SignSwap jump_swap(g_jumpSign, &jump);
    const std::string id = std::to_string(g_player->m_id);
    struct Case {
        const char* call;
        std::string go;
        std::string jump;
    };
    const Case cases[] = {
        {"l_stage(10, 1)", "show " + id + ",1,-1,0", ""},
        {"l_stage(56, -1) l_stage(10, 2)", "show " + id + ",-1,-1,0", ""},
        {"l_stage(10, 0)", "hide", ""},
        {"l_stage(11, 1, -250)", "", "show " + id + ",-250"},
        {"l_stage(11, 0, -250)", "", "hide"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok") << c.call;
        EXPECT_EQ(go.Take(), c.go) << c.call;
        EXPECT_EQ(jump.Take(), c.jump) << c.call;
    }
    // A map whose direction is 0 counts as rightward.
    g_stageMap->attributes.muki = 0;
    ASSERT_EQ(Run("l_stage(10, 1) return 'ok'"), "ok");
    EXPECT_EQ(go.Take(), "show " + id + ",1,-1,0");
}

// Ops 30 to 33 and 44 on the stage's conversation window: open a file with the open flags, ask
// whether it is open, set and read its flag value, close it.
TEST_F(StageLuaEffects, ConversationOpsOpenReadAndCloseTheWindow)
{
    constexpr const char* kFile = "sample_talk.txt";
    tslMessageHost* host = tslMessage_StageHost();
    ASSERT_NE(host, nullptr);
    // File, hurry, compact, conversation mode, flag value; "none" without a window.
    const auto window = [host] {
        const tslCMessage* w = host->window;
        if (!w)
            return std::string("none");
        return w->fileName + ","
               + numbers({double(w->hurry), double(w->compact), double(tslGameFlags[34]), double(w->flagValue)});
    };
    const std::string file = kFile;
    RunRows({
        {"l_stage(30, 'sample_talk.txt', 12)", window, file + ",0,0,2,0", "l_stage(31)", "true"},
        {"l_stage(44, 9)", window, file + ",0,0,2,9", "l_stage(33)", "9"},
        {"l_stage(32)", window, "none", "l_stage(31)", "false"},
        {"l_stage(44, 9)", window, "none", "l_stage(33)", "0"},
        // Read before, the quick forms of flags 1 and 2 are kept.
        {"l_stage(30, 'sample_talk.txt', 3)", window, file + ",1,1,1,0", "l_stage(31)", "true",
         [] { tslSaveStore_Set(kFile, 1); }},
        {"l_stage(32)", window, "none", "l_stage(33)", "0"},
    });
}

// Ops 20 to 22 drive sound group 3, the group of the map's ambient sound: a named sound looping
// there, its fade-out, its volume; while sound is off nothing plays. l_sound_clear stops every
// group, resets the volumes and forgets the music.
TEST_F(StageLuaEffects, AmbientSoundOpsDriveGroupThree)
{
    sound_test::CapturedSoundManager sound; // playing the sample's sound table
    ASSERT_TRUE(tslSound_IsOn());
    std::vector<QSoundBuffer*>& ambient = tslSound_Groups[3].m_buffers;
    const auto group3 = [&ambient] {
        std::string out = std::to_string(ambient.size());
        for (QSoundBuffer* b : ambient)
            out += ";"
                   + numbers({std::round(b->getlength_sec() * 100.0) / 100.0, double(b->get_loop_count()),
                              double(b->m_fade_left), double(b->m_stop_at_fade_end)});
        return out + ";volume " + std::to_string(tslSound_Groups[3].m_volume);
    };
    ambient.clear();
    RunRows({
        // "@menu_ok" is the sample's 0.12-second blip.
        {"l_stage(20, '@menu_ok')", group3, "1;0.12,-1,-1,0;volume 255"},
        {"l_stage(21, 45)", group3, "1;0.12,-1,45,1;volume 255"},
        {"l_stage(22, 90)", group3, "1;0.12,-1,45,1;volume 90"},
        {"l_stage(20, '@menu_ok')",
         group3,
         "1;0.12,-1,45,1;volume 90",
         nullptr,
         {},
         [&sound] { sound.manager.m_disabled = true; }},
        {"l_stage(21, 10)", group3, "1;0.12,-1,45,1;volume 90"},
        {"l_sound_clear()",
         [&] { return group3() + ";music '" + sound.manager.m_music + "'"; },
         "0;volume 128;music ''",
         nullptr,
         {},
         [&sound] {
             sound.manager.m_disabled = false;
             sound.manager.m_effects_volume = 128;
             sound.manager.m_music = "bgm/stage.ogg";
             tslSound_Play(1, "@menu_ok");
         }},
    });
    EXPECT_TRUE(sound.manager.m_queue.empty()) << "the effects asked for are forgotten";
    EXPECT_TRUE(tslSound_Groups[0].m_buffers.empty());
}

// The names the sound functions pass on: l_bgm and op 64 (the map's "bgm" again) as music,
// l_se as an effect; a name that is not text passes nothing.
TEST_F(StageLuaEffects, SoundFunctionsPassTheirNamesOn)
{
    sound_test::SoundRecorder recorder;
    using Played = std::vector<sound_test::PlayedSound>;
    struct Case {
        const char* call;
        Played played;
    };
    const Case cases[] = {
        {"l_bgm('boss')", {{0, "boss"}}},
        {"l_bgm(7)", {}},
        {"l_bgm()", {}},
        {"l_stage(64)", {{0, "stage1"}}},
        {"l_se('@shot_attack')", {{1, "@shot_attack"}}},
        {"l_se({})", {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok") << c.call;
        EXPECT_EQ(recorder.take(), c.played) << c.call;
    }
}

// Op 92 tells whether player 1 holds the laser gun; op 95 gives back the standard gun.
TEST_F(StageLuaEffects, GunOpsReadAndResetPlayerOnesGun)
{
    ASSERT_NE(g_player->m_gun, nullptr);
    sound_test::SoundRecorder recorder;
    g_player->m_gun->m_weapon = 4;
    EXPECT_EQ(Run("return sig(l_stage(92))"), "true");
    g_player->m_gun->m_weapon = 3;
    EXPECT_EQ(Run("return sig(l_stage(92))"), "false");
    g_player->m_gun->m_weapon = 4;
    g_player->m_powerUpState = 3;
    g_player->m_powerUpTimer = 50;
    g_player->m_powerUpIcon = 2;
    ASSERT_EQ(Run("l_stage(95) return 'ok'"), "ok");
    ASSERT_NE(g_player->m_gun, nullptr);
    EXPECT_EQ(g_player->m_gun->m_weapon, tslGun_Standard);
    EXPECT_EQ(
        numbers({double(g_player->m_powerUpState), double(g_player->m_powerUpTimer), double(g_player->m_powerUpIcon)}),
        "0,-1,-1");
    EXPECT_EQ(recorder.take(), (std::vector<sound_test::PlayedSound>{{1, "@change_weapon"}}));
    EXPECT_EQ(Run("return sig(l_stage(92))"), "false");
}

// l_area_pl and op 81 recompute the player's range from the blockers that have joined (the
// gate): up to the nearest one ahead along the map's direction, from the map's edge behind.
TEST_F(StageLuaEffects, PlayerAreaStopsAtTheNearestBlockerAhead)
{
    const QVectorMap* world = tslStageMap_World();
    ASSERT_NE(world, nullptr);
    const std::string left = std::to_string(tslFloor(world->bounds().left));
    const std::string right = std::to_string(tslFloor(world->bounds().right));
    ASSERT_NE(Gate(), nullptr);
    auto* waiting = new tslCChara;
    waiting->m_flags |= TSL_CHARA_AREA_BLOCKER;
    waiting->m_pos = {700.8f, 0.0f};
    const auto range = [] { return std::to_string(g_playerRange.left) + "," + std::to_string(g_playerRange.right); };
    RunRows({
        {"l_area_pl()",
         range,
         left + ",1400",
         nullptr,
         {},
         [] {
             g_playerRange = {5, 6};
         }},
        // One still waiting to join does not count.
        {"l_stage(81)",
         range,
         left + ",1400",
         nullptr,
         {},
         [waiting] {
             g_playerRange = {5, 6};
             g_charaManager->Add(waiting);
         }},
        {"l_stage(81)", range, left + ",700", nullptr, {}, [] { g_charaManager->FlushPending(); }},
        {"l_stage(56, -1) l_area_pl()", range, "1400," + right},
        {"l_stage(81)",
         range,
         numbers({double(INT32_MIN), double(INT32_MAX)}),
         nullptr,
         {},
         [waiting] {
             waiting->Kill();
             Gate()->Kill();
         }},
    });
}

// The HUD functions: the boss bar appears bound to the character given (only a character handle
// as the last argument makes one), glows and slides out; the mana density meter slides in and out.
TEST_F(StageLuaEffects, HudFunctionsMoveTheBossBarAndTheDensityMeter)
{
    ASSERT_NE(g_gauge, nullptr);
    ASSERT_EQ(g_gauge->m_bossBar, nullptr);
    SetChara("boss", Join(2, 0));
    const std::string boss = std::to_string(GetChara("boss")->m_id);
    // Bound id, the hide offset's target and frames, the glow's target and frames.
    const auto bar = [] {
        const tslCBossLifeBar* b = g_gauge->m_bossBar;
        if (!b)
            return std::string("no bar");
        return numbers({double(b->m_bound), double(b->m_hide.m_target), double(b->m_hide.m_frames_left),
                        b->m_glow.m_target, double(b->m_glow.m_frames_left)});
    };
    const auto density = [] {
        return numbers({double(g_gauge->m_densityHide.m_target), double(g_gauge->m_densityHide.m_frames_left)});
    };
    RunRows({
        {"l_bossgauge_hide(10)", bar, "no bar"},
        {"l_bossgauge_glow(10)", bar, "no bar"},
        {"l_bossgauge_show(30, 5)", bar, "no bar"},
        {"l_bossgauge_show(30, boss)", bar, boss + ",0,30,0,-1"},
        {"l_bossgauge_glow(45)", bar, boss + ",0,30,1,45"},
        {"l_bossgauge_hide(20)", bar, boss + ",100,20,1,45"},
        {"l_bossgauge_show(12, boss, 0)", bar, boss + ",100,20,1,45"},
        {"l_manadensity_hide(25)", density, "100,25"},
        {"l_manadensity_show(15)", density, "0,15"},
    });
}

// l_stageclear starts the stage clear while the stage is in play, and only then; the sample's
// first scene has no clear screen and no intermission, so the sequence goes on to state 3.
TEST_F(StageLuaEffects, StageClearStartsOnlyWhileTheStageIsInPlay)
{
    struct Case {
        int32_t state;
        bool running; // the stage is the application's scene
        int32_t after;
        int32_t cleared;
    };
    const Case cases[] = {
        {12, true, 12, 0},
        {24, false, 24, 0},
        {24, true, 3, 1},
    };
    for (const Case& c : cases) {
        m_stage->m_state = c.state;
        m_app.m_scene = c.running ? m_stage.get() : nullptr;
        tslGameFlags[17] = 0;
        g_holds.worldHold = false;
        ASSERT_EQ(Run("l_stageclear() return 'ok'"), "ok");
        EXPECT_EQ(m_stage->m_state, c.after) << c.state << " " << c.running;
        EXPECT_EQ(tslGameFlags[17], c.cleared) << c.state << " " << c.running;
        EXPECT_EQ(g_holds.worldHold, c.cleared != 0) << c.state << " " << c.running;
    }
}

} // namespace
