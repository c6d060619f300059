// The stage-clear screen with a fixture "stageclear.lua" over the sample's pictures: the total
// score and the no-miss badge, the timeline's end on the last scene and elsewhere, button 0, the
// step's answers, the cut-in's drawing and the drawn labels and tally.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/input/keystate.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "engine/sound/sound_reader.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/sample_test_support.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "game/core/stage_sequence.h"
#include "game/hud/noise.h"
#include "game/player/motion_table.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_start_objects.h"
#include "platform/audio/audio.h"
#include "platform/gpu/device.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/img1_writer.h"
#include "tools/datakit/ogg_writer.h"
#include "tools/datakit/wave_writer.h"

namespace {

constexpr const char* kNever = "100000";

// Every clock of the script far in the future unless a test sets it; durations short.
const std::map<std::string, std::string> kDefaults = {
    {"label_val_xoff", "150"}, {"label_val_pitch", "-2"}, {"label_xoff", "200"},
    {"main_label_pos", "{320, 120}"}, {"resttime_label_pos", "{200, 300}"},
    {"debugrate_label_pos", "{200, 330}"}, {"fragments_label_pos", "{200, 360}"},
    {"score_label_pos", "{200, 390}"}, {"cutin_loop_time", kNever},
    {"blackmask_clock", kNever}, {"blackmask_timelen", "10"}, {"tileanimation_clock", kNever},
    {"tileanimation_timelen", "10"}, {"flash_in_clock", kNever}, {"flash_in_timelen", "10"},
    {"flash_out_clock", kNever}, {"flash_out_timelen", "10"}, {"noise_clock", kNever},
    {"noise_bright", "100"}, {"blackmask_bright_clock", kNever}, {"blackmask_bright_timelen", "10"},
    {"blackmask_brigh_left", "40"}, {"blackmask_brigh_right", "0"}, {"overlay_clock", kNever},
    {"overlay_timelen", "10"}, {"overlay_alpha", "128"}, {"cutin_clock", kNever},
    {"code_clock", kNever}, {"code_fade_timelen", "10"}, {"code_scroll_speeds", "{1.5, -1.0}"},
    {"main_label_clock", kNever}, {"label_fade_timelen", "10"}, {"main_label_flash_clock", kNever},
    {"main_label_flash_timelen", "10"}, {"resttime_label_clock", kNever},
    {"debugrate_label_clock", kNever}, {"fragments_label_clock", kNever},
    {"score_label_clock", kNever}, {"end_clock", kNever}, {"key_available_clock", kNever},
    {"label_close_xoff", "-100"}, {"close_timelen", "5"},
};

// The cut-in functions count their calls; "cutin_draw" runs the body a test gives.
std::string script_text(const std::map<std::string, std::string>& a_keys, const std::string& a_draw)
{
    std::string text = "steps = 0\ncloses = 0\ndraws = 0\n";
    for (const auto& [key, value] : kDefaults) {
        const auto set = a_keys.find(key);
        text += key + " = " + (set != a_keys.end() ? set->second : value) + "\n";
    }
    text += "function cutin_step(n) steps = steps + 1 end\n";
    text += "function cutin_close_step(n) closes = closes + 1 end\n";
    text += "function cutin_draw(n) draws = draws + 1 " + a_draw + " end\n";
    return text;
}

class ClearScreen : public core_test::DataTreeOn<gfx_test::VideoFixture> {
protected:
    void SetUp() override
    {
        DataTreeOn::SetUp();
        tslGameFlags_Reset();
        tslStageClear_ResetStats();
        g_keystate = QKeyState{};
        Scene(0);
        // The stage draws its screens in 640 x 480 screen coordinates.
        qvideo_set_screen(640, 480);
    }
    void TearDown() override
    {
        tslStageClear_Destroy();
        tslStage_SetSequence(nullptr);
        tslEdgeRes_Clear();
        g_keystate = QKeyState{};
        DataTreeOn::TearDown();
    }

    // The fixture script in front of the sample data, whose pictures the screen draws.
    // a_tail is run after the fixture's functions (and may replace them).
    void Script(const std::map<std::string, std::string>& a_keys, const std::string& a_draw = "",
                const std::string& a_tail = "")
    {
        write({core_test::loose("stageclear.luabin", script_text(a_keys, a_draw) + a_tail)});
        qfs_add_path(TSL_SAMPLE_DIR);
        qfs_add_path(TSL_SAMPLE_DIR "/data_t.dat");
    }
    // A sequence whose current scene has the id.
    void Scene(int32_t a_id)
    {
        const std::string text = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<stageseq><seq><scene id=\""
                                  + std::to_string(a_id) + "\"/></seq></stageseq>";
        QMemoryStream* stream = QMemoryStream::create_from_buffer(tslStageSeq_FileName, text.c_str(),
                                                                  static_cast<int32_t>(text.size()));
        m_sequence.m_doc = qxml_parse_stream(stream);
        stream->release();
        m_sequence.m_cursor = 0;
        tslStage_SetSequence(&m_sequence);
    }
    tslCStageClear* Create(bool a_intermission = false, int32_t a_time = 3725, float a_rate = 0.8f)
    {
        tslStageClear_Create(a_time, a_rate, 7, 123, a_intermission);
        return g_stageClear;
    }
    // Steps until the state is reached (at most a_max steps); whether it was.
    bool StepTo(int32_t a_state, int32_t a_max = 400)
    {
        for (int32_t i = 0; i < a_max && g_stageClear->m_state != a_state; ++i)
            g_stageClear->Step();
        return g_stageClear->m_state == a_state;
    }
    void Press() { g_keystate.counter[0] = 1; }
    void Release() { g_keystate.counter[0] = 0; }
    int32_t ScriptCount(const char* a_name)
    {
        lua_State* ls = g_stageClear->m_script;
        lua_getglobal(ls, a_name);
        const auto n = static_cast<int32_t>(lua_tonumber(ls, -1));
        lua_pop(ls, 1);
        return n;
    }
    // Every scene played once in a_frames frames.
    static void PlayAll(int32_t a_frames)
    {
        for (int32_t& frames : tslStageClearStats.frames)
            frames = a_frames;
    }

    tslStageSequence m_sequence;
};

TEST_F(ClearScreen, TotalScoreAndBadgeFollowTheStatistics)
{
    struct Case {
        const char* what;
        int32_t retry_scene;  // -1 none
        int32_t untimed_scene; // -1 none
        uint32_t total;
    };
    const Case cases[] = {
        {"every scene without a miss", -1, -1, 12 * 1000 + 4500 + 100000},
        {"one retry", 4, -1, 12 * 1000 + 4500},
        {"a scene without time", -1, 6, 12 * 1000 + 4500},
    };
    for (const Case& c : cases) {
        tslStageClear_ResetStats();
        PlayAll(600);
        if (c.retry_scene >= 0)
            tslStageClearStats.retries[c.retry_scene] = 1;
        if (c.untimed_scene >= 0)
            tslStageClearStats.frames[c.untimed_scene] = 0;
        tslGameFlags[36] = 12;
        tslGameFlags[35] = 4500;
        EXPECT_EQ(tslStageClear_GetTotalScore(), c.total) << c.what;
        EXPECT_EQ(tslStageClear_IsNoMiss(), c.retry_scene < 0 && c.untimed_scene < 0) << c.what;
    }
}

// The script is the game's own data: a key it lacks or gives as something else than a number
// stops the program, whether read at creation or on a frame of the timeline.
TEST_F(ClearScreen, AMissingOrNonNumericKeyStopsTheProgram)
{
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"label_xoff", "nil", "LuaValueIsNotNumber: label_xoff"},
        {"end_clock", "'soon'", "LuaValueIsNotNumber: end_clock"},
        // A script that never ends its chunk is ended by the instruction budget and sets no key:
        // the stop names the script that did not run.
        {"end_clock", "1 while true do end", "LuaValueIsNotNumber: [a-z_]+.*stageclear\\.luabin"},
    };
    for (const Case& c : cases) {
        Script({{c.key, c.value}});
        EXPECT_EXIT(Create(), ::testing::ExitedWithCode(1), c.message) << c.key;
        tslData_ClearLuabinCache();
    }
}

TEST_F(ClearScreen, TheEndClockRunsTheTallyOnTheLastSceneAndClosesElsewhere)
{
    Script({{"end_clock", "3"}});
    Scene(6);
    Create();
    ASSERT_TRUE(StepTo(4, 80));
    // The tally waits for button 0, however long.
    for (int32_t i = 0; i < 300; ++i)
        EXPECT_EQ(g_stageClear->Step(), 1);
    EXPECT_EQ(g_stageClear->m_state, 4);
    Press();
    g_stageClear->Step();
    EXPECT_EQ(g_stageClear->m_state, 5);

    tslStageClear_Destroy();
    Release();
    Scene(2);
    Create();
    std::vector<int32_t> states;
    for (int32_t i = 0; i < 4; ++i) {
        g_stageClear->Step();
        states.push_back(g_stageClear->m_state);
    }
    EXPECT_EQ(states, (std::vector<int32_t>{1, 1, 5, 6}));
    EXPECT_TRUE(StepTo(10, 10));
}

TEST_F(ClearScreen, ButtonZeroEndsTheDisplayOnlyFromKeyAvailableClock)
{
    Script({{"key_available_clock", "10"}});
    Create();
    Press();
    for (int32_t frame = 1; frame < 10; ++frame) {
        g_stageClear->Step();
        EXPECT_EQ(g_stageClear->m_state, 1) << frame;
    }
    g_keystate.counter[0] = 2; // held, not pressed
    g_stageClear->Step();
    EXPECT_EQ(g_stageClear->m_state, 1);
    Press();
    g_stageClear->Step();
    EXPECT_EQ(g_stageClear->m_state, 5);
}

TEST_F(ClearScreen, TowardsAnIntermissionTheStepAnswersTwoOnceThenThreeForEver)
{
    Script({{"end_clock", "2"}, {"cutin_clock", "1"}});
    Create(true);
    std::vector<int32_t> answers;
    for (int32_t i = 0; i < 200; ++i)
        answers.push_back(g_stageClear->Step());
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 2), 1);
    const auto two = std::find(answers.begin(), answers.end(), 2);
    const auto three = std::find(answers.begin(), answers.end(), 3);
    ASSERT_NE(three, answers.end());
    EXPECT_TRUE(std::all_of(answers.begin(), two, [](int32_t a) { return a == 1; }));
    EXPECT_TRUE(std::all_of(three, answers.end(), [](int32_t a) { return a == 3; }));
    // The 150-frame countdown lies between them, with the close step called on every frame of it.
    EXPECT_EQ(three - two, 152);
    EXPECT_EQ(ScriptCount("closes"), 151);
    EXPECT_EQ(g_stageClear->m_state, 10);
}

// Closing towards an intermission, the noise (at its brightness of 100 since its clock) starts
// to fade out 60 frames into the 150-frame countdown: brightness and alpha reach 0 45 frames on.
TEST_F(ClearScreen, TowardsAnIntermissionTheNoiseFadesOutSixtyFramesIntoTheClose)
{
    Script({{"end_clock", "2"}, {"noise_clock", "1"}});
    Create(true);
    ASSERT_TRUE(StepTo(9, 40));
    tslCNoise* noise = g_stageClear->m_noise;
    ASSERT_NE(noise, nullptr);
    struct Row {
        int32_t frame; // steps into the close
        int32_t brightness;
        bool visible;
    };
    const Row rows[] = {{60, 100, true}, {61, 100, true}, {62, 98, true}, {105, 3, true}, {106, 0, false}};
    int32_t frame = 0;
    for (const Row& row : rows) {
        for (; frame < row.frame; ++frame)
            g_stageClear->Step();
        EXPECT_EQ(noise->m_brightness.m_current, row.brightness) << "frame " << row.frame;
        EXPECT_EQ(noise->GetAlpha() > 0, row.visible) << "frame " << row.frame;
    }
    EXPECT_EQ(noise->m_brightness.m_target, 0);
    EXPECT_EQ(g_stageClear->m_state, 9);
}

TEST_F(ClearScreen, TheCutinIsDrawnWhileVisibleAndTheWorldStackIsPutBack)
{
    struct Case {
        const char* draw;
        bool visible;
        int32_t draws;
    };
    const Case cases[] = {
        {"", false, 0},
        {"", true, 1},
        {"l_pushmatrix() l_pushmatrix() l_translate(30, 40, 0)", true, 1},
        {"l_popmatrix() l_popmatrix() l_popmatrix()", true, 1},
        {"l_translate(30, 40, 0) error('broken')", true, 1},
    };
    for (const Case& c : cases) {
        Script({{"cutin_clock", c.visible ? "0" : kNever}}, c.draw);
        Create();
        g_world_stack->push();
        qvideo_translate(5.0f, 6.0f, 0.0f);
        const size_t depth = g_world_stack->depth();
        const plat::Matrix top = *g_world_stack->get_top();
        g_stageClear->Draw();
        EXPECT_EQ(ScriptCount("draws"), c.draws) << c.draw;
        EXPECT_EQ(g_world_stack->depth(), depth) << c.draw;
        EXPECT_EQ(std::memcmp(g_world_stack->get_top(), &top, sizeof top), 0) << c.draw;
        qvideo_pop_world();
        tslStageClear_Destroy();
        tslData_ClearLuabinCache();
    }
}

// The player's stage-clear cut-in plays its loop (pages 1 to 3 of six) until "cutin_loop_time";
// then it goes on past the loop, from inside it or from before it.
// A cut-in step that raises an error is reported at every call; the screen goes on and the
// script's stack is left as it was.
TEST_F(ClearScreen, AFailingCutinStepIsReportedEachFrameAndLeavesTheStackAlone)
{
    Script({{"cutin_clock", "0"}}, "", "function cutin_step(n) steps = steps + 1 error('no step') end\n");
    Create();
    lua_State* ls = g_stageClear->m_script;
    const int top = lua_gettop(ls);
    const int32_t before = ScriptCount("steps");
    const lua_test::ReportWatch reports;
    for (int32_t i = 0; i < 3; ++i)
        g_stageClear->Step();
    EXPECT_EQ(ScriptCount("steps"), before + 3);
    EXPECT_EQ(reports.count(), 3);
    EXPECT_NE(reports.last().find("no step"), std::string::npos) << reports.last();
    EXPECT_EQ(lua_gettop(ls), top);
    EXPECT_EQ(g_stageClear->m_state, 1);
}

TEST_F(ClearScreen, AtItsLoopTimeTheCutinGoesOnPastItsLoop)
{
    class CutinPlayer : public tslCStillPlayer {
    public:
        QAni* GetMotionAni(int32_t a_motion) override { return a_motion == MOTION_CUTIN_STAGECLEAR ? ani : nullptr; }
        QAni* ani = nullptr;
    };
    datakit::AniDoc doc;
    doc.loop_count = 1;
    doc.loops[0] = {1, 3};
    for (int32_t p = 0; p < 6; ++p) {
        datakit::AniPage page;
        page.delay = 1;
        page.name = "p" + std::to_string(p);
        doc.pages.push_back(page);
    }
    const std::vector<uint8_t> bytes = datakit::ani_file(doc);
    QMemoryStream* stream
        = QMemoryStream::create_from_buffer("cutin.ani", bytes.data(), static_cast<int32_t>(bytes.size()));
    auto* player = new CutinPlayer;
    player->ani = QAni::create(stream, "cutin.ani");
    stream->release();
    ASSERT_NE(player->ani, nullptr);
    g_player = player;
    struct Case {
        int32_t loop_time;
        std::vector<int32_t> pages; // at the loop time and the three frames after it
    };
    for (const Case& c : {Case{8, {2, 4, 5, 0}}, Case{0, {0, 4, 5, 0}}}) {
        SCOPED_TRACE(c.loop_time);
        Script({{"cutin_clock", "0"}, {"cutin_loop_time", std::to_string(c.loop_time)}});
        Create();
        std::vector<int32_t> pages;
        for (int32_t i = 0; i < c.loop_time + 4; ++i) {
            if (i >= c.loop_time)
                pages.push_back(g_stageClear->m_cutin->m_page);
            g_stageClear->Step();
        }
        EXPECT_EQ(pages, c.pages);
        tslStageClear_Destroy();
        tslData_ClearLuabinCache();
    }
    g_player = nullptr;
    player->ani->release();
    player->release();
}

TEST_F(ClearScreen, WithoutItsSurfaceTheLabelTargetDrawsNothingAndTheStacksStayBalanced)
{
    Script({{"resttime_label_clock", "0"}, {"score_label_clock", "0"}, {"label_fade_timelen", "0"}});
    Create();
    g_stageClear->Step();
    g_stageClear->m_labelTarget->release_device();
    fill(0xFF000000u);
    const size_t targets = g_rendertarget_stack.size();
    const size_t depth = g_world_stack->depth();
    g_stageClear->Draw();
    EXPECT_EQ(g_rendertarget_stack.size(), targets);
    EXPECT_EQ(g_world_stack->depth(), depth);
    for (int32_t y = 290; y < 420; y += 3)
        for (int32_t x = 190; x < 500; x += 3)
            ASSERT_EQ(pixel(x, y), 0xFF000000u) << x << "," << y;
}

TEST_F(ClearScreen, LabelsShowTimeRateFragmentsAndScore)
{
    Script({{"resttime_label_clock", "0"}, {"debugrate_label_clock", "0"}, {"fragments_label_clock", "0"},
            {"score_label_clock", "0"}, {"label_fade_timelen", "2"}});
    Create(false, 3725, 0.8f);
    for (int32_t i = 0; i < 4; ++i)
        g_stageClear->Step();
    fill(0xFF000000u);
    g_stageClear->Draw();
    gfx_test::expect_golden(target(), "stage_clear_labels.png");
}

// Labels keep their pictures' own colour: white, no specular light added. The fixture's label
// pictures are of one colour below white in every channel.
TEST_F(ClearScreen, TheLabelsShowTheirPicturesOwnColour)
{
    constexpr uint32_t kLabelRgb = 0x806040;
    datakit::AniDoc labels;
    for (int32_t i = 0; i < 4; ++i) {
        datakit::AniPage page;
        page.name = "label" + std::to_string(i);
        page.layers.push_back({-1, "l0", datakit::img1_solid(16, 16, kLabelRgb)});
        labels.pages.push_back(page);
    }
    write({{"stageclear.anilist", datakit::anilist_file({labels}), false}});
    Script({{"resttime_label_clock", "0"}, {"label_fade_timelen", "2"}, {"label_xoff", "0"}});
    Create(false, 3725, 0.8f);
    for (int32_t i = 0; i < 4; ++i)
        g_stageClear->Step();
    fill(0xFF000000u);
    g_stageClear->Draw();
    EXPECT_EQ(pixel(208, 308), 0xFF000000u | kLabelRgb);
}

// The tally's rows and blocks fade in together over 60 frames, each row at the same pace.
TEST_F(ClearScreen, TheTallysRowsAndBlocksFadeInTogether)
{
    Script({{"end_clock", "1"}});
    Scene(6);
    Create();
    ASSERT_TRUE(StepTo(4));
    for (int32_t i = 0; i < 30; ++i)
        g_stageClear->Step();
    const int32_t half = g_stageClear->m_rowAlpha[0].m_current;
    EXPECT_NEAR(half, 127, 5);
    for (int32_t row = 1; row < 7; ++row)
        EXPECT_EQ(g_stageClear->m_rowAlpha[row].m_current, half) << row;
    EXPECT_EQ(g_stageClear->m_blockAlpha[0].m_current, half);
    tslStageClear_Destroy();
}

TEST_F(ClearScreen, TheTallyShowsEveryScene)
{
    struct Case {
        const char* golden;
        int32_t untimed_scene;
    };
    // With every scene timed the no-miss badge shows and the grand total is held at 99999999; a
    // scene without time shows its picture instead and takes the badge away.
    for (const Case c : {Case{"stage_clear_tally.png", -1}, Case{"stage_clear_tally_untimed.png", 3}}) {
        Script({{"end_clock", "1"}});
        Scene(6);
        tslStageClear_ResetStats();
        PlayAll(3725);
        if (c.untimed_scene >= 0)
            tslStageClearStats.frames[c.untimed_scene] = 0;
        tslGameFlags[35] = 99999999;
        tslGameFlags[36] = 42;
        Create();
        ASSERT_TRUE(StepTo(4));
        for (int32_t i = 0; i < 61; ++i)
            g_stageClear->Step();
        fill(0xFF000000u);
        // The badge and the fragments' picture are drawn with border addressing, and clamping is
        // put back after them, whatever addressing the drawing before left.
        plat::Device* dev = g_qvideo->m_device;
        for (uint32_t type : {plat::samp::address_u, plat::samp::address_v})
            dev->set_sampler_state(0, type, plat::tex_address::wrap);
        g_stageClear->Draw();
        gfx_test::expect_golden(target(), c.golden);
        for (uint32_t type : {plat::samp::address_u, plat::samp::address_v}) {
            uint32_t mode = 0;
            dev->get_sampler_state(0, type, &mode);
            EXPECT_EQ(mode, plat::tex_address::clamp) << type;
        }
        tslStageClear_Destroy();
        tslData_ClearLuabinCache();
    }
}

TEST_F(ClearScreen, TheProgramCodeShowsOnlyInsideTheBars)
{
    Script({{"blackmask_clock", "0"}, {"blackmask_timelen", "0"}, {"code_clock", "0"}, {"code_fade_timelen", "0"},
            {"blackmask_bright_clock", "0"}, {"blackmask_bright_timelen", "0"}});
    Create();
    for (int32_t i = 0; i < 30; ++i)
        g_stageClear->Step();
    fill(0xFF000000u);
    g_stageClear->Draw();
    gfx_test::expect_golden(target(), "stage_clear_strips.png");
    // The window between the bars (y 182 to 294) keeps the background.
    for (int32_t y = 184; y < 292; y += 2)
        for (int32_t x = 0; x < 640; x += 4)
            ASSERT_EQ(pixel(x, y), 0xFF000000u) << x << "," << y;
    // Inside the bars the code adds to their grey.
    int32_t lit = 0;
    for (int32_t y = 0; y < 180; y += 2)
        for (int32_t x = 0; x < 640; x += 4)
            lit += (pixel(x, y) & 0x00FFFFFFu) > 0x00282828u ? 1 : 0;
    EXPECT_GT(lit, 0);
}

// The overlay picture and the main label: the label of an ordinary scene at main_label_pos, the
// final one (its own picture, 50 left and 20 up) on scene 6.
TEST_F(ClearScreen, TheOverlayAndTheMainLabelOfAnOrdinaryAndOfTheLastScene)
{
    struct Case {
        int32_t scene;
        const char* golden;
    };
    for (const Case c : {Case{0, "stage_clear_main_label.png"}, Case{6, "stage_clear_main_label_final.png"}}) {
        SCOPED_TRACE(c.scene);
        Script({{"overlay_clock", "0"}, {"overlay_timelen", "0"}, {"overlay_alpha", "255"}, {"main_label_clock", "0"},
                {"label_fade_timelen", "0"}});
        Scene(c.scene);
        Create();
        g_stageClear->Step();
        ASSERT_GT(g_stageClear->m_overlayAlpha.m_current, 0);
        ASSERT_EQ(g_stageClear->m_mainLabelAlpha.m_current, 255);
        fill(0xFF000000u);
        g_stageClear->Draw();
        gfx_test::expect_golden(target(), c.golden);
        tslStageClear_Destroy();
        tslData_ClearLuabinCache();
    }
}

// The overlay is drawn without a specular colour, whatever the draws before it left: an opaque
// grey overlay lands on black exactly as its colour.
TEST_F(ClearScreen, TheOverlayIsDrawnWithoutASpecularColour)
{
    datakit::Img1Image grey = datakit::img1_blank(64, 64, 0);
    for (size_t i = 0; i < grey.rows.size(); i += 4) {
        grey.rows[i] = 100;
        grey.rows[i + 1] = 100;
        grey.rows[i + 2] = 100;
        grey.rows[i + 3] = 255;
    }
    datakit::AniDoc overlay;
    overlay.pages.resize(1);
    overlay.pages[0].layers.push_back({-1, "l0", grey});
    const std::map<std::string, std::string> keys = {
        {"overlay_clock", "0"}, {"overlay_timelen", "0"}, {"overlay_alpha", "255"}};
    write({core_test::loose("stageclear.luabin", script_text(keys, "")),
           {"stageclear.anilist", datakit::anilist_file({std::nullopt, std::nullopt, std::nullopt, overlay}), false}});
    Create();
    g_stageClear->Step();
    ASSERT_EQ(g_stageClear->m_overlayAlpha.m_current, 255);
    for (uint32_t before : {0u, 0xFF000000u, 0x00FFFFFFu}) {
        SCOPED_TRACE(before);
        fill(0xFF000000u);
        g_specular = before;
        g_stageClear->Draw();
        EXPECT_EQ(pixel(10, 10), 0xFF646464u);
    }
}

// Before the final tally a black fill darkens the whole screen to alpha 180 over 60 frames; the
// screen's close takes it away at once. A corner no tally part reaches shows it over white.
TEST_F(ClearScreen, TheFinalTallyDarkensTheScreenAndItsCloseTakesTheFillAway)
{
    Script({{"end_clock", "1"}, {"close_timelen", "2"}});
    Scene(6);
    const auto corner = [this] {
        fill(0xFFFFFFFFu);
        g_stageClear->Draw();
        return pixel(5, 470) & 0x00FFFFFFu;
    };
    Create();
    ASSERT_TRUE(StepTo(3, 5));
    EXPECT_EQ(corner(), 0xFFFFFFu) << "the fill starts from nothing";
    for (int32_t i = 0; i < 30; ++i)
        g_stageClear->Step();
    EXPECT_EQ(corner(), 0xA5A5A5u) << "half way: alpha 90";
    ASSERT_TRUE(StepTo(4, 40));
    EXPECT_EQ(g_stageClear->m_frame, 62);
    EXPECT_EQ(corner(), 0x4B4B4Bu) << "the tally: alpha 180";
    // Its blocks slide in from "label_xoff" (200 here) towards 400 or 420.
    for (const QTweenI& x : g_stageClear->m_blockX) {
        EXPECT_GE(x.m_current, 200);
        EXPECT_LT(x.m_current, 400);
    }
    Press();
    g_stageClear->Step();
    Release();
    ASSERT_TRUE(StepTo(10, 10));
    EXPECT_EQ(corner(), 0xFFFFFFu) << "closed";
}

// The clear screen's sound: its first frame fades every group out over 20 frames, forgets the
// music and plays the clear jingle in group 0 from 2 s on; its end stops and forgets every sound,
// so nothing of the clear plays on into what follows it.
TEST_F(ClearScreen, ItsJinglePlaysOverTheFadingSoundsAndItsEndStopsEverySound)
{
    // A jingle of 3 s in front of the sample's, so that the start 2 s in is inside it.
    write({{"bgm/jingle.ogg", datakit::ogg_vorbis_file(datakit::sine_tone(3 * 22050, 2, 22050, 440.0), 2, 22050),
            false}});
    Script({{"end_clock", "1"}, {"close_timelen", "3"}});
    sound_test::CapturedSoundManager sound;
    tslSoundManager& manager = sound.manager;
    {
        sound_test::GroupSounds playing;
        manager.m_music = "bgm/stage.ogg";
        Create();
        EXPECT_EQ(playing.fadeouts(), std::vector<int32_t>(tslSound_GroupCount, 20));
        EXPECT_EQ(manager.m_music, "");
        std::vector<size_t> sounds;
        for (const QSoundChannel& group : tslSound_Groups)
            sounds.push_back(group.m_buffers.size());
        std::vector<size_t> expected(tslSound_GroupCount, 1);
        expected[0] = 2;
        EXPECT_EQ(sounds, expected);
        ASSERT_EQ(tslSound_Groups[0].m_buffers.size(), 2u);
        EXPECT_NEAR(tslSound_Groups[0].m_buffers[1]->get_position_sec(), 2.0f, 0.05f);

        ASSERT_TRUE(StepTo(10, 20));
        tslSound_Play(1, "@menu_ok");
        manager.m_music = "bgm/stage.ogg";
        EXPECT_EQ(g_stageClear->Step(), 3);
        for (const QSoundChannel& group : tslSound_Groups)
            EXPECT_TRUE(group.m_buffers.empty());
        EXPECT_EQ(manager.m_music, "");
        tslStageClear_Destroy();
    }
}

class ClearSample : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        core_test::MountSampleData();
    }
    void TearDown() override
    {
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        VideoFixture::TearDown();
    }
};

// The sample's script gives every key the screen reads, as numbers or tables of numbers, and the
// three cut-in functions.
TEST_F(ClearSample, TheScriptHasEveryKeyAndTheThreeFunctions)
{
    QStream* chunk = tslData_OpenLuabin("stageclear.lua");
    lua_State* ls = qlua_open(chunk);
    chunk->release();
    ASSERT_NE(ls, nullptr);
    for (const auto& [key, value] : kDefaults) {
        lua_getglobal(ls, key.c_str());
        if (value.front() == '{') {
            ASSERT_TRUE(lua_istable(ls, -1)) << key;
            for (int i = 1; i <= 2; ++i) {
                lua_rawgeti(ls, -1, i);
                EXPECT_TRUE(lua_isnumber(ls, -1)) << key << "[" << i << "]";
                lua_pop(ls, 1);
            }
        } else {
            EXPECT_TRUE(lua_isnumber(ls, -1)) << key;
        }
        lua_pop(ls, 1);
    }
    for (const char* function : {"cutin_step", "cutin_close_step", "cutin_draw"}) {
        lua_getglobal(ls, function);
        EXPECT_TRUE(lua_isfunction(ls, -1)) << function;
        lua_pop(ls, 1);
    }
    lua_close(ls);
}

// Animations 0 to 5 with the pages the drawing takes from them, each with a picture; and the
// jingles in the sound table.
TEST_F(ClearSample, TheAnimationListAndTheJinglesAreThere)
{
    QAniList* list = tslData_LoadStageClearAniList();
    ASSERT_NE(list, nullptr);
    const int32_t pages[] = {4, 14, 2, 1, 2, 7};
    ASSERT_EQ(list->m_anis.size(), std::size(pages));
    for (size_t i = 0; i < std::size(pages); ++i) {
        QAni* ani = list->m_anis[i];
        ASSERT_NE(ani, nullptr) << i;
        ASSERT_EQ(ani->page_count(), pages[i]) << i;
        for (QAniPage* page : ani->m_pages)
            EXPECT_TRUE(page->layer_count() > 0 && page->m_layers[0]->m_tex) << i << " " << page->m_name;
    }
    list->release();

    QStream* chunk = tslData_OpenLuabin("sound.lua");
    lua_State* ls = qlua_open(chunk);
    chunk->release();
    ASSERT_NE(ls, nullptr);
    for (const char* jingle : {"stageclear_rie", "stageclear_nao"}) {
        lua_getglobal(ls, jingle);
        EXPECT_TRUE(lua_isstring(ls, -1)) << jingle;
        if (lua_isstring(ls, -1)) {
            // The clear screen starts the jingle 2 s in: a shorter file would play nothing.
            QStream* file = tslData_OpenRequired(lua_tostring(ls, -1));
            QSoundReader* reader = qsound_open_reader(file);
            file->release();
            ASSERT_NE(reader, nullptr) << jingle;
            const QWaveHeader& header = reader->header();
            const double seconds = static_cast<double>(reader->getsize()) / header.block_size() / header.rate();
            EXPECT_GT(seconds, 2.5) << jingle;
            reader->release();
        }
        lua_pop(ls, 1);
    }
    lua_close(ls);
}

} // namespace
