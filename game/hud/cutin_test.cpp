// Cut-in decorations: the background's scroll and fades, the program code's scroll and phases,
// the ball's phases and sound, all timed by a "cutin.lua" fixture; and one drawn frame of all
// four against its golden image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/cutin_ball.h"
#include "game/hud/cutin_bg.h"
#include "game/hud/cutin_program_code.h"
#include "game/hud/hud_test_support.h"

namespace {

using hud_test::HudVideoTest;

// Tests here change process-wide state: the "cutin.lua" parameters, the cut-in background
// animation and the sound manager pointer. TearDown puts all three back, so a test may load or
// replace them without cleaning up, even when an assertion ends it early.
class Cutin : public HudVideoTest {
protected:
    void TearDown() override
    {
        if (g_cutinBgAni) {
            g_cutinBgAni->release();
            g_cutinBgAni = nullptr;
        }
        // The sound manager is a local of the test body and is already destroyed here, so the
        // pointer is only cleared, not released.
        g_sound = nullptr;
        tslParams_Cutin = tslParamsCutin{};
        HudVideoTest::TearDown();
    }

    // Loads "cutin.lua" holding exactly these lines (the other keys read 0).
    void load_cutin(const std::string& a_lines)
    {
        // The cache is emptied after each load because several tests call this more than once with
        // different text under the same file name.
        write({text("cutin.luabin", a_lines)});
        tslParams_LoadCutin();
        tslData_ClearLuabinCache();
    }

    // A cut-in background animation of one page whose one layer is the picture.
    void set_background(QTex* a_picture)
    {
        // The previous g_cutinBgAni is overwritten without a release, so call this once per test;
        // TearDown releases the one set here.
        auto* layer = new QAniLayer;
        layer->m_tex = a_picture;
        auto* page = new QAniPage;
        page->m_layers.push_back(layer);
        g_cutinBgAni = new QAni;
        g_cutinBgAni->m_pages.push_back(page);
    }
};

TEST_F(Cutin, BackgroundScrollWrapsWithinTheScreenWidth)
{
    // Scrolls wrap at 640 in both directions. For -700 the first step gives -700 + 1280 = 580 and
    // the second 580 - 700 + 640 = 520. For 2147483647 the remainder by 640 is 127, hence 127,
    // 254, 381; adding such a speed to a scroll in 32 bits would overflow.
    struct Case {
        int64_t speed;
        std::vector<int32_t> scrolls; // after steps 1, 2, ...
    };
    const Case cases[] = {
        {8, {8, 16, 24}},
        {-8, {632, 624, 616}},
        {-639, {1, 2, 3}},
        // Faster than a screen a frame, either way, up to the integer limits: by whole widths.
        {-700, {580, 520, 460}},
        {2147483647, {127, 254, 381}},
        {-2147483648LL, {512, 384, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // The wait of 1000 frames outlasts the 203 steps taken below, so the background's end
        // plays no part in this test.
        load_cutin("CUTIN_BG_SCROLL_SPEED = " + std::to_string(c.speed) + "\nCUTIN_BG_WAIT_TIME = 1000\n");
        tslCCutinBG bg;
        for (int32_t want : c.scrolls) {
            bg.Step();
            EXPECT_EQ(bg.m_scroll, want);
        }
        // Beyond the listed values only the range matters: 0 is allowed, 640 is not.
        for (int i = 0; i < 200; ++i) {
            bg.Step();
            ASSERT_GE(bg.m_scroll, 0);
            ASSERT_LT(bg.m_scroll, 640);
        }
    }
    // Speed 8 runs 0, 8, ..., 632 and back to 0.
    load_cutin("CUTIN_BG_SCROLL_SPEED = 8\nCUTIN_BG_WAIT_TIME = 1000\n");
    tslCCutinBG bg;
    // Eighty steps of 8 make exactly 640, so the last one checks that the scroll lands on 0 rather
    // than on 640.
    for (int32_t i = 1; i <= 80; ++i) {
        bg.Step();
        EXPECT_EQ(bg.m_scroll, (8 * i) % 640);
    }
}

// A white picture is drawn over black, so any gap between the quads shows as a black pixel. The
// twelve frames cover steps 3 to 14 and include a wrap: step 11 scrolls to 616 and step 12 to 672
// - 640 = 32.
TEST_F(Cutin, BackgroundQuadsCoverTheWholeScreenAtEveryScroll)
{
    load_cutin("CUTIN_BG_SCROLL_SPEED = 56\nCUTIN_BG_FADEIN_TIME = 1\nCUTIN_BG_WAIT_TIME = 1000\n");
    set_background(make_tex(256, 256, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }));
    tslCCutinBG bg;
    bg.Step();
    bg.Step(); // full opacity
    ASSERT_EQ(bg.GetAlpha(), 255);
    for (int frame = 0; frame < 12; ++frame) {
        bg.Step();
        // Cleared for each frame, or the white of the frame before would hide a gap.
        fill(0xFF000000);
        bg.Draw();
        SCOPED_TRACE(bg.m_scroll);
        // The scroll is horizontal, so every column is checked but only the top, middle and bottom
        // rows.
        for (int y : {0, 240, 479})
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
}

TEST_F(Cutin, BackgroundFadesInWaitsFadesOutAndEnds)
{
    // The expected alphas round up on the way in and down on the way out. With a fade of 4 frames,
    // one quarter of 255 is 63.75 and gives 64 while rising; three quarters is 191.25 and gives
    // 191 while falling.
    struct Case {
        const char* lua;
        std::vector<int32_t> alphas; // after each step; the object is killed after the last
    };
    const Case cases[] = {
        {"CUTIN_BG_FADEIN_TIME = 4\nCUTIN_BG_WAIT_TIME = 3\nCUTIN_BG_FADEOUT_TIME = 4\n",
         {0, 64, 128, 192, 255, 255, 255, 255, 191, 127, 63, 0}},
        // Missing fade keys: each phase is over at once instead of dividing by zero.
        {"CUTIN_BG_WAIT_TIME = 2\n", {0, 255, 255, 255, 0}},
        {"", {0, 255, 255, 0}},
    };
    // Phases as long as an int holds (the alphas would overflow in 32 bits).
    const std::vector<int32_t> longest_in{0, 1, 1};
    // The same rounding shows at the extreme length: a tiny share of 255 already counts as 1 when
    // rising, and a tiny loss already gives 254 when falling. The leading 0, 255, 255 are the
    // missing fade-in and wait passing by.
    const std::vector<int32_t> longest_out{0, 255, 255, 254, 254};
    load_cutin("CUTIN_BG_FADEIN_TIME = 2147483647\n");
    tslCCutinBG fading_in;
    for (size_t i = 0; i < longest_in.size(); ++i) {
        fading_in.Step();
        EXPECT_EQ(fading_in.GetAlpha(), longest_in[i]) << "fade-in step " << i + 1;
    }
    // The parameters are global, so they are replaced only after the last step of fading_in.
    load_cutin("CUTIN_BG_FADEOUT_TIME = 2147483647\n");
    tslCCutinBG fading_out;
    for (size_t i = 0; i < longest_out.size(); ++i) {
        fading_out.Step();
        EXPECT_EQ(fading_out.GetAlpha(), longest_out[i]) << "fade-out step " << i + 1;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        load_cutin(c.lua);
        tslCCutinBG bg;
        EXPECT_EQ(bg.m_type, 36);
        EXPECT_EQ(bg.m_flags, TSL_CHARA_MAP_BOUND | TSL_CHARA_SCREEN_SPACE);
        for (size_t i = 0; i < c.alphas.size(); ++i) {
            // Checked before each step, so together with the check after the loop it pins the kill
            // to the step of the last alpha, neither earlier nor later.
            EXPECT_FALSE(bg.m_flags & TSL_CHARA_KILLED) << i;
            bg.Step();
            EXPECT_EQ(bg.GetAlpha(), c.alphas[i]) << "step " << i + 1;
        }
        EXPECT_TRUE(bg.m_flags & TSL_CHARA_KILLED);
    }
}

TEST_F(Cutin, ProgramCodeScrollStaysWithinOneSpan)
{
    // The offset starts at -555. At speed 10, step 55 gives -5 and step 56 would give 5, which
    // wraps to -550. 3.0e38 leaves 302 over whole spans of 555, so it ends at 302 - 555 = -253 and
    // its negative at -302; the start, itself a whole span, drops out.
    struct Case {
        float speed;
        int steps;
        float offset;
    };
    // A speed of more than a span a frame, however large, is wrapped back within one.
    const Case cases[] = {{10.0f, 55, -5.0f},   {10.0f, 56, -550.0f},   {-8.0f, 1, -563.0f + 555.0f},
                          {1.0e6f, 1, -110.0f}, {-3.0e38f, 1, -302.0f}, {3.0e38f, 1, -253.0f}};
    for (const Case& c : cases) {
        tslCCutinProgramCode code(2, c.speed);
        for (int i = 0; i < c.steps; ++i)
            code.Step();
        EXPECT_FLOAT_EQ(code.m_offset, c.offset) << c.speed << " x " << c.steps;
    }
    // 500 steps of 8 pixels make 4000, more than seven spans, so the upward wrap is crossed
    // repeatedly. Both ends of the range are accepted, since the column looks the same a whole
    // span apart.
    tslCCutinProgramCode back(3, -8.0f);
    for (int i = 0; i < 500; ++i) {
        back.Step();
        ASSERT_GE(back.m_offset, -555.0f);
        ASSERT_LE(back.m_offset, 0.0f);
    }
}

TEST_F(Cutin, ProgramCodeLayersFadeByThemselvesAndTheLoadingPairDoesNot)
{
    load_cutin("CUTIN_EFFECT_FRONT_SPEED = 3.5\nCUTIN_EFFECT_BACK_SPEED = -2.5\n");
    tslCCutinProgramCode* front = tslCutinProgramCode_CreateFront();
    tslCCutinProgramCode* back = tslCutinProgramCode_CreateBack();
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(front->m_kind, 0);
    EXPECT_EQ(front->m_page, 0);
    EXPECT_FLOAT_EQ(front->m_speed, 3.5f);
    EXPECT_EQ(back->m_kind, 1);
    EXPECT_EQ(back->m_page, 1);
    EXPECT_FLOAT_EQ(back->m_speed, -2.5f);
    // 20 frames in, 80 at full opacity, 20 out, then killed.
    const std::vector<std::pair<int, int32_t>> alphas
        = {{1, 0}, {11, 127}, {21, 255}, {101, 255}, {111, 128}, {120, 13}, {121, 0}};
    // Counts the steps already taken, so each row runs only the steps still missing up to its own
    // number. Step n shows n - 1 frames of progress: step 11 is 10 of 20 frames, 127.5 cut to 127.
    // On the way out the change is cut instead, so step 111 gives 255 - 127 = 128 and step 120
    // gives 255 - 242 = 13.
    int done = 0;
    for (const auto& [step, alpha] : alphas) {
        for (; done < step; ++done) {
            EXPECT_FALSE(front->m_flags & TSL_CHARA_KILLED) << done;
            front->Step();
            back->Step();
        }
        EXPECT_EQ(front->GetAlpha(), alpha) << step;
        EXPECT_EQ(back->GetAlpha(), alpha) << step;
    }
    EXPECT_TRUE(front->m_flags & TSL_CHARA_KILLED);
    EXPECT_TRUE(back->m_flags & TSL_CHARA_KILLED);
    // These two were never queued, so the test holds them and has to release them itself.
    front->release();
    back->release();

    // 300 steps are far more than the 120 frames after which a cut-in layer ends, yet the pair
    // must keep state 0 and the alpha of 0 that no owner has changed.
    for (int32_t kind : {2, 3}) {
        tslCCutinProgramCode pair(kind, 1.0f);
        EXPECT_EQ(pair.m_page, kind - 2);
        for (int i = 0; i < 300; ++i)
            pair.Step();
        EXPECT_EQ(pair.GetAlpha(), 0);
        EXPECT_EQ(pair.m_state, 0);
        EXPECT_FALSE(pair.m_flags & TSL_CHARA_KILLED);
    }
}

TEST_F(Cutin, BallGrowsStaysFadesAndEnds)
{
    tslSoundManager sound;
    // The sound request must reach the queue, because the rows below detect the sound by its entry
    // there.
    sound.m_disabled = false;
    g_sound = &sound;
    load_cutin("CUTIN_BALL_DELAY_TIME = 2\nCUTIN_BALL_FADEIN_TIME = 4\nCUTIN_BALL_STAY_TIME = 2\n"
               "CUTIN_BALL_FADEOUT_TIME = 4\nCUTIN_BALL_ALPHA_MIN = 40\nCUTIN_BALL_ALPHA_MAX = 200\n"
               "CUTIN_BALL_RADIUS_MIN = 10\nCUTIN_BALL_RADIUS_MAX = 90\n");
    struct Row {
        int32_t state;
        float radius;
        int32_t alpha;
        bool sound;
    };
    // With 4 growth frames the radius rises by (90 - 10) / 4 = 20 and the alpha by (200 - 40) / 4
    // = 40 a step. The step that enters a state does not yet move the values: the third row is
    // already in state 2 with radius 0. The sound entry stays queued from that step on.
    const Row rows[] = {
        {1, 0, 0, false},   {1, 0, 0, false},   {2, 0, 0, true},    // delay, then the sound
        {2, 30, 80, true},  {2, 50, 120, true}, {2, 70, 160, true}, // growth
        {2, 90, 200, true}, {3, 90, 200, true}, {3, 90, 200, true}, // stay
        {3, 90, 200, true}, {4, 90, 200, true}, {4, 90, 160, true}, // fade-out
        {4, 90, 120, true}, {4, 90, 80, true},  {4, 90, 40, true},  //
        {5, 90, 40, true},  {-1, 90, 40, true},                     // minimum, then killed
    };
    tslCCutinBallEffect ball(320.0f, 200.0f);
    EXPECT_FLOAT_EQ(ball.m_pos.x, 320.0f);
    EXPECT_FLOAT_EQ(ball.m_pos.y, 200.0f);
    int step = 0;
    for (const Row& row : rows) {
        ++step;
        EXPECT_FALSE(ball.m_flags & TSL_CHARA_KILLED) << step;
        ball.Step();
        EXPECT_EQ(ball.m_state, row.state) << step;
        EXPECT_FLOAT_EQ(ball.m_radius, row.radius) << step;
        EXPECT_EQ(ball.GetAlpha(), row.alpha) << step;
        EXPECT_EQ(sound.m_queue.count("@nao_cutin_2"), row.sound ? 1u : 0u) << step;
    }
    EXPECT_TRUE(ball.m_flags & TSL_CHARA_KILLED);
    // Stepping a ball that has already ended must leave it in its end state.
    ball.Step();
    EXPECT_EQ(ball.m_state, -1);
}

TEST_F(Cutin, BallWithoutDelayOrFadeTimesPlaysAtOnceAndJumpsToItsEnds)
{
    tslSoundManager sound;
    sound.m_disabled = false;
    g_sound = &sound;
    load_cutin("CUTIN_BALL_ALPHA_MIN = 40\nCUTIN_BALL_ALPHA_MAX = 200\nCUTIN_BALL_RADIUS_MAX = 90\n");
    tslCCutinBallEffect ball(0.0f, 0.0f);
    ball.Step();
    EXPECT_EQ(sound.m_queue.count("@nao_cutin_2"), 1u);
    EXPECT_EQ(ball.m_state, 2);
    // Each remaining state takes a single step. The growth jumps straight to the maximum alpha and
    // radius, and the fade-out straight to the minimum alpha, while the radius keeps its maximum.
    const std::vector<std::pair<int32_t, int32_t>> after = {{3, 200}, {4, 200}, {5, 40}, {-1, 40}};
    for (const auto& [state, alpha] : after) {
        ball.Step();
        EXPECT_EQ(ball.m_state, state);
        EXPECT_EQ(ball.GetAlpha(), alpha);
        EXPECT_FLOAT_EQ(ball.m_radius, 90.0f);
    }
    EXPECT_TRUE(ball.m_flags & TSL_CHARA_KILLED);
}

#ifdef TSL_GOLDEN_DIR
// One frame of a cut-in: the background half scrolled, the back and the front code and the ball
// at full size.
TEST_F(Cutin, FrameMatchesGolden)
{
    // Shared animation 10: two pages of code-like rows; 9: the ball's picture, a ramp.
    const hud_test::PageArt front{
        64, 555, [](int x, int y) -> uint8_t { return (y % 12 < 8 && (x * 7 + y / 12 * 13) % 64 < 40) ? 200 : 0; }};
    // Dimmer than the front (120 against 200) and with rows 16 apart instead of 12, so the two
    // layers can be told apart. Both pages are 555 high, the distance at which the column repeats.
    const hud_test::PageArt back{
        64, 555, [](int x, int y) -> uint8_t { return (y % 16 < 6 && (x * 5 + y / 16 * 11) % 64 < 24) ? 120 : 0; }};
    // The ramp falls from 255 to 69 at x = 31, so it stays within a byte, and its slant would
    // reveal a mirrored ball.
    const hud_test::PageArt ball{32, 32, [](int x, int) -> uint8_t { return static_cast<uint8_t>(255 - x * 6); }};
    write({{"effect16.edgex", hud_test::edge_file({front, back}), false},
           {"effect17.edgex", hud_test::edge_file({ball}), false}});
    load_cutin("CUTIN_BG_SCROLL_SPEED = 200\nCUTIN_BG_FADEIN_TIME = 2\nCUTIN_BG_WAIT_TIME = 100\n"
               "CUTIN_EFFECT_FRONT_SPEED = 7.0\nCUTIN_EFFECT_BACK_SPEED = 3.0\n"
               "CUTIN_BALL_FADEIN_TIME = 4\nCUTIN_BALL_STAY_TIME = 100\n"
               "CUTIN_BALL_ALPHA_MIN = 64\nCUTIN_BALL_ALPHA_MAX = 192\n"
               "CUTIN_BALL_RADIUS_MIN = 20\nCUTIN_BALL_RADIUS_MAX = 120\n");
    // Red rises with x, green with y, and blue alternates in 32-pixel squares, so a shifted or
    // stretched background changes the picture. The largest values, 127 and 63, fit their bytes.
    set_background(make_tex(256, 256, [](uint32_t x, uint32_t y) {
        const uint32_t b = 0x40 + (((x / 32) + (y / 32)) % 2) * 0x40;
        return 0xFF000000u | (x / 2) << 16 | (y / 4) << 8 | b;
    }));
    tslCCutinBG bg;
    tslCCutinProgramCode* codes[2] = {tslCutinProgramCode_CreateBack(), tslCutinProgramCode_CreateFront()};
    tslCCutinBallEffect ball_fx(480.0f, 240.0f);
    // Ten steps scroll the background by 2000, which wraps to 80, and bring the front code to -485
    // and the back code to -525. The code layers are still fading in, while the ball has finished
    // growing and is in its stay.
    for (int i = 0; i < 10; ++i) {
        bg.Step();
        for (tslCCutinProgramCode* code : codes)
            code->Step();
        ball_fx.Step();
    }
    fill(0xFF000000);
    bg.Draw();
    for (tslCCutinProgramCode* code : codes) {
        code->Draw();
        code->release();
    }
    // The ball draws around the current origin, so the test moves the origin to its position and
    // restores it afterwards.
    g_world_stack->push();
    qvideo_translate(ball_fx.m_pos.x, ball_fx.m_pos.y, 0.0f);
    ball_fx.Draw();
    qvideo_pop_world();
    gfx_test::expect_golden(target(), "hud_cutin_frame.png");
}
#endif

} // namespace
