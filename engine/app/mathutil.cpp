/*
 * Works out angle wraps, range maps, easing curves, saturating conversions and 2D line geometry
 * from the arguments alone. Empty ranges, zero periods and lines of no length are answered with a
 * fixed value before any division; a negative upper bound in qmath_range_normalize_i instead stops
 * the program. Both angle functions go through qmath_wrap_f, and the rectangle test is built on
 * qmath_line_side, which rests on the cross product helpers. Several near-zero decisions share one
 * absolute tolerance that does not grow with the coordinates.
 */
#include "engine/app/mathutil.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/app/log.h"

namespace {

constexpr float kEpsilon = 1e-5f;
// Slightly below half of pi, so the cosine map ends a hair short of its target: about 0.0001 on a
// span of 100.
constexpr float kHalfPi = 1.570795f;
// Twice 3.14159, which makes the radian range exactly one step wide.
constexpr float kTwoPi = 6.28318f;

// Beyond this many turns the step-by-step wrap is replaced by an exact remainder first, so a
// huge angle cannot keep the loop busy.
constexpr float kWrapLimitTurns = 100.0f;

// Zero for parallel vectors; otherwise the sign tells to which side a_v turns from a_u. {1, 0}
// with {0, 1} gives 1.
float cross(const QVec2& a_u, const QVec2& a_v)
{
    return a_u.x * a_v.y - a_u.y * a_v.x;
}

QVec2 sub(const QVec2& a_u, const QVec2& a_v)
{
    return {a_u.x - a_v.x, a_u.y - a_v.y};
}

// All four edges count as inside. a_min must not exceed a_max on either axis, or no point
// qualifies.
bool inside(const QVec2& a_min, const QVec2& a_max, const QVec2& a_p)
{
    return a_p.x >= a_min.x && a_p.x <= a_max.x && a_p.y >= a_min.y && a_p.y <= a_max.y;
}

} // namespace

float qmath_wrap_f(float a_value, float a_lower, float a_upper, float a_step)
{
    // Adding or subtracting a step never changes an infinity, so the loops below would not end.
    if (!std::isfinite(a_value))
        return a_value;
    // fmod keeps the sign and leaves less than one step: with a step of 360, 36100 becomes 100.
    // a_step must be above 0.
    if (std::fabs(a_value) > a_step * kWrapLimitTurns)
        a_value = std::fmod(a_value, a_step);
    // -720.5 takes two steps of 360 to reach -0.5.
    while (a_value < a_lower)
        a_value += a_step;
    // The upper end itself is moved down, so 180 degrees becomes -180.
    while (a_value >= a_upper)
        a_value -= a_step;
    return a_value;
}

float qmath_normalize_deg_f(float a_angle)
{
    return qmath_wrap_f(a_angle, -180.0f, 180.0f, 360.0f);
}

float qmath_normalize_rad_f(float a_angle)
{
    return qmath_wrap_f(a_angle, -3.14159f, 3.14159f, kTwoPi);
}

float qmath_range_normalize_i(int32_t a_value, int32_t a_upper)
{
    // The lower end is fixed at 0, so only a negative upper bound is a reversed range.
    if (a_upper < 0)
        qassert_fail("qmath_range_normalize_i", "a_lower <= a_upper", __LINE__, "upper %d", a_upper);
    // Tested before the upper bound, so 0 of 0 gives 0. With an upper bound of 0 one of the two
    // tests always returns, and the division never sees it.
    if (a_value <= 0)
        return 0.0f;
    if (a_value >= a_upper)
        return 1.0f;
    return static_cast<float>(a_value) / static_cast<float>(a_upper);
}

float qmath_map_range_f(float a_x, float a_x0, float a_x1, float a_y0, float a_y1)
{
    // Both pairs are swapped together, so each x end keeps its y: 2.5 on 10..0 into 100..200
    // becomes 2.5 on 0..10 into 200..100, which is 175.
    if (a_x1 < a_x0) {
        std::swap(a_x0, a_x1);
        std::swap(a_y0, a_y1);
    }
    // Comes before the clamps, so a range too narrow to divide by gives a_y0 even for an a_x
    // beyond it.
    if (a_x1 - a_x0 < kEpsilon)
        return a_y0;
    if (a_x <= a_x0)
        return a_y0;
    if (a_x >= a_x1)
        return a_y1;
    return (a_x - a_x0) * (a_y1 - a_y0) / (a_x1 - a_x0) + a_y0;
}

int32_t qmath_map_range_i(int32_t a_x, int32_t a_x0, int32_t a_x1, int32_t a_y0, int32_t a_y1)
{
    if (a_x1 < a_x0) {
        std::swap(a_x0, a_x1);
        std::swap(a_y0, a_y1);
    }
    if (a_x1 == a_x0 || a_x <= a_x0)
        return a_y0;
    if (a_x >= a_x1)
        return a_y1;
    // 64-bit intermediate: the product of two spans may exceed 32 bits, the quotient never does.
    const int64_t num = (static_cast<int64_t>(a_x) - a_x0) * (static_cast<int64_t>(a_y1) - a_y0);
    // The fraction is dropped from the offset before a_y0 is added, so the result leans towards
    // a_y0: 1 on 0..3 gives 3 into 0..10, and 10 - 3 = 7 into 10..0.
    return static_cast<int32_t>(num / (static_cast<int64_t>(a_x1) - a_x0) + a_y0);
}

// A quarter sine wave: steep at the smaller x, flat at the larger. a_x is not clamped, so outside
// the range the value follows the sine onwards.
float qmath_map_sin_f(float a_x, float a_x0, float a_x1, float a_y0, float a_y1)
{
    if (a_x1 < a_x0) {
        std::swap(a_x0, a_x1);
        std::swap(a_y0, a_y1);
    }
    if (a_x1 == a_x0)
        return a_y0;
    const float angle = (a_x - a_x0) / (a_x1 - a_x0) * kHalfPi;
    return a_y0 + (a_y1 - a_y0) * std::sin(angle);
}

float qmath_map_cos_f(float a_x, float a_x0, float a_x1, float a_y0, float a_y1)
{
    // Seen from the other end, 1 - cos turns into a sine, so the sine map with both pairs
    // exchanged gives the same curve, still starting slowly at a_x0.
    if (a_x1 < a_x0)
        return qmath_map_sin_f(a_x, a_x1, a_x0, a_y1, a_y0);
    if (a_x1 == a_x0)
        return a_y0;
    const float angle = (a_x - a_x0) / (a_x1 - a_x0) * kHalfPi;
    return a_y0 + (a_y1 - a_y0) * (1.0f - std::cos(angle));
}

int32_t qmath_wave_i(int32_t a_t, int32_t a_period, int32_t a_from, int32_t a_to)
{
    if (a_period == 0)
        return a_from;
    const float angle = static_cast<float>(a_t) * kTwoPi / static_cast<float>(a_period);
    // Runs from 0 up to 1 at half a period and back to 0 at a full one.
    const float w = 0.5f - 0.5f * std::cos(angle);
    // floor rounds down for falling spans too, where a cast would round up towards a_from.
    return a_from + static_cast<int32_t>(std::floor(w * static_cast<float>(a_to - a_from)));
}

float qmath_cosine_interp(const QCosineInterp& a_interp)
{
    const float w = 0.5f - 0.5f * std::cos(a_interp.t * kTwoPi / 360.0f);
    return a_interp.a + (a_interp.b - a_interp.a) * w;
}

bool qmath_equal_f(float a_a, float a_b)
{
    return std::fabs(a_a - a_b) <= kEpsilon;
}

float qmath_clamp_f(float a_x, float a_lo, float a_hi)
{
    // The lower bound is applied last, so it wins when the bounds cross.
    float r = std::min(a_x, a_hi);
    if (r < a_lo)
        r = a_lo;
    return r;
}

int32_t qmath_muldiv_i(int32_t a_value, int32_t a_num, int32_t a_den)
{
    // The product of two 32-bit values always fits in 64 bits: 255 * 20 / 60 is 5100 / 60 = 85.
    const int64_t result = int64_t{a_value} * a_num / a_den;
    return static_cast<int32_t>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

int32_t qmath_trunc_sat(double a_value)
{
    // NaN fails both comparisons below and would reach the cast, whose result is undefined for it.
    if (std::isnan(a_value))
        return 0;
    if (a_value >= 2147483647.0)
        return INT32_MAX;
    if (a_value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(a_value);
}

int32_t qmath_ceil_multiple(int32_t a_value, int32_t a_step)
{
    if (a_step == 0)
        return a_value;
    const float quotient = static_cast<float>(a_value) / static_cast<float>(a_step);
    // Rounds towards positive infinity: -10 with a step of 4 gives -2.5, then -2, then -8.
    return static_cast<int32_t>(std::ceil(quotient)) * a_step;
}

float qmath_length_sq_f(float a_x, float a_y)
{
    return a_x * a_x + a_y * a_y;
}

float qmath_hypot_f(float a_x, float a_y)
{
    // When one side is negligible the other is returned as it is, without a root.
    if (std::fabs(a_x) <= kEpsilon)
        return std::fabs(a_y);
    if (std::fabs(a_y) <= kEpsilon)
        return std::fabs(a_x);
    return std::sqrt(a_x * a_x + a_y * a_y);
}

float qmath_line_distance_f(const QVec2& a_p, const QVec2& a_a, const QVec2& a_b)
{
    const float dx = a_b.x - a_a.x;
    const float dy = a_b.y - a_a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no side: report the point as lying on it.
    if (length == 0.0f)
        return 0.0f;
    // Measured to the endless line, positive on its front side: {5, -3} against {0, 0} to {10, 0}
    // gives 30 / 10 = 3.
    return ((a_p.x - a_a.x) * dy - (a_p.y - a_a.y) * dx) / length;
}

int32_t qmath_line_side(const QVec2& a_p, const QVec2& a_q, const QVec2& a_a, const QVec2& a_b)
{
    const float side_p = cross(sub(a_a, a_p), sub(a_b, a_p));
    const float side_q = cross(sub(a_a, a_q), sub(a_b, a_q));
    // Equal signs give a positive product, so 1 means the same side, -1 opposite sides and 0 that
    // a point is on or very near the line.
    const float product = side_p * side_q;
    if (std::fabs(product) <= kEpsilon)
        return 0;
    return product > 0.0f ? 1 : -1;
}

bool qmath_segment_intersect(const QVec2& a_a, const QVec2& a_b, const QVec2& a_c, const QVec2& a_d, QVec2* a_point,
                             float* a_param)
{
    const QVec2 ab = sub(a_b, a_a);
    const QVec2 cd = sub(a_d, a_c);
    const float denom = cross(ab, cd);
    // Parallel segments end here, including overlapping ones on the same line, and the outputs
    // stay untouched.
    if (std::fabs(denom) <= kEpsilon)
        return false;
    const QVec2 ac = sub(a_c, a_a);
    // s is the position along a to b and t along c to d, each from 0 to 1 with both ends included.
    // For the diagonals of a square of 10, s is -100 / -200 = 0.5.
    const float s = cross(ac, cd) / denom;
    const float t = cross(ac, ab) / denom;
    if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f)
        return false;
    if (a_point)
        *a_point = {a_a.x + s * ab.x, a_a.y + s * ab.y};
    if (a_param)
        *a_param = s;
    return true;
}

bool qmath_segment_rect(const QVec2& a_min, const QVec2& a_max, const QVec2& a_a, const QVec2& a_b)
{
    // A segment wholly inside meets no edge, so the loop would miss it.
    if (inside(a_min, a_max, a_a) && inside(a_min, a_max, a_b))
        return true;
    const QVec2 corners[4] = {{a_min.x, a_min.y}, {a_max.x, a_min.y}, {a_max.x, a_max.y}, {a_min.x, a_max.y}};
    for (int i = 0; i < 4; ++i) {
        const QVec2& e = corners[i];
        const QVec2& f = corners[(i + 1) % 4];
        // Neither segment has both ends strictly on one side of the other's line. A 0 passes, so
        // touching a corner counts.
        if (qmath_line_side(a_a, a_b, e, f) != 1 && qmath_line_side(e, f, a_a, a_b) != 1)
            return true;
    }
    return false;
}

QVec2 qmath_point_line_offset(const QVec2& a_p, const QVec2& a_a, const QVec2& a_b)
{
    const QVec2 d = sub(a_b, a_a);
    const float length_sq = d.x * d.x + d.y * d.y;
    if (length_sq == 0.0f)
        return sub(a_a, a_p);
    const QVec2 ap = sub(a_p, a_a);
    // t is not held to 0..1, so the foot may lie beyond either end. The result leads from a_p to
    // the foot.
    const float t = (ap.x * d.x + ap.y * d.y) / length_sq;
    return {a_a.x + t * d.x - a_p.x, a_a.y + t * d.y - a_p.y};
}

// The line runs through the origin. Dividing by the squared length means a_dir need not be of
// length 1.
QVec2 qmath_line_foot_offset(const QVec2& a_p, const QVec2& a_dir)
{
    const float length_sq = a_dir.x * a_dir.x + a_dir.y * a_dir.y;
    if (length_sq == 0.0f)
        return {-a_p.x, -a_p.y};
    const float t = (a_p.x * a_dir.x + a_p.y * a_dir.y) / length_sq;
    return {t * a_dir.x - a_p.x, t * a_dir.y - a_p.y};
}
