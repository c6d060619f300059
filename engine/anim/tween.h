// Tweens: a value moved from where it stands to a target over a whole number of frames, one step
// per call, along one of four curves. Plain records that owners embed, step once per frame and
// sometimes fill directly; a zeroed record is a valid (finished) tween.
#pragma once

#include <cstdint>

enum QTweenCurve : int32_t {
    QTWEEN_LINEAR = 0,
    QTWEEN_ACCEL = 1,  // cubic ease-in
    QTWEEN_DECEL = 2,  // sine ease-out
    QTWEEN_SMOOTH = 3, // cosine ease-in-out
};

// The curves at t frames done of n, from a to b.
float qtween_accel_f(int32_t a_t, int32_t a_n, float a_a, float a_b);
float qtween_decel_f(int32_t a_t, int32_t a_n, float a_a, float a_b);
float qtween_smooth_f(int32_t a_t, int32_t a_n, float a_a, float a_b);
int32_t qtween_accel_i(int32_t a_t, int32_t a_n, int32_t a_a, int32_t a_b);
int32_t qtween_decel_i(int32_t a_t, int32_t a_n, int32_t a_a, int32_t a_b);
int32_t qtween_smooth_i(int32_t a_t, int32_t a_n, int32_t a_a, int32_t a_b);

struct QTweenI {
    int32_t m_previous = 0;    // the current value before the last step
    int32_t m_start = 0;       // the value at the start of the run
    int32_t m_target = 0;      // the value at the end of the run
    int32_t m_current = 0;     // the value now
    int32_t m_frames_left = 0; // steps still to go; -1 when idle
    int32_t m_total = 0;       // frames of the run
    int32_t m_curve = 0;       // a QTweenCurve

    // A linear run to a_target over a_frames; fewer than 1 frame jumps there at once.
    void start(int32_t a_target, int32_t a_frames);
    // The same along the sine ease-out.
    void start_decel(int32_t a_target, int32_t a_frames);
    // One frame: true while running, including the step that lands on the target.
    bool step();
};

struct QTweenF {
    float m_previous = 0.0f;
    float m_start = 0.0f;
    float m_target = 0.0f;
    float m_current = 0.0f;
    int32_t m_frames_left = 0;
    int32_t m_total = 0;
    int32_t m_curve = 0;

    void start(float a_target, int32_t a_frames);
    void start_accel(float a_target, int32_t a_frames);
    void start_decel(float a_target, int32_t a_frames);
    void start_smooth(float a_target, int32_t a_frames);
    bool step();
    // Ends the run where it stands.
    void stop();
};
