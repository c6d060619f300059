/*
 * Checks the frame-counted integer and float tweens, and the curve functions behind them, against
 * values worked out by hand. A typical case starts or fills a record, calls step() until it
 * returns false and compares what m_current held after each step. A run of n frames yields n + 1
 * true steps, because a separate landing step follows the last frame. m_frames_left reads -1 once
 * the run is over.
 */
#include "engine/anim/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Steps until idle; every step until then must report true.
std::vector<int32_t> run_i(QTweenI& a_tween)
{
    std::vector<int32_t> values;
    while (a_tween.step()) {
        values.push_back(a_tween.m_current);
        // Stops after 101 values, so a tween that never goes idle fails the comparison instead of
        // hanging the test.
        if (values.size() > 100)
            break;
    }
    return values;
}

TEST(TweenI, LinearRunsLandWithOneExtraStep)
{
    struct Case {
        int32_t from, to, frames;
        std::vector<int32_t> values;
    };
    // Truncation applies to the distance covered, not to the resulting value: 100 to 0 in 3 frames
    // first moves by -33.3, cut to -33, which gives 67 and not 66.
    const Case cases[] = {
        {0, 10, 4, {2, 5, 7, 10, 10}},
        {0, -10, 3, {-3, -6, -10, -10}}, // truncated toward zero
        {100, 0, 3, {67, 34, 0, 0}},
        {5, 5, 2, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        QTweenI tween{};
        tween.m_current = c.from;
        tween.start(c.to, c.frames);
        EXPECT_EQ(tween.m_curve, QTWEEN_LINEAR);
        EXPECT_EQ(run_i(tween), c.values) << c.from << " -> " << c.to;
        EXPECT_EQ(tween.m_frames_left, -1);
        EXPECT_FALSE(tween.step());
    }
}

TEST(TweenI, ZeroFramesJumpAndDecelCurve)
{
    QTweenI tween{};
    tween.m_current = 3;
    tween.start(40, 0);
    // With no frames to run, start() itself writes the target and leaves the tween idle, so not
    // even a landing step is reported.
    EXPECT_EQ(tween.m_current, 40);
    EXPECT_EQ(tween.m_previous, 40);
    EXPECT_EQ(tween.m_start, 40);
    EXPECT_FALSE(tween.step());

    QTweenI decel{};
    decel.start_decel(100, 2);
    EXPECT_EQ(decel.m_curve, QTWEEN_DECEL);
    EXPECT_EQ(run_i(decel), (std::vector<int32_t>{70, 100, 100}));
}

TEST(TweenI, PreviousKeepsTheValueBeforeTheLandingStep)
{
    QTweenI tween{};
    tween.start(10, 4);
    for (int i = 0; i < 4; ++i)
        tween.step();
    // The four steps gave 2, 5, 7 and 10. Neither the landing step nor an idle step may touch
    // m_previous here, unlike in the float form.
    EXPECT_EQ(tween.m_previous, 7);
    EXPECT_TRUE(tween.step());
    EXPECT_EQ(tween.m_previous, 7);
    EXPECT_FALSE(tween.step());
    EXPECT_EQ(tween.m_previous, 7);
}

TEST(TweenI, RestartAndHandFilledRecords)
{
    QTweenI tween{};
    tween.start(100, 10);
    tween.step();
    tween.step();
    EXPECT_EQ(tween.m_current, 20);
    tween.start(0, 2); // a restart runs from where the value stands
    EXPECT_EQ(tween.m_start, 20);
    EXPECT_EQ(run_i(tween), (std::vector<int32_t>{10, 0, 0}));

    // Owners fill the fields directly; every curve is reachable that way.
    // Halfway lies a hair below 50 in single precision (the constant is a little below pi).
    QTweenI smooth{0, 0, 100, 0, 4, 4, QTWEEN_SMOOTH};
    EXPECT_EQ(run_i(smooth), (std::vector<int32_t>{14, 49, 85, 100, 100}));
    QTweenI accel{0, 0, 64, 0, 4, 4, QTWEEN_ACCEL};
    // The curve is cubic: 64 * (1/4)^3 = 1, 64 * (2/4)^3 = 8, 64 * (3/4)^3 = 27.
    EXPECT_EQ(run_i(accel), (std::vector<int32_t>{1, 8, 27, 64, 64}));
    // An unknown curve still counts the frames down without moving.
    QTweenI unknown{0, 0, 64, 5, 2, 2, 7};
    EXPECT_EQ(run_i(unknown), (std::vector<int32_t>{5, 5, 64}));
    // Frames to go without a total: lands instead of dividing by zero.
    QTweenI no_total{0, 0, 9, 1, 2, 0, QTWEEN_LINEAR};
    EXPECT_EQ(run_i(no_total), (std::vector<int32_t>{9, 9, 9}));
    // A zeroed record is a finished run at 0.
    QTweenI zeroed{};
    // Zero frames left still owes one landing step, unlike -1, which is idle.
    EXPECT_EQ(run_i(zeroed), (std::vector<int32_t>{0}));
}

TEST(TweenF, CurvesAndLanding)
{
    QTweenF linear{};
    linear.m_current = 1.0f;
    linear.start(2.0f, 4);
    std::vector<float> values;
    while (linear.step())
        values.push_back(linear.m_current);
    EXPECT_EQ(values, (std::vector<float>{1.25f, 1.5f, 1.75f, 2.0f, 2.0f}));

    QTweenF accel{};
    accel.start_accel(8.0f, 2);
    EXPECT_EQ(accel.m_curve, QTWEEN_ACCEL);
    accel.step();
    EXPECT_FLOAT_EQ(accel.m_current, 1.0f);

    QTweenF decel{};
    decel.start_decel(1.0f, 2);
    decel.step();
    // The comparison is exact, so the expected angle is halved in double and only then narrowed to
    // float.
    EXPECT_EQ(decel.m_current, std::sin(static_cast<float>(1.5707950592041016 / 2)));

    QTweenF smooth{};
    smooth.start_smooth(10.0f, 4);
    EXPECT_EQ(smooth.m_curve, QTWEEN_SMOOTH);
    smooth.step();
    smooth.step();
    EXPECT_NEAR(smooth.m_current, 5.0f, 1e-5f);
    EXPECT_NEAR(qtween_smooth_f(3, 6, -2.0f, 2.0f), 0.0f, 1e-5f);
}

TEST(TweenF, PreviousFollowsEveryStepAndStopHoldsStill)
{
    QTweenF tween{};
    tween.start(4.0f, 2);
    tween.step();
    tween.step();
    tween.step(); // landing
    EXPECT_FALSE(tween.step());
    EXPECT_EQ(tween.m_previous, 4.0f);
    tween.m_current = 9.0f;
    EXPECT_FALSE(tween.step());
    // Even an idle step copies m_current to m_previous, so a value set by hand shows up there one
    // step later.
    EXPECT_EQ(tween.m_previous, 9.0f);

    QTweenF moving{};
    moving.start(10.0f, 10);
    moving.step();
    moving.step();
    // Two of ten frames have reached 2.0; stop() makes that the start, target and previous value,
    // leaving no distance to cover.
    moving.stop();
    EXPECT_EQ(moving.m_frames_left, -1);
    EXPECT_FLOAT_EQ(moving.m_start, 2.0f);
    EXPECT_FLOAT_EQ(moving.m_target, 2.0f);
    EXPECT_FLOAT_EQ(moving.m_previous, 2.0f);
    EXPECT_FALSE(moving.step());
    EXPECT_FLOAT_EQ(moving.m_current, 2.0f);
}

TEST(TweenCurves, IntegerFormsFloorTheFloatValue)
{
    EXPECT_EQ(qtween_decel_i(1, 2, 0, 100), 70);
    EXPECT_EQ(qtween_decel_i(1, 2, 100, 0), 29); // 100 - 70.71 floors down
    // The midpoint is just under 50 going up and just over it coming down, so flooring gives 49
    // and 50.
    EXPECT_EQ(qtween_smooth_i(2, 4, 0, 100), 49);
    EXPECT_EQ(qtween_smooth_i(2, 4, 100, 0), 50);
    EXPECT_EQ(qtween_accel_i(1, 2, 0, -10), -2); // -1.25 floors to -2
    EXPECT_FLOAT_EQ(qtween_accel_f(1, 2, 0.0f, 8.0f), 1.0f);
    EXPECT_NEAR(qtween_decel_f(3, 3, 0.0f, 1.0f), 1.0f, 1e-6f);
}

} // namespace
