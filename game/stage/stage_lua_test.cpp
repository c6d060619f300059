// The stage's Lua library on a started sample stage: every function called with no arguments,
// wrong types and a character that has gone, and the cases that each function must get right.
// The Lua fixtures assert inside Lua and return "ok" or what went wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <lua.hpp>

#include "engine/app/random.h"
#include "engine/input/keystate.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/save_store.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "game/front/title/title.h"
#include "game/hud/message/message.h"
#include "game/player/action_codes.h"
#include "game/player/input_record.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/fade_screen.h"
#include "game/stage/holds.h"
#include "game/stage/mana.h"
#include "game/stage/map_objects.h"
#include "game/stage/map_objects_test_support.h"
#include "game/stage/septum.h"
#include "game/stage/stage.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_lua.h"
#include "game/stage/stage_lua_args.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_test_support.h"

namespace {

// Scene 0 without its start screen, followed by scene 1.
constexpr const char* kSequence = R"(<stageseq><seq>
  <scene id="0" map="field_a" script="t01" level="2" hasstart="0"/>
  <scene id="1" map="works_a" script="t01" level="5" hasstart="0"/>
</seq></stageseq>)";

// A character whose death the test decides.
class MortalChara : public tslCChara {
public:
    // Overrides the game's own test for death, so a character dies the moment a test sets the
    // field. It has nothing to do with the kill flag 0x40, which the tests set and check
    // separately.
    bool IsDead() override { return dead; }
    bool dead = false;
};

// One fade as the sound service received it. Group 0 is the music, and a volume of -1 marks a
// fade-out, as opposed to 0, which fades to silence.
struct SoundCall {
    int32_t group;
    int32_t volume;
    int32_t frames;
    // The defaulted comparison goes member by member, which lets EXPECT_EQ compare whole vectors
    // of calls, order included.
    bool operator==(const SoundCall&) const = default;
};
// One change of hp or mana as the service received it. The three flags keep the order of the
// service's parameters, which is not the order in which a script writes them.
struct ItemCall {
    std::string what;
    int32_t value;
    bool add;
    bool percent;
    bool clamp;
    bool operator==(const ItemCall&) const = default;
};
// Numbers as Lua's tostring writes them, joined by commas: what the fixtures' sig() gives.
std::string numbers(std::initializer_list<double> a_values)
{
    // The "%.14g" format drops trailing zeros, so -40.0 becomes "-40" and 120.5 stays "120.5". A
    // float that has no exact binary form, such as 0.2f, would show its error digits, so the
    // values compared this way are ones a float holds exactly.
    std::string out;
    for (const double value : a_values) {
        char text[32];
        std::snprintf(text, sizeof text, "%.14g", value);
        out += (out.empty() ? "" : ",") + std::string(text);
    }
    return out;
}

// The results of a Lua call as the fixtures compare them: each through tostring, joined by
// commas; "-" for none.
constexpr const char* kSig = R"(
    local function sig(...)
        local n = select('#', ...)
        if n == 0 then return '-' end
        local out = {}
        for i = 1, n do out[i] = tostring((select(i, ...))) end
        return table.concat(out, ',')
    end
)";

// The recording services below capture nothing, so what they record has to live outside them.
// SetUp empties both lists, because they outlast each test's fixture.
std::vector<SoundCall> g_soundCalls;
std::vector<ItemCall> g_itemCalls;

// Stands in for the game's services: a call leaves its arguments in the lists above and changes no
// sound, hp or mana. A test that wants real effects has to assign the default services itself.
const tslStageLuaServices kRecordingServices{
    [](int32_t a_group, int32_t a_volume, int32_t a_frames) { g_soundCalls.push_back({a_group, a_volume, a_frames}); },
    [](int32_t a_value, bool a_add, bool a_percent, bool a_clamp) {
        g_itemCalls.push_back({"hp", a_value, a_add, a_percent, a_clamp});
    },
    [](int32_t a_value, bool a_add, bool a_percent, bool a_clamp) {
        g_itemCalls.push_back({"mana", a_value, a_add, a_percent, a_clamp});
    },
};

// Runs a sample stage with the Lua library registered in a fresh Lua state for each test. Scripts
// find two ready globals: "null", the empty character, and "stale", a character that no longer
// exists.
class StageLua : public stage_test::StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        // The sequence is in place before scene 0 starts; the later scene matters to the test of
        // l_end, which moves on to it.
        UseSequence(kSequence);
        StartStage(0);
        RecordScript();
        // The previous application is kept so that TearDown can put it back. Until then g_app is
        // the fixture's own, with the running stage as its scene.
        m_previousApp = g_app;
        g_app = &m_app;
        m_app.m_scene = m_stage.get();
        g_soundCalls.clear();
        g_itemCalls.clear();
        // This writes through a reference to the shared table of services, so the change would
        // reach later tests if TearDown did not assign the defaults again.
        tslStageLua_Services() = kRecordingServices;

        m_ls = luaL_newstate();
        // The fixtures' chunks lean on the standard libraries: pcall, unpack, table.concat,
        // string.sub and math.
        luaL_openlibs(m_ls);
        tslStage_RegisterLua(m_ls);
        tslLua_PushChara(m_ls, nullptr);
        lua_setglobal(m_ls, "null");
        // The character is destroyed when SetUp returns, while the Lua global goes on referring to
        // it. That is how the tests get a handle to a character that has gone.
        auto gone = std::make_unique<tslCChara>();
        SetChara("stale", gone.get());
    }
    // Undoes the global changes of SetUp and of the tests themselves: services, map creators,
    // sound and next scene. The Lua state closes first, while the stage and the application still
    // exist.
    void TearDown() override
    {
        lua_close(m_ls);
        tslStageLua_Services() = tslStageLua_DefaultServices();
        tslMap_Creators() = tslMap_DefaultCreators();
        // Tests point g_sound at a manager on their own stack, which has ended by now, so the
        // pointer is cleared before the stage is torn down.
        g_sound = nullptr;
        // Frees a scene that a test handed over and nobody took. With none there the pointer is
        // null and the delete does nothing.
        delete g_nextScene;
        g_nextScene = nullptr;
        m_app.m_scene = nullptr;
        g_app = m_previousApp;
        StageFixture::TearDown();
    }

    // Runs the chunk; its first result as text, or the error.
    std::string Run(const std::string& a_chunk)
    {
        // A chunk that fails to compile and one that fails while running both leave their message
        // on top of the stack, so one branch serves both. Asking lua_pcall for exactly one result
        // pads a chunk that returns nothing with nil, which keeps the pop below balanced.
        if (luaL_loadbuffer(m_ls, a_chunk.data(), a_chunk.size(), "fixture") != 0
            || lua_pcall(m_ls, 0, 1, 0) != 0) {
            std::string error = std::string("error: ") + lua_tostring(m_ls, -1);
            lua_pop(m_ls, 1);
            return error;
        }
        // lua_tostring gives null for nil and for booleans, so these read as "(no verdict)". That
        // is why the chunks wrap results such as l_isalive's in tostring.
        const char* text = lua_tostring(m_ls, -1);
        // The text is copied before the pop, since Lua may collect the string once it is off the
        // stack.
        std::string verdict = text ? text : "(no verdict)";
        lua_pop(m_ls, 1);
        return verdict;
    }
    void SetChara(const char* a_name, const tslCChara* a_chara)
    {
        tslLua_PushChara(m_ls, a_chara);
        lua_setglobal(m_ls, a_name);
    }
    tslCChara* GetChara(const char* a_name)
    {
        // Reads the global back as a C++ pointer and leaves the stack as it was. Tests use it to
        // check that a script holds the very character that a creator made.
        lua_getglobal(m_ls, a_name);
        tslCChara* chara = tslLua_ToChara(m_ls, -1);
        lua_pop(m_ls, 1);
        return chara;
    }
    // A character of the enemy side, queued into the manager.
    MortalChara* AddEnemy(int32_t a_kind)
    {
        auto* chara = new MortalChara;
        // Group 2 is the enemy side, and it is set before Add because the manager lists a
        // character by its group.
        chara->m_collGroup = 2;
        chara->m_kind = a_kind;
        g_charaManager->Add(chara);
        // Add only queues the character; flushing makes it join at once, so the next Lua call
        // already finds it without a stage tick.
        g_charaManager->FlushPending();
        return chara;
    }

    tslCApp m_app;
    QApp* m_previousApp = nullptr;
    lua_State* m_ls = nullptr;
};

// Every function called with no arguments, with arguments of the wrong types and with a
// character that has gone: none raises an error and each gives its default. "#type" expects any
// value of that type; other values are compared. l_msg without a file name opens nothing (a
// missing file that is named stops the program, as every missing data file does).
TEST_F(StageLua, EveryFunctionGivesItsDefaultForMissingOrWrongArguments)
{
    // Each function runs under pcall with three argument sets. Item 1 of the results is pcall's
    // own success flag, so the function's result i sits at i + 1 and the count is one less than
    // the length. An expected value of nil, as for l_stage, checks only that no error is raised.
    // The "n" fields give unpack the exact number of arguments, and "#number" accepts any number
    // where the value itself depends on the stage.
    const std::string verdict = Run(R"(
        local cases = {
            {"l_setboss", {}}, {"l_getboss", {null}}, {"l_rand", {"#number"}}, {"l_info", {}},
            {"l_bgm", {}}, {"l_bgm_fadeout", {}}, {"l_bgm_fade", {}}, {"l_sound_stop", {}},
            {"l_sound_clear", {}}, {"l_se", {}}, {"l_print", {}}, {"l_manadensity_incspeed", {}},
            {"l_manadensity_starteffect", {}}, {"l_manadensity_cleareffect", {}}, {"l_key", {}},
            {"l_setmuki", {}}, {"l_setact", {}}, {"l_getact", {"#string"}}, {"l_end", {}}, {"l_fade", {}},
            {"l_stage", nil}, {"l_objfunc", nil}, {"l_area", {}}, {"l_area_pl", {}}, {"l_cam", {}},
            {"l_cam_change", {}}, {"l_cam_getid", {0}}, {"l_cam_move", {}},
            {"l_cam_getpos", {"#number", "#number"}}, {"l_cam_getbasepos", {"#number", "#number"}},
            {"l_cam_freeze", {}}, {"l_cam_unfreeze", {}}, {"l_cam_contains", {true}},
            {"l_getkey", {"#number"}}, {"l_setkey", {}}, {"l_rollingfall_mode", {}}, {"l_changehp", {}},
            {"l_changemp", {}}, {"l_msg", {}}, {"l_msgend", {}}, {"l_msgprocessing", {false}}, {"l_timer", {}},
            {"l_delshot", {}}, {"l_delene", {}}, {"l_bgblack_setalpha", {}}, {"l_stageclear", {}},
            {"l_bossgauge_glow", {}}, {"l_bossgauge_show", {}}, {"l_bossgauge_hide", {}},
            {"l_manadensity_show", {}}, {"l_manadensity_hide", {}}, {"l_addenemy", {null}},
            {"l_newobj", {null}}, {"l_isalive", {false}}, {"l_break", {}}, {"l_trac", {}},
            {"l_delwall", {}}, {"l_checkwall", {false}},
            -- the map's entry anchor has no name, so an empty name finds it
            {"l_ancher", {"#number", "#number"}},
        }
        local argument_sets = {
            none = {n = 0},
            wrong = {n = 6, true, {}, print, "text", false, {}},
            stale = {n = 6, stale, stale, stale, stale, stale, stale},
        }
        for _, case in ipairs(cases) do
            local name, expected = case[1], case[2]
            if type(_G[name]) ~= "function" then return name .. " is not registered" end
            for set_name, args in pairs(argument_sets) do
                local results = {pcall(_G[name], unpack(args, 1, args.n))}
                if not results[1] then return name .. " (" .. set_name .. "): " .. tostring(results[2]) end
                if expected then
                    if #results - 1 ~= #expected then
                        return name .. " (" .. set_name .. ") gave " .. (#results - 1) .. " results"
                    end
                    for i, want in ipairs(expected) do
                        local got = results[i + 1]
                        local typed = type(want) == "string" and want:sub(1, 1) == "#"
                        if (typed and type(got) ~= want:sub(2)) or (not typed and got ~= want) then
                            return name .. " (" .. set_name .. ") result " .. i .. ": " .. tostring(got)
                        end
                    end
                end
            end
        end
        if type(l_pushmatrix) ~= "function" then return "the matrix functions are missing" end
        return "ok"
    )");
    EXPECT_EQ(verdict, "ok");
    // The setters ran with unusable operands as well, so these two show what they store then: no
    // boss, and no change of density per frame.
    EXPECT_EQ(g_stageBossId, 0);
    EXPECT_EQ(g_manaDensityInc, 0.0f);
}

TEST_F(StageLua, RandDrawsOnceFromTheStageGeneratorInEveryForm)
{
    qrand_init(g_stageRand, 1234);
    // A copy of the generator taken right after seeding. It is advanced separately below, to show
    // which numbers the stage's generator should have used up.
    QRandom expected = *g_stageRand;
    EXPECT_EQ(Run(R"(
        local seen = {}
        for i = 1, 200 do
            local v = l_rand(5)
            if v ~= math.floor(v) or v < 0 or v > 4 then return "l_rand(5) gave " .. v end
            seen[v] = true
        end
        for v = 0, 4 do if not seen[v] then return "l_rand(5) never gave " .. v end end
        return "ok"
    )"),
              "ok");
    // Replays the 200 draws of the chunk on the copy. The positions and the current state words
    // agree only if each l_rand(5) took one number from the stage's generator and nothing else
    // drew from it.
    for (int32_t i = 0; i < 200; ++i)
        qrand_int(&expected, 5);
    EXPECT_EQ(g_stageRand->m_state[g_stageRand->m_pos], expected.m_state[expected.m_pos]) << "the same sequence";
    EXPECT_EQ(g_stageRand->m_pos, expected.m_pos);

    // Each form (the bad ones included) gives a value in its range from exactly one draw.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"l_rand()", "return v >= 0 and v < 1"},
        {"l_rand(3, 3)", "return v == 3"},
        {"l_rand({'left', 'right'})", "return v == 'left' or v == 'right'"},
        {"l_rand({'only'})", "return v == 'only'"},
        {"l_rand(0)", "return v == 0"},
        {"l_rand(-4)", "return v == 0"},
        {"l_rand(9, 2)", "return v >= 2 and v <= 9 and v == math.floor(v)"},
        {"l_rand(-2147483648, 2147483647)", "return v == math.floor(v)"},
        {"l_rand({})", "return v == nil"},
    };
    // Each test is wrapped in a function of its own so that its "return" yields a condition; the
    // chunk then answers "ok" or the offending value. The empty table gives nil, yet it must cost
    // a draw like the rest, or the random sequence would depend on the arguments.
    for (const auto& [call, test] : cases) {
        for (int32_t i = 0; i < 50; ++i) {
            const int32_t draws = g_stageRand->m_draws;
            ASSERT_EQ(Run("local v = " + call + "\n local ok = (function() " + test
                          + " end)()\n return ok and 'ok' or tostring(v)"),
                      "ok")
                << call;
            ASSERT_EQ(g_stageRand->m_draws - draws, 1) << call;
        }
    }
    // The bounds are given in reverse, and both 2 and 9 must turn up, so the range includes its
    // two ends. With eight possible values, 200 draws leave hardly any chance of missing one, and
    // the fixed seed makes the outcome repeatable.
    EXPECT_EQ(Run(R"(
        local seen = {}
        for i = 1, 200 do seen[l_rand(9, 2)] = true end
        return (seen[2] and seen[9]) and "ok" or "both ends are reachable"
    )"),
              "ok");
}

TEST_F(StageLua, IsAliveTellsLiveFromKilledDeadAndGoneCharacters)
{
    MortalChara* boss = AddEnemy(0);
    SetChara("boss", boss);
    // The boss is also offered as its plain id number, since l_isalive accepts an id as well as a
    // character.
    lua_pushinteger(m_ls, boss->m_id);
    lua_setglobal(m_ls, "boss_id");
    // A bare block of userdata without a metatable: it has the same Lua type as an object but is
    // no character, so l_isalive must tell the two apart and answer false.
    lua_newuserdata(m_ls, 16);
    lua_setglobal(m_ls, "block");

    // The five answers are, in order: the boss, the boss with dead ones counted, the boss by id,
    // the foreign block, and the vanished character with dead ones counted. The last stays false
    // throughout, because the switch covers characters that are dead or killed but still exist.
    const char* kChecks = R"(
        return table.concat({tostring(l_isalive(boss)), tostring(l_isalive(boss, true)),
                             tostring(l_isalive(boss_id)), tostring(l_isalive(block)),
                             tostring(l_isalive(stale, true))}, " ")
    )";
    EXPECT_EQ(Run(kChecks), "true true true false false");
    boss->dead = true;
    EXPECT_EQ(Run(kChecks), "false true false false false") << "a dead boss counts only when asked";
    // Alive again, so that in the next check the kill flag alone accounts for the change.
    boss->dead = false;
    boss->m_flags |= 0x40;
    EXPECT_EQ(Run(kChecks), "false true false false false") << "a killed one likewise";
}

// Kind -1 (no number) kills the whole enemy side, characters whose own kind id is -1 included.
TEST_F(StageLua, DelEneKillsTheEnemySideExceptOneKind)
{
    // A call, and which of three enemies it must kill; their kinds are 3, 7 and -1.
    struct Case {
        const char* call;
        bool kind3Killed;
        bool kind7Killed;
        bool kindMinus1Killed;
    };
    // The kind to spare is the last argument. So ('all but', 7) spares kind 7, while (7, nil) ends
    // in nil, counts as no number and kills everything. Passing -1 means the same as no number and
    // does not spare the enemy whose kind is -1.
    for (const Case& c : {Case{"l_delene()", true, true, true}, Case{"l_delene(7)", true, false, true},
                          Case{"l_delene('all but', 7)", true, false, true}, Case{"l_delene(7, nil)", true, true, true},
                          Case{"l_delene(-1)", true, true, true}}) {
        // Fresh enemies for each row, because those of earlier rows may already carry the kill
        // flag.
        MortalChara* three = AddEnemy(3);
        MortalChara* seven = AddEnemy(7);
        MortalChara* minus1 = AddEnemy(-1);
        ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok");
        EXPECT_EQ((three->m_flags & 0x40) != 0, c.kind3Killed) << c.call;
        EXPECT_EQ((seven->m_flags & 0x40) != 0, c.kind7Killed) << c.call;
        EXPECT_EQ((minus1->m_flags & 0x40) != 0, c.kindMinus1Killed) << c.call;
    }
}

// l_delshot kills the shots (flag 0x4000) of the group given and nothing else; without a number
// the group is 0.
TEST_F(StageLua, DelShotKillsTheShotsOfOneGroup)
{
    struct Case {
        const char* call;
        int32_t group;
    };
    for (const Case& c : {Case{"l_delshot(3)", 3}, Case{"l_delshot('x')", 0}, Case{"l_delshot(2)", 2}}) {
        SCOPED_TRACE(c.call);
        std::vector<std::pair<MortalChara*, bool>> charas; // each with whether it must die
        // Six characters per row: a shot and a non-shot in each of the groups 0, 2 and 3. Exactly
        // one must die; for l_delshot(3) it is the shot of group 3, while the non-shot beside it
        // and the other groups' shots live on.
        for (const int32_t group : {0, 2, 3}) {
            for (const bool shot : {true, false}) {
                auto* chara = new MortalChara;
                chara->m_collGroup = group; // before joining: the manager lists it by its group
                if (shot)
                    chara->m_flags |= 0x4000;
                g_charaManager->Add(chara);
                g_charaManager->FlushPending();
                charas.emplace_back(chara, shot && group == c.group);
            }
        }
        ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok");
        for (const auto& [chara, dies] : charas)
            EXPECT_EQ((chara->m_flags & 0x40) != 0, dies) << "group " << chara->m_collGroup << " flags " << chara->m_flags;
        // Kills the survivors too, so that no live shot of this row is carried into the next.
        for (const auto& [chara, dies] : charas)
            chara->Kill();
    }
}

TEST_F(StageLua, MusicFadesWhileSoundIsOn)
{
    tslSoundManager sound;
    // The music functions reach the fade service only while sound is enabled; the end of this test
    // turns it off to see the opposite.
    sound.m_disabled = false;
    g_sound = &sound;
    struct Case {
        const char* call;
        std::vector<SoundCall> fades;
        bool forgetsMusic;
    };
    // What l_sound_stop(30) must send: one fade-out of 30 frames for each of the six groups, in
    // ascending order.
    const std::vector<SoundCall> all_out = {{0, -1, 30}, {1, -1, 30}, {2, -1, 30},
                                            {3, -1, 30}, {4, -1, 30}, {5, -1, 30}};
    // Switched on before the rows run, so that finding it off afterwards proves that one of these
    // calls turned it off.
    tslMap_SetAmbientSoundsOn(true);
    // Volumes are held to 0 through 255: 300 arrives as 255 and -5 as 0. The fade-outs also clear
    // the name of the current music, while a plain fade keeps it, even when it goes down to
    // silence.
    for (const Case& c : {Case{"l_bgm_fade(300, 60)", {{0, 255, 60}}, false},
                          Case{"l_bgm_fade(-5, 10)", {{0, 0, 10}}, false},
                          Case{"l_bgm_fadeout(45)", {{0, -1, 45}}, true},
                          Case{"l_sound_stop(30)", all_out, true}}) {
        g_soundCalls.clear();
        // Named again for every row, since a fade-out in an earlier one has cleared it.
        sound.m_music = "theme.ogg";
        ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok");
        EXPECT_EQ(g_soundCalls, c.fades) << c.call;
        EXPECT_EQ(sound.m_music.empty(), c.forgetsMusic) << c.call;
    }
    EXPECT_FALSE(tslMap_AmbientSoundsOn()) << "the map's ambient sounds are switched off";
    sound.m_disabled = true;
    g_soundCalls.clear();
    tslMap_SetAmbientSoundsOn(true);
    ASSERT_EQ(Run("l_bgm_fade(300, 60) l_bgm_fadeout(1) l_sound_stop(1) return 'ok'"), "ok");
    EXPECT_TRUE(g_soundCalls.empty()) << "nothing fades while sound is off";
    EXPECT_FALSE(tslMap_AmbientSoundsOn()) << "ambient sounds go off whether sound is on or not";
}

// With the game's own services the fades reach the groups' sounds: a volume of 0 is a fade to
// silence that keeps the music, only a fade-out stops it at the end.
TEST_F(StageLua, TheRealServicesFadeTheGroupsSounds)
{
    // Puts the game's services back in place of the recording ones, so the calls act on real sound
    // buffers.
    tslStageLua_Services() = tslStageLua_DefaultServices();
    tslSoundManager sound;
    sound.m_disabled = false;
    g_sound = &sound;
    struct Case {
        const char* call;
        float target;
        int32_t frames;
        bool stops;
    };
    // The target is the volume divided by 255: 51 gives 0.2, and 300 is first cut to 255 and gives
    // 1.0. The rows with target 0 differ in whether the sound stops once the fade is over.
    for (const Case& c : {Case{"l_bgm_fade(300, 60)", 1.0f, 60, false}, Case{"l_bgm_fade(0, 12)", 0.0f, 12, false},
                          Case{"l_bgm_fade(51, 5)", 0.2f, 5, false}, Case{"l_bgm_fadeout(45)", 0.0f, 45, true}}) {
        // New sounds for each row, so that a fade left by the row before cannot satisfy the
        // checks.
        sound_test::GroupSounds groups;
        ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok");
        const QSoundBuffer* music = tslSound_Groups[0].m_buffers.front();
        EXPECT_FLOAT_EQ(music->m_fade_target, c.target) << c.call;
        EXPECT_EQ(music->m_fade_length, c.frames) << c.call;
        EXPECT_EQ(music->m_stop_at_fade_end, c.stops) << c.call;
        // fadeouts() lists one entry per group: the length of its fade-out in frames, or -1 for
        // none. A music function may touch group 0 alone, and a plain fade must not count as a
        // fade-out.
        EXPECT_EQ(groups.fadeouts(), std::vector<int32_t>({c.stops ? c.frames : -1, -1, -1, -1, -1, -1})) << c.call;
    }
    sound_test::GroupSounds groups;
    ASSERT_EQ(Run("l_sound_stop(30) return 'ok'"), "ok");
    EXPECT_EQ(groups.fadeouts(), std::vector<int32_t>(6, 30)) << "every group fades out";
}

TEST_F(StageLua, CamContainsTestsOnlyTheNumbersGiven)
{
    tslCCamera* camera = tslCamera_Current();
    ASSERT_NE(camera, nullptr);
    // The near edges are truncated toward zero: 1000.5 - 320 = 680.5 becomes 680, and 0.5 - 240 =
    // -239.5 becomes -239. Adding the view's 640 by 480 gives 1320 and 241.
    camera->position = {1000.5f, 0.5f}; // view (680, 1320) x (-239, 241) after truncation
    struct Case {
        const char* args;
        bool inside;
    };
    // All four edges lie outside: 241 and -239 fail while 240.5 and -238.5 pass. An axis given as
    // nil or as text is not tested, so (1319.5, 'x') depends on x alone and (nil, nil) is inside.
    for (const Case& c :
         {Case{"nil, 100", true}, Case{"nil, 241", false}, Case{"nil, 240.5", true}, Case{"nil, -239", false},
          Case{"nil, -238.5", true}, Case{"0, nil", false}, Case{"681, nil", true}, Case{"680, 0", false},
          Case{"1319.5, 'x'", true}, Case{"1320, nil", false}, Case{"nil, nil", true}}) {
        EXPECT_EQ(Run(std::string("return tostring(l_cam_contains(") + c.args + "))"), c.inside ? "true" : "false")
            << c.args;
    }
}

// A script that sends the camera anywhere leaves a stage that goes on running: a coordinate
// that is not a number reads as 0, and a view too far out for the integers (3e9 truncates to
// the lowest one) still gives the collision passes a tree that ends.
TEST_F(StageLua, CameraMovedAnywhereLeavesTheStageRunning)
{
    struct Case {
        const char* args;
        QVec2 base;
    };
    // A sensor's box goes into the contact pass's tree in screen coordinates, wherever the
    // camera is.
    class Sensor : public tslCChara {
    public:
        // Offers a single box of the sensor kind and none of any other. The rectangle is optional,
        // so a caller may pass null just to learn whether the box exists.
        int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
        {
            if (a_kind != TSL_BOX_SENSOR || a_index != 0)
                return 0;
            if (a_rect)
                *a_rect = {-16, -16, 16, 16};
            return 1;
        }
    };
    auto* sensor = new Sensor;
    sensor->m_collGroup = 6;
    sensor->m_pos = {300.0f, 200.0f};
    g_charaManager->Add(sensor);
    g_charaManager->FlushPending();
    // Each axis is judged separately: ('nan', 5) gives 0 and 5. 1e39 is finite in Lua but beyond
    // the range of a float, so it reads as 0 too. 1e9 still fits a 32-bit integer; 3e9 exceeds
    // 2147483647, and it is kept as the base nonetheless.
    for (const Case& c : {Case{"0/0, 0/0, 0", {0.0f, 0.0f}}, Case{"math.huge, -math.huge, 0", {0.0f, 0.0f}},
                          Case{"1e39, '1e39', 0", {0.0f, 0.0f}}, Case{"'nan', 5, 0", {0.0f, 5.0f}},
                          Case{"1e9, 1e9, 0", {1e9f, 1e9f}}, Case{"3e9, -3e9, 0", {3e9f, -3e9f}}}) {
        SCOPED_TRACE(c.args);
        // The standard camera is chosen first because the move acts on the current camera. A
        // duration of 0 frames puts the base at its target at once, so it can be checked without a
        // tick.
        ASSERT_EQ(Run(std::string("l_cam_change(1) l_cam_move(") + c.args + ") return 'ok'"), "ok");
        tslCCamera* camera = tslCamera_Current();
        ASSERT_EQ(camera, g_cameraHolder->standardCamera);
        EXPECT_EQ(camera->base.x, c.base.x);
        EXPECT_EQ(camera->base.y, c.base.y);
        for (int i = 0; i < 3; ++i) {
            // Set before every tick, so that each of the three runs as play whatever state the
            // tick before left.
            m_stage->m_state = 24; // in play: the collision passes run
            tslStage_Tick(m_stage.get());
        }
        // Back to the player's camera, so every row has to switch to the standard one itself.
        ASSERT_EQ(Run("l_cam_change(0) return 'ok'"), "ok");
    }
}

TEST_F(StageLua, AddEnemyKnowsItsOwnNamesWithoutCaseAndQueuesWhatItMakes)
{
    // The creators now only record what they are asked for, with the character they made; TearDown
    // restores the game's own.
    tslMap_Creators() = map_test::recording_creators();
    map_test::recorder() = {};
    // The place is rounded to whole numbers, 20.4 to 20. The fourth argument, 5, becomes the
    // character's kind, and the 1 and 3 after it do not reach this creator.
    ASSERT_EQ(Run("walker = l_addenemy('walker', 10, 20.4, 5, 1, 3) return 'ok'"), "ok");
    ASSERT_EQ(map_test::recorder().calls.size(), 1u);
    EXPECT_EQ(map_test::recorder().calls[0].creator, "walker");
    EXPECT_EQ(map_test::recorder().calls[0].args, "10, 20, 0, 0");
    tslCChara* walker = GetChara("walker");
    ASSERT_EQ(walker, map_test::recorder().calls[0].chara);
    EXPECT_EQ(walker->m_kind, 5);
    EXPECT_EQ(tslStage_CountCharas(5, -1, 0), 1) << "queued into the manager";

    // The capital T checks that the library's own names match in any case. No kind is given here.
    ASSERT_EQ(Run("token = l_addenemy('Token', 1, 2) return 'ok'"), "ok");
    EXPECT_EQ(map_test::recorder().calls.back().creator, "token");
    EXPECT_EQ(map_test::recorder().calls.back().args, "0, 1, 2, 7");
}

// Names other than the library's own go to the map's enemy table facing left, with the enter
// and motion operands and the kind id; a motion given as nil is -2, one left out 0.
TEST_F(StageLua, AddEnemyHandsOtherNamesToTheMapTable)
{
    tslMap_Creators() = map_test::recording_creators();
    struct Case {
        const char* call;
        const char* args;
        int32_t kind;
    };
    // Coordinates round to the nearest whole number, so 40.6 becomes 41. The last two rows tell a
    // trailing nil, which gives motion -2, from a missing argument, which gives 0.
    for (const Case& c : {Case{"l_addenemy('ENE2', 30, 40.6, 6, 1, 4)", "30, 41, -1, enemy02.lua, 1, 4", 6},
                          Case{"l_addenemy('ene3', -30, 40, 8, 0, nil)", "-30, 40, -1, enemy03.lua, 0, -2", 8},
                          Case{"l_addenemy('ENE4', 5, 6, 2, 3)", "5, 6, -1, enemy04.lua, 3, 0", 2}}) {
        SCOPED_TRACE(c.call);
        map_test::recorder() = {};
        ASSERT_EQ(Run(std::string("made = ") + c.call + " return 'ok'"), "ok");
        ASSERT_EQ(map_test::recorder().calls.size(), 1u);
        EXPECT_EQ(map_test::recorder().calls[0].creator, "presetEnemy");
        EXPECT_EQ(map_test::recorder().calls[0].args, c.args);
        tslCChara* made = GetChara("made");
        ASSERT_EQ(made, map_test::recorder().calls[0].chara);
        EXPECT_EQ(made->m_kind, c.kind);
        // The rows use three different kinds, so enemies left from earlier rows do not add to the
        // count.
        EXPECT_EQ(tslStage_CountCharas(c.kind, -1, 0), 1) << "queued into the manager";
    }
}

TEST_F(StageLua, ManaDensityIncrementIsAmountPerFrame)
{
    struct Case {
        const char* args;
        float increment;
    };
    // The increment is the amount divided by the frames: 1 over 120, or 2 / 0.5 = 4. Zero frames
    // is the one special case and gives the amount itself, so (1, 0) is 1. Negative frames divide
    // like any others: -3 / -0.5 = 6.
    for (const Case& c : {Case{"0, 0", 0.0f}, Case{"1, 120", 1.0f / 120.0f}, Case{"-0.5, 10", -0.05f},
                          Case{"1, 0", 1.0f}, Case{"2, 0.5", 4.0f},
                          Case{"1, -4", -0.25f}, Case{"-3, -0.5", 6.0f}}) {
        // A value that no row expects, so a call that stored nothing would show, even in the row
        // whose increment is 0.
        g_manaDensityInc = 99.0f;
        ASSERT_EQ(Run(std::string("l_manadensity_incspeed(") + c.args + ") return 'ok'"), "ok");
        EXPECT_FLOAT_EQ(g_manaDensityInc, c.increment) << c.args;
    }
}

TEST_F(StageLua, ChangeHpAndMpPassEachFlagByMeaning)
{
    ASSERT_EQ(Run("l_changehp(10, true, false, true) l_changemp(-20, false, 1, nil) return 'ok'"), "ok");
    // The flags change places on the way: a script's true, false, true arrives as add false,
    // percent true, clamp true, and false, 1, nil as add true with the other two false.
    EXPECT_EQ(g_itemCalls, (std::vector<ItemCall>{{"hp", 10, false, true, true}, {"mana", -20, true, false, false}}));
}

TEST_F(StageLua, LastArgumentFunctionsReadTheirOperandFromTheEnd)
{
    MortalChara* boss = AddEnemy(0);
    SetChara("boss", boss);
    // Both calls put a misleading value first. Reading it instead of the last one would leave the
    // timer running and store no boss.
    ASSERT_EQ(Run("l_timer(true, false) l_setboss(null, boss) return 'ok'"), "ok");
    EXPECT_TRUE(g_holds.timerStopped);
    EXPECT_EQ(g_stageBossId, boss->m_id);
    EXPECT_EQ(Run("return l_getboss() == boss and l_checkwall('x', 'gate') and 'ok' or 'not found'"), "ok");
    // Ending in 0 clears the boss, although a valid one stands in front of it.
    ASSERT_EQ(Run("l_setboss(boss, 0) return 'ok'"), "ok");
    EXPECT_EQ(g_stageBossId, 0);

    // Set once more so that the end of the stage has a boss to forget.
    ASSERT_EQ(Run("l_setboss(boss) return 'ok'"), "ok");
    EndStage();
    EXPECT_EQ(g_stageBossId, 0) << "the stage's end forgets the boss";
}

TEST_F(StageLua, EndHandsOverATitleOrTheNextSceneThroughState25)
{
    struct Case {
        const char* call;
        bool title;
    };
    for (const Case& c : {Case{"l_end(-1)", true}, Case{"l_end(0)", false}}) {
        // Each row starts from scene 0 in play, whatever the row before did to the cursor and the
        // state.
        m_sequence.m_cursor = 0;
        m_stage->m_state = 24;
        ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok");
        EXPECT_EQ(m_stage->m_state, 25) << c.call;
        // l_end only sets state 25; the sequence step that runs next builds the scene and returns
        // it. The caller owns the result, hence the unique_ptr, and g_nextScene stays empty.
        std::unique_ptr<tslCScene> next(tslStage_Sequence(m_stage.get()));
        EXPECT_EQ(g_nextScene, nullptr);
        if (c.title) {
            EXPECT_NE(dynamic_cast<tslCTitle*>(next.get()), nullptr) << c.call;
            // Going to the title leaves the place in the sequence alone, while going on moves the
            // cursor from 0 to 1.
            EXPECT_EQ(m_sequence.m_cursor, 0);
        } else {
            auto* stage = dynamic_cast<tslCStage*>(next.get());
            ASSERT_NE(stage, nullptr) << c.call;
            EXPECT_EQ(stage->m_sceneId, 1);
            EXPECT_EQ(m_sequence.m_cursor, 1);
        }
    }
}

TEST_F(StageLua, AreaRecordsTheFightAreaOnlyWhileTheViewIsKept)
{
    struct Case {
        const char* call;
        int32_t left, right;
    };
    // A bound given as nil is open, the lowest or highest 32-bit integer. Two zeros mean no limits
    // at all rather than an area of no width, and with 1 as the first argument the bounds 100 and
    // 900 are not recorded.
    for (const Case& c : {Case{"l_area(3, 100, 900)", 100, 900}, Case{"l_area(3, nil, 900)", INT32_MIN, 900},
                          Case{"l_area(3, 100, nil)", 100, INT32_MAX}, Case{"l_area(3, 0, 0)", INT32_MIN, INT32_MAX},
                          Case{"l_area(1, 100, 900)", INT32_MIN, INT32_MAX}}) {
        // Stale limits that no row expects, so each call has to write both sides, the open ones
        // included.
        tslCameraArea() = {5, 6};
        ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok") << c.call;
        EXPECT_EQ(tslCameraArea().left, c.left) << c.call;
        EXPECT_EQ(tslCameraArea().right, c.right) << c.call;
    }
    // The limits are shared by the whole game and are not reset by this fixture's TearDown, so the
    // test opens them again itself.
    tslCameraArea() = tslCameraAreaLimits{};
}

// The functions that change what the game holds, each with its operands in their places: the
// value the game then holds, and what the library's own reader of that value gives back. The
// rows run in order, each changing what the row before left.
TEST_F(StageLua, SettersLeaveTheirOperandsWhereTheGameReadsThem)
{
    // One row: the call, a function that reads the game's value once the call is over, the text
    // expected, and optionally a library reader with its expected text. Rows without a reader skip
    // that second check.
    struct Case {
        const char* call;
        std::function<std::string()> held; // what the game holds afterwards
        std::string want;
        const char* reader = nullptr; // the library's reader of the same value
        std::string read = {};
    };
    ASSERT_NE(g_player, nullptr);
    ASSERT_NE(g_stageFadeScreen, nullptr);
    tslCameraHolder* holder = g_cameraHolder;
    const auto position = [] { return numbers({g_player->m_pos.x, g_player->m_pos.y}); };
    // Names the current camera by comparing pointers and adds the stored id, so a change of one
    // without the other is noticed.
    const auto camera = [holder] {
        const char* which = holder->current == holder->standardCamera ? "standard"
                            : holder->current == holder->playerCamera ? "player"
                                                                      : "other";
        return std::string(which) + "," + std::to_string(holder->currentId);
    };
    const auto frozen = [] { return std::to_string(tslCamera_Current()->frozen); };
    const auto base = [] { return numbers({tslCamera_Current()->base.x, tslCamera_Current()->base.y}); };
    // A timed move is read from its targets and duration, because no tick runs here and the base
    // has not yet arrived.
    const auto move = [] {
        const tslCCamera* c = tslCamera_Current();
        return numbers({c->moveX.m_target, c->moveY.m_target, static_cast<double>(c->motionFrames)});
    };
    // Reads both the player's input record and the global key state, since l_setkey must keep the
    // two in step: packed keys, direction and hold counter of button 0, then the last two again
    // from the global.
    const auto keys = [] {
        const QKeyState& key = g_player->GetInputRecord()->key;
        return numbers({static_cast<double>(qin_keystate_pack(key)), static_cast<double>(key.x),
                        static_cast<double>(key.counter[0]), static_cast<double>(g_keystate.x),
                        static_cast<double>(g_keystate.counter[0])});
    };
    // Gives the colour as eight hex digits, the alpha aimed at and the frames left. A fade of 0
    // frames is over at once and shows -1 frames left.
    const auto fade = [] {
        const QTweenI& alpha = g_stageFadeScreen->m_alpha;
        char color[16];
        std::snprintf(color, sizeof color, "%08x", g_stageFadeScreen->m_color);
        return color + ("," + numbers({static_cast<double>(alpha.m_target), static_cast<double>(alpha.m_frames_left)}));
    };
    const auto mana = [] {
        const QTweenF& effect = g_manaDensityEffect;
        return numbers({effect.m_start, effect.m_target, static_cast<double>(effect.m_frames_left)});
    };
    const auto action = [] { return std::string(tslActionCode_ToName(g_player->GetAction())); };
    // A missing wall yields a text that matches no expected state, so the row fails with a
    // readable message instead of reading through null.
    const auto gate = [] {
        const auto* wall = dynamic_cast<const CSeptum*>(tslSeptum_FindByName("gate"));
        return wall ? std::to_string(wall->m_openState) : "no wall";
    };
    // The order matters. The second l_setkey(0x12) raises the hold counters from 1 to 2, and 0x4
    // drops them to 0. The first density effect stands at 0.25, so the second starts at 0.25 + 0.5
    // = 0.75. l_cam takes the operation as its first number, for example 1 to change, 3 to move, 6
    // to freeze and 7 to unfreeze. The unknown action name and camera id 2 must leave things as
    // they were.
    const Case cases[] = {
        {"l_playerpos(120.5, -40)", position, "120.5,-40", "l_playerpos()", "120.5,-40"},
        {"l_playerpos('64', 7)", position, "64,7", "l_playerpos()", "64,7"},
        {"l_key(false)", [] { return std::to_string(g_holds.keyLock); }, "1"},
        {"l_key(1)", [] { return std::to_string(g_holds.keyLock); }, "0"},
        {"l_timer(false)", [] { return std::to_string(g_holds.timerStopped); }, "1"},
        {"l_timer(true)", [] { return std::to_string(g_holds.timerStopped); }, "0"},
        {"l_setmuki(-3)", [] { return std::to_string(g_player->m_facing); }, "-1"},
        {"l_setmuki(2)", [] { return std::to_string(g_player->m_facing); }, "1"},
        // The player answers the new action at once, with no key held: a guard ends.
        {"l_setact('ACT_GUARD')", action, "ACT_GUARD_END", "l_getact()", "ACT_GUARD_END"},
        {"l_setact('ACT_STAND')", action, "ACT_STAND", "l_getact()", "ACT_STAND"},
        {"l_setact('ACT_NONESUCH')", action, "ACT_STAND", "l_getact()", "ACT_STAND"},
        // Right and button 0 held: the hold counters count on from the record's last state.
        {"l_setkey(0x12)", keys, "18,1,1,1,1", "l_getkey()", "18"},
        {"l_setkey(0x12)", keys, "18,2,2,2,2", "l_getkey()", "18"},
        {"l_setkey(0x4)", keys, "4,0,0,0,0", "l_getkey()", "4"},
        {"l_rollingfall_mode(true)", [] { return std::to_string(g_player->m_flags & 0x1000); }, "4096"},
        {"l_rollingfall_mode(false)", [] { return std::to_string(g_player->m_flags & 0x1000); }, "0"},
        {"l_cam_change(1)", camera, "standard,1", "l_cam_getid()", "1"},
        {"l_cam(1, 0)", camera, "player,0", "l_cam(2)", "0"},
        {"l_cam(1, 1)", camera, "standard,1", "l_cam_getid()", "1"},
        {"l_cam_change(2)", camera, "standard,1"},
        {"l_cam_freeze()", frozen, "1"},
        {"l_cam(7)", frozen, "0"},
        {"l_cam(6)", frozen, "1"},
        {"l_cam_unfreeze()", frozen, "0"},
        {"l_cam_move(300, -20.5, 0)", base, "300,-20.5", "l_cam_getbasepos()", "300,-20.5"},
        {"l_cam(3, -50, 75, 0)", base, "-50,75", "l_cam(4)", "-50,75"},
        {"l_cam_move(640, 90, 45)", move, "640,90,45"},
        {"l_bgblack_setalpha(128)", [] { return std::to_string(g_scriptBlackAlpha); }, "128"},
        {"l_bgblack_setalpha('dark')", [] { return std::to_string(g_scriptBlackAlpha); }, "0"},
        {"l_fade(200, 0, 1)", fade, "ffffffff,200,-1"},
        {"l_fade(90, 30, 0)", fade, "ff000000,90,30"},
        // The offset starts from where it stands plus the amount added.
        {"l_manadensity_starteffect(0.25, 0.75, 60)", mana, "0.25,0.75,60"},
        {"l_manadensity_starteffect(0.5, 0, 10)", mana, "0.75,0,10"},
        {"l_manadensity_cleareffect()", mana, "0,0,-1"},
        {"l_delwall('gate', 'far')", gate, "0"},
        {"l_delwall('far', 'gate')", gate, std::to_string(CSeptum::OPEN_FLASH_START)},
    };
    // Puts the global density effect at rest on 0. The first effect row adds its amount to the
    // current value, so anything left over would shift its expected start of 0.25.
    g_manaDensityEffect = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    g_charaManager->FlushPending(); // the map's wall joins
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok");
        EXPECT_EQ(c.held(), c.want);
        // The chunk begins with sig, which turns all results of the reader into one text; a reader
        // that gives two coordinates is thus compared in a single step.
        if (c.reader) {
            EXPECT_EQ(Run(std::string(kSig) + "return sig(" + c.reader + ")"), c.read);
        }
    }
}

// A conversation opens with the flags its switches stand for (the file read before, so that
// the quick forms are kept), and the window is there for the library's own query.
TEST_F(StageLua, MessageOpensWithTheFlagsOfItsSwitches)
{
    constexpr const char* kFile = "sample_talk.txt";
    // Marks the file as already read, without which the quick forms would not be kept.
    tslSaveStore_Set(kFile, 1);
    struct Case {
        const char* args;
        bool quick; // hurry and compact, flags 1 and 2
        int32_t mode; // game flag 34: 2 while the stage is held for it
    };
    // The first switch holds the stage: true gives mode 2, while false or nil gives mode 1. The
    // second asks for the quick form and counts as true when left out, so the first row is quick
    // and only an explicit false, as in the last, is not.
    for (const Case& c : {Case{"true", true, 2}, Case{"false, true", true, 1}, Case{"nil, false", false, 1}}) {
        SCOPED_TRACE(c.args);
        ASSERT_EQ(Run(std::string("l_msg('") + kFile + "', " + c.args + ") return 'ok'"), "ok");
        tslMessageHost* host = tslMessage_StageHost();
        ASSERT_NE(host, nullptr);
        ASSERT_NE(host->window, nullptr);
        EXPECT_EQ(host->window->hurry, c.quick);
        EXPECT_EQ(host->window->compact, c.quick);
        EXPECT_EQ(tslGameFlags[34], c.mode);
        // The hold on the stage goes with mode 2 alone; in mode 1 the window is open while play
        // continues.
        EXPECT_EQ(g_holds.messageOpen, c.mode == 2);
        EXPECT_EQ(Run("return tostring(l_msgprocessing())"), "true");
        ASSERT_EQ(Run("l_msgend() return tostring(l_msgprocessing())"), "false");
        EXPECT_EQ(tslGameFlags[34], 0);
        // The holds are global, so the flag is cleared by hand before the next row opens its own
        // conversation.
        g_holds.messageOpen = false;
    }
}

// The readers of places: a named anchor of the map (the name is the last argument), the camera's
// position, a new trooper where the script put it.
TEST_F(StageLua, PlacesReadBackAsTheMapAndTheCameraHoldThem)
{
    struct Case {
        const char* call;
        const char* read;
    };
    // Placed directly, without a move or a tick, on values that a float holds exactly, so the text
    // read back has no rounding in it.
    tslCamera_Current()->position = {812.5f, -36.0f};
    // An unknown anchor gives no results at all, shown as "-", rather than nil. With two names the
    // last one counts, and l_cam(5) is the other way to ask for the camera's position.
    for (const Case& c : {Case{"l_ancher('goal')", "1900,400"}, Case{"l_ancher('anc-rie')", "200,400"},
                          Case{"l_ancher('far', 'goal')", "1900,400"}, Case{"l_ancher('nowhere')", "-"},
                          Case{"l_cam_getpos()", "812.5,-36"}, Case{"l_cam(5)", "812.5,-36"}}) {
        EXPECT_EQ(Run(std::string(kSig) + "return sig(" + c.call + ")"), c.read) << c.call;
    }
}

// l_newobj makes a trooper at the place given, in the collision group and with the kind id given
// (a negative one keeps the trooper's own), queued into the manager; other types make nothing.
TEST_F(StageLua, NewObjPlacesATrooperWithItsGroupAndKind)
{
    struct Case {
        const char* call;
        std::string want; // x, y, group, kind
    };
    const tslCChara* plain = nullptr;
    // A first trooper made with -1 for both shows which group and kind it has by itself, so the
    // test need not spell those numbers out.
    ASSERT_EQ(Run("plain = l_newobj(26, 0, 0, -1, -1) return 'ok'"), "ok");
    plain = GetChara("plain");
    ASSERT_NE(plain, nullptr);
    // Starts with a comma so that it can be appended to a place: "-12,40" plus this gives the full
    // expected text.
    const std::string own = "," + std::to_string(plain->m_collGroup) + "," + std::to_string(plain->m_kind);
    // Zero is a real group and kind and has to be stored; just the negative values leave the
    // trooper's own in place.
    for (const Case& c : {Case{"l_newobj(26, 300, 250.5, 4, 9)", "300,250.5,4,9"},
                          Case{"l_newobj(26, -12, 40, -1, -1)", "-12,40" + own},
                          Case{"l_newobj(26, 5, 6, 0, 0)", "5,6,0,0"}}) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(Run(std::string("obj = ") + c.call + " return 'ok'"), "ok");
        const tslCChara* obj = GetChara("obj");
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(numbers({obj->m_pos.x, obj->m_pos.y, static_cast<double>(obj->m_collGroup),
                           static_cast<double>(obj->m_kind)}),
                  c.want);
    }
    // Any type the function does not make comes back as the null character, which compares equal
    // to the global "null", and not as nil or an error.
    EXPECT_EQ(Run("return l_newobj(25, 1, 2) == null and 'ok' or 'made'"), "ok");
}

} // namespace
