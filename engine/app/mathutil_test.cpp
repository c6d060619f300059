/*
 * Runs the numeric helpers over small tables of inputs and expected results, chosen mostly at
 * range ends, reversed or empty ranges, lines of no length and values that are not finite. Results
 * that should be exact to float rounding use the float comparison, while those affected by the
 * shortened pi constants get an explicit tolerance. The one fatal case runs in a child process,
 * with the message box hooked so that its text reaches standard error.
 */
#include "engine/app/mathutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/sys/debug.h"

namespace {

TEST(MathAngles, WrapIntoTheHalfOpenRange)
{
    // Pairs of input and expected angle. 540 first drops to 180, which is the excluded upper end,
    // and so goes on to -180.
    const float deg[][2] = {{180.0f, -180.0f}, {-180.0f, -180.0f}, {540.0f, -180.0f}, {-190.0f, 170.0f},
                            {359.0f, -1.0f},   {0.0f, 0.0f},       {-720.5f, -0.5f}};
    for (const auto& c : deg)
        EXPECT_FLOAT_EQ(qmath_normalize_deg_f(c[0]), c[1]) << c[0];
    // The upper end of the radian range is excluded as well, so it comes back one full turn lower.
    EXPECT_FLOAT_EQ(qmath_normalize_rad_f(3.14159f), 3.14159f - 6.28318f);
    EXPECT_FLOAT_EQ(qmath_normalize_rad_f(-4.0f), -4.0f + 6.28318f);
    EXPECT_FLOAT_EQ(qmath_normalize_rad_f(1.0f), 1.0f);

    // Huge and non-finite angles come back at once instead of keeping the loop busy.
    const float huge = qmath_normalize_deg_f(1e30f);
    // Only the range is checked: near 1e30 neighbouring floats lie far more than a turn apart, so
    // no particular angle would mean anything.
    EXPECT_GE(huge, -180.0f);
    EXPECT_LT(huge, 180.0f);
    EXPECT_FALSE(std::isfinite(qmath_normalize_deg_f(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(qmath_normalize_rad_f(std::numeric_limits<float>::quiet_NaN())));
}

TEST(MathRanges, NormalizeClampsAndRefusesAReversedRange)
{
    EXPECT_FLOAT_EQ(qmath_range_normalize_i(-5, 10), 0.0f);
    EXPECT_FLOAT_EQ(qmath_range_normalize_i(5, 10), 0.5f);
    EXPECT_FLOAT_EQ(qmath_range_normalize_i(12, 10), 1.0f);
    // An empty range is allowed here; only a negative upper bound is refused.
    EXPECT_FLOAT_EQ(qmath_range_normalize_i(0, 0), 0.0f);
    // The expected text is the expression named in the assertion, which the hook prints to
    // standard error where the death test looks for it.
    EXPECT_DEATH(
        {
            plat::set_message_box_hook(
                [](const std::string&, const std::string& text) { std::fputs(text.c_str(), stderr); });
            qmath_range_normalize_i(1, -1);
        },
        "a_lower <= a_upper");
}

TEST(MathRanges, MapRangeFloatSwapsPairsTogetherAndClamps)
{
    struct Case {
        float x, x0, x1, y0, y1, expected;
    };
    // The last two cases are ranges narrower than the tolerance. For 9 on 5..5 the answer is the
    // first y, 1, although 9 lies beyond the range.
    const Case cases[] = {
        {10, 10, 0, 100, 200, 100}, {0, 10, 0, 100, 200, 200}, {2.5f, 10, 0, 100, 200, 175}, {5, 0, 10, 0, 1, 0.5f},
        {-3, 0, 10, 4, 8, 4},       {30, 0, 10, 4, 8, 8},      {5, 5, 5.000001f, 1, 2, 1},   {9, 5, 5, 1, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(qmath_map_range_f(c.x, c.x0, c.x1, c.y0, c.y1), c.expected) << c.x;
}

TEST(MathRanges, MapRangeIntegerTruncates)
{
    struct Case {
        int32_t x, x0, x1, y0, y1, expected;
    };
    // 1 on 0..3 into 0..10 loses its fraction and gives 3. 2 on 10..0 into 100..0 has both pairs
    // swapped and gives 20.
    const Case cases[] = {
        {5, 0, 10, 0, 100, 50}, {3, 0, 10, 0, -10, -3}, {1, 0, 3, 0, 10, 3},    {-1, 0, 10, 7, 9, 7},
        {11, 0, 10, 7, 9, 9},   {4, 4, 4, 1, 2, 1},     {2, 10, 0, 100, 0, 20}, {10, 10, 0, 100, 0, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qmath_map_range_i(c.x, c.x0, c.x1, c.y0, c.y1), c.expected) << c.x;
}

TEST(MathRanges, SineAndCosineEasing)
{
    EXPECT_FLOAT_EQ(qmath_map_sin_f(0, 0, 10, 100, 200), 100.0f);
    // The angle stops just below half of pi, hence the tolerance at the far end.
    EXPECT_NEAR(qmath_map_sin_f(10, 0, 10, 100, 200), 200.0f, 1e-3f);
    // 0.7853975 is half of the 1.570795 used for a quarter turn, so the reference shares the map's
    // own constant.
    EXPECT_NEAR(qmath_map_sin_f(5, 0, 10, 0, 1), std::sin(0.7853975f), 1e-6f);
    // Ease-out is ahead of the straight line, ease-in behind it; neither clamps.
    EXPECT_GT(qmath_map_sin_f(5, 0, 10, 0, 1), 0.5f);
    EXPECT_LT(qmath_map_cos_f(5, 0, 10, 0, 1), 0.5f);
    // Twice the range makes the angle 3.14159, a little short of pi, so the sine is still just
    // above 0.
    EXPECT_GT(qmath_map_sin_f(20, 0, 10, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(qmath_map_cos_f(0, 0, 10, 100, 200), 100.0f);
    EXPECT_NEAR(qmath_map_cos_f(10, 0, 10, 100, 200), 200.0f, 1e-3f);
    // A reversed cosine map must equal the sine map with both pairs exchanged, at the ends and in
    // between.
    for (float x : {0.0f, 2.0f, 7.5f, 10.0f})
        EXPECT_FLOAT_EQ(qmath_map_cos_f(x, 10, 0, 100, 200), qmath_map_sin_f(x, 0, 10, 200, 100));
    // An empty range gives the first y, wherever a_x lies.
    EXPECT_FLOAT_EQ(qmath_map_sin_f(3, 4, 4, 1, 2), 1.0f);
}

TEST(MathRanges, WaveSwingsAndFloors)
{
    EXPECT_EQ(qmath_wave_i(0, 100, 10, 90), 10);
    // The angle is slightly less than pi, but the float cosine rounds to -1, so floor does not
    // lose a unit at the peak.
    EXPECT_EQ(qmath_wave_i(50, 100, 10, 90), 90);
    EXPECT_EQ(qmath_wave_i(100, 100, 10, 90), 10);
    EXPECT_EQ(qmath_wave_i(30, 60, 0, 127), 127);
    // A quarter period is a hair below halfway and floors down, in either direction.
    EXPECT_EQ(qmath_wave_i(25, 100, 0, 100), 49);
    // The offset is about -127.4998, which floors to -128, and 255 - 128 is 127. Truncation would
    // give 128.
    EXPECT_EQ(qmath_wave_i(25, 100, 255, 0), 127);
    // A period of 0 has no phase and gives the starting value.
    EXPECT_EQ(qmath_wave_i(7, 0, 3, 9), 3);

    EXPECT_FLOAT_EQ(qmath_cosine_interp({2.0f, 6.0f, 0.0f}), 2.0f);
    EXPECT_FLOAT_EQ(qmath_cosine_interp({2.0f, 6.0f, 180.0f}), 6.0f);
    // At a quarter turn the curve is halfway between 2 and 6, give or take the error of the short
    // pi constant.
    EXPECT_NEAR(qmath_cosine_interp({2.0f, 6.0f, 90.0f}), 4.0f, 1e-5f);
}

TEST(MathScalars, CompareClampCeilAndLengths)
{
    // The tolerance is 1e-5: a difference of 1e-6 counts as equal, one of 1e-4 does not.
    EXPECT_TRUE(qmath_equal_f(1.0f, 1.0f + 1e-6f));
    EXPECT_FALSE(qmath_equal_f(1.0f, 1.0001f));
    EXPECT_FLOAT_EQ(qmath_clamp_f(5, 0, 3), 3);
    EXPECT_FLOAT_EQ(qmath_clamp_f(-5, 0, 3), 0);
    EXPECT_FLOAT_EQ(qmath_clamp_f(1, 4, 2), 4); // the lower bound wins when they cross
    EXPECT_EQ(qmath_ceil_multiple(10, 4), 12);
    EXPECT_EQ(qmath_ceil_multiple(8, 4), 8);
    // Rounds up, not away from zero, so -10 becomes -8 rather than -12.
    EXPECT_EQ(qmath_ceil_multiple(-10, 4), -8);
    EXPECT_EQ(qmath_ceil_multiple(0, 16), 0);
    EXPECT_FLOAT_EQ(qmath_length_sq_f(3, -4), 25);
    // A side of 0.000001 is within the tolerance and is dropped, in either position; the result is
    // positive even when the other side is not.
    EXPECT_FLOAT_EQ(qmath_hypot_f(0.000001f, 3), 3);
    EXPECT_FLOAT_EQ(qmath_hypot_f(-3, 0.000001f), 3);
    EXPECT_FLOAT_EQ(qmath_hypot_f(0, -2), 2);
    EXPECT_FLOAT_EQ(qmath_hypot_f(3, 4), 5);
}

// Values from data or arithmetic gone wrong convert without overflowing; those in range as a
// cast converts them.
TEST(MathScalars, SaturatingTruncation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The rows step over both limits. A double still holds fractions at this size, so 2147483647.9
    // really is past the largest value. The sign of a NaN makes no difference.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {0.0, 0},
        {-0.75, 0},
        {2.999, 2},
        {-2.999, -2},
        {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {3e9, INT32_MAX},
        {-3e9, INT32_MIN},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {nan, 0},
        {-nan, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qmath_trunc_sat(c.value), c.expected) << c.value;
    // The product is 82.5, which loses its half.
    EXPECT_EQ(qmath_trunc_sat(static_cast<double>(165.0f * 0.5f)), 82);
}

TEST(MathGeometry, DistanceIsPositiveOnTheFrontSide)
{
    // A floor drawn from left to right faces up (towards negative y).
    const QVec2 a{0, 0}, b{10, 0};
    EXPECT_FLOAT_EQ(qmath_line_distance_f({5, -3}, a, b), 3);
    EXPECT_FLOAT_EQ(qmath_line_distance_f({5, 3}, a, b), -3);
    // A wall drawn from top to bottom faces right.
    EXPECT_FLOAT_EQ(qmath_line_distance_f({4, 1}, {0, 0}, {0, 8}), 4);
    // Both ends of the line are the same point, so there is no direction to measure against and
    // the distance is 0.
    EXPECT_FLOAT_EQ(qmath_line_distance_f({4, 1}, {2, 2}, {2, 2}), 0);

    // Both points have a positive y and so share a side of the line along the x axis. Moving the
    // second to -2 gives -1, and putting the first on the line gives 0.
    EXPECT_EQ(qmath_line_side({1, 1}, {5, 2}, a, b), 1);
    EXPECT_EQ(qmath_line_side({1, 1}, {5, -2}, a, b), -1);
    EXPECT_EQ(qmath_line_side({3, 0}, {5, -2}, a, b), 0);
}

TEST(MathGeometry, SegmentIntersection)
{
    QVec2 point{-1, -1};
    float s = -1;
    EXPECT_TRUE(qmath_segment_intersect({0, 0}, {10, 10}, {0, 10}, {10, 0}, &point, &s));
    EXPECT_FLOAT_EQ(point.x, 5);
    EXPECT_FLOAT_EQ(point.y, 5);
    EXPECT_FLOAT_EQ(s, 0.5f);
    // Touching at an end counts.
    EXPECT_TRUE(qmath_segment_intersect({0, 0}, {4, 0}, {4, -2}, {4, 2}, &point, &s));
    EXPECT_FLOAT_EQ(s, 1);
    // Either output may be null when the caller only needs to know whether the segments meet.
    EXPECT_TRUE(qmath_segment_intersect({0, 0}, {4, 0}, {4, -2}, {4, 2}, nullptr, nullptr));

    // Set to values that no hit would leave here, so the checks after the loop show that a miss
    // writes to neither output.
    point = {-1, -1};
    s = -1;
    const struct {
        QVec2 a, b, c, d;
    } misses[] = {
        {{0, 0}, {10, 0}, {2, 0}, {8, 0}},  // collinear and overlapping
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}}, // parallel
        {{0, 0}, {4, 0}, {5, -2}, {5, 2}},  // beyond the end of the first
        {{0, 0}, {10, 0}, {5, 1}, {5, 3}},  // beyond the end of the second
    };
    for (const auto& m : misses)
        EXPECT_FALSE(qmath_segment_intersect(m.a, m.b, m.c, m.d, &point, &s));
    EXPECT_FLOAT_EQ(point.x, -1);
    EXPECT_FLOAT_EQ(s, -1);
}

TEST(MathGeometry, SegmentAgainstClosedRectangle)
{
    const QVec2 lo{0, 0}, hi{10, 10};
    // The line through {11, 0} and {20, -9} would cut the rectangle if carried on, but the segment
    // starts outside and leads away, so it must not count.
    const struct {
        QVec2 a, b;
        bool touches;
    } cases[] = {
        {{2, 2}, {8, 3}, true},     // wholly inside
        {{10, 10}, {20, 20}, true}, // only the corner
        {{-5, 5}, {15, 5}, true},   // straight through
        {{5, 5}, {5, 30}, true},    // one end inside
        {{11, 0}, {20, -9}, false}, // past the corner
        {{12, -3}, {30, 4}, false}, // wholly outside
    };
    for (const auto& c : cases)
        EXPECT_EQ(qmath_segment_rect(lo, hi, c.a, c.b), c.touches) << c.a.x << "," << c.a.y;
}

TEST(MathGeometry, PerpendicularFeet)
{
    // The result leads from the point to its foot: from {3, 5} to {3, 0} is {0, -5}.
    QVec2 v = qmath_point_line_offset({3, 5}, {0, 0}, {10, 0});
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.y, -5);
    // The foot of {0, 4} on the diagonal is {2, 2}, halfway along, so the way there is {2, -2}.
    v = qmath_point_line_offset({0, 4}, {0, 0}, {4, 4});
    EXPECT_FLOAT_EQ(v.x, 2);
    EXPECT_FLOAT_EQ(v.y, -2);
    v = qmath_line_foot_offset({2, 0}, {1, 1});
    EXPECT_FLOAT_EQ(v.x, -1);
    EXPECT_FLOAT_EQ(v.y, 1);
    // A direction of length 2 gives the same foot as a unit one: t is 6 / 4 = 1.5 and the foot is
    // {3, 0}.
    v = qmath_line_foot_offset({3, 5}, {2, 0});
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.y, -5);
}

} // namespace
