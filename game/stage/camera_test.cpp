// The stage's cameras driven frame by frame by a scripted player: the player camera's dead zone,
// its offset motions and holds, moves, the scroll area and its clamp, the shake, the holder's
// delayed switch, and the reading of "camera.lua".
//
// The fixture's "camera.lua": a dead zone of x -40..20 (for a map facing left), y -60..30, the
// neutral offset (64, -40) and a return motion of 10 frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <string>

#include "engine/app/random.h"
#include "game/core/chara_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/params.h"
#include "game/stage/camera.h"

namespace {

using core_test::loose;
using core_test::ReportWatch;

const char* const kCameraLua = "free_area = {-40, -60, 20, 30}\n"
                               "neutral_pos = {64, -40}\n"
                               "offset_up = 80\n"
                               "offset_down = 40\n"
                               "motion_delay = 30\n"
                               "motion_time = 10\n";

// A player the test moves by hand: its position, facing, pad and neutral-stance parameter.
class ScriptedPlayer : public TestChara {
public:
    QKeyState GetPad() override { return pad; }
    float GetParam(int32_t a_id) override { return a_id == 15 ? stance : TestChara::GetParam(a_id); }

    QKeyState pad{};
    float stance = 1.0f;
};

class Cameras : public core_test::DataTreeTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeTest::SetUp();
        write({loose("camera.luabin", kCameraLua)});
    }
    void TearDown() override
    {
        close();
        core_test::DataTreeTest::TearDown();
    }
    void close()
    {
        tslCamera_Destroy(m_holder);
        m_holder = nullptr;
        m_stage.reset();
    }

    // Opens a map with the given bounds and facing (closing the one before), puts the player at
    // (x, y) facing right and creates the cameras.
    void open(QRectF a_bounds, float a_x, float a_y, int32_t a_muki = 1)
    {
        close();
        m_stage = std::make_unique<TestStage>(std::vector<QMapLine>{}, a_bounds);
        g_stageMap->attributes.muki = a_muki;
        g_player = m_player.p;
        m_player->m_pos = {a_x, a_y};
        m_player->m_facing = 1;
        m_holder = new tslCameraHolder;
        tslCamera_Create(m_holder);
        g_cameraHolder = m_holder;
    }
    // One frame of the stage: the switch step, then both cameras.
    void frame()
    {
        tslCameraHolder_Step(m_holder);
        m_holder->playerCamera->Update();
        m_holder->standardCamera->Update();
    }
    void walk(float a_dx)
    {
        m_player->m_pos.x += a_dx;
        m_player->pad.x = static_cast<int16_t>(a_dx < 0.0f ? -1 : 1);
    }
    tslCCamera& player_camera() { return *m_holder->playerCamera; }
    tslCCamera& standard_camera() { return *m_holder->standardCamera; }

    std::unique_ptr<TestStage> m_stage;
    Held<ScriptedPlayer> m_player;
    tslCameraHolder* m_holder = nullptr;
};

const QRectF kWideMap{0.0f, -1024.0f, 4000.0f, 2048.0f};

TEST_F(Cameras, CreateResetsBothToThePlayerWithThePlayerCameraCurrent)
{
    open(kWideMap, 1000.0f, 900.0f);
    EXPECT_EQ(m_holder->current, m_holder->playerCamera);
    EXPECT_EQ(m_holder->currentId, 0);
    EXPECT_EQ(m_holder->pendingId, 0);
    EXPECT_EQ(m_holder->switchDelay, -1);
    for (tslCCamera* camera : {m_holder->playerCamera, m_holder->standardCamera}) {
        EXPECT_EQ(camera->base.x, 1064.0f);
        EXPECT_EQ(camera->base.y, 860.0f);
        EXPECT_EQ(camera->state, 0);
        EXPECT_EQ(camera->motionFrames, -1);
        EXPECT_EQ(camera->limits.left, 0);
        EXPECT_EQ(camera->limits.right, 4000);
        EXPECT_EQ(camera->targetLimits.bottom, 2048);
    }
}

TEST_F(Cameras, ViewQueriesFollowTheCurrentCameraAndScreenSpaceStaysPut)
{
    open(kWideMap, 1000.0f, 900.0f);
    m_holder->current = m_holder->standardCamera;
    tslCamera_MoveTo(m_holder->current, 0, 1000.0f, 500.0f);
    frame();
    EXPECT_TRUE(tslCamera_IsOnScreen(tslCamera_Current(), 680.0f, 260.0f, 0.0f, 0.0f));
    EXPECT_FALSE(tslCamera_IsOnScreen(tslCamera_Current(), 679.0f, 260.0f, 0.0f, 0.0f));
    EXPECT_EQ(tslCamera_ViewLeft(), 680.0f);

    Held<TestChara> label;
    label->m_pos = {12.0f, 34.0f};
    label->m_flags |= TSL_CHARA_SCREEN_SPACE;
    tslCamera_Shake(m_holder->current, 10, 30, 30);
    for (int i = 0; i < 5; ++i) {
        frame();
        const QVec2 s = tslCamera_WorldToScreen(label.p, tslCamera_Current());
        EXPECT_EQ(s.x, 12.0f);
        EXPECT_EQ(s.y, 34.0f);
    }
}

// The player walks from beyond one end of the map to beyond the other: the view never leaves
// the map, and a map narrower than the view sits on its right edge.
TEST_F(Cameras, BaseStaysWithinTheMapWhileThePlayerWalksAcross)
{
    const struct {
        float right;
        float low;
        float high;
    } cases[] = {{1280.0f, 320.0f, 960.0f}, {600.0f, 280.0f, 280.0f}};
    for (const auto& c : cases) {
        open({0.0f, -1024.0f, c.right, 2048.0f}, -100.0f, 900.0f);
        float seen_low = 1e9f;
        float seen_high = -1e9f;
        for (float x = -100.0f; x <= c.right + 100.0f; x += 10.0f) {
            m_player->m_pos.x = x;
            frame();
            const float bx = player_camera().base.x;
            EXPECT_GE(bx, c.low) << c.right << " at " << x;
            EXPECT_LE(bx, c.high) << c.right << " at " << x;
            seen_low = std::min(seen_low, bx);
            seen_high = std::max(seen_high, bx);
        }
        EXPECT_EQ(seen_low, c.low) << c.right;
        EXPECT_EQ(seen_high, c.high) << c.right;
    }
}

TEST_F(Cameras, NarrowedScrollAreaClosesInOnlyAsTheViewRetreats)
{
    open(kWideMap, 2000.0f, 900.0f);
    for (int i = 0; i < 3; ++i)
        frame();
    const float start = player_camera().base.x; // view right near 2300
    tslCamera_ClampToMap(&player_camera(), 0, 1500);
    frame();
    EXPECT_EQ(player_camera().base.x, start); // not pushed
    EXPECT_EQ(player_camera().limits.right, static_cast<int32_t>(start) + 320);

    int32_t right = player_camera().limits.right;
    while (m_player->m_pos.x > 1000.0f) {
        const float before = player_camera().base.x;
        m_player->m_pos.x -= 10.0f;
        frame();
        EXPECT_GE(player_camera().base.x, before - 10.0f); // follows the player, no faster
        EXPECT_LE(player_camera().limits.right, right);
        EXPECT_GE(player_camera().limits.right, 1500);
        right = player_camera().limits.right;
    }
    EXPECT_EQ(right, 1500);
    // Walking back, the area stays closed.
    for (int i = 0; i < 100; ++i) {
        m_player->m_pos.x += 10.0f;
        frame();
    }
    EXPECT_EQ(player_camera().limits.right, 1500);
    EXPECT_EQ(player_camera().base.x, 1180.0f);
    // A wider area takes effect at once.
    tslCamera_ClampToMap(&player_camera(), INT_MIN, INT_MAX);
    EXPECT_EQ(player_camera().limits.right, 4000);
}

// Dead zone x -40..20 as given (map facing left), -20..40 mirrored (map facing right); y -60..30.
TEST_F(Cameras, DeadZoneIsMirroredByTheMapsFacing)
{
    const struct {
        int32_t muki;
        float dx; // the player's place relative to the base
        float dy;
        float base_dx; // where the base ends, relative to where it was
        float base_dy;
    } cases[] = {
        {-1, -30.0f, 0.0f, 0.0f, 0.0f}, {1, -30.0f, 0.0f, -10.0f, 0.0f}, {-1, 30.0f, 0.0f, 10.0f, 0.0f},
        {1, 30.0f, 0.0f, 0.0f, 0.0f},   {1, 0.0f, -70.0f, 0.0f, -10.0f}, {-1, 0.0f, 35.0f, 0.0f, 5.0f},
        {1, 0.0f, -60.0f, 0.0f, 0.0f},  {1, 0.0f, 30.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        open(kWideMap, 2000.0f, 900.0f, c.muki);
        tslCCamera& cam = player_camera();
        cam.base = {2000.0f, 900.0f};
        m_player->m_pos = {2000.0f + c.dx, 900.0f + c.dy};
        frame();
        EXPECT_EQ(cam.base.x, 2000.0f + c.base_dx) << c.muki << " " << c.dx << " " << c.dy;
        EXPECT_EQ(cam.base.y, 900.0f + c.base_dy) << c.muki << " " << c.dx << " " << c.dy;
    }
}

// In the return mode the camera keeps easing only while the player lies beyond a side of the
// dead zone where the camera is not already held at its limit (map 0..2000 both ways, facing
// right: dead zone x -20..40, y -60..30).
TEST_F(Cameras, ReturnGoesOnOnlyWhileThePlayerIsOutsideAnOpenSide)
{
    const struct {
        float bx, by; // the base
        float dx, dy; // the player relative to it
        bool outside;
    } cases[] = {
        {1000.0f, 1000.0f, -30.0f, 0.0f, true},   {320.0f, 1000.0f, -30.0f, 0.0f, false},
        {1000.0f, 1000.0f, 50.0f, 0.0f, true},    {1680.0f, 1000.0f, 50.0f, 0.0f, false},
        {1000.0f, 1000.0f, 0.0f, -70.0f, true},   {1000.0f, 240.0f, 0.0f, -70.0f, false},
        {1000.0f, 1000.0f, 0.0f, 35.0f, true},    {1000.0f, 1760.0f, 0.0f, 35.0f, false},
        {1000.0f, 1000.0f, -20.0f, 30.0f, false}, {320.0f, 240.0f, 50.0f, 0.0f, true},
        {1000.0f, 1000.0f, 40.0f, -60.0f, false}, // on the other two edges: not beyond them
    };
    for (const auto& c : cases) {
        open({0.0f, 0.0f, 2000.0f, 2000.0f}, c.bx + c.dx, c.by + c.dy);
        tslCCamera& cam = player_camera();
        cam.base = {c.bx, c.by};
        cam.state = 1;
        cam.offsetX.m_current = -c.dx;
        cam.offsetY.m_current = -c.dy;
        cam.motionFrames = 5;
        frame();
        EXPECT_EQ(cam.state, c.outside ? 1 : 0) << c.bx << "," << c.by << " player " << c.dx << "," << c.dy;
        EXPECT_EQ(cam.motionFrames, c.outside ? 4 : 5);
    }
}

// The map opens with the player idle: the camera holds the neutral offset; once the player moves
// it eases back over "motion_time" frames to straight above the player at the neutral height.
TEST_F(Cameras, AfterTheMapOpensTheNeutralOffsetHoldsUntilThePlayerMoves)
{
    open(kWideMap, 1000.0f, 900.0f);
    tslCCamera& cam = *tslCamera_Current();
    tslCamera_ResetToPlayer(&cam);
    tslCamera_FollowPlayer(&cam, 0);
    EXPECT_EQ(cam.state, 10);
    frame();
    for (int i = 0; i < 30; ++i) {
        frame();
        EXPECT_EQ(cam.base.x, 1064.0f);
        EXPECT_EQ(cam.base.y, 860.0f);
        EXPECT_EQ(cam.state, 10);
    }
    // Not idle without the neutral stance either: the return starts from the held offset.
    m_player->stance = 0.0f;
    frame();
    EXPECT_EQ(cam.state, 1);
    m_player->stance = 1.0f;
    for (int j = 0; j <= 10; ++j) {
        walk(4.0f);
        frame();
        EXPECT_NEAR(cam.base.x - m_player->m_pos.x, 64.0f * static_cast<float>(10 - j) / 10.0f, 1e-3) << j;
        EXPECT_EQ(cam.base.y - m_player->m_pos.y, -40.0f) << j;
        EXPECT_EQ(cam.state, j < 10 ? 1 : 0) << j;
    }
}

TEST_F(Cameras, FollowPlayerSettlesOverItsFramesWhileIdle)
{
    open(kWideMap, 1000.0f, 900.0f);
    tslCCamera& cam = player_camera();
    cam.base = m_player->m_pos;
    tslCamera_FollowPlayer(&cam, 4);
    EXPECT_EQ(cam.state, 9);
    const float xs[] = {0.0f, 16.0f, 32.0f, 48.0f, 64.0f};
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_EQ(cam.base.x - 1000.0f, xs[i]) << i;
        EXPECT_EQ(cam.state, i < 4 ? 9 : 10) << i;
    }
    // Moving while it settles starts the return at once.
    tslCamera_FollowPlayer(&cam, 4);
    walk(1.0f);
    frame();
    EXPECT_EQ(cam.state, 1);
}

// Above the map's base height less 16 the neutral height follows the player's height.
TEST_F(Cameras, NeutralHeightOfAPlayerAboveTheBaseHeight)
{
    const struct {
        float y;
        float offset_y;
    } cases[] = {{884.0f, -40.0f}, {883.0f, -883.0f - 40.0f}, {500.0f, -540.0f}};
    for (const auto& c : cases) {
        open(kWideMap, 1000.0f, c.y);
        g_stageMap->data->baseHeight = 900;
        tslCamera_FollowPlayer(&player_camera(), 0);
        EXPECT_EQ(player_camera().offsetY.m_current, c.offset_y) << c.y;
    }
}

TEST_F(Cameras, MovesStepOnWholeUnitsAndZeroFramesJumps)
{
    open(kWideMap, 1000.0f, 900.0f);
    tslCCamera& std_cam = standard_camera();
    tslCamera_MoveTo(&std_cam, 0, 100.0f, 100.0f);
    EXPECT_EQ(std_cam.base.x, 100.0f);
    EXPECT_EQ(std_cam.state, 0);
    tslCamera_MoveTo(&std_cam, 4, 110.0f, 103.0f);
    EXPECT_EQ(std_cam.state, 11);
    const float xs[] = {100.0f, 102.0f, 105.0f, 107.0f, 110.0f};
    const float ys[] = {100.0f, 100.0f, 101.0f, 102.0f, 103.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tslCamera_MoveFramesLeft(&std_cam), 4 - i);
        frame();
        EXPECT_EQ(std_cam.base.x, xs[i]) << i;
        EXPECT_EQ(std_cam.base.y, ys[i]) << i;
        EXPECT_EQ(std_cam.state, i < 4 ? 11 : 0) << i;
    }
    EXPECT_EQ(std_cam.position.x, 110.0f);

    // A zero-frame move keeps the player camera's mode; after a real move it returns to the player.
    tslCCamera& cam = player_camera();
    tslCamera_FollowPlayer(&cam, 0);
    tslCamera_MoveTo(&cam, 0, 1500.0f, 700.0f);
    EXPECT_EQ(cam.state, 10);
    EXPECT_EQ(cam.base.x, 1500.0f);
    tslCamera_MoveTo(&cam, 2, 1600.0f, 700.0f);
    frame();
    frame();
    EXPECT_EQ(cam.state, 11);
    frame();
    EXPECT_EQ(cam.state, 1);
    EXPECT_EQ(cam.base.x, 1600.0f);
}

TEST_F(Cameras, ShakeOfWidthNineCoversMinusFourToFour)
{
    open(kWideMap, 1000.0f, 900.0f);
    qrand_init(&g_qrand, 1234);
    tslCCamera& cam = standard_camera();
    tslCamera_Shake(&cam, 300, 9, 1);
    std::set<float> xs;
    for (int i = 0; i < 300; ++i) {
        frame();
        xs.insert(cam.shakeOffset.x);
        EXPECT_EQ(cam.shakeOffset.y, 0.0f);
        EXPECT_EQ(cam.position.x, cam.base.x);
        EXPECT_EQ(tslCamera_DrawnCentre(&cam).x, cam.base.x + cam.shakeOffset.x);
    }
    EXPECT_EQ(xs, (std::set<float>{-4, -3, -2, -1, 0, 1, 2, 3, 4}));
    EXPECT_EQ(cam.shakeFrames, 0);
    frame();
    EXPECT_EQ(cam.position.x, cam.base.x);
}

// The shake comes from the engine's generator, which a replay does not repeat: it moves the
// drawing, and every question play asks about the view (its rectangle and edges, what is on
// screen or near it, how far a narrower scroll area closes in) is answered as without it.
TEST_F(Cameras, AShakeMovesTheDrawingAndNotTheViewPlayReads)
{
    for (const bool player : {true, false}) {
        open(kWideMap, 1000.0f, 900.0f);
        qrand_init(&g_qrand, 99);
        tslCCamera* cam = player ? m_holder->playerCamera : m_holder->standardCamera;
        m_holder->current = cam;
        frame();
        const QVec2 still = cam->position;
        const QRect view = tslCamera_GetViewRect();
        if (player) // a narrower scroll area, 30 px inside the view's left edge
            tslCamera_ClampToMap(cam, view.left + 30, INT32_MAX);
        Held<TestChara> thing;
        thing->m_pos = {still.x + 100.0f, still.y};
        tslCamera_Shake(cam, 40, 100, 100);
        int32_t moved = 0;
        for (int32_t i = 0; i < 40; ++i) {
            frame();
            const QVec2 s = cam->shakeOffset;
            moved += s.x != 0.0f || s.y != 0.0f;
            EXPECT_EQ(cam->position.x, still.x) << player << i;
            EXPECT_EQ(cam->position.y, still.y) << player << i;
            const QRect got = tslCamera_GetViewRect();
            EXPECT_TRUE(got.left == view.left && got.top == view.top && got.right == view.right
                        && got.bottom == view.bottom)
                << player << i;
            EXPECT_EQ(tslCamera_ViewLeft(), static_cast<float>(view.left)) << player << i;
            EXPECT_EQ(tslCamera_ViewRight(), static_cast<float>(tslTrunc(still.x + 320.0f))) << player << i;
            // The view's edges, bounds included, and one pixel beyond them.
            const auto left = static_cast<float>(view.left);
            const auto top = static_cast<float>(view.top);
            EXPECT_TRUE(tslCamera_IsOnScreen(cam, left, top, 0.0f, 0.0f)) << player << i;
            EXPECT_TRUE(tslCamera_IsOnScreen(cam, left + 640.0f, top + 480.0f, 0.0f, 0.0f)) << player << i;
            EXPECT_FALSE(tslCamera_IsOnScreen(cam, left - 1.0f, top, 0.0f, 0.0f)) << player << i;
            EXPECT_FALSE(tslCamera_IsOnScreen(cam, left + 641.0f, top, 0.0f, 0.0f)) << player << i;
            const QRect box{0, 0, 10, 10};
            EXPECT_TRUE(tslCamera_IsRectNearView(cam, box, still.x + 329.0f, still.y)) << player << i;
            EXPECT_FALSE(tslCamera_IsRectNearView(cam, box, still.x + 330.0f, still.y)) << player << i;
            // The drawing moves with the shake.
            const QVec2 screen = tslCamera_WorldToScreen(thing.p, cam);
            EXPECT_EQ(screen.x, 420.0f - s.x) << player << i;
            EXPECT_EQ(screen.y, 240.0f - s.y) << player << i;
            const QRect drawn = tslCamera_GetDrawnViewRect();
            EXPECT_EQ(drawn.left, tslTrunc(still.x + s.x - 320.0f)) << player << i;
            // The narrower area closes in only as far as the still view has moved: to its edge.
            if (player) {
                EXPECT_EQ(cam->limits.left, view.left) << i;
            }
        }
        EXPECT_GT(moved, 30) << player;
    }
}

TEST_F(Cameras, FrozenCameraStaysPut)
{
    open(kWideMap, 1000.0f, 900.0f);
    player_camera().frozen = true;
    const QVec2 before = player_camera().base;
    m_player->m_pos.x += 300.0f;
    frame();
    EXPECT_EQ(player_camera().base.x, before.x);
}

TEST_F(Cameras, HolderSwitchesAfterItsDelay)
{
    open(kWideMap, 1000.0f, 900.0f);
    m_holder->pendingId = 1;
    m_holder->switchDelay = 3;
    for (int i = 0; i < 2; ++i) {
        tslCameraHolder_Step(m_holder);
        EXPECT_EQ(m_holder->current, m_holder->playerCamera);
    }
    tslCameraHolder_Step(m_holder);
    EXPECT_EQ(m_holder->current, m_holder->standardCamera);
    EXPECT_EQ(m_holder->currentId, 1);
    EXPECT_EQ(m_holder->switchDelay, -1);

    // Without a delay nothing happens; an unknown id only ends the wait.
    m_holder->pendingId = 0;
    tslCameraHolder_Step(m_holder);
    EXPECT_EQ(m_holder->currentId, 1);
    m_holder->pendingId = 5;
    m_holder->switchDelay = 1;
    tslCameraHolder_Step(m_holder);
    EXPECT_EQ(m_holder->current, m_holder->standardCamera);
    EXPECT_EQ(m_holder->switchDelay, -1);
}

TEST_F(Cameras, MissingKeysAreReportedWithTheirTagAndReadAsZero)
{
    const struct {
        const char* key;
        const char* report;
        int32_t reports;
    } cases[] = {
        {"free_area", "qis17: [camera.lua] 'free_area'\n", 2},
        {"motion_time", "qis10: [camera.lua] 'motion_time'\n", 1},
        {"offset_up", "qis10: [camera.lua] 'offset_up'\n", 1},
    };
    for (const auto& c : cases) {
        std::string text = kCameraLua;
        text.erase(text.find(c.key), text.find('\n', text.find(c.key)) - text.find(c.key) + 1);
        write({loose("camera.luabin", text)});
        tslData_ClearLuabinCache();
        ReportWatch reports;
        open(kWideMap, 1000.0f, 900.0f);
        EXPECT_EQ(reports.count(), c.reports) << c.key;
        EXPECT_EQ(reports.last(), c.report);
    }
    EXPECT_EQ(tslParams_Camera.free_area.right, 20);
    EXPECT_EQ(tslParams_Camera.offset_up, 0);
}

} // namespace
