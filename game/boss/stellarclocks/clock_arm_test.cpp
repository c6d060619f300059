// The clock arms: pose orders, the pose machine's timing, the hand spin of the sweep and the
// drawing's stencil state.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/mathutil.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/stellarclocks/clock_arm.h"
#include "game/boss/stellarclocks/stellar_clocks_test_support.h"

namespace {

constexpr float kPi = 3.14159f;

float deg(float a_degrees)
{
    return a_degrees * kPi / 180.0f;
}

tslClockArm make_arm(int32_t a_index)
{
    tslClockArm arm;
    tslClockArm_Init(&arm, a_index);
    return arm;
}

// The difference of two angles wrapped into one turn around 0.
float wrapped(float a_angle)
{
    return std::remainder(a_angle, 2.0f * kPi);
}

TEST(ClockArm, ZeroFramePoseLandsInTheSameStep)
{
    const struct {
        int32_t pose;
        float x, y;
        float angles[tslClockArm_JointCount];
        int32_t next;
    } cases[] = {
        {1, 20.0f, 0.0f, {10, 140, 60, 60, 70}, 0},     {2, 0.0f, -20.0f, {-150, 60, 0, 0, 0}, 0},
        {21, 0.0f, -20.0f, {-150, 60, 0, 0, 0}, 0},     {3, 0.0f, -20.0f, {160, 90, 40, 100, -30}, 0},
        {4, 0.0f, 20.0f, {180, 120, 60, 0, 0}, 5},      {8, 0.0f, -20.0f, {-120, 120, 30, 120, -120}, 0},
        {12, 0.0f, 0.0f, {0, 120, -120, -30, -30}, 13}, {6, 0.0f, 0.0f, {0, 60, 0, 0, 10}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pose);
        tslClockArm arm = make_arm(2);
        tslClockArm_SetPose(&arm, c.pose, 0);
        tslClockArm_Step(&arm);
        EXPECT_FLOAT_EQ(arm.joints[0].x.m_current, c.x);
        EXPECT_FLOAT_EQ(arm.joints[0].y.m_current, c.y);
        for (int32_t j = 0; j < tslClockArm_JointCount; ++j)
            EXPECT_FLOAT_EQ(arm.joints[j].angle.m_current, deg(c.angles[j])) << "joint " << j;
        // The hanging chain below joint 0 never moves.
        EXPECT_FLOAT_EQ(arm.joints[2].y.m_current, 48.0f);
        EXPECT_EQ(arm.pose, c.next);
        EXPECT_FLOAT_EQ(arm.handSpin.m_current, 0.0f);
    }
    // The wind-up also turns the whole arm to 0 at once.
    tslClockArm arm = make_arm(1);
    tslClockArm_SetPose(&arm, 3, 0);
    tslClockArm_Step(&arm);
    EXPECT_FLOAT_EQ(arm.angle.m_current, 0.0f);
}

TEST(ClockArm, TurnsLastTheirOwnFramesWhateverTheOrder)
{
    // Pose 11 always turns back 120 degrees over 30 frames, pose 5 turns home over 10 after
    // waiting its order's frame count; pose 9 turns two whole turns over its order's frames.
    const struct {
        int32_t pose;
        int32_t frames;
        float from;
        float to;
        int32_t steps; // Steps after the order's first until the angle lands
    } cases[] = {
        {11, 1, 0.0f, deg(-120.0f), 30},
        {11, 90, 0.0f, deg(-120.0f), 30},
        {5, 0, 1.0f, deg(240.0f), 10},
        {5, 7, 1.0f, deg(240.0f), 17},
        {9, 20, 1.0f, 1.0f + deg(720.0f), 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pose " << c.pose << " over " << c.frames);
        tslClockArm arm = make_arm(2);
        arm.angle.start(c.from, 0);
        tslClockArm_SetPose(&arm, c.pose, c.frames);
        tslClockArm_Step(&arm);
        for (int32_t i = 1; i < c.steps; ++i)
            tslClockArm_Step(&arm);
        EXPECT_NE(arm.angle.m_current, c.to);
        tslClockArm_Step(&arm);
        EXPECT_NEAR(arm.angle.m_current, c.to, 1e-5f);
        EXPECT_EQ(arm.pose, 0);
    }
}

TEST(ClockArm, BrokenArmIgnoresOrders)
{
    tslClockArm arm = make_arm(0);
    tslClockArm_SetPose(&arm, 13, 25);
    arm.broken = 1;
    for (const int32_t pose : {1, 4, 11, 12}) {
        tslClockArm_SetPose(&arm, pose, 0);
        EXPECT_EQ(arm.pose, 13);
        EXPECT_EQ(arm.poseTimer, 25);
    }
}

TEST(ClockArm, SweepSpinsTheHandAtOneRadianAFrameFromPose14To19)
{
    tslClockArm arm = make_arm(0);
    tslClockArm_SetPose(&arm, 12, 0);
    int32_t steps = 0;
    while (arm.pose != 15 && steps < 10) {
        tslClockArm_Step(&arm);
        ++steps;
    }
    ASSERT_EQ(arm.pose, 15);
    // The ramp to -1 over 40 frames, then a full radian every Step until pose 19 ends.
    for (int32_t i = 0; i < 39; ++i)
        tslClockArm_Step(&arm);
    EXPECT_FLOAT_EQ(arm.handSpin.m_current, -1.0f);
    int32_t spinning = 0;
    while (arm.pose != 20 && spinning < 200) {
        const float before = arm.joints[4].angle.m_current;
        tslClockArm_Step(&arm);
        if (arm.pose != 20) {
            EXPECT_NEAR(wrapped(arm.joints[4].angle.m_current - before), -1.0f, 1e-4f) << "Step " << spinning;
            EXPECT_LE(std::fabs(arm.joints[4].angle.m_current), kPi + 1.0f);
        }
        ++spinning;
    }
    // Poses 15 (its last two Steps of 41), 16, 17 (31 Steps), 18 and 19 (41 Steps).
    EXPECT_EQ(spinning, 2 + 1 + 31 + 1 + 41);
    // Pose 20 slows the hand to a stop over 40 frames.
    for (int32_t i = 0; i < 40; ++i)
        tslClockArm_Step(&arm);
    EXPECT_FLOAT_EQ(arm.handSpin.m_current, 0.0f);
    const float still = arm.joints[4].angle.m_current;
    tslClockArm_Step(&arm);
    EXPECT_FLOAT_EQ(arm.joints[4].angle.m_current, still);
    EXPECT_EQ(arm.pose, 0);
    EXPECT_FLOAT_EQ(arm.joints[0].angle.m_current, 0.0f);
}

#ifdef TSL_SAMPLE_DIR

class ClockArmDraw : public clocks_test::SampleDrawFixture {
protected:
    int32_t drawn_pixels()
    {
        int32_t n = 0;
        for (int y = 0; y < 480; y += 2)
            for (int x = 0; x < 640; x += 2)
                n += pixel(x, y) != 0xFF000000u;
        return n;
    }
};

TEST_F(ClockArmDraw, ShowsThroughAStencilStateLeftBehindAndRestoresIt)
{
    tslClockArm arm = make_arm(0);
    // A stencil test left on, comparing against a value the cleared buffer never holds.
    dev()->set_render_state(plat::rs::stencil_enable, 1);
    dev()->set_render_state(plat::rs::stencil_func, plat::cmp::equal);
    dev()->set_render_state(plat::rs::stencil_ref, 7);
    dev()->set_render_state(plat::rs::stencil_pass, plat::stencil_op::replace);
    fill(0xFF000000);
    g_qvideo->setblend(1);
    g_world_stack->push();
    qvideo_translate(320.0f, 120.0f, 0.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    tslClockArm_Draw(&arm);
    qvideo_pop_world();
    EXPECT_GT(drawn_pixels(), 200);

    uint32_t value = 0;
    dev()->get_render_state(plat::rs::stencil_enable, &value);
    EXPECT_EQ(value, 0u);
    dev()->get_render_state(plat::rs::stencil_func, &value);
    EXPECT_EQ(value, plat::cmp::equal);
    dev()->get_render_state(plat::rs::stencil_pass, &value);
    EXPECT_EQ(value, plat::stencil_op::replace);
}

#endif

} // namespace
