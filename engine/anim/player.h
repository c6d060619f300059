// The frame stepper: walks the frames of a frame source one tick at a time, holding each frame
// for its delay, skipping frames marked as skipped, looping inside loop sections until asked
// to leave them, and wrapping at the end. Subclasses give the kind, delay and count of frames.
#pragma once

#include <cstdint>

#include "engine/app/ref.h"

// Frame kinds.
constexpr int32_t QFRAME_NORMAL = 0;
constexpr int32_t QFRAME_SKIP = 1;
constexpr int32_t QFRAME_LOOP = 2;
constexpr int32_t QFRAME_THIRD = 3;

// Codes of QBasePlayer::step.
constexpr int32_t QSTEP_WAIT = 0;
constexpr int32_t QSTEP_MOVED = 1;
constexpr int32_t QSTEP_WRAPPED = 2;
constexpr int32_t QSTEP_END = 3;

// The frame kind a colour label stands for.
int32_t qframe_kind_of_label(uint32_t a_label);

class QBasePlayer : public QRef {
public:
    QBasePlayer() = default;
    ~QBasePlayer() override = default;

    virtual int32_t getframekind(int32_t a_frame) = 0;
    virtual int32_t getframedelay(int32_t a_frame) = 0;
    virtual int32_t getframecount() = 0;

    int32_t step();
    void setframe(int32_t a_frame);
    void rewind();
    void setframe_ordinal(int32_t a_n);
    int32_t ordinal_to_index(int32_t a_n);
    int32_t index_to_ordinal(int32_t a_index);
    int32_t get_loop_index(int32_t a_frame, int32_t a_direction);
    int32_t find_loop_start(int32_t a_direction, int32_t a_n);
    int32_t find_loop_end(int32_t a_direction);
    int32_t leave_loop();
    int32_t find_next_frame(int32_t a_start, int32_t a_direction, bool a_may_wrap, int32_t* a_frame);
    int32_t calc_next_frame(int32_t* a_frame, bool* a_clear_request);

    int32_t m_result = 0;
    int32_t m_wait = 0;
    int32_t m_delay_offset = 0;
    int32_t m_frame = 0;
    int32_t m_step = 1;
    int32_t m_loop_start = 0;
    bool m_leave_loop = false;
    bool m_frame_changed = true;
    bool m_wrap = true;

private:
    bool playable(int32_t a_frame) { return getframekind(a_frame) != QFRAME_SKIP; }
    // Section number of a_frame (a_frame >= 0), or the first frame of section a_n (a_frame < 0).
    int32_t scan_sections(int32_t a_direction, int32_t a_frame, int32_t a_n);
};
