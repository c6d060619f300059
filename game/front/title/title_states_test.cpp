// The title scene run in-process on the sample data with scripted keys: its path through the
// states frame by frame, the wait for OK, the menus, the ways out and the intro timeline. The
// scene it hands over to comes from a double of the scene hook.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/gfx/gfx_test_support.h"
#include "engine/input/keystate.h"
#include "engine/io/search_paths.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/core/user_dir.h"
#include "game/front/menu/option_menu.h"
#include "game/front/menu/pad_menu.h"
#include "game/front/menu/root_menu.h"
#include "game/front/menu/stage_select_menu.h"
#include "game/front/title/title.h"
#include "game/front/title/title_lights.h"
#include "game/front/title/title_objects.h"
#include "game/hud/items/mana_particle.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "platform/sys/files.h"
#include "platform/sys/profile.h"

extern "C" {
#include <lua.h>
}

namespace {

// The scene the hook double hands out, and what the title asked it for.
class HandedScene : public tslCScene {
public:
    tslCScene* Step() override { return this; }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

struct HandOver {
    int32_t calls = 0;
    bool demo = false;
    int32_t sceneId = -2; // the sequence's cursor at the hand-over
    HandedScene scene;
};
HandOver* g_handOver = nullptr;

tslCScene* record_hand_over(tslStageSequence* a_sequence, bool a_demo)
{
    ++g_handOver->calls;
    g_handOver->demo = a_demo;
    g_handOver->sceneId = tslStageSeq_GetSceneId(a_sequence);
    return &g_handOver->scene;
}

// One frame's keys: a vertical direction held and a button with its hold counter.
struct Keys {
    int16_t y = 0;
    int32_t button = -1;
    int16_t counter = 1;
};
constexpr Keys kNone{};
constexpr Keys kUp{-1};
constexpr Keys kDown{1};
constexpr Keys kOk{0, 0};
constexpr Keys kCancel{0, 1};

// States 0 to 27 as the title numbers them, for the tables below.
enum : int32_t {
    kIntro = 7,
    kNewGame = 9,
    kQuitFading = 11,
    kDemo = 12,
    kRootMenu = 14,
    kStageSelect = 18,
    kOption = 22,
    kPad = 24,
    kFinalFade = 25,
    kFinalFadeWait = 26,
};

// The title started on the sample data with a character manager, a sound manager without a
// device (it keeps the queued effects), an application object for the ini in a fresh user
// folder, the sample stage sequence and the hook double.
class TitleStates : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        char pattern[] = "/tmp/tsl-title-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_userRoot = pattern;
        plat::set_documents_folder_override(m_userRoot);
        tslUserDir_Create();
        qerr_flags = 0;
        core_test::MountSampleData();
        tslSettings_Load();
        tslGameFlags_Reset();
        g_charaManager = &m_manager;
        m_sound.m_disabled = false;
        m_sound.m_queue.clear();
        g_sound = &m_sound;
        g_app = &m_app;
        m_sequence.m_cursor = 0;
        m_sequence.m_doc = tslData_LoadXmlbin(tslStageSeq_FileName);
        tslStage_SetSequence(&m_sequence);
        m_handOver.calls = 0;
        m_handOver.demo = false;
        m_handOver.sceneId = -2;
        g_handOver = &m_handOver;
        m_savedHook = tslTitle_CreateSceneHook;
        tslTitle_CreateSceneHook = record_hand_over;
        g_keystate = {};
        m_title = new tslCTitle;
        m_title->Start();
    }
    void TearDown() override
    {
        m_title->End();
        delete m_title;
        g_keystate = {};
        tslTitle_CreateSceneHook = m_savedHook;
        g_handOver = nullptr;
        tslStage_SetSequence(nullptr);
        g_app = nullptr;
        qref_release(m_sound.m_table);
        g_sound = nullptr;
        m_manager.Clear();
        g_charaManager = nullptr;
        tslEdgeRes_Clear();
        tslSettings_Release();
        tslData_ClearLuabinCache();
        tslData_ClearXmlCache();
        qfs_clear_paths();
        plat::set_documents_folder_override("");
        std::error_code ec;
        std::filesystem::remove_all(m_userRoot, ec);
        gfx_test::VideoFixture::TearDown();
    }

    // Overrides a key of the title's script; a negative a_missing value removes it.
    void set(const char* a_key, int32_t a_value) const
    {
        lua_State* ls = m_title->m_script->state();
        lua_pushinteger(ls, a_value);
        lua_setglobal(ls, a_key);
    }
    void remove(const char* a_key) const
    {
        lua_State* ls = m_title->m_script->state();
        lua_pushnil(ls);
        lua_setglobal(ls, a_key);
    }
    // One frame with the keys; the scene the step returned.
    tslCScene* step(const Keys& a_keys = kNone)
    {
        g_keystate = {};
        g_keystate.y = a_keys.y;
        if (a_keys.button >= 0)
            g_keystate.counter[a_keys.button] = a_keys.counter;
        return m_title->Step();
    }
    // Steps with no keys until the state is reached (at most a_limit frames).
    void run_to(int32_t a_state, int32_t a_limit = 400)
    {
        for (int32_t i = 0; i < a_limit && m_title->m_state != a_state; ++i)
            ASSERT_EQ(step(), m_title);
        ASSERT_EQ(m_title->m_state, a_state);
    }
    // The states of the next a_frames steps, as runs "state x frames" separated by spaces.
    std::string path(int32_t a_frames, const Keys& a_keys = kNone)
    {
        std::string out;
        int32_t run = 0;
        int32_t state = m_title->m_state;
        for (int32_t i = 0; i < a_frames; ++i) {
            if (m_title->m_state != state) {
                out += std::to_string(state) + "x" + std::to_string(run) + " ";
                state = m_title->m_state;
                run = 0;
            }
            ++run;
            step(a_keys);
        }
        return out + std::to_string(state) + "x" + std::to_string(run);
    }
    // From the intro, OK opens the root menu.
    void open_root_menu()
    {
        run_to(kIntro);
        step(kOk);
        run_to(kRootMenu);
    }
    // Steps until the hook hands a scene over; the frames it took.
    int32_t run_to_hand_over(int32_t a_limit = 200)
    {
        for (int32_t i = 1; i <= a_limit; ++i)
            if (step() != m_title)
                return i;
        return -1;
    }

    std::string m_userRoot;
    tslCharaManager m_manager;
    tslSoundManager m_sound;
    tslCApp m_app;
    tslStageSequence m_sequence;
    HandOver m_handOver;
    tslCScene* (*m_savedHook)(tslStageSequence*, bool) = nullptr;
    tslCTitle* m_title = nullptr;
};

// The opening logo fades in over 30 frames (32 steps: the landing step and the idle one), holds
// 60 frames, fades out the same way and the intro begins; the first flare comes with its sound
// on the hold frame whose countdown equals -TT_FLARE1, which only 1..60 reach.
TEST_F(TitleStates, TheOpeningLogoLeadsToTheIntroWithTheFirstFlareInsideTheHold)
{
    struct Case {
        int32_t flare1;
        int32_t flareStep; // the step (from Start) that creates the flare; -1 none
    };
    const Case cases[] = {{-60, 35}, {-30, 65}, {-1, 94}, {0, -1}, {-61, -1}, {30, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flare1);
        TearDown();
        SetUp();
        set("TT_FLARE1", c.flare1);
        int32_t created = -1;
        std::string sounds;
        for (int32_t i = 0; i < 130; ++i) {
            m_sound.m_queue.clear();
            step();
            if (g_titleSlots.flare1 && created < 0) {
                created = i;
                EXPECT_EQ(g_titleSlots.flare1->m_kind, 0); // the script's sweeping flare
            }
            if (m_sound.m_queue.count("@title_se"))
                sounds += std::to_string(i) + " ";
        }
        EXPECT_EQ(created, c.flareStep);
        EXPECT_EQ(sounds, c.flareStep < 0 ? "" : std::to_string(c.flareStep) + " ");
    }
    TearDown();
    SetUp();
    EXPECT_EQ(path(128), "0x1 1x1 2x32 3x1 4x60 5x1 6x32");
    EXPECT_EQ(m_title->m_state, kIntro);
    EXPECT_EQ(m_title->m_frame, 0);
}

// The intro waits max_wait_time_sec seconds for OK, which counts only on the frame it goes down:
// 0 starts the demo on the first intro frame, a negative wait never ends, and a missing key is
// reported and waits 30 seconds.
TEST_F(TitleStates, TheIntroWaitsForOkOrForTheDemo)
{
    struct Case {
        const char* name;
        int32_t wait; // -100: the key is missing
        Keys keys;
        int32_t frames;
        int32_t state;
    };
    const Case cases[] = {
        {"no wait", 0, kNone, 1, kDemo},
        {"a second", 1, kNone, 59, kIntro},
        {"a second ran out", 1, kNone, 60, kDemo},
        {"negative", -1, kNone, 4000, kIntro},
        {"missing", -100, kNone, 1799, kIntro},
        {"missing ran out", -100, kNone, 1800, kDemo},
        {"OK pressed", -1, kOk, 1, 8},
        {"OK held", -1, {0, 0, 2}, 5, kIntro},
        {"another button", -1, {0, 2}, 5, kIntro},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.wait == -100)
            remove("max_wait_time_sec");
        else
            set("max_wait_time_sec", c.wait);
        lua_test::ReportWatch reports;
        run_to(kIntro);
        if (c.wait == -100) {
            EXPECT_EQ(reports.last(), "qis10: [title.lua] 'max_wait_time_sec'\n");
        }
        for (int32_t i = 0; i < c.frames; ++i)
            step(c.keys);
        EXPECT_EQ(m_title->m_state, c.state);
    }
}

namespace {

// A character the step made is in the manager (so it is stepped and drawn), queued or joined.
bool managed(const tslCharaManager& a_manager, const tslCChara* a_chara)
{
    const auto in = [a_chara](const std::vector<tslCChara*>& a_list) {
        return std::find(a_list.begin(), a_list.end(), a_chara) != a_list.end();
    };
    return a_chara != nullptr && (in(a_manager.m_active) || in(a_manager.m_pending));
}

} // namespace

// Each timeline key acts on the intro frame it names and at no other time: set to a frame the
// clock also passes during the opening logo, nothing appears before the intro reaches it.
TEST_F(TitleStates, EachTimelineKeyActsAtItsFrameOnlyInTheIntro)
{
    constexpr int32_t kAt = 50;
    struct Case {
        const char* key;
        // Whether the key's work is visible now.
        bool (*done)(const tslCTitleLogo& a_logo, const tslCharaManager& a_manager);
    };
    const auto has_nano = [](const tslCTitleLogo&, const tslCharaManager& a_manager) {
        for (tslCChara* chara : a_manager.m_active)
            if (dynamic_cast<tslCTitleNanoGenerator*>(chara))
                return true;
        for (tslCChara* chara : a_manager.m_pending)
            if (dynamic_cast<tslCTitleNanoGenerator*>(chara))
                return true;
        return false;
    };
    const Case cases[] = {
        // The second flare is the script's kind 1, the one it draws in place (kind 0 sweeps across).
        {"TT_FLARE2",
         [](const tslCTitleLogo&, const tslCharaManager& a_manager) {
             return managed(a_manager, g_titleSlots.flare2) && g_titleSlots.flare2->m_kind == 1;
         }},
        {"TT_BG_FADEIN",
         [](const tslCTitleLogo&, const tslCharaManager& a_manager) { return managed(a_manager, g_titleSlots.bg); }},
        {"TT_NAO",
         [](const tslCTitleLogo&, const tslCharaManager& a_manager) { return managed(a_manager, g_titleSlots.nao); }},
        {"TT_ANILOGO", [](const tslCTitleLogo& a_logo, const tslCharaManager&) { return a_logo.m_aniLogo != nullptr; }},
        {"TT_LIGHT", [](const tslCTitleLogo& a_logo, const tslCharaManager&) { return a_logo.m_ray != nullptr; }},
        {"TT_NANOGEN", has_nano},
        {"TT_FLASHLOGO", [](const tslCTitleLogo& a_logo, const tslCharaManager&) { return a_logo.m_flash != nullptr; }},
        {"TT_IMGLOGO", [](const tslCTitleLogo& a_logo, const tslCharaManager&) { return a_logo.m_image != nullptr; }},
        {"TT_SCREEN_FLASH",
         [](const tslCTitleLogo&, const tslCharaManager& a_manager) { return managed(a_manager, g_titleSlots.fade); }},
        {"TT_COPYRIGHT",
         [](const tslCTitleLogo&, const tslCharaManager& a_manager) {
             return managed(a_manager, g_titleSlots.copyright) && managed(a_manager, g_titleSlots.edition);
         }},
        {"TT_TITLEMOVE",
         [](const tslCTitleLogo& a_logo, const tslCharaManager&) {
             return a_logo.m_offset.m_target == 0 && a_logo.m_offset.m_frames_left > 0;
         }},
        {"TT_MOYALIGHT", [](const tslCTitleLogo&,
                            const tslCharaManager& a_manager) { return managed(a_manager, g_titleSlots.lights); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TearDown();
        SetUp();
        for (const Case& other : cases)
            set(other.key, &other == &c ? kAt : 100000);
        set("TT_ANILOGO_REMOVE", 100000);
        set("max_wait_time_sec", -1);
        run_to(kIntro);
        ASSERT_NE(g_titleSlots.logo, nullptr);
        const tslCTitleLogo& logo = *g_titleSlots.logo;
        EXPECT_FALSE(c.done(logo, m_manager)) << "before the intro";
        while (m_title->m_frame < kAt)
            step();
        EXPECT_FALSE(c.done(logo, m_manager)) << "before its frame";
        step();
        EXPECT_TRUE(c.done(logo, m_manager)) << "at its frame";
    }
}

// The keys that change what an earlier key made: the flash ends LOGOFLASH_IN_TIME frames after it
// started, the animated logo goes, and the heroine glides from NAO_FROM to NAO_TO.
TEST_F(TitleStates, TheTimelineEndsTheFlashRemovesTheAnimatedLogoAndAimsTheHeroine)
{
    set("max_wait_time_sec", -1);
    set("TT_ANILOGO", 10);
    set("TT_ANILOGO_REMOVE", 20);
    set("TT_FLASHLOGO", 10);
    set("LOGOFLASH_IN_TIME", 6);
    set("TT_NAO", 10);
    set("NAO_TO_X", 300);
    set("NAO_TO_Y", 200);
    lua_State* ls = m_title->m_script->state();
    lua_pushnumber(ls, -40.5);
    lua_setglobal(ls, "NAO_FROM_X");
    lua_pushnumber(ls, 120.0);
    lua_setglobal(ls, "NAO_FROM_Y");
    tslParams_Title.LOGOFLASH_OUT_TIME = 24;
    run_to(kIntro);
    while (m_title->m_frame <= 10)
        step();
    const tslCTitleLogo& logo = *g_titleSlots.logo;
    ASSERT_NE(logo.m_flash, nullptr);
    ASSERT_NE(g_titleSlots.nao, nullptr);
    EXPECT_EQ(g_titleSlots.nao->m_targetX, 300.0f);
    EXPECT_EQ(g_titleSlots.nao->m_targetY, 200.0f);
    while (m_title->m_frame <= 16)
        step();
    EXPECT_EQ(logo.m_flash->m_alpha.target, 0) << "the flash fades out from frame 16";
    EXPECT_EQ(logo.m_flash->m_alpha.total, 24);
    EXPECT_NE(logo.m_aniLogo, nullptr);
    while (m_title->m_frame <= 20)
        step();
    EXPECT_EQ(logo.m_aniLogo, nullptr);
}

// OK before the timeline has made anything: the press makes the background, copyright and
// edition label itself; the heroine, the second flare, the nanos and the glow lights never come.
TEST_F(TitleStates, AnEarlyOkSkipsWhatTheTimelineHasNotMade)
{
    for (const char* key : {"TT_FLARE2", "TT_BG_FADEIN", "TT_NAO", "TT_NANOGEN", "TT_COPYRIGHT", "TT_MOYALIGHT"})
        set(key, 5);
    set("max_wait_time_sec", -1);
    run_to(kIntro);
    step(kOk);
    step();
    EXPECT_TRUE(m_title->m_menuOpen);
    EXPECT_NE(g_titleSlots.bg, nullptr);
    EXPECT_NE(g_titleSlots.copyright, nullptr);
    EXPECT_NE(g_titleSlots.edition, nullptr);
    ASSERT_NE(m_title->m_rootMenu, nullptr);
    EXPECT_NE(g_titleSlots.logo->m_image, nullptr);
    for (int32_t i = 0; i < 20; ++i)
        step();
    EXPECT_EQ(m_title->m_state, kRootMenu);
    EXPECT_EQ(g_titleSlots.nao, nullptr);
    EXPECT_EQ(g_titleSlots.flare2, nullptr);
    EXPECT_EQ(g_titleSlots.lights, nullptr);
    for (tslCChara* chara : m_manager.m_active)
        EXPECT_EQ(dynamic_cast<tslCTitleNanoGenerator*>(chara), nullptr);
}

// The OK press ends the intro: the flares and the glow lights go, the particles and the music
// fade, the logo moves to its menu place and the heroine fades out; one already at rest first
// takes her full alpha and loses her silhouette, one still gliding keeps them.
TEST_F(TitleStates, OkEndsTheIntroAndFadesTheHeroine)
{
    struct Case {
        const char* name;
        int32_t fromX;
        int32_t silhouette; // after the press
    };
    const Case cases[] = {{"at rest", 300, 0}, {"gliding", -300, 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const char* key : {"TT_FLARE2", "TT_NAO", "TT_MOYALIGHT"})
            set(key, 0);
        set("max_wait_time_sec", -1);
        set("NAO_FROM_X", c.fromX);
        set("NAO_FROM_Y", 200);
        set("NAO_TO_X", 300);
        set("NAO_TO_Y", 200);
        set("title_logo_move_yoffset", -60);
        set("title_logo_move_time", 12);
        tslParams_Title.NAO_ALPHA = 200;
        run_to(kIntro);
        step();
        ASSERT_NE(g_titleSlots.nao, nullptr);
        ASSERT_NE(g_titleSlots.flare2, nullptr);
        ASSERT_NE(g_titleSlots.lights, nullptr);
        tslCTitleNao* nao = g_titleSlots.nao;
        nao->m_silhouetteAlpha = QTweenI{77, 77, 77, 77, -1, 0, 0};
        m_sound.m_music = "title.ogg";
        step(kOk);
        step();
        EXPECT_EQ(g_titleSlots.flare1, nullptr);
        EXPECT_EQ(g_titleSlots.flare2, nullptr);
        EXPECT_EQ(g_titleSlots.lights, nullptr);
        EXPECT_EQ(nao->m_alpha.m_start == 200, c.silhouette == 0) << "the fade-out starts from NAO_ALPHA at rest";
        EXPECT_EQ(nao->m_alpha.m_target, 0);
        EXPECT_EQ(nao->m_silhouetteAlpha.m_current, c.silhouette);
        EXPECT_EQ(g_titleSlots.logo->m_offset.m_target, -60);
        EXPECT_EQ(g_titleSlots.logo->m_offset.m_total, 12);
        EXPECT_EQ(m_title->m_particles->m_fade.m_target, 0);
        EXPECT_EQ(m_title->m_particles->m_fade.m_total, 30);
        EXPECT_EQ(m_sound.m_music, "");
        step();
        for (tslCChara* chara : m_manager.m_active) {
            EXPECT_EQ(dynamic_cast<tslCTitleFlare*>(chara), nullptr);
            EXPECT_EQ(dynamic_cast<tslCTitleBlurredPointLightGenerator*>(chara), nullptr);
        }
    }
}

// A new game from the root menu: scene 0 as Nao, the statistics and flags 35-38 cleared, the
// stage sequence's cursor on the scene and the factory's scene returned after the final fade.
TEST_F(TitleStates, ANewGameResetsTheRunAndHandsOverTheFactorysScene)
{
    tslGameFlags[0] = 1;
    tslGameFlags[1] = 7;
    for (int32_t flag = 35; flag <= 38; ++flag)
        tslGameFlags[flag] = 100 + flag;
    tslStageClearStats.retries[2] = 3;
    m_sequence.m_cursor = 2;
    tslParams_Title.LAST_FADEOUT_TIME = 10;
    // The screen flash's fade exists and the final fade reuses it: it steps from this frame on.
    set("TT_SCREEN_FLASH", 0);
    open_root_menu();
    step(kOk);
    EXPECT_EQ(m_title->m_state, kNewGame);
    EXPECT_EQ(path(2), "9x1 25x1");
    EXPECT_EQ(m_title->m_resultMode, 1);
    EXPECT_EQ(tslGameFlags[0], 0);
    EXPECT_EQ(tslGameFlags[1], 0);
    for (int32_t flag = 35; flag <= 38; ++flag)
        EXPECT_EQ(tslGameFlags[flag], 0) << flag;
    EXPECT_EQ(tslStageClearStats.retries[2], 0);
    EXPECT_EQ(m_title->m_particles->m_fade.m_target, 0);
    EXPECT_EQ(m_handOver.calls, 0);
    EXPECT_EQ(run_to_hand_over(), 11) << "the wait for the fade and the hand-over";
    EXPECT_EQ(m_handOver.calls, 1);
    EXPECT_FALSE(m_handOver.demo);
    EXPECT_EQ(m_handOver.sceneId, 0);
}

// The stage select's choice becomes the scene the new game seeks; its cancel saves the ini.
TEST_F(TitleStates, TheStageSelectsChoiceIsTheSceneTheNewGameSeeks)
{
    tslGameFlags[10] = 99;
    set("TT_SCREEN_FLASH", 0); // the final fade reuses the screen flash's fade
    open_root_menu();
    m_title->m_state = 17;
    step();
    ASSERT_EQ(m_title->m_state, kStageSelect);
    ASSERT_NE(m_title->m_stageSelectMenu, nullptr);
    const int32_t chosen = m_title->m_stageSelectMenu->m_items.size() > 1 ? 1 : 0;
    for (int32_t i = 0; i < chosen; ++i)
        step(kDown);
    step(kOk);
    ASSERT_EQ(m_title->m_state, kNewGame);
    const int32_t scene = tslGameFlags[1];
    EXPECT_EQ(run_to_hand_over(), 1 + 1 + tslParams_Title.LAST_FADEOUT_TIME + 1)
        << "new game, final fade, its wait and the hand-over";
    EXPECT_FALSE(m_handOver.demo);
    EXPECT_EQ(m_handOver.sceneId, scene);
}

// Cancelling the stage select brings the root menu's rows back and opens the root menu again.
TEST_F(TitleStates, CancellingTheStageSelectReopensTheRootMenuWithItsRows)
{
    open_root_menu();
    m_title->m_state = 17;
    step();
    ASSERT_EQ(m_title->m_state, kStageSelect);
    step(kCancel);
    EXPECT_EQ(path(6), "15x1 13x1 14x4") << "the rows shown, the menu opened, the root menu";
}

// With the root menu open and no vertical input, the idle countdown runs out into the demo stage.
TEST_F(TitleStates, TheRootMenusIdleCountdownStartsTheDemo)
{
    m_title->m_idleTime = 5;
    open_root_menu();
    EXPECT_EQ(path(4, kDown), "14x4") << "vertical input restarts the countdown";
    EXPECT_EQ(m_title->m_idleCountdown, 5);
    EXPECT_EQ(path(7), "14x5 12x1 25x1");
    EXPECT_EQ(m_title->m_resultMode, 2);
    EXPECT_GT(run_to_hand_over(), 0);
    EXPECT_TRUE(m_handOver.demo);
}

// Quit: the root menu closes (it and its rows fade out over its close time), the exit fade takes
// 40 frames (and its landing and idle steps), then the step returns no scene and nothing is
// handed over.
TEST_F(TitleStates, QuitFadesToBlackThenEndsWithNoScene)
{
    open_root_menu();
    step(kUp);
    step(kOk);
    step();
    ASSERT_EQ(m_title->m_state, kQuitFading);
    ASSERT_NE(m_title->m_rootMenu, nullptr);
    const tslCTitleRootMenu& menu = *m_title->m_rootMenu;
    ASSERT_GT(menu.m_closeTime, 0);
    ASSERT_LT(menu.m_closeTime, 40) << "the menu is gone before the fade ends";
    EXPECT_EQ(menu.m_alpha.m_target, 0);
    EXPECT_EQ(menu.m_alpha.m_total, menu.m_closeTime);
    int32_t frames = 0;
    tslCScene* next = m_title;
    while (next == m_title && frames < 100) {
        next = step();
        ++frames;
    }
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(frames, 42);
    EXPECT_EQ(m_title->m_exitFade.m_current, 255);
    EXPECT_EQ(menu.m_alpha.m_current, 0);
    for (size_t i = 0; i < menu.m_items.size(); ++i)
        EXPECT_EQ(menu.Row(static_cast<int32_t>(i))->m_alpha, 0) << "row " << i;
    EXPECT_EQ(m_handOver.calls, 0);
}

// The final fade lasts LAST_FADEOUT_TIME frames; at 0 it is opaque at once and the next step
// hands over. An existing fade (the screen flash) is reused.
TEST_F(TitleStates, TheFinalFadeTakesLastFadeoutTime)
{
    struct Case {
        int32_t time;
        const char* path;
    };
    const Case cases[] = {{0, "12x1 25x1 26x1"}, {30, "12x1 25x1 26x30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        TearDown();
        SetUp();
        set("max_wait_time_sec", 0);
        set("TT_SCREEN_FLASH", 0); // the screen flash's fade exists and is reused
        tslParams_Title.LAST_FADEOUT_TIME = c.time;
        run_to(kDemo);
        EXPECT_EQ(path(c.time == 0 ? 3 : 32), c.path);
        ASSERT_NE(g_titleSlots.fade, nullptr);
        EXPECT_EQ(g_titleSlots.fade->m_alpha.current, 255);
        EXPECT_EQ(g_titleSlots.fade->m_color, 0xFF000000u);
        EXPECT_EQ(m_handOver.calls, 0);
        EXPECT_NE(step(), m_title);
        EXPECT_TRUE(m_handOver.demo);
    }
}

// Leaving the options saves the ini; leaving the pad menu does not.
TEST_F(TitleStates, ClosingTheOptionsSavesTheIniLeavingThePadMenuDoesNot)
{
    struct Case {
        const char* name;
        std::vector<Keys> keys;
        int32_t open; // the sub-menu state
        bool saved;
    };
    const Case cases[] = {
        {"options cancelled", {kDown, kOk, kNone, kCancel}, kOption, true},
        {"options left on back", {kDown, kOk, kNone, kUp, kOk}, kOption, true},
        {"pad menu left on back", {kDown, kDown, kOk, kNone, kUp, kOk}, kPad, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        open_root_menu();
        const std::string ini = tslUserDir_GetPath(tslApp_IniName);
        std::filesystem::remove(ini);
        bool opened = false;
        for (const Keys& keys : c.keys) {
            step(keys);
            opened = opened || m_title->m_state == c.open;
        }
        EXPECT_TRUE(opened);
        EXPECT_EQ(m_title->m_state, 13);
        EXPECT_EQ(std::filesystem::exists(ini), c.saved);
        step();
        EXPECT_EQ(m_title->m_state, kRootMenu);
    }
}

// A sub-menu opens in place of every other one: the option, pad and stage select menus and the
// spare slots are deleted at once, even one still closing (it would go on being stepped and
// drawn), except spare A under the stage select. Every slot is filled beforehand.
TEST_F(TitleStates, ASubMenuOpensInPlaceOfTheOthers)
{
    constexpr int32_t kStageSelectOpen = 17, kOptionOpen = 21, kPadOpen = 23;
    open_root_menu();
    for (const int32_t open : {kStageSelectOpen, kOptionOpen, kPadOpen}) {
        SCOPED_TRACE(open);
        tslCTitle& t = *m_title;
        for (tslCMenu*& spare : {std::ref(t.m_spareA), std::ref(t.m_spareB)}) {
            delete spare;
            spare = new tslCPadMenu;
        }
        delete t.m_optionMenu;
        t.m_optionMenu = new tslCOptionMenu;
        delete t.m_padMenu;
        t.m_padMenu = new tslCPadMenu;
        delete t.m_stageSelectMenu;
        t.m_stageSelectMenu = new tslCStageSelectMenu;
        tslCMenu* const spare_a = t.m_spareA;
        t.m_state = open;
        step();
        EXPECT_EQ(t.m_state, open + 1);
        EXPECT_EQ(t.m_stageSelectMenu != nullptr, open == kStageSelectOpen);
        EXPECT_EQ(t.m_optionMenu != nullptr, open == kOptionOpen);
        EXPECT_EQ(t.m_padMenu != nullptr, open == kPadOpen);
        EXPECT_EQ(t.m_spareB, nullptr);
        EXPECT_EQ(t.m_spareA, open == kStageSelectOpen ? spare_a : nullptr);
    }
}

// An open sub-menu runs out into the demo 1800 frames after the root menu's wait; it applies and
// saves nothing on that way out.
TEST_F(TitleStates, AnIdleSubMenuStartsTheDemoWithoutSaving)
{
    m_title->m_subMenuIdleTime = 3;
    open_root_menu();
    const std::string ini = tslUserDir_GetPath(tslApp_IniName);
    std::filesystem::remove(ini);
    step(kDown);
    step(kOk);
    step();
    ASSERT_EQ(m_title->m_state, kOption);
    EXPECT_EQ(path(5), "22x3 12x1 25x1");
    EXPECT_NE(m_title->m_optionMenu, nullptr);
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_GT(run_to_hand_over(), 0);
    EXPECT_TRUE(m_handOver.demo);
}

} // namespace
