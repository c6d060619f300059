/*
 * Checks the cube cell's motion, colour and drawing against fixed tables and pixel counts. The
 * motion, colour and format tests work on plain values; the CellShared and CellPass ones build on
 * CellScene, which supplies the video device, the textures and a seeded stage generator. Drawing
 * goes through shared renderer state that is counted by users: CellPass holds one user for the
 * length of a test and gives it back before the base tear-down, which expects a count of zero.
 * Pixel tests repaint the background before a draw, so only that draw can show in the result.
 */
#include "game/boss/common/cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/boss/common/cell_ring.h"
#include "game/boss/common/cell_test_support.h"
#include "game/player/shot.h"
#include "game/stage/world_test_support.h"
#include "platform/gpu/gpu_types.h"
#include "platform/sys/debug.h"

namespace {

using cell_test::CellScene;

// What one call must return, and the alpha and x it must leave in the cell.
struct MotionStep {
    bool running;
    int32_t alpha;
    float x;
};

// The numbers go straight into the cell's fields before the first call; the length of steps is
// also the number of calls made.
struct MotionCase {
    const char* name;
    std::function<bool(tslCell*)> step;
    int32_t delay, framesLeft, fadeCounter, fadeLength, alpha;
    std::vector<MotionStep> steps;
};

TEST(CellMotion, StepsAsTheOwnersSetThemUp)
{
    // Home x is 100 and the cell starts at 0, so a moving frame covers a tenth of what is left:
    // 10, then 10 + 9 = 19, then 19 + 8.1 = 27.1. Delay frames change neither x nor alpha. The
    // first row's last frame lands on 100 exactly as it returns false; the other two rows end
    // where they stand, at 10.
    const std::vector<MotionCase> cases = {
        {"appear: two frames' delay, a fade over four",
         tslCell_StepAppear,
         2,
         3,
         4,
         4,
         0,
         {{true, 0, 0.0f},
          {true, 0, 0.0f},
          {true, 64, 10.0f},
          {true, 128, 19.0f},
          {true, 192, 27.1f},
          {false, 255, 100.0f}}},
        {"vanish: delay 3, five frames left, moves on one frame only",
         tslCell_StepVanish,
         3,
         5,
         0,
         0,
         100,
         {{true, 100, 0.0f}, {true, 100, 0.0f}, {true, 100, 0.0f}, {true, 84, 10.0f}, {false, 84, 10.0f}}},
        {"move: as vanish, alpha kept",
         tslCell_StepMove,
         3,
         5,
         0,
         0,
         100,
         {{true, 100, 0.0f}, {true, 100, 0.0f}, {true, 100, 0.0f}, {true, 100, 10.0f}, {false, 100, 10.0f}}},
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cell for each row, since the steps use up the delay and the frame counts.
        tslCell cell;
        tslCell_Init(&cell);
        cell.m_homeX = 100.0f;
        cell.m_delay = c.delay;
        cell.m_framesLeft = c.framesLeft;
        cell.m_fadeCounter = c.fadeCounter;
        cell.m_fadeLength = c.fadeLength;
        cell.m_alpha = c.alpha;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.step(&cell), c.steps[i].running);
            EXPECT_EQ(cell.m_alpha, c.steps[i].alpha);
            EXPECT_NEAR(cell.m_posX, c.steps[i].x, 1e-4f);
        }
    }
}

// Follows one whole trip: from state 1 out through state 5, back through state 8, and into state 1
// again at the home position.
TEST(CellMotion, JitterFliesOutAndBackDrawingTwiceFromThePlayGenerator)
{
    QRandom rand;
    qrand_init(&rand, 99);
    // The jitter draws from the generator behind this global. No fixture sets it here, so the test
    // points it at its own and clears it before that local goes out of scope.
    g_stageRand = &rand;
    tslCell cell;
    tslCell_Init(&cell);
    cell.m_homeX = cell.m_posX = 10.0f;
    cell.m_homeY = cell.m_posY = 20.0f;
    cell.m_alpha = 255;
    cell.m_jitterState = 1;
    std::vector<int32_t> out, back;
    // Counted from here, so only the draws of the trip itself are compared below.
    const int32_t draws = rand.m_draws;
    int32_t frames = 0;
    int32_t arrivals = 0;
    do {
        // The state is taken before the step and compared after it, so a frame that enters or
        // leaves a flight adds no alpha to the lists.
        const int32_t state = cell.m_jitterState;
        tslCell_StepJitter(&cell);
        if (state == 5 && cell.m_jitterState == 5)
            out.push_back(cell.m_alpha);
        if (state == 8 && cell.m_jitterState == 8)
            back.push_back(cell.m_alpha);
        if ((state == 5 || state == 8) && cell.m_jitterState == state && cell.m_framesLeft == 0) {
            // Each flight's last step: its 10-frame ease has brought the cell to the way point,
            // so the flight ends where it was going, without a jump.
            ++arrivals;
            EXPECT_NEAR(cell.m_posX, cell.m_wayX, 1e-3f) << state;
            EXPECT_NEAR(cell.m_posY, cell.m_wayY, 1e-3f) << state;
        }
        // A trip that never gets back to state 1 fails here instead of looping forever.
        ASSERT_LT(++frames, 200);
    } while (cell.m_jitterState != 1);
    g_stageRand = nullptr;
    EXPECT_EQ(arrivals, 2);

    EXPECT_EQ(rand.m_draws - draws, 2);
    // Fits 255 times the frames left over 10, cut to an integer: 255 * 9 / 10 = 229 on the first
    // frame, 0 on the tenth.
    EXPECT_EQ(out, (std::vector<int32_t>{229, 204, 178, 153, 127, 102, 76, 51, 25, 0}));
    // Fits 255 less that same share: 255 - 255 = 0 first, then 255 - 229 = 26. The tenth frame
    // still takes off 25, so the flight ends at 230 and the cell keeps that alpha rather than 255.
    EXPECT_EQ(back, (std::vector<int32_t>{0, 26, 51, 77, 102, 128, 153, 179, 204, 230}));
    EXPECT_EQ(cell.m_alpha, 230);
    EXPECT_FLOAT_EQ(cell.m_posX, 10.0f);
    EXPECT_FLOAT_EQ(cell.m_posY, 20.0f);
}

TEST(CellMotion, JitterOfAnAbsentCellHidesUntilItIsPresentAgain)
{
    QRandom rand;
    qrand_init(&rand, 7);
    g_stageRand = &rand;
    tslCell cell;
    tslCell_Init(&cell);
    // Starts in the middle of the cycle; twelve steps are enough to get from state 4 into state 3,
    // where an absent cell waits.
    cell.m_jitterState = 4;
    cell.m_present = false;
    for (int i = 0; i < 12; ++i)
        tslCell_StepJitter(&cell);
    EXPECT_EQ(cell.m_jitterState, 3);
    // One more step while still absent shows that state 3 holds, not that it was merely passing
    // through.
    tslCell_StepJitter(&cell);
    EXPECT_EQ(cell.m_jitterState, 3);
    cell.m_present = true;
    tslCell_StepJitter(&cell);
    EXPECT_EQ(cell.m_jitterState, 7);
    g_stageRand = nullptr;
}

TEST(CellColor, FollowsTheColourMode)
{
    struct Case {
        int32_t mode;
        float heat;
        bool byDepth;
        float z;
        uint32_t want;
    };
    // In mode 0 heat takes green and blue down from 255: 255 - 128 = 127, or 7F, and a heat of 400
    // counts as 255. By depth, z of -2.0 and 2.9 must give the same shade, so neither sign nor
    // fraction matters. Modes 1 and 2 ignore heat, giving white and red; mode 5 also ignores the
    // cell's alpha of 80.
    const Case cases[] = {
        {0, 0.0f, false, 0.0f, 0x80FFFFFF},   {0, 128.0f, false, 0.0f, 0x80FF7F7F},
        {0, 255.0f, false, 0.0f, 0x80FF0000}, {0, 400.0f, false, 0.0f, 0x80FF0000},
        {0, 0.0f, true, -2.0f, 0x80FF5F5F},   {0, 0.0f, true, 2.9f, 0x80FF5F5F},
        {0, 0.0f, false, 2.0f, 0x80FFFFFF},   {1, 255.0f, false, 0.0f, 0x80FFFFFF},
        {2, 0.0f, false, 0.0f, 0x80FF0000},   {5, 255.0f, false, 0.0f, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        tslCell_ColorMode = c.mode;
        tslCell cell;
        tslCell_Init(&cell);
        cell.m_alpha = 0x80;
        cell.m_heat = c.heat;
        cell.m_heatByDepth = c.byDepth;
        cell.m_posZ = c.z;
        EXPECT_EQ(tslCell_Color(cell), c.want) << c.mode << " " << c.heat << " " << c.z;
    }
    // The mode is a global, so it goes back to 0 for whatever test runs next.
    tslCell_ColorMode = 0;
}

// The words come out in a fixed order, whatever order the bits are or-ed in, each followed by a
// space; the texture count is named even when it is 0.
TEST(CellMeshFormat, NamesTheFormatBitsInOrder)
{
    char words[64];
    tslCell_FormatMeshFormat(plat::fvf::xyz | plat::fvf::normal | plat::fvf::tex1, words, sizeof(words));
    EXPECT_STREQ(words, "NORMAL XYZ TEX1 ");
    tslCell_FormatMeshFormat(plat::fvf::xyzrhw | plat::fvf::diffuse | plat::fvf::specular, words, sizeof(words));
    EXPECT_STREQ(words, "DIFFUSE SPECULAR XYZRHW TEX0 ");
    // A short buffer takes what fits, ended; a buffer of one byte only the end.
    char shortWords[8] = "xxxxxxx";
    // Seven bytes hold the six letters of NORMAL and the terminator. The x filling would show up
    // in the comparison if the end were not written.
    tslCell_FormatMeshFormat(plat::fvf::xyz | plat::fvf::normal | plat::fvf::tex1, shortWords, 7);
    EXPECT_STREQ(shortWords, "NORMAL");
    tslCell_FormatMeshFormat(plat::fvf::xyz, shortWords, 1);
    EXPECT_STREQ(shortWords, "");
}

class CellShared : public CellScene {};

// The first ring makes the shared target, mesh and glows, and the second finds the same target.
// Both orders of deletion are run, because the state must outlive whichever owner goes first and
// go with the last.
TEST_F(CellShared, TwoOwnersCreateAndReleaseTheStateOnce)
{
    for (const bool firstGoesFirst : {true, false}) {
        auto* a = new tslCCellRingElement(3, 10);
        QTexRenderTarget* target = g_cellShared.m_target;
        ASSERT_NE(target, nullptr);
        ASSERT_NE(g_cellShared.m_mesh, nullptr);
        ASSERT_NE(g_cellShared.m_glow[2], nullptr);
        auto* b = new tslCCellRingElement(3, 10);
        EXPECT_EQ(g_cellShared.m_target, target);
        EXPECT_EQ(g_cellShared.m_users, 2);
        delete (firstGoesFirst ? a : b);
        EXPECT_EQ(g_cellShared.m_target, target);
        delete (firstGoesFirst ? b : a);
        EXPECT_EQ(g_cellShared.m_users, 0);
        EXPECT_EQ(g_cellShared.m_target, nullptr);
        EXPECT_EQ(g_cellShared.m_mesh, nullptr);
        EXPECT_EQ(g_cellShared.m_glow[2], nullptr);
        EXPECT_EQ(g_cellShared.m_glow[3], nullptr);
    }
}

// Making the shared cube writes the box's vertex format and its copy's to the log.
TEST_F(CellShared, MakingTheCubeLogsTheFormatsOfTheBoxAndItsCopy)
{
    gfx_test::LogCapture log;
    auto* ring = new tslCCellRingElement(3, 10);
    ASSERT_NE(g_cellShared.m_mesh, nullptr);
    const std::string text = log.text();
    EXPECT_NE(text.find("NORMAL XYZ TEX0 \nNORMAL XYZ TEX1 \n"), std::string::npos) << text;
    delete ring;
}

// Pixels of the screen that differ from the background.
class CellPass : public CellScene {
protected:
    static constexpr uint32_t kBackground = 0xFF202020;

    void SetUp() override
    {
        CellScene::SetUp();
        // Stands in for an owner: the tests call the draw functions directly and need the shared
        // target and mesh to exist.
        tslCell_AddUser();
        centre_origin();
        fill(kBackground);
    }
    void TearDown() override
    {
        // Must come before the base tear-down, which checks that no users are left.
        tslCell_DropUser();
        CellScene::TearDown();
    }
    int32_t changed_pixels()
    {
        int32_t n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                n += pixel(x, y) != kBackground;
        return n;
    }
    static tslCell cell_at(float a_x, float a_z = 0.0f)
    {
        tslCell cell;
        tslCell_Init(&cell);
        cell.m_posX = a_x;
        cell.m_posZ = a_z;
        cell.m_alpha = 255;
        return cell;
    }
};

TEST_F(CellPass, HalvesSplitAtTruncatedZeroAndSkipHiddenJitter)
{
    struct Case {
        float x;
        int32_t jitter;
        int32_t mode;
        bool drawn;
    };
    // Mode 1 draws cells whose x, cut to an integer, is below zero, and mode 2 the rest; mode 0
    // draws both. So -0.5 becomes 0 and belongs to mode 2, while -1.0 belongs to mode 1. Jitter
    // state 3 hides a cell, state 5 does not.
    const Case cases[] = {
        {-0.5f, 0, 1, false}, {-0.5f, 0, 2, true}, {-1.0f, 0, 1, true}, {-1.0f, 0, 2, false},
        {0.0f, 0, 0, true},   {0.0f, 3, 0, false}, {0.0f, 5, 2, true},
    };
    for (const Case& c : cases) {
        fill(kBackground);
        tslCell cell = cell_at(c.x);
        cell.m_jitterState = c.jitter;
        tslCell_DrawCells({cell}, c.mode, 0.0f, -1);
        EXPECT_EQ(changed_pixels() > 0, c.drawn) << c.x << " jitter " << c.jitter << " mode " << c.mode;
    }
}

TEST_F(CellPass, AnEmptyArrayClearsTheTargetAndComposites)
{
    // Leaves a cell's picture in the shared target. If the empty call below did not clear it, that
    // picture would be laid over the fresh background again.
    tslCell_DrawCells({cell_at(0.0f)}, 0, 0.0f, -1);
    ASSERT_GT(changed_pixels(), 0);
    fill(kBackground);
    const size_t depth = g_rendertarget_stack.size();
    tslCell_DrawCells({}, 0, 0.0f, -1);
    EXPECT_EQ(changed_pixels(), 0);
    EXPECT_EQ(g_rendertarget_stack.size(), depth);
}

TEST_F(CellPass, SharedDepthOnlyForTextureModeBelowZero)
{
    // The nearer white cell sorts first; the farther red one is drawn after it.
    tslCell near = cell_at(0.0f, -20.0f);
    // Full heat makes this cell red, so a centre pixel tells which of the two ended up on top.
    tslCell far = cell_at(1.0f, 20.0f);
    far.m_heat = 255.0f;
    for (const int32_t textureMode : {-1, 0, 1}) {
        fill(kBackground);
        tslCell_DrawCells({far, near}, 0, 0.0f, textureMode);
        const uint32_t centre = pixel(320, 240);
        // The threshold lies above the background's 20 hex. The white cell passes it and the red
        // one does not, so passing means that depth kept the nearer cell in front.
        EXPECT_EQ(gfx_test::channel(centre, 1) > 0x30, textureMode < 0) << textureMode << std::hex << " " << centre;
    }
}

TEST_F(CellPass, AFailedSurfaceDrawsIntoTheCurrentTargetAndKeepsTheStack)
{
    // Static because the hook is a lambda without captures; cleared because it would otherwise
    // keep its entries when the test is repeated.
    static std::vector<std::string> reports;
    reports.clear();
    qerr_flags = 2;
    plat::set_message_box_hook([](const std::string&, const std::string& a_text) { reports.push_back(a_text); });
    // Takes the device side away from the shared target, so the draw call finds no surface to
    // switch to; it is restored at the end.
    g_cellShared.m_target->release_device();
    const size_t depth = g_rendertarget_stack.size();
    tslCell_DrawCells({cell_at(0.0f)}, 0, 0.0f, -1);
    gfx_test::quiet_message_boxes();
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].find("サーフェスを取得できません"), std::string::npos) << reports[0];
    EXPECT_EQ(g_rendertarget_stack.size(), depth);
    EXPECT_GT(changed_pixels(), 0);
    g_cellShared.m_target->restore_device();
}

TEST_F(CellPass, CompositeLaysOverTheDrawnPartWidenedAndClippedToTheTarget)
{
    // An opaque 16 x 16 target laid over at the screen's centre shows exactly what it lays over.
    struct Case {
        const char* name;
        plat::Rect drawn;
        int32_t margin;
        plat::Rect shown; // in target pixels; empty for none
    };
    // Widening comes first, then clipping: {-3, 14, 2, 20} grows to {-4, 13, 3, 21} and is cut to
    // {0, 13, 3, 16}. {17, 2, 20, 6} grows only to left edge 16, just outside. An empty rectangle
    // must stay empty: widened by 1 it would otherwise show one pixel at the corner.
    const Case cases[] = {
        {"inside", {4, 5, 8, 9}, 0, {4, 5, 8, 9}},
        {"inside, widened", {4, 5, 8, 9}, 1, {3, 4, 9, 10}},
        {"over two edges, clipped", {-3, 14, 2, 20}, 1, {0, 13, 3, 16}},
        {"widened past every edge", {0, 0, 15, 15}, 1, {0, 0, 16, 16}},
        {"beside the target", {17, 2, 20, 6}, 1, {}},
        {"nothing drawn", {}, 1, {}},
    };
    auto* rt = new QTexRenderTarget(16, 16);
    // While pushed, the small target receives the clear; popping brings the screen back for the
    // passes below.
    qvideo_push_rendertarget(rt);
    g_qvideo->clear(0xFFC03010);
    qvideo_pop_rendertarget();
    g_color = 0xFFFFFFFFu;
    g_qvideo->setblend(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(kBackground);
        tslCell_CompositeDrawn(rt, 0, 0, c.drawn, c.margin);
        plat::Rect changed{};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixel(x, y) != kBackground)
                    changed = plat::unite(changed, {x - 320, y - 240, x - 319, y - 239});
        const plat::Rect& s = c.shown;
        EXPECT_EQ(std::vector<int32_t>({changed.left, changed.top, changed.right, changed.bottom}),
                  std::vector<int32_t>({s.left, s.top, s.right, s.bottom}));
        // The bounds alone would also match a shape with holes; the count rules that out. For {3,
        // 4, 9, 10} it is 6 * 6 = 36.
        EXPECT_EQ(changed_pixels(), (s.right - s.left) * (s.bottom - s.top));
    }
    rt->release();
}

TEST_F(CellShared, BurstQueuesFourSparksAlongOneDirectionFromTheGlobalGenerator)
{
    TestWorld world;
    const int32_t stageDraws = m_stageRand.m_draws;
    tslCell_SpawnBurst(100.0f, 50.0f, 10.0f, 0.5f, 25);
    // The stage's generator must not move, or the burst would alter the later draws of play.
    EXPECT_EQ(m_stageRand.m_draws, stageDraws);
    std::vector<CShotEffect*> sparks;
    // New characters wait in the pending list, so the sparks are found without stepping the world.
    for (tslCChara* c : world.m_manager.m_pending)
        if (auto* spark = dynamic_cast<CShotEffect*>(c))
            sparks.push_back(spark);
    ASSERT_EQ(sparks.size(), 4u);
    for (const CShotEffect* spark : sparks) {
        EXPECT_FLOAT_EQ(spark->m_pos.x, 100.0f);
        EXPECT_FLOAT_EQ(spark->m_pos.y, 50.0f);
        EXPECT_EQ(spark->m_lifeLeft, 25);
        const float speed = std::hypot(spark->m_vel.x, spark->m_vel.y);
        EXPECT_TRUE(speed >= 2.0f && speed <= 10.0f) << speed;
        // The sparks differ in speed, but the angle recovered from each velocity has to be the 0.5
        // passed in.
        EXPECT_NEAR(std::atan2(spark->m_vel.y, spark->m_vel.x), 0.5f, 1e-5f);
    }
}

} // namespace
