// The engine's small numeric helpers: angle wrapping, range maps and easing curves, float
// comparison, and the 2D geometry primitives the collision map is built on. All pure; floats are
// single precision throughout so that results match frame for frame.
#pragma once

#include <cstdint>

// A point or vector in world or screen coordinates.
struct QVec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// Input of qmath_cosine_interp: the two ends and the phase t in degrees.
struct QCosineInterp {
    float a = 0.0f;
    float b = 0.0f;
    float t = 0.0f;
};

// A value moved by whole steps into [lower, upper) (a range one step wide), as a scrolling
// offset or an angle is: step by step near the range, by an exact remainder first from far
// away, so that no value keeps it busy. Infinities and NaN come back unchanged.
float qmath_wrap_f(float a_value, float a_lower, float a_upper, float a_step);

// Angles: wrapped into [-180, 180) degrees, or [-3.14159, 3.14159) radians.
float qmath_normalize_deg_f(float a_angle);
float qmath_normalize_rad_f(float a_angle);

// Ranges and easing.
float qmath_range_normalize_i(int32_t a_value, int32_t a_upper);
float qmath_map_range_f(float a_x, float a_x0, float a_x1, float a_y0, float a_y1);
int32_t qmath_map_range_i(int32_t a_x, int32_t a_x0, int32_t a_x1, int32_t a_y0, int32_t a_y1);
float qmath_map_sin_f(float a_x, float a_x0, float a_x1, float a_y0, float a_y1);
float qmath_map_cos_f(float a_x, float a_x0, float a_x1, float a_y0, float a_y1);
int32_t qmath_wave_i(int32_t a_t, int32_t a_period, int32_t a_from, int32_t a_to);
float qmath_cosine_interp(const QCosineInterp& a_interp);

// Scalars.
bool qmath_equal_f(float a_a, float a_b);
float qmath_clamp_f(float a_x, float a_lo, float a_hi);
int32_t qmath_ceil_multiple(int32_t a_value, int32_t a_step);
// Toward zero like a cast, but held to the int32 range (infinities included) and 0 for NaN, so
// that a value from data or arithmetic gone wrong converts without overflowing.
int32_t qmath_trunc_sat(double a_value);
// a_value * a_num / a_den worked in 64 bits and truncated toward zero, as the int expression
// would be without overflow, then held to the int32 range: a share of a length or a life that data
// gave (a_num at most a_den: an alpha of 255 scaled by frames left of a fade, a percentage of hit
// points) whatever its size. a_den is not 0.
int32_t qmath_muldiv_i(int32_t a_value, int32_t a_num, int32_t a_den);
float qmath_length_sq_f(float a_x, float a_y);
float qmath_hypot_f(float a_x, float a_y);

// Geometry. A line runs from a to b; its front normal is (b.y - a.y, -(b.x - a.x)).
float qmath_line_distance_f(const QVec2& a_p, const QVec2& a_a, const QVec2& a_b);
int32_t qmath_line_side(const QVec2& a_p, const QVec2& a_q, const QVec2& a_a, const QVec2& a_b);
bool qmath_segment_intersect(const QVec2& a_a, const QVec2& a_b, const QVec2& a_c, const QVec2& a_d, QVec2* a_point,
                             float* a_param);
bool qmath_segment_rect(const QVec2& a_min, const QVec2& a_max, const QVec2& a_a, const QVec2& a_b);
QVec2 qmath_point_line_offset(const QVec2& a_p, const QVec2& a_a, const QVec2& a_b);
QVec2 qmath_line_foot_offset(const QVec2& a_p, const QVec2& a_dir);
