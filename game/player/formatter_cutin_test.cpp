// The formatter cut-in on a flat floor with a generated player: the run of states with the holds
// it keeps, the attack on the enemy side and the map, the camera's target with and without a
// wall, the band's corners mirrored facing left, a missing "cutin.lua" key, the player's cut-in
// picture, and one drawn frame mid cut-in against its golden image.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_test_support.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/hud/message/message.h"
#include "game/player/action_codes.h"
#include "game/player/basic_player.h"
#include "game/player/formatter_cutin.h"
#include "game/player/motion_table.h"
#include "game/player/player_cutin.h"
#include "game/player/player_test_support.h"
#include "game/stage/camera.h"
#include "game/stage/mana.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_test_support.h"
#include "game/stage/world_test_support.h"

namespace {

using lua_test::ReportWatch;

// The player's cut-in motion lasts 2 x 10 frames: longer than the band's opening. Drawn at twice
// its size from the screen's corner, its origin puts the figure in the middle of the screen.
const std::string kKit = std::string(player_test::kDefaultKit) + "motion CUTIN pages 2 delay 10 origin -140 -80\n";

// Short phases with distinct corners, so that each tween and its mirror can be told apart.
constexpr const char* kCutinTable = R"(
cutin_mask_open_init_y = {1, 2, 3, 4}
cutin_mask_open_time = 3
cutin_mask_open_dest_y = {10, 20, 30, 40}
cutin_mask_close_time = 2
cutin_mask_close_dest_y = {100, 200, 300, 400}
cutin_attack_time = 3
)";

constexpr float kFloorY = 400.0f;
constexpr size_t kCutinFlag = 31;
constexpr uint32_t kShotFlag = 0x4000;

// A wall (collision group 4) whose parameters 403, 404, ... name usergroups, then 0.
class TestWall : public BoxChara {
public:
    TestWall() : BoxChara(4) {}
    float GetParam(int32_t a_id) override { return a_id == 403 ? 7.0f : 0.0f; }
};

class FormatterCutin : public player_test::PlayerVideoFixture {
protected:
    void SetUp() override
    {
        player_test::PlayerVideoFixture::SetUp();
        qvideo_set_screen(640, 480);
        g_charaManager = &m_manager;
        WriteKit(kKit);
        UseTable(kCutinTable);
        SetMap({{-2000, 400, 4000, 400}});
        m_stage->m_holder.standardCamera = &m_standard;
        g_stageScript = new stage_test::RecordingScript(&m_calls);
        g_manaDensity = 0.8f;
        m_player = new tslCBasicPlayer(0);
        m_player->m_pos = {300.0f, kFloorY};
        m_player->SetDirection(1);
        m_player->SetAction(ACT_STAND);
        g_player = m_player;
        Join(m_player);
    }
    void TearDown() override
    {
        tslFormatterCutin_Delete();
        m_manager.Clear();
        g_charaManager = nullptr;
        delete g_stageScript;
        g_stageScript = nullptr;
        g_manaDensity = 0.0f;
        m_pendingDoc.reset();
        tslParams_Cutin = tslParamsCutin{};
        player_test::PlayerVideoFixture::TearDown();
    }

    void UseTable(const std::string& a_text)
    {
        write({core_test::loose("cutin.luabin", a_text)});
        tslData_ClearLuabinCache();
    }

    template <class T>
    T* Join(T* a_chara)
    {
        m_manager.Add(a_chara);
        m_manager.FlushPending();
        return a_chara;
    }

    // An enemy-side character with a damage box (or none).
    BoxChara* Enemy(bool a_damage_box)
    {
        auto* enemy = new BoxChara(2);
        if (a_damage_box)
            enemy->boxes[TSL_BOX_DAMAGE].push_back({-10, -10, 10, 10});
        return enemy;
    }

    // Map objects waiting to be created.
    void AddPendingObjects()
    {
        const std::string text = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
                                 "<list><obj x=\"900\" usergroup=\"3\"/><obj x=\"1200\"/></list>";
        QMemoryStream* stream =
            QMemoryStream::create_from_buffer("pending.xml", text.c_str(), static_cast<int32_t>(text.size()));
        m_pendingDoc = qxml_parse_stream(stream);
        stream->release();
        ASSERT_NE(m_pendingDoc, nullptr);
        for (const auto& obj : m_pendingDoc->m_children)
            g_stageMap->data->pending.emplace(obj->getattr_intdef("x", 0), obj.get());
    }

    // Prepares and starts the cut-in as the formatter gun does.
    void Begin()
    {
        tslFormatterCutin_Prepare();
        tslFormatterCutin_Start();
        ASSERT_NE(g_formatterCutin, nullptr);
    }

    // Steps the cut-in until it ends (at most a_limit frames), calling a_before before each step.
    // Killed characters leave the manager's lists after each step but stay alive for the checks.
    template <class Before>
    int32_t RunToEnd(Before a_before, int32_t a_limit = 400)
    {
        int32_t frames = 0;
        while (g_formatterCutin && frames < a_limit) {
            a_before(g_formatterCutin);
            tslFormatterCutin_Step();
            // As at the end of a stage tick, the killed leave the lists (released at teardown).
            m_manager.RemoveFlagged(TSL_CHARA_KILLED);
            ++frames;
        }
        return frames;
    }

    tslCharaManager m_manager;
    tslCStandardCamera m_standard;
    std::vector<std::string> m_calls;
    tslCBasicPlayer* m_player = nullptr;
    std::unique_ptr<QXmlNode> m_pendingDoc;
};

// What the game looks like after one step of the cut-in.
struct Look {
    int32_t state;
    bool cutinHold;
    bool cutinRunning;
    bool worldHold;
    int32_t flag;
    bool hidden;
    int32_t camera; // the holder's current camera id: 0 the player's, 1 the standard one
    bool operator==(const Look&) const = default;
};

struct Span {
    Look look;
    int32_t frames; // -1: any length of at least one frame
};

TEST_F(FormatterCutin, RunsItsStatesInOrderWithTheirHolds)
{
    tslFormatterCutin_Prepare();
    EXPECT_TRUE(g_holds.cutinHold);
    EXPECT_TRUE(g_holds.cutinRunning);
    EXPECT_FALSE(g_holds.cutinWorldHold);
    EXPECT_EQ(m_player->m_invincibleTimer, -1);
    tslFormatterCutin_Start();
    ASSERT_NE(g_formatterCutin, nullptr);
    EXPECT_EQ(tslGameFlags[kCutinFlag], 1);
    EXPECT_TRUE(g_holds.cutinWorldHold);
    EXPECT_TRUE(m_player->m_flags & TSL_CHARA_HIDDEN);

    std::vector<Span> runs;
    std::vector<bool> results;
    while (g_formatterCutin && results.size() < 400) {
        const bool running = tslFormatterCutin_Step();
        results.push_back(running);
        const CCutinAnimation* c = running ? g_formatterCutin : nullptr;
        const Look f{c ? c->m_state : -1,
                      g_holds.cutinHold,
                      g_holds.cutinRunning,
                      g_holds.cutinWorldHold,
                      tslGameFlags[kCutinFlag],
                      (m_player->m_flags & TSL_CHARA_HIDDEN) != 0,
                      g_cameraHolder->currentId};
        if (!runs.empty() && runs.back().look == f)
            ++runs.back().frames;
        else
            runs.push_back({f, 1});
    }

    // The player's cut-in plays 20 frames and kills itself in the 21st step, which sees it gone.
    // The band closes over 2 frames. The landing step enters state 7 with the world still held;
    // the attack timer (3, less 1 in state 4) runs out in the third attack after it, and the
    // return's 30 frames in the 31st step of state 8; the step after ends the cut-in. From the
    // end of the player's cut-in to the end the standard camera is the current one.
    const std::vector<Span> want = {
        {{0, true, true, true, 1, true, 0}, 20},   {{1, true, true, true, 1, false, 1}, 1},
        {{2, true, true, true, 1, false, 1}, 2},   {{3, true, true, true, 1, false, 1}, 1},
        {{4, true, true, true, 1, false, 1}, 1},   {{5, true, true, true, 1, false, 1}, 1},
        {{6, true, true, true, 1, false, 1}, -1},  {{7, true, true, true, 1, false, 1}, 1},
        {{7, true, true, false, 0, false, 1}, 2},  {{8, true, true, false, 0, false, 1}, 31},
        {{-1, false, false, false, 0, false, 0}, 1},
    };
    ASSERT_EQ(runs.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(runs[i].look, want[i].look) << "run " << i;
        if (want[i].frames >= 0) {
            EXPECT_EQ(runs[i].frames, want[i].frames) << "run " << i << " (state " << want[i].look.state << ")";
        }
    }
    // True on every frame but the last.
    EXPECT_EQ(std::count(results.begin(), results.end(), false), 1);
    EXPECT_FALSE(results.back());
    EXPECT_FALSE(tslFormatterCutin_Step());

    // The player is back where she stood, on the ground, under her own flags and in control.
    EXPECT_EQ(m_player->m_pos.y, kFloorY);
    EXPECT_EQ(m_player->m_invincibleTimer, 0);
    EXPECT_EQ(g_cameraHolder->currentId, 0);
    EXPECT_EQ(tslCamera_Current(), g_cameraHolder->playerCamera);
}

// A conversation on the screen slides out as the cut-in starts and back in as it ends.
TEST_F(FormatterCutin, TheConversationSlidesOutForTheCutinAndBackAfter)
{
    tslMessageHost host;
    host.window = new tslCMessage(0);
    tslMessageHost* before = tslMessage_StageHost();
    tslMessage_SetStageHost(&host);
    tslFormatterCutin_Prepare();
    tslFormatterCutin_Start();
    EXPECT_FALSE(host.window->slidIn);
    EXPECT_EQ(host.window->slide.m_target, 300);
    for (int32_t i = 0; i < 400 && tslFormatterCutin_Step(); ++i)
        EXPECT_FALSE(host.window->slidIn);
    EXPECT_TRUE(host.window->slidIn);
    EXPECT_EQ(host.window->slide.m_target, 0);
    tslMessage_SetStageHost(before);
    delete host.window;
}

TEST_F(FormatterCutin, StartingAgainReplacesTheRunningCutin)
{
    Begin();
    for (int i = 0; i < 5; ++i)
        tslFormatterCutin_Step();
    tslFormatterCutin_Start();
    ASSERT_NE(g_formatterCutin, nullptr);
    EXPECT_EQ(g_formatterCutin->m_frame, -1) << "a new cut-in";
    EXPECT_EQ(tslGameFlags[kCutinFlag], 1);
    tslFormatterCutin_Delete();
    EXPECT_EQ(g_formatterCutin, nullptr);
    EXPECT_EQ(tslGameFlags[kCutinFlag], 0);
}

TEST_F(FormatterCutin, AttackStrikesEveryEnemySideCharacterAndDropsThePendingObjects)
{
    BoxChara* struck = Join(Enemy(true));
    BoxChara* boxless = Join(Enemy(false));
    BoxChara* shot = Join(Enemy(false));
    shot->m_flags |= kShotFlag;
    BoxChara* friendly = Join(new BoxChara(0));
    friendly->boxes[TSL_BOX_DAMAGE].push_back({-10, -10, 10, 10});
    BoxChara* waiting = Enemy(true);
    m_manager.Add(waiting);
    AddPendingObjects();

    Begin();
    RunToEnd([](CCutinAnimation*) {});

    ASSERT_EQ(struck->damaged_by.size(), 1u) << "struck in the attack's first frame, then gone";
    const tslHitRecord& hit = struck->damaged_by[0];
    EXPECT_EQ(hit.attributes, 0x41);
    EXPECT_EQ(hit.attackerBoxValue, -1);
    EXPECT_EQ(hit.victimBoxValue, 101);
    EXPECT_TRUE(boxless->damaged_by.empty());
    EXPECT_TRUE(friendly->damaged_by.empty());
    for (BoxChara* enemy : {struck, boxless, shot, waiting})
        EXPECT_TRUE(enemy->m_flags & TSL_CHARA_KILLED);
    EXPECT_FALSE(friendly->m_flags & TSL_CHARA_KILLED);
    EXPECT_TRUE(g_stageMap->data->pending.empty());
    EXPECT_EQ(m_calls, (std::vector<std::string>{"OnFormatterEnd()"}));
}

TEST_F(FormatterCutin, EnemiesMadeDuringTheAttackAndTheReturnDieInTheSameFrame)
{
    Begin();
    std::vector<BoxChara*> made;
    int32_t late_states = 0;
    RunToEnd([&](CCutinAnimation* a_cutin) {
        for (BoxChara* enemy : made)
            EXPECT_TRUE(enemy->m_flags & TSL_CHARA_KILLED) << "made in state " << late_states;
        made.clear();
        if (a_cutin->m_state < 7)
            return;
        ++late_states;
        made.push_back(Join(Enemy(true))); // active
        made.push_back(Enemy(false));      // waiting to join
        m_manager.Add(made.back());
    });
    for (BoxChara* enemy : made)
        EXPECT_TRUE(enemy->m_flags & TSL_CHARA_KILLED);
    EXPECT_GT(late_states, 30);
}

TEST_F(FormatterCutin, ManaDensityEndsAtMostThreeTenths)
{
    const struct {
        float before, after;
    } cases[] = {{0.8f, 0.3f}, {0.3f, 0.3f}, {0.1f, 0.1f}, {-0.5f, 0.0f}};
    for (const auto& c : cases) {
        g_manaDensity = c.before;
        Begin();
        RunToEnd([](CCutinAnimation*) {});
        EXPECT_FLOAT_EQ(g_manaDensity, c.after) << "from " << c.before;
    }
}

TEST_F(FormatterCutin, CameraTargetsTheWallOrTheCameraBase)
{
    const struct {
        bool wall;
        int32_t facing;     // the player's, before the prepare step turns her
        float targetX, targetY;
        float playerX;      // where she drops from
        int32_t faced;      // toward the target
        float fromX = 500.0f; // where she stands before
    } cases[] = {
        // Without a wall: the current camera's base, behind her; she drops 200 before it.
        {false, 1, 320.0f, 240.0f, 520.0f, -1},
        {false, -1, 320.0f, 240.0f, 520.0f, -1},
        // The wall at x 1000: 320 before it, 200 above the floor; never within 80 of the wall.
        {true, -1, 680.0f, kFloorY - 200.0f, 480.0f, 1},
        {true, 1, 680.0f, kFloorY - 200.0f, 480.0f, 1},
        // Standing on the target she turns right; a little past it, left.
        {false, -1, 320.0f, 240.0f, 120.0f, 1, 320.0f},
        {false, 1, 320.0f, 240.0f, 520.0f, -1, 320.5f},
    };
    for (const auto& c : cases) {
        m_stage->SetCamera(320.0f, 240.0f);
        TestWall* wall = nullptr;
        if (c.wall) {
            wall = Join(new TestWall);
            wall->m_pos = {1000.0f, kFloorY};
        }
        m_player->m_pos = {c.fromX, kFloorY};
        m_player->SetDirection(c.facing);
        Begin();
        EXPECT_EQ(m_player->m_facing, c.faced);
        EXPECT_FLOAT_EQ(g_formatterCutin->m_targetX, c.targetX);
        EXPECT_FLOAT_EQ(g_formatterCutin->m_targetY, c.targetY);
        while (g_formatterCutin && g_formatterCutin->m_state == 0)
            tslFormatterCutin_Step();
        ASSERT_NE(g_formatterCutin, nullptr);
        EXPECT_FLOAT_EQ(m_player->m_pos.x, c.playerX);
        EXPECT_EQ(m_player->m_pos.y, kFloorY - 200.0f);
        EXPECT_EQ(tslCamera_Current(), &m_standard);
        EXPECT_EQ(m_standard.base.x, c.targetX);
        EXPECT_EQ(m_standard.base.y, c.targetY);
        EXPECT_EQ(m_standard.moveX.m_current, c.targetX);
        RunToEnd([](CCutinAnimation*) {});
        if (wall)
            wall->Kill();
        m_manager.RemoveFlagged(TSL_CHARA_KILLED);
        m_manager.DeleteRemoved();
    }
}

TEST_F(FormatterCutin, DropStaysOnTheMapsSideOfTheWall)
{
    // The wall at x 300 puts the target at x -20; from x 100 she turns left toward it and would
    // drop 200 past it at x 180. A map facing left keeps her 80 on its side of the wall.
    const struct {
        int32_t muki;
        float playerX;
    } cases[] = {{1, 180.0f}, {0, 180.0f}, {-1, 380.0f}};
    TestWall* wall = Join(new TestWall);
    wall->m_pos = {300.0f, kFloorY};
    for (const auto& c : cases) {
        g_stageMap->attributes.muki = c.muki;
        m_player->m_pos = {100.0f, kFloorY};
        Begin();
        EXPECT_EQ(m_player->m_facing, -1);
        while (g_formatterCutin && g_formatterCutin->m_state == 0)
            tslFormatterCutin_Step();
        EXPECT_FLOAT_EQ(m_player->m_pos.x, c.playerX) << "muki " << c.muki;
        tslFormatterCutin_Delete();
    }
}

TEST_F(FormatterCutin, BandIsMirroredForAPlayerFacingLeft)
{
    const struct {
        int32_t facing;
        std::array<int32_t, 4> init, open, closed;
    } cases[] = {
        {1, {1, 2, 3, 4}, {10, 20, 30, 40}, {100, 200, 300, 400}},
        {-1, {2, 1, 4, 3}, {20, 10, 40, 30}, {200, 100, 400, 300}},
    };
    for (const auto& c : cases) {
        // The camera base lies on the side she faces, so that facing the target keeps her facing.
        m_stage->SetCamera(300.0f + 100.0f * static_cast<float>(c.facing), 240.0f);
        m_player->m_pos = {300.0f, kFloorY};
        m_player->SetDirection(c.facing);
        tslFormatterCutin_Start();
        const CCutinAnimation* cutin = g_formatterCutin;
        const auto corners = [&] {
            std::array<int32_t, 4> v{};
            for (size_t i = 0; i < 4; ++i)
                v[i] = cutin->m_mask[i].m_current;
            return v;
        };
        EXPECT_EQ(corners(), c.init) << "facing " << c.facing;
        // The band opens from the 9th step over 3 frames.
        for (int i = 0; i < 12; ++i)
            tslFormatterCutin_Step();
        EXPECT_EQ(corners(), c.open) << "facing " << c.facing;
        while (g_formatterCutin && g_formatterCutin->m_state < 3)
            tslFormatterCutin_Step();
        EXPECT_EQ(corners(), c.closed) << "facing " << c.facing;
        tslFormatterCutin_Delete();
        EXPECT_EQ(tslGameFlags[kCutinFlag], 0);
    }
}

TEST_F(FormatterCutin, MissingKeysAreReportedAndReadAsZero)
{
    UseTable("cutin_mask_open_init_y = {1, 2, 3, 4}\ncutin_mask_open_dest_y = {10, 20, 30, 40}\n"
             "cutin_mask_close_dest_y = {100, 200, 300, 400}\n");
    Begin();
    ReportWatch reports;
    // The 9th step opens the band at once: no opening time.
    for (int i = 0; i < 9; ++i)
        tslFormatterCutin_Step();
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last(), "qis10: [cutin.lua] 'cutin_mask_open_time'\n");
    EXPECT_EQ(g_formatterCutin->m_mask[0].m_current, 10);
    EXPECT_EQ(g_formatterCutin->m_mask[3].m_current, 40);

    // With no closing time the edge lines are gone at once and the strike follows in the next
    // frame; with no attack time the attack runs one frame before "OnFormatterEnd()".
    while (g_formatterCutin->m_state < 2)
        tslFormatterCutin_Step();
    EXPECT_EQ(g_formatterCutin->m_edge.m_current, 0);
    EXPECT_EQ(g_formatterCutin->m_mask[0].m_current, 100);
    tslFormatterCutin_Step();
    EXPECT_EQ(g_formatterCutin->m_state, 3);
    while (g_formatterCutin->m_state < 7)
        tslFormatterCutin_Step();
    EXPECT_EQ(reports.last(), "qis10: [cutin.lua] 'cutin_attack_time'\n");
    tslFormatterCutin_Step();
    EXPECT_EQ(g_formatterCutin->m_state, 8);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"OnFormatterEnd()"}));

    UseTable("cutin_mask_open_time = 3\n");
    ReportWatch missing_table;
    tslFormatterCutin_Start();
    EXPECT_EQ(missing_table.last(), "qis10: [cutin.lua] 'cutin_mask_open_init_y'\n");
    for (const QTweenI& corner : g_formatterCutin->m_mask)
        EXPECT_EQ(corner.m_current, 0);
}

TEST_F(FormatterCutin, PlayerCutinPlaysOnceFacingAsThePlayer)
{
    QAni* ani = m_player->GetMotionAni(MOTION_CUTIN);
    ASSERT_NE(ani, nullptr);
    for (const int32_t facing : {1, -1}) {
        m_player->SetDirection(facing);
        auto* cutin = new tslCPlayerCutin(m_player);
        EXPECT_EQ(cutin->m_facing, facing);
        EXPECT_EQ(cutin->m_type, 36);
        EXPECT_EQ(cutin->m_flags, TSL_CHARA_MAP_BOUND | TSL_CHARA_SCREEN_SPACE);
        EXPECT_EQ(cutin->m_pos.x, ani->m_facing * facing < 0 ? 640.0f : 0.0f) << "facing " << facing;
        int32_t steps = 0;
        while (!(cutin->m_flags & TSL_CHARA_KILLED) && steps < 100) {
            cutin->Step();
            ++steps;
        }
        // Two pages of 10 frames, then one step more to kill itself.
        EXPECT_EQ(steps, 21) << "facing " << facing;
        cutin->release();
    }
}

// Both of its pages are drawn, the first as well as the second.
TEST_F(FormatterCutin, PlayerCutinDrawsEachOfItsPages)
{
    auto* cutin = new tslCPlayerCutin(m_player);
    std::set<int32_t> drawn;
    for (int32_t steps = 0; !(cutin->m_flags & TSL_CHARA_KILLED) && steps < 100; ++steps) {
        g_world_stack->push();
        const uint64_t calls = qvideo_draw_calls();
        cutin->Draw();
        if (qvideo_draw_calls() > calls)
            drawn.insert(cutin->m_aniPlay->m_page);
        qvideo_pop_world();
        cutin->Step();
    }
    EXPECT_EQ(drawn, (std::set<int32_t>{0, 1}));
    cutin->release();
}

// The attack strikes on the landing step and then once more for each frame of the attack time
// that state 4 did not take: with no time, or one, the landing step's strike is the only one.
TEST_F(FormatterCutin, TheAttackLastsItsTimeLessTheFrameTakenBeforeTheFall)
{
    const struct {
        int32_t time;
        int32_t frames; // steps that end in state 7
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        UseTable(std::string(kCutinTable) + "cutin_attack_time = " + std::to_string(c.time) + "\n");
        m_calls.clear();
        Begin();
        int32_t frames = 0;
        RunToEnd([&](CCutinAnimation* a_cutin) {
            if (a_cutin->m_state == 7)
                ++frames;
        });
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(m_calls, (std::vector<std::string>{"OnFormatterEnd()"}));
    }
}

#ifdef TSL_GOLDEN_DIR
TEST_F(FormatterCutin, MidCutinFrameMatchesGolden)
{
    UseTable("cutin_mask_open_init_y = {250, 230, 250, 230}\ncutin_mask_open_time = 3\n"
             "cutin_mask_open_dest_y = {150, 30, 450, 330}\n"
             "CUTIN_BALL_X = 320\nCUTIN_BALL_Y = 240\nCUTIN_EFFECT_FRONT_SPEED = 12.0\n"
               "CUTIN_EFFECT_BACK_SPEED = 6.0\nCUTIN_BALL_FADEIN_TIME = 8\nCUTIN_BALL_STAY_TIME = 30\n"
               "CUTIN_BALL_ALPHA_MIN = 64\nCUTIN_BALL_ALPHA_MAX = 255\nCUTIN_BALL_RADIUS_MIN = 16\n"
               "CUTIN_BALL_RADIUS_MAX = 96\nCUTIN_BG_WAIT_TIME = 40\n");
    tslParams_LoadCutin();
    Begin();
    // The band open, the player's cut-in on its second page, the flash half faded in.
    for (int i = 0; i < 14; ++i)
        tslFormatterCutin_Step();
    ASSERT_EQ(g_formatterCutin->m_state, 0);
    fill(0xFF203040);
    qrand_init(&g_qrand, 7);
    tslFormatterCutin_Draw();
    g_specular = 0;
    gfx_test::expect_golden(target(), "formatter_cutin_mid.png");
}
#endif

} // namespace
