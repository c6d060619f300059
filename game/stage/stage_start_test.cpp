// The stage-start screen in a stage on the sample data with a "stagestart.lua" of each test: when
// the stage shows it, the skip of a screen already seen, the skip path's clean-up, a script that
// ends the screen itself, the single objects and a script that cannot run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/transition.h"
#include "engine/input/keystate.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "game/core/data.h"
#include "game/core/save_store.h"
#include "game/core/screen_draw.h"
#include "game/core/sound_test_support.h"
#include "game/core/user_dir.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_start.h"
#include "game/stage/stage_start_objects.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_test_support.h"

namespace {

namespace fs = std::filesystem;

// A screen that runs until the stage ends it, showing nothing.
constexpr const char* kEndless = "function OnStep(frame) return true end\n";

class StageStart : public stage_test::StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        // The test's script is found before the sample's.
        m_scripts = fs::path(m_documents) / "scripts";
        fs::create_directories(m_scripts);
        const std::vector<std::string> paths = qfs_get_paths();
        qfs_clear_paths();
        qfs_add_path(m_scripts.c_str());
        for (const std::string& path : paths)
            qfs_add_path(path.c_str());
        UseSequence(R"(<stageseq><seq><scene id="0" map="field_a" script="t01" level="2"/></seq></stageseq>)");
        g_keystate_live = QKeyState{};
        AddWaitingObject();
    }
    void TearDown() override
    {
        g_keystate_live = QKeyState{};
        StageFixture::TearDown();
    }

    // The sample's first map with an object of usergroup 0 that waits for the map's first
    // objects to be made.
    void AddWaitingObject()
    {
        QStream* file = nullptr;
        ASSERT_TRUE(qfs_open("field_a.xmlbin", "rb", &file) && file);
        std::string text(static_cast<size_t>(file->getsize()), '\0');
        file->read(text.data(), static_cast<int32_t>(text.size()));
        file->release();
        const size_t list = text.find("<obj_list>");
        ASSERT_NE(list, std::string::npos);
        text.insert(list + 10, R"(<obj type="TOKEN" x="300" y="380"/>)");
        std::ofstream(m_scripts / "field_a.xmlbin", std::ios::binary) << text;
        tslData_ClearXmlCache();
    }
    // Moves the map's entry anchor (the one without a name) to (x, y).
    void MoveEntryAnchor(int32_t a_x, int32_t a_y)
    {
        const fs::path map = m_scripts / "field_a.xmlbin";
        std::ifstream in(map, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        const size_t at = text.find(R"(<obj type="ANCHER" x=")");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find("/>", at) + 2 - at,
                     "<obj type=\"ANCHER\" x=\"" + std::to_string(a_x) + "\" y=\"" + std::to_string(a_y) + "\"/>");
        std::ofstream(map, std::ios::binary) << text;
        tslData_ClearXmlCache();
    }
    void UseScript(const std::string& a_text)
    {
        std::ofstream(m_scripts / "stagestart.luabin", std::ios::binary) << a_text;
        tslData_ClearLuabinCache();
    }
    // Starts the stage and runs it until the screen has been made (the opening's state 18).
    void Open()
    {
        StartStage(0);
        for (int i = 0; i < 5 && m_stage->m_state != 18; ++i)
            Frame();
        ASSERT_EQ(m_stage->m_state, 18);
    }
    // One frame of the stage: its state machine, and the tick when the state stays.
    void Frame()
    {
        const int32_t before = m_stage->m_state;
        tslStage_Sequence(m_stage.get());
        if (m_stage->m_state == before)
            tslStage_Tick(nullptr);
    }
    // Holds (or lets go of) a skip button of the live keys: button 0 unless told.
    static void Hold(bool a_down, int a_button = 0)
    {
        g_keystate_live.counter[a_button] = a_down ? 1 : 0;
    }
    static int32_t Seen()
    {
        return tslSaveStore_Get("@StartStart0");
    }

    fs::path m_scripts;
};

// A scene id below 0 (a stage without its scene) makes the screen of scene 0, skippable once
// scene 0's screen was seen.
TEST_F(StageStart, ANegativeSceneIdIsSceneZero)
{
    UseScript(kEndless);
    tslSaveStore_Set("@StartStart0", 1);
    tslStageStart_Create(-1);
    ASSERT_NE(g_stageStart, nullptr);
    EXPECT_EQ(g_stageStart->m_sceneId, 0);
    EXPECT_TRUE(g_stageStart->m_skippable);
    tslStageStart_Destroy();
}

TEST_F(StageStart, TheStageShowsTheScreenUnlessTheSceneSaysNo)
{
    UseScript(kEndless);
    struct Case {
        const char* attribute;
        bool shown;
    };
    for (const Case& c : {Case{"", true}, Case{R"(hasstart="1")", true}, Case{R"(hasstart="x")", true},
                          Case{R"(hasstart="0")", false}}) {
        UseSequence((std::string(R"(<stageseq><seq><scene id="0" map="field_a" script="t01" )") + c.attribute
                     + "/></seq></stageseq>")
                        .c_str());
        StartStage(0);
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(g_stageStart != nullptr, c.shown) << c.attribute;
        // Without the screen the stage makes the map's first objects itself once its fade is
        // over; a screen that runs leaves them waiting.
        for (int i = 0; i < 200 && m_stage->m_state == 18; ++i)
            Frame();
        EXPECT_EQ(tslMap_CountUserGroup(g_stageMap, 0), c.shown ? 1 : 0) << c.attribute;
        EndStage();
        EXPECT_EQ(g_stageStart, nullptr);
    }
}

TEST_F(StageStart, OnlyAScreenAlreadySeenIsSkippedAndOnlyFromFrameFortyWhileItsScriptRuns)
{
    struct Case {
        const char* what;
        bool seen;
        const char* script;
        int32_t press_from; // frame of the screen from which the button is held
        int32_t skipped_at; // frame at which the skip began (the fade-out started); -1 never
        int button = 0;
    };
    const char* ends_at_20 = "function OnStep(frame) return frame < 20 end\n";
    const Case cases[] = {
        {"first visit", false, kEndless, 0, -1},
        {"seen, held from the start", true, kEndless, 0, 40},
        {"seen, pressed later", true, kEndless, 55, 55},
        {"seen, button 1 pressed later", true, kEndless, 55, 55, 1},
        {"seen, button 2 skips nothing", true, kEndless, 0, -1, 2},
        {"seen, script over", true, ends_at_20, 0, -1},
    };
    for (const Case& c : cases) {
        tslSaveStore_Set("@StartStart0", c.seen ? 1 : 0);
        UseScript(c.script);
        Open();
        int32_t skipped_at = -1;
        for (int i = 0; i < 80 && g_stageStart; ++i) {
            Hold(g_stageStart->m_frame + 1 >= c.press_from, c.button);
            Frame();
            if (g_stageStart && skipped_at < 0 && g_stageStart->m_state == tslCStageStart::kFadingOut)
                skipped_at = g_stageStart->m_frame;
        }
        Hold(false, c.button);
        EXPECT_EQ(skipped_at, c.skipped_at) << c.what;
        EndStage();
    }
}

TEST_F(StageStart, ASkipFadesOutClearsUpAndHandsOverWithTheMapObjectsAndTheStandingPlayer)
{
    tslSaveStore_Set("@StartStart0", 1);
    UseScript("function OnStep(frame) if frame == 0 then l_op(7) l_op(16) l_op(10, 30) end return true end\n");
    Open();
    ASSERT_EQ(g_stageStart->m_objects.size(), 3u);
    ASSERT_GT(tslMap_CountUserGroup(g_stageMap, 0), 0);
    EXPECT_TRUE(g_player->m_flags & TSL_CHARA_HIDDEN);
    g_player->SetAction(ACT_RUN);
    Hold(true);
    for (int i = 0; i < 300 && g_stageStart && g_stageStart->m_state < tslCStageStart::kFadingIn; ++i)
        Frame();
    Hold(false);
    ASSERT_NE(g_stageStart, nullptr);
    EXPECT_TRUE(g_stageStart->m_objects.empty());
    EXPECT_EQ(g_stageStart->m_black, nullptr);
    EXPECT_EQ(tslMap_CountUserGroup(g_stageMap, 0), 0);
    EXPECT_EQ(g_player->GetAction(), ACT_STAND);
    EXPECT_FALSE(g_player->m_flags & TSL_CHARA_HIDDEN);
    for (int i = 0; i < 200 && m_stage->m_state == 18; ++i)
        Frame();
    EXPECT_EQ(g_stageStart, nullptr);
    EXPECT_EQ(m_stage->m_state, 19);
    EXPECT_EQ(Seen(), 1);
}

// While a skip fades the screen out, the screen draws the stage's transition over its objects:
// once the fade-out has run its frames the picture is black.
TEST_F(StageStart, ASkipsFadeOutDrawsTheTransitionOverTheScreen)
{
    tslSaveStore_Set("@StartStart0", 1);
    UseScript("function OnStep(frame) return true end\n");
    Open();
    auto draw = [&] {
        fill(0xFFFFFFFF);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        g_stageStart->Draw();
        qvideo_close_scene(g_qvideo);
        return pixel(320, 240);
    };
    for (int i = 0; i < 45; ++i)
        Frame();
    EXPECT_EQ(draw(), 0xFFFFFFFFu) << "no transition while the screen runs";
    Hold(true);
    for (int i = 0; i < 100 && g_stageStart->m_state != tslCStageStart::kFadingOut; ++i)
        Frame();
    Hold(false);
    ASSERT_EQ(g_stageStart->m_state, tslCStageStart::kFadingOut);
    ASSERT_EQ(g_qtransition_active, &g_stageTransition);
    g_stageTransition.m_frames_left = 0; // the fade-out has run its course
    EXPECT_EQ(draw(), 0xFF000000u);
}

// As a skip hands the stage over, the effect sounds (groups 1 to 4) fade out over 30 frames;
// the music and the voices play on, and with sound off nothing is faded.
TEST_F(StageStart, ASkipFadesTheEffectSoundsOutUnlessSoundIsOff)
{
    for (const bool sound_on : {true, false}) {
        SCOPED_TRACE(sound_on ? "sound on" : "sound off");
        tslSaveStore_Set("@StartStart0", 1);
        UseScript(kEndless);
        Open();
        // A manager of the test's, after the stage's start has loaded its own sound table.
        sound_test::ScopedSoundManager sound;
        sound.manager.m_disabled = !sound_on;
        sound_test::GroupSounds groups;
        Hold(true);
        for (int i = 0; i < 300 && g_stageStart && g_stageStart->m_state < tslCStageStart::kFadingIn; ++i) {
            EXPECT_EQ(groups.fadeouts(), std::vector<int32_t>(6, -1)) << "nothing fades before the hand-over";
            Frame();
        }
        Hold(false);
        ASSERT_NE(g_stageStart, nullptr);
        const std::vector<int32_t> faded = sound_on ? std::vector<int32_t>{-1, 30, 30, 30, 30, -1}
                                                    : std::vector<int32_t>(6, -1);
        EXPECT_EQ(groups.fadeouts(), faded);
        EndStage();
    }
}

TEST_F(StageStart, AScriptThatEndsTheScreenKeepsItsObjectsAndTheMapWaits)
{
    UseScript("function OnStep(frame) if frame == 0 then l_op(7) l_op(9, 0) end return frame < 2 end\n");
    Open();
    const int32_t pending = tslMap_CountUserGroup(g_stageMap, 0);
    // The player still ends its opening action, so the screen waits in its last state; the seen
    // mark is written once.
    g_player->SetAction(ACT_RUN);
    for (int i = 0; i < 3; ++i)
        tslStageStart_Step();
    ASSERT_EQ(g_stageStart->m_state, tslCStageStart::kEnding);
    EXPECT_EQ(Seen(), 1);
    const std::string save = tslUserDir_GetPath(tslSaveStore_FileName);
    ASSERT_TRUE(fs::remove(save));
    for (int i = 0; i < 3; ++i) {
        g_player->SetAction(ACT_RUN);
        EXPECT_TRUE(tslStageStart_Step());
    }
    EXPECT_FALSE(fs::exists(save));
    EXPECT_EQ(g_stageStart->m_objects.size(), 1u);
    EXPECT_EQ(g_stageStart->m_black->m_bottom.m_current, 480);
    EXPECT_EQ(tslMap_CountUserGroup(g_stageMap, 0), pending);
    EXPECT_TRUE(g_player->m_flags & TSL_CHARA_HIDDEN);
    g_player->SetAction(ACT_STAND);
    EXPECT_FALSE(tslStageStart_Step());
    // Destroying the screen gives the player its shadow back.
    tslStageStart_Destroy();
    EXPECT_FALSE(g_player->m_flags & TSL_CHARA_HIDDEN);
}

// The screen hands over to play wherever the player enters: where she has room she stands up
// first; at the map's left edge, with no room to stand, she rises once, sinks back into her
// crouch and the screen ends with her crouching.
TEST_F(StageStart, TheScreenEndsWhetherOrNotThePlayerHasRoomToStand)
{
    struct Case {
        int32_t x;
        int32_t y;
        bool stands;
    };
    const Case cases[] = {
        {120, 400, true}, {300, 400, true}, {0, 400, false}, {20, 400, false}, {0, 0, false},
    };
    UseScript("function OnStep(frame) return frame < 2 end\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry at " << c.x << ", " << c.y);
        MoveEntryAnchor(c.x, c.y);
        Open();
        int32_t frames = 0;
        for (; frames < 600 && m_stage->m_state == 18; ++frames)
            Frame();
        EXPECT_EQ(m_stage->m_state, 19);
        EXPECT_EQ(g_stageStart, nullptr);
        EXPECT_EQ(g_player->HasBodySpace(), c.stands);
        EXPECT_EQ(g_player->GetAction() == ACT_STAND, c.stands) << std::hex << g_player->GetAction();
        EXPECT_EQ(Seen(), 1);
        tslSaveStore_Set("@StartStart0", 0);
        EndStage();
    }
}

TEST_F(StageStart, TheSingleObjectsAreMadeOnceInTheOrderOfTheirFirstRequest)
{
    UseScript(R"(function OnStep(frame)
  if frame == 0 then
    l_op(7) l_op(1, 5, 5) l_op(16) l_op(7) l_op(16) l_op(5, 0) l_op(14) l_op(10, 0) l_op(99) l_op(0)
  end
  if frame == 1 then l_op(15) l_op("8", "0") l_op(11, 0) end
  return true
end
)");
    Open();
    tslCStageStart* start = g_stageStart;
    ASSERT_EQ(start->m_objects.size(), 6u);
    EXPECT_EQ(start->m_objects[0].get(), start->m_black);
    EXPECT_NE(dynamic_cast<CLevelCaption*>(start->m_objects[1].get()), nullptr);
    EXPECT_EQ(start->m_objects[2].get(), start->m_blurBG);
    EXPECT_EQ(start->m_objects[3].get(), start->m_flash);
    EXPECT_NE(dynamic_cast<CStageStartCutin*>(start->m_objects[4].get()), nullptr);
    EXPECT_EQ(start->m_objects[5].get(), start->m_tileAnimation);
    // Operations with 0 frames take effect at once; a number in a string counts.
    EXPECT_EQ(start->m_flash->m_strength.m_current, 255);
    EXPECT_TRUE(start->m_tileAnimation->m_visible);
    tslStageStart_Step();
    EXPECT_FALSE(start->m_tileAnimation->m_visible);
    EXPECT_EQ(start->m_black->m_top.m_current, 182);
    EXPECT_EQ(start->m_blurBG->m_alpha.m_current, 255);
    EXPECT_EQ(start->m_objects.size(), 6u);
}

// A display change during the screen lets go of the blurred background's copy, which the device
// may not keep; the next draw makes it again.
TEST_F(StageStart, ADisplayChangeLetsGoOfTheBlurredCopyAndTheNextDrawMakesItAgain)
{
    UseScript("function OnStep(frame) if frame == 0 then l_op(16) l_op(5, 0) end return true end\n");
    Open();
    Frame();
    CStageStartBlurBG* blur = g_stageStart->m_blurBG;
    ASSERT_NE(blur, nullptr);
    auto draw = [] {
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        g_stageStart->Draw();
        qvideo_close_scene(g_qvideo);
    };
    draw();
    ASSERT_NE(blur->m_capture, nullptr);
    m_stage->OnDisplayChange();
    EXPECT_EQ(blur->m_capture, nullptr);
    EXPECT_TRUE(blur->m_needsCapture);
    draw();
    EXPECT_NE(blur->m_capture, nullptr);
}

TEST_F(StageStart, AScriptThatCannotStepEndsTheScreenTheWayASkipDoes)
{
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"error", "function OnStep(frame) error('broken') end\n"},
        {"no function", "frames = 0\n"},
        {"does not load", "function OnStep(frame\n"},
    };
    for (const Case& c : cases) {
        UseScript(c.script);
        const int32_t before = gfx_test::report_count();
        Open();
        // Reported as the screen's first step ran, and never again.
        const int32_t reports = gfx_test::report_count();
        EXPECT_GT(reports, before) << c.what;
        ASSERT_GT(tslMap_CountUserGroup(g_stageMap, 0), 0) << c.what;
        for (int i = 0; i < 200 && m_stage->m_state == 18; ++i)
            Frame();
        EXPECT_EQ(m_stage->m_state, 19) << c.what;
        EXPECT_EQ(g_stageStart, nullptr) << c.what;
        EXPECT_EQ(tslMap_CountUserGroup(g_stageMap, 0), 0) << c.what;
        EXPECT_EQ(g_player->GetAction(), ACT_STAND) << c.what;
        EXPECT_EQ(gfx_test::report_count(), reports) << c.what;
        EXPECT_EQ(Seen(), 1) << c.what;
        tslSaveStore_Set("@StartStart0", 0);
        EndStage();
    }
}

} // namespace
