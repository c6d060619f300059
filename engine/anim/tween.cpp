/*
 * Moves a value to a target, one frame per step() call. The start methods share start_run(), which
 * takes the current value as the start; step() then works out how many frames are done and
 * evaluates the curve from the start value, not from the last result, so rounding does not build
 * up. Integer curves go through the float formulas and are floored. A run of n frames returns true
 * n + 1 times: n moves, then a step that sets the exact target and goes idle.
 */
#include "engine/anim/tween.h"

#include <cmath>

namespace {

// The curve constants are single-precision values; each intermediate result is rounded to
// single precision where it is stored, so runs are identical frame for frame.
constexpr double kHalfPi = static_cast<double>(1.570795f);
constexpr double kPi = static_cast<double>(3.14159f);

// T is deduced from the record alone, and the target converts to that record's value type.
template <class T>
void start_run(T& a_tween, decltype(T::m_target) a_target, int32_t a_frames, int32_t a_curve)
{
    a_tween.m_target = a_target;
    // Every value is set to the target and the tween is idle, so the next step() returns false.
    if (a_frames < 1) {
        a_tween.m_previous = a_target;
        a_tween.m_start = a_target;
        a_tween.m_current = a_target;
        a_tween.m_frames_left = -1;
        return;
    }
    // Starting from the current value lets a run be replaced halfway without a jump.
    a_tween.m_start = a_tween.m_current;
    a_tween.m_previous = a_tween.m_current;
    a_tween.m_frames_left = a_frames;
    a_tween.m_total = a_frames;
    a_tween.m_curve = a_curve;
}

// Rounds down, so -3.5 becomes -4; a plain cast would give -3.
int32_t floor_to_int(float a_value)
{
    return static_cast<int32_t>(std::floor(a_value));
}

} // namespace

// At half time r is 0.5 and the value has gone 0.125 of the way: from 0 to 80 it stands at 10. The
// curves divide by a_n, which step() keeps positive by landing at once when m_total is not.
float qtween_accel_f(int32_t a_t, int32_t a_n, float a_a, float a_b)
{
    const float r = static_cast<float>(a_t) / static_cast<float>(a_n);
    return (a_b - a_a) * r * r * r + a_a;
}

float qtween_decel_f(int32_t a_t, int32_t a_n, float a_a, float a_b)
{
    // The product and quotient are double and rounded to float once. At half time the sine is
    // about 0.707, so 0 to 100 is already near 70.7.
    const float x = static_cast<float>(a_t * kHalfPi / a_n);
    return a_a + (a_b - a_a) * std::sin(x);
}

float qtween_smooth_f(int32_t a_t, int32_t a_n, float a_a, float a_b)
{
    const float x = static_cast<float>(a_t * kPi / a_n);
    // Turns the cosine's 1 to -1 into a weight from 0 to 1; a quarter of the way through the run
    // it is about 0.146.
    const float w = 0.5f - std::cos(x) * 0.5f;
    return a_a + (a_b - a_a) * w;
}

int32_t qtween_accel_i(int32_t a_t, int32_t a_n, int32_t a_a, int32_t a_b)
{
    return floor_to_int(qtween_accel_f(a_t, a_n, static_cast<float>(a_a), static_cast<float>(a_b)));
}

int32_t qtween_decel_i(int32_t a_t, int32_t a_n, int32_t a_a, int32_t a_b)
{
    return floor_to_int(qtween_decel_f(a_t, a_n, static_cast<float>(a_a), static_cast<float>(a_b)));
}

int32_t qtween_smooth_i(int32_t a_t, int32_t a_n, int32_t a_a, int32_t a_b)
{
    return floor_to_int(qtween_smooth_f(a_t, a_n, static_cast<float>(a_a), static_cast<float>(a_b)));
}

void QTweenI::start(int32_t a_target, int32_t a_frames)
{
    start_run(*this, a_target, a_frames, QTWEEN_LINEAR);
}

void QTweenI::start_decel(int32_t a_target, int32_t a_frames)
{
    start_run(*this, a_target, a_frames, QTWEEN_DECEL);
}

bool QTweenI::step()
{
    if (m_frames_left < 0)
        return false;
    // The extra step after the last move: it replaces any rounded curve result with the exact
    // target.
    if (m_frames_left == 0) {
        m_current = m_target;
        m_frames_left = -1;
        return true;
    }
    --m_frames_left;
    m_previous = m_current;
    if (m_total <= 0) {
        // A record filled by hand without a frame total has no curve to follow: land at once.
        m_current = m_target;
        return true;
    }
    // Runs from 1 to m_total because the count was lowered above. A linear run from 0 to 10 in 4
    // frames gives 2, 5, 7 and 10.
    const int32_t t = m_total - m_frames_left;
    switch (m_curve) {
    case QTWEEN_LINEAR:
        // 64-bit product so long runs over wide ranges cannot overflow; truncates toward zero.
        m_current = static_cast<int32_t>((static_cast<int64_t>(m_target) - m_start) * t / m_total + m_start);
        break;
    case QTWEEN_ACCEL: m_current = qtween_accel_i(t, m_total, m_start, m_target); break;
    case QTWEEN_DECEL: m_current = qtween_decel_i(t, m_total, m_start, m_target); break;
    case QTWEEN_SMOOTH: m_current = qtween_smooth_i(t, m_total, m_start, m_target); break;
    // An unknown curve holds the value still until the landing step sets the target.
    default: break;
    }
    return true;
}

void QTweenF::start(float a_target, int32_t a_frames)
{
    start_run(*this, a_target, a_frames, QTWEEN_LINEAR);
}

void QTweenF::start_accel(float a_target, int32_t a_frames)
{
    start_run(*this, a_target, a_frames, QTWEEN_ACCEL);
}

void QTweenF::start_decel(float a_target, int32_t a_frames)
{
    start_run(*this, a_target, a_frames, QTWEEN_DECEL);
}

void QTweenF::start_smooth(float a_target, int32_t a_frames)
{
    start_run(*this, a_target, a_frames, QTWEEN_SMOOTH);
}

bool QTweenF::step()
{
    // Copied before the idle check, so current minus previous is 0 once the tween is idle.
    m_previous = m_current;
    if (m_frames_left < 0)
        return false;
    if (m_frames_left == 0) {
        m_current = m_target;
        m_frames_left = -1;
        return true;
    }
    --m_frames_left;
    if (m_total <= 0) {
        m_current = m_target;
        return true;
    }
    const int32_t t = m_total - m_frames_left;
    switch (m_curve) {
    case QTWEEN_LINEAR:
        m_current = (m_target - m_start) * static_cast<float>(t) / static_cast<float>(m_total) + m_start;
        break;
    case QTWEEN_ACCEL: m_current = qtween_accel_f(t, m_total, m_start, m_target); break;
    case QTWEEN_DECEL: m_current = qtween_decel_f(t, m_total, m_start, m_target); break;
    case QTWEEN_SMOOTH: m_current = qtween_smooth_f(t, m_total, m_start, m_target); break;
    default: break;
    }
    return true;
}

void QTweenF::stop()
{
    m_start = m_current;
    // The target moves to the current value too, so a stopped tween reads as finished where it
    // stands.
    m_target = m_current;
    m_previous = m_current;
    m_frames_left = -1;
}
