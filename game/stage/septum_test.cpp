// Walls on the sample data set (its settings, the glow animation and the HUD sheet), stepped frame
// by frame in a test world with a floor at y 800, a recording script host and the stage's message
// host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "game/core/screen_draw.h"
#include "game/core/user_dir.h"
#include "game/hud/message/message.h"
#include "game/hud/message/signs.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/map_data.h"
#include "game/stage/septum.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_test_support.h"
#include "game/stage/world_test_support.h"
#include "platform/sys/files.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFloor = 800.0f;
const std::vector<QMapLine> kMap = {{-1000, 800, 6000, 800}};

// The sample's nine wall settings, as the wall reads them.
struct TimingKey {
    const char* key;
    int32_t tslSeptumTimings::*field;
};
constexpr TimingKey kTimingKeys[] = {
    {"SeptumAnimationInterval", &tslSeptumTimings::animInterval},
    {"SeptumAnimationFadeOutTime", &tslSeptumTimings::animFadeOut},
    {"SeptumEnemyCounterAnimationTime", &tslSeptumTimings::counterRollTime},
    {"SeptumEnemyCounterBlinkTime", &tslSeptumTimings::counterBlinkTime},
    {"SeptumFlashInTime", &tslSeptumTimings::flashInTime},
    {"SeptumFlashOutTime", &tslSeptumTimings::flashOutTime},
    {"SeptumBlinkCycle", &tslSeptumTimings::blinkCycle},
    {"SeptumBlinkAlphaMin", &tslSeptumTimings::blinkAlphaMin},
    {"SeptumBlinkAlphaMax", &tslSeptumTimings::blinkAlphaMax},
};

class Septum : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        qerr_flags = 0;
        core_test::MountSampleData();
        char pattern[] = "/tmp/tsl-septum-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_user = pattern;
        plat::set_documents_folder_override(m_user);
        tslUserDir_Create();
        tslSettings_Load();
        qvideo_set_screen(640, 480);
        qrand_init(&g_qrand, 41);
        m_world = std::make_unique<TestWorld>(kMap);
        m_world->m_stage.SetCamera(320.0f, 400.0f);
        g_stageScript = new stage_test::RecordingScript(&m_calls);
        tslMessage_Init(&m_host);
        tslMessage_SetStageHost(&m_host);
        g_septumTimedOut = false;
    }
    void TearDown() override
    {
        m_world.reset();
        tslMessage_SetStageHost(nullptr);
        tslMessage_Release(&m_host);
        delete g_stageScript;
        g_stageScript = nullptr;
        m_pending.reset();
        tslEdgeRes_Clear();
        tslSettings_Release();
        tslData_ClearLuabinCache();
        tslData_ClearXmlCache();
        plat::set_documents_folder_override("");
        fs::remove_all(m_user);
        qfs_clear_paths();
        VideoFixture::TearDown();
    }

    // A wall standing on the floor at x, joined to the world.
    CSeptum* JoinWall(int32_t a_x, const std::array<int32_t, 8>& a_conditions, const std::string& a_name = "gate",
                      const std::string& a_call = "", int32_t a_delay = 0)
    {
        auto* wall = static_cast<CSeptum*>(tslSeptum_Create(a_x, static_cast<int32_t>(kFloor), a_name, a_conditions,
                                                            a_call, "", false, a_delay));
        return m_world->Join(wall);
    }
    // A live character of the kind id in the collision group.
    tslCChara* JoinEnemy(int32_t a_kind, int32_t a_group = 2)
    {
        auto* chara = new tslCChara;
        chara->m_kind = a_kind;
        chara->m_collGroup = a_group;
        chara->m_pos = {4000.0f, kFloor};
        return m_world->Join(chara);
    }
    // Map objects not created yet, each "obj" of the text.
    void Pending(const std::string& a_objs)
    {
        const std::string text = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<list>" + a_objs + "</list>";
        QMemoryStream* stream =
            QMemoryStream::create_from_buffer("pending.xml", text.c_str(), static_cast<int32_t>(text.size()));
        m_pending = qxml_parse_stream(stream);
        stream->release();
        ASSERT_NE(m_pending, nullptr);
        for (const auto& obj : m_pending->m_children)
            g_stageMap->data->pending.emplace(obj->getattr_intdef("x", 0), obj.get());
    }
    // One stage frame: the world effects' update group 3 (the walls), then the world step and the
    // rest of the tick with its clean-up.
    void Frame()
    {
        tslStage_StepUpdateGroup(3);
        m_world->Step();
    }
    void Frames(int a_count)
    {
        for (int i = 0; i < a_count; ++i)
            Frame();
    }
    // Frames until the wall opens (its state leaves closed), at most a_max; the frames run.
    int FramesUntilOpening(CSeptum* a_wall, int a_max)
    {
        for (int frame = 1; frame <= a_max; ++frame) {
            Frame();
            if (a_wall->m_openState != CSeptum::OPEN_CLOSED)
                return frame;
        }
        return -1;
    }
    bool Active(const tslCChara* a_chara) const { return m_world->IsActive(a_chara); }
    // The ground a ray from above the wall's box meets: the box's top while it stands.
    static float GroundAboveBox(const CSeptum* a_wall, float a_dx = 100.0f)
    {
        return tslGround_GetHeightBelow(a_wall->m_pos.x + a_dx, a_wall->m_pos.y - 2100.0f);
    }

    std::unique_ptr<TestWorld> m_world;
    std::vector<std::string> m_calls;
    tslMessageHost m_host;
    std::unique_ptr<QXmlNode> m_pending;
    std::string m_user;
};

TEST_F(Septum, IsASolidBlockerOfGroupFourWithItsSettingsAndConditionsInOrder)
{
    g_septumTimedOut = true;
    CSeptum* wall = JoinWall(1000, {0, 7, 3, -1, 5, 0, 0, 12}, "Gate");
    EXPECT_FALSE(g_septumTimedOut);
    EXPECT_EQ(wall->m_type, 14);
    EXPECT_EQ(wall->m_collGroup, 4);
    EXPECT_EQ(wall->m_updateGroup, 3);
    EXPECT_EQ(wall->m_drawLayer, 23);
    EXPECT_EQ(wall->m_flags & (TSL_CHARA_MAP_BOUND | TSL_CHARA_AREA_BLOCKER), TSL_CHARA_MAP_BOUND | TSL_CHARA_AREA_BLOCKER);
    EXPECT_EQ(wall->GetName(), "Gate");
    // The box spans the 1024 pixels right of its x, 2000 high: a ray down a column inside it
    // meets its top, one down either side or beyond meets nothing.
    for (const auto& [dx, ground] : {std::pair{-1.0f, 0.0f}, std::pair{0.0f, 0.0f}, std::pair{1.0f, kFloor - 2000.0f},
                                     std::pair{1023.0f, kFloor - 2000.0f}, std::pair{1024.0f, 0.0f}})
        EXPECT_FLOAT_EQ(GroundAboveBox(wall, dx), ground) << dx;
    for (const TimingKey& k : kTimingKeys)
        EXPECT_EQ(wall->m_timings.*k.field, tslSettings_GetInt(k.key)) << k.key;

    const float groups[] = {3, 5, 7, 12, -1, -1, -1, -1};
    for (int32_t id = 403; id <= 410; ++id)
        EXPECT_FLOAT_EQ(wall->GetParam(id), groups[id - 403]) << id;
    EXPECT_FLOAT_EQ(wall->GetParam(401), 0.0f);
    // Every other parameter is a character's, as a script sets and reads it.
    wall->SetParam(4, 7.0f);
    EXPECT_EQ(wall->m_life, 7);
    EXPECT_FLOAT_EQ(wall->GetParam(4), 7.0f);
}

TEST_F(Septum, TheCounterShowsPendingAndLiveEnemiesOfItsGroupsAfterRollingAndBlinking)
{
    // Counted: two live enemies of kind 3 and one pending enemy of usergroup 5. Not counted: a
    // kind-3 character on the player's side, a pending usergroup-5 object of the player's side
    // ("group" 2) and one of another usergroup.
    JoinEnemy(3);
    JoinEnemy(3);
    JoinEnemy(3, 1);
    Pending(R"(<obj x="3000" usergroup="5"/><obj x="3100" usergroup="5" group="2"/><obj x="3200" usergroup="6"/>)");
    CSeptum* wall = JoinWall(1000, {3, 5});
    const int roll = wall->m_timings.counterRollTime;
    const int blink = wall->m_timings.counterBlinkTime;
    ASSERT_GT(roll, 0);
    ASSERT_GT(blink, 0);
    EXPECT_EQ(wall->m_counterState, CSeptum::COUNTER_HIDDEN);

    struct Row {
        int frame;
        int state;
    };
    const Row rows[] = {
        {1, 2},                         // counted: shown, rolling
        {roll, 2},                      //
        {roll + 1, 3},                  // the roll ends
        {roll + 2, 4},                  // blinking
        {roll + blink + 1, 4},          //
        {roll + blink + 2, 5},          // steady
        {roll + blink + 40, 5},         //
    };
    int frame = 0;
    for (const Row& row : rows) {
        Frames(row.frame - frame);
        frame = row.frame;
        EXPECT_EQ(wall->m_counterState, row.state) << "frame " << frame;
        EXPECT_EQ(wall->m_lastCount, 3) << "frame " << frame;
    }
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_CLOSED);
    EXPECT_FALSE(wall->m_conditions.at(3));
    EXPECT_FALSE(wall->m_conditions.at(5));
}

TEST_F(Septum, TheCounterRollsAgainOnEveryChangeAndADoneConditionStaysDone)
{
    tslCChara* a = JoinEnemy(3);
    tslCChara* b = JoinEnemy(3);
    tslCChara* c = JoinEnemy(5);
    CSeptum* wall = JoinWall(1000, {3, 5});
    Frames(60);
    ASSERT_EQ(wall->m_counterState, CSeptum::COUNTER_STEADY);

    struct Step {
        const char* what;
        std::function<void()> change;
        int count;
        bool done3;
    };
    const Step steps[] = {
        {"one of kind 3 goes", [&] { a->Kill(); }, 2, false},
        {"the last of kind 3 goes", [&] { b->Kill(); }, 1, true},
        {"kind 3 comes back", [&] { JoinEnemy(3); }, 1, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = wall->m_lastCount;
        step.change();
        Frame(); // the killed character leaves at the end of the tick
        Frame();
        EXPECT_EQ(wall->m_lastCount, step.count);
        EXPECT_EQ(wall->m_counterState, step.count != before ? 2 : CSeptum::COUNTER_STEADY);
        EXPECT_EQ(wall->m_conditions.at(3), step.done3);
        Frames(60);
    }
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_CLOSED);
    c->Kill();
    EXPECT_GT(FramesUntilOpening(wall, 3), 0);
    EXPECT_EQ(wall->m_lastCount, 0);
    EXPECT_FLOAT_EQ(wall->GetParam(401), 1.0f);
}

TEST_F(Septum, OpeningFlashesThenRunsItsCallAndLeavesTheCollisionWorld)
{
    tslCChara* enemy = JoinEnemy(3);
    CSeptum* wall = JoinWall(1000, {3}, "gate", "OnGateOpen()");
    Frames(5);
    g_septumTimedOut = true;
    enemy->Kill();
    ASSERT_EQ(FramesUntilOpening(wall, 3), 2);
    EXPECT_FALSE(g_septumTimedOut);
    EXPECT_TRUE(wall->m_opened);
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_FLASH_START);

    // The flash: up to 255, then down to 0; the opening's effects when it has ended.
    const int in = wall->m_timings.flashInTime;
    const int out = wall->m_timings.flashOutTime;
    Frame();
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_FLASH_IN);
    Frames(in);
    EXPECT_EQ(wall->GetAlpha(), 255);
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_FLASH_IN);
    Frame();
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_FLASH_OUT);
    Frames(out);
    EXPECT_EQ(wall->GetAlpha(), 0);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_FLOAT_EQ(GroundAboveBox(wall), kFloor - 2000.0f);
    EXPECT_TRUE(tslSeptum_ExistsBeyond(900.0f, 1));

    // The frame that ends the flash: the wall is killed but still counts until the tick ends.
    tslStage_StepUpdateGroup(3);
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_OPENED);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"OnGateOpen()"}));
    EXPECT_EQ(m_host.window, nullptr);
    EXPECT_FLOAT_EQ(GroundAboveBox(wall), 0.0f);
    EXPECT_TRUE(tslSeptum_ExistsBeyond(900.0f, 1));
    m_world->Step();
    EXPECT_FALSE(tslSeptum_ExistsBeyond(900.0f, 1));
    EXPECT_EQ(tslSeptum_GetLeftmost(), nullptr);
}

TEST_F(Septum, TimesOutTwoMinutesAfterFirstComingIntoViewAndOpensAConversation)
{
    JoinEnemy(3); // never goes
    CSeptum* wall = JoinWall(2000, {3}, "gate", "OnGateOpen()", 120);
    // Out of view while the wall's x is not strictly inside the camera's x +- 320.
    for (const float camera : {320.0f, 1680.0f, 2320.0f}) {
        m_world->m_stage.SetCamera(camera, 400.0f);
        Frames(30);
        EXPECT_EQ(wall->m_autoOpenTimer, -1) << "camera at " << camera;
    }
    m_world->m_stage.SetCamera(2319.0f, 400.0f);
    Frame();
    EXPECT_EQ(wall->m_autoOpenTimer, 120 * 60);
    // Counting goes on out of view.
    m_world->m_stage.SetCamera(320.0f, 400.0f);
    EXPECT_EQ(FramesUntilOpening(wall, 8000), 120 * 60 + 1);
    EXPECT_TRUE(wall->m_openedByTimeout);
    EXPECT_TRUE(g_septumTimedOut);

    Frames(wall->m_timings.flashInTime + wall->m_timings.flashOutTime + 3);
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_OPENED);
    EXPECT_NE(m_host.window, nullptr) << "septum_open.txt";
    EXPECT_TRUE(m_calls.empty());
}

// A delay of more seconds than an int holds in frames waits the largest int of frames.
TEST_F(Septum, TheLongestDelayWaitsAsLongAsAnIntHolds)
{
    JoinEnemy(3);
    m_world->m_stage.SetCamera(1000.0f, 400.0f);
    CSeptum* wall = JoinWall(1000, {3}, "gate", "", INT32_MAX);
    Frame();
    EXPECT_EQ(wall->m_autoOpenTimer, INT32_MAX);
    Frame();
    EXPECT_EQ(wall->m_autoOpenTimer, INT32_MAX - 1);
}

TEST_F(Septum, ATimeOutWaitsForAnOpenConversationToClose)
{
    JoinEnemy(3);
    m_world->m_stage.SetCamera(1000.0f, 400.0f);
    CSeptum* wall = JoinWall(1000, {3}, "gate", "", 1);
    tslMessage_OpenFile("sample_talk.txt", &m_host, 0);
    ASSERT_NE(m_host.window, nullptr);
    Frames(61); // the timer starts in the first frame and reaches 0 sixty frames later
    EXPECT_EQ(wall->m_autoOpenTimer, 0);
    EXPECT_EQ(FramesUntilOpening(wall, 200), -1);
    tslMessage_Close(&m_host);
    EXPECT_EQ(FramesUntilOpening(wall, 1), 1);
    EXPECT_TRUE(wall->m_openedByTimeout);
}

TEST_F(Septum, AWallWithoutConditionsOpensOnlyByScript)
{
    m_world->m_stage.SetCamera(1000.0f, 400.0f);
    CSeptum* wall = JoinWall(1000, {0, -3, 0, 0, 0, 0, 0, 0}, "gate", "", 1);
    EXPECT_EQ(FramesUntilOpening(wall, 300), -1);
    EXPECT_EQ(wall->m_autoOpenTimer, -1);
    EXPECT_EQ(wall->m_counterState, CSeptum::COUNTER_HIDDEN);
    EXPECT_FLOAT_EQ(wall->GetParam(403), -1.0f);
    wall->SetAction(ACT_STAND);
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_CLOSED);
    wall->SetAction(ACT_DEAD);
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_FLASH_START);
    Frames(wall->m_timings.flashInTime + wall->m_timings.flashOutTime + 4);
    EXPECT_FALSE(Active(wall));
}

// A sign that keeps the shows it is asked for.
class ShowsKept : public tslISign {
public:
    void Show(int32_t a_id, int32_t a_a, int32_t a_b, int32_t a_c) override
    {
        log += "show " + std::to_string(a_id) + " " + std::to_string(a_a) + " " + std::to_string(a_b) + " "
            + std::to_string(a_c) + ";";
    }
    void Hide() override {}
    void Reset() override {}
    void Step() override {}
    void Draw() override {}
    int32_t Query(int32_t) override { return 0; }
    std::string log;
};

// The opening ends with the go sign for 30 frames, pointing the map's way, only on a wall that
// asks for it.
TEST_F(Septum, AnOpenedWallShowsTheGoSignOnlyWhenItAsksForIt)
{
    ShowsKept sign;
    tslISign* const saved = g_goSign;
    g_goSign = &sign;
    for (const bool gosign : {false, true}) {
        SCOPED_TRACE(gosign);
        auto* wall = static_cast<CSeptum*>(tslSeptum_Create(1000, static_cast<int32_t>(kFloor), "gate",
                                                            {0, -3, 0, 0, 0, 0, 0, 0}, "", "", gosign, 0));
        m_world->Join(wall);
        sign.log.clear();
        wall->SetAction(ACT_DEAD);
        Frames(wall->m_timings.flashInTime + wall->m_timings.flashOutTime + 4);
        EXPECT_FALSE(Active(wall));
        const int32_t id = g_player ? g_player->m_id : 0;
        const int32_t way = tslStageMap_Muki() >= 0 ? 1 : -1;
        EXPECT_EQ(sign.log, gosign ? "show " + std::to_string(id) + " " + std::to_string(way) + " -1 30;" : "");
    }
    g_goSign = saved;
}

TEST_F(Septum, WithoutAutoOpenAMetWallStaysClosedUntilTheScriptOpensIt)
{
    CSeptum* wall = JoinWall(1000, {3});
    wall->SetParam(402, 0.0f);
    Frames(30);
    EXPECT_TRUE(wall->m_opened);
    EXPECT_FLOAT_EQ(wall->GetParam(401), 1.0f);
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_CLOSED);
    wall->SetParam(402, 1.0f);
    wall->SetAction(ACT_DEAD);
    Frame();
    EXPECT_EQ(wall->m_openState, CSeptum::OPEN_FLASH_IN);
}

TEST_F(Septum, SettingParameter400To0CutsARunningCounterPhaseTo90Frames)
{
    JoinEnemy(3);
    CSeptum* wall = JoinWall(1000, {3});
    struct Row {
        int state;
        float value;
        int timer;
    };
    const Row rows[] = {{2, 0.0f, 90}, {4, 0.0f, 90}, {2, 1.0f, 7}, {5, 0.0f, 7}, {0, 0.0f, 7}};
    for (const Row& row : rows) {
        wall->m_counterState = row.state;
        wall->m_counterTimer = 7;
        wall->SetParam(400, row.value);
        EXPECT_EQ(wall->m_counterTimer, row.timer) << "state " << row.state << ", value " << row.value;
    }
}

TEST_F(Septum, QueriesFindWallsByExactNameByXAndBeyondAPoint)
{
    JoinWall(1500, {3}, "East");
    JoinWall(700, {3}, "west");
    CSeptum* twin = JoinWall(700, {3}, "twin");
    const tslCChara* leftmost = tslSeptum_GetLeftmost();
    ASSERT_NE(leftmost, nullptr);
    EXPECT_EQ(static_cast<const CSeptum*>(leftmost)->GetName(), "west");
    EXPECT_NE(leftmost, twin);

    // Names compare exactly, case included.
    struct Named {
        const char* name;
        const char* found; // null: none
    };
    for (const Named& n : {Named{"East", "East"}, Named{"east", nullptr}, Named{"WEST", nullptr}, Named{"", nullptr}}) {
        const auto* wall = static_cast<const CSeptum*>(tslSeptum_FindByName(n.name));
        EXPECT_EQ(wall ? wall->GetName() : std::string("(none)"), n.found ? n.found : "(none)") << n.name;
    }

    struct Beyond {
        float x;
        int32_t dir;
        bool exists;
    };
    const Beyond beyond[] = {{1499.0f, 1, true}, {1500.0f, 1, false}, {1500.0f, 0, false},
                             {700.0f, -1, false}, {701.0f, -1, true}, {100.0f, 0, true}};
    for (const Beyond& b : beyond)
        EXPECT_EQ(tslSeptum_ExistsBeyond(b.x, b.dir), b.exists) << b.x << " dir " << b.dir;
}

TEST_F(Septum, AZeroIntervalNeverStartsTheGlowAndAZeroCycleHoldsTheLowAlpha)
{
    JoinEnemy(3);
    CSeptum* wall = JoinWall(1000, {3});
    wall->m_timings.animInterval = 0;
    wall->m_timings.blinkCycle = 0;
    wall->m_timings.blinkAlphaMin = 64;
    wall->m_timings.blinkAlphaMax = 255;
    for (int frame = 1; frame <= 120; ++frame) {
        Frame();
        ASSERT_FALSE(wall->m_animPlaying) << "frame " << frame;
        ASSERT_EQ(wall->m_glowTween.m_current, 0) << "frame " << frame;
        ASSERT_EQ(wall->GetAlpha(), 64) << "frame " << frame;
    }
}

TEST_F(Septum, TheGlowRestartsEveryIntervalAndTheWallBlinksBetweenItsAlphas)
{
    JoinEnemy(3);
    CSeptum* wall = JoinWall(1000, {3});
    const tslSeptumTimings& t = wall->m_timings;
    ASSERT_GT(t.animInterval, 1);
    ASSERT_GT(t.blinkCycle, 1);
    Frames(t.animInterval - 1);
    EXPECT_FALSE(wall->m_animPlaying);
    Frame();
    EXPECT_TRUE(wall->m_animPlaying);
    EXPECT_EQ(wall->m_glowTween.m_current, 255);
    Frame();
    EXPECT_LT(wall->m_glowTween.m_current, 255);

    for (const int32_t at : {t.blinkCycle / 2, t.blinkCycle, t.blinkCycle + t.blinkCycle / 2}) {
        Frames(at - wall->m_blinkCount);
        EXPECT_EQ(wall->GetAlpha(), qmath_wave_i(at, t.blinkCycle, t.blinkAlphaMin, t.blinkAlphaMax)) << at;
    }
    EXPECT_EQ(qmath_wave_i(t.blinkCycle, t.blinkCycle, t.blinkAlphaMin, t.blinkAlphaMax), t.blinkAlphaMin);
    EXPECT_EQ(qmath_wave_i(t.blinkCycle / 2, t.blinkCycle, t.blinkAlphaMin, t.blinkAlphaMax), t.blinkAlphaMax);
}

// A fade-out of 0 (a missing setting) starts the glow animation with its glow at 0 at once.
TEST_F(Septum, AZeroFadeOutStartsTheGlowAnimationUnlit)
{
    JoinEnemy(3);
    CSeptum* wall = JoinWall(1000, {3});
    wall->m_timings.animInterval = 5;
    wall->m_timings.animFadeOut = 0;
    Frames(4);
    EXPECT_FALSE(wall->m_animPlaying);
    Frame();
    EXPECT_TRUE(wall->m_animPlaying);
    EXPECT_EQ(wall->m_glowTween.m_current, 0);
    EXPECT_EQ(wall->m_glowTween.m_frames_left, -1);
}

TEST_F(Septum, AClosedWallWithItsCounterDraws)
{
    JoinEnemy(3);
    JoinEnemy(3);
    Pending(R"(<obj x="3000" usergroup="5"/>)");
    m_world->m_stage.SetCamera(1100.0f, 600.0f);
    CSeptum* wall = JoinWall(1000, {3, 5});
    // Steady counter, the glow playing, the blink part-way up.
    Frames(60);
    while (!wall->m_animPlaying || wall->m_glowTween.m_current < 128)
        Frame();
    ASSERT_EQ(wall->m_counterState, CSeptum::COUNTER_STEADY);
    ASSERT_EQ(wall->m_lastCount, 3);
    g_qvideo->clear(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(23, 23);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "septum_closed_counter.png");
}

// The counter's pointer line stands 160 above the floor and runs out along the map's way: on a
// rightward map (muki 0 or more) from the wall's x to 150 right of it, on a leftward map to 150
// left of it. The
// wall at x 1000 under a camera at (1100, 600) stands at screen x 220; the line lies on row 279.
TEST_F(Septum, TheCounterPointsAlongTheMapsWay)
{
    JoinEnemy(3);
    m_world->m_stage.SetCamera(1100.0f, 600.0f);
    CSeptum* wall = JoinWall(1000, {3});
    Frames(60);
    ASSERT_EQ(wall->m_counterState, CSeptum::COUNTER_STEADY);
    // The brightest of the rows about the line at a column.
    auto line_at = [&](int a_x) {
        uint32_t brightest = 0;
        for (int y = 276; y <= 282; ++y)
            brightest = std::max(brightest, gfx_test::channel(pixel(a_x, y), 1));
        return brightest;
    };
    const int32_t saved = g_stageMap->attributes.muki;
    for (const int32_t muki : {1, 0, -1}) { // 0: a map that gives no way faces right
        SCOPED_TRACE(muki);
        g_stageMap->attributes.muki = muki;
        g_qvideo->clear(0xFF000000);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(23, 23);
        qvideo_close_scene(g_qvideo);
        for (const int x : {80, 120, 170}) {
            if (muki < 0)
                EXPECT_GT(line_at(x), 200u) << "x " << x;
            else
                EXPECT_EQ(line_at(x), 0u) << "x " << x;
        }
    }
    g_stageMap->attributes.muki = saved;
}

} // namespace
